// Hive files: a value set in any file reads back through the written text,
// and a value read from it is written back without loss.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/shared/servicefacts.h"
#include "platform/win/hivetext.h"

namespace {

using chronalt::registry::HiveText;
using chronalt::registry::HiveValue;

constexpr std::string_view kKey = chronalt::shared::kPollIntervalKey;
constexpr std::string_view kPoll = chronalt::shared::kPollIntervalValue;
constexpr uint32_t kSet = 0x93a80;

bool same(const std::optional<HiveValue>& a, const std::optional<HiveValue>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->type == b->type && a->dword == b->dword && a->text == b->text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  HiveText hive = HiveText::parse(content);
  // One value is set, the other must come back as it was; the file's length
  // decides which is which, so each takes both parts.
  const bool setPoll = size % 2 == 0;
  const std::string_view set = setPoll ? kPoll : "Other";
  const std::string_view kept = setPoll ? "Other" : kPoll;
  const std::optional<HiveValue> before = hive.value(kKey, kept);
  hive.setDword(kKey, set, kSet);

  const HiveText written = HiveText::parse(hive.serialize());
  const std::optional<HiveValue> after = written.value(kKey, set);
  if (!after || after->type != HiveValue::Type::Dword || after->dword != kSet) std::abort();
  if (!same(before, written.value(kKey, kept))) std::abort();
  return 0;
}
