// Compiled zone files (/etc/localtime, /usr/share/zoneinfo).
#include <cstddef>
#include <cstdint>
#include <span>

#include "timezone.h"
#include "tzif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace chronalt::tz;
  const auto zone = readTzif(std::span<const unsigned char>(data, size));
  if (!zone) return 0;
  // Whatever reads must be usable across the years the program shows.
  for (int64_t year : {1970, 2024, 2038, 9999}) {
    TIME_ZONE_INFORMATION info;
    toTimeZoneInformation(*zone, (year - 1970) * 31556952, info);
  }
  return 0;
}
