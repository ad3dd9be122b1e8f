// POSIX TZ rules, as found in the TZ variable and in zone files' footers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "posixtz.h"
#include "timezone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace chronalt::tz;
  const auto rule = parsePosixTimeZone({reinterpret_cast<const char*>(data), size});
  if (!rule) return 0;
  // Whatever parses must be usable across the years the program shows.
  const TimeZoneData zone = zoneFromRule(*rule);
  for (int64_t year : {1970, 2024, 2038, 9999}) {
    TIME_ZONE_INFORMATION info;
    toTimeZoneInformation(zone, (year - 1970) * 31556952, info);
  }
  return 0;
}
