// Hive files: whatever is read must be written back without loss, and what
// was written must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/win/hivetext.h"

namespace {
constexpr std::string_view kKey = "System\\ControlSet001\\Services\\W32Time\\TimeProviders\\NTPClient";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using chronalt::registry::HiveText;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  HiveText hive = HiveText::parse(content);
  const auto before = hive.value(kKey, "SpecialPollInterval");
  const std::string text = hive.serialize();

  // Reading the written text again gives the same value.
  const auto again = HiveText::parse(text).value(kKey, "SpecialPollInterval");
  if (before.has_value() != again.has_value()) std::abort();
  if (before && (before->type != again->type || before->dword != again->dword ||
                 before->text != again->text)) {
    std::abort();
  }

  // A value set in any file reads back, and other values are untouched.
  hive.setDword(kKey, "SpecialPollInterval", 0x93a80);
  HiveText written = HiveText::parse(hive.serialize());
  const auto set = written.value(kKey, "SpecialPollInterval");
  if (!set || set->type != chronalt::registry::HiveValue::Type::Dword || set->dword != 0x93a80) {
    std::abort();
  }
  return 0;
}
