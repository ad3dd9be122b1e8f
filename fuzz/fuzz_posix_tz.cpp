// POSIX TZ rules, as found in the TZ variable and in zone files' footers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "posixtz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace chronalt::tz;
  const auto zone = parsePosixTimeZone({reinterpret_cast<const char*>(data), size});
  if (!zone) return 0;
  // Whatever parses must be usable across the years the program shows.
  for (int64_t year : {1970, 2024, 2038, 9999}) {
    daylightAllYear(*zone, year);
    daylightInForce(*zone, (year - 1970) * 31556952);
  }
  return 0;
}
