// Compiled zone files (/etc/localtime, /usr/share/zoneinfo).
#include <cstddef>
#include <cstdint>
#include <span>

#include "tzif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  chronalt::tz::readTzif(std::span<const unsigned char>(data, size));
  return 0;
}
