// The settings language: any text parses, and a quoted value written with
// the escapes reads back as the value it was made from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "netclock/engine/configtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace netclockengine;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ConfigRequest request = ParseConfig(text);
  ConfigFlag(request.value);
  ConfigNumber(request.value);
  SameName(request.name, "SelectWaitMillis");

  std::string quoted = "Name=\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  const ConfigRequest back = ParseConfig(quoted);
  if (!back.change || back.name != "Name" || back.value != text) std::abort();
  return 0;
}
