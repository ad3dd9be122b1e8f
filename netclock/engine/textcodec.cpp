#include "netclock/engine/textcodec.h"

#include "platform/api/windows.h"

namespace netclockengine {
namespace {

using chronalt::api::WideBuffer;
using chronalt::api::WideText;

// A code page the system does not know converts as the system's own.
template <typename Convert>
int WithKnownCodePage(int32_t codePage, Convert convert) {
  const int units = convert(static_cast<UINT>(codePage));
  return units > 0 || codePage == static_cast<int32_t>(CP_ACP) ? units : convert(CP_ACP);
}

}  // namespace

std::u16string ToUtf16(std::string_view text, int32_t codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::u16string result;
  WithKnownCodePage(codePage, [&](UINT page) {
    const int units = MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
    if (units <= 0) return units;
    result.assign(static_cast<size_t>(units), u'\0');
    return MultiByteToWideChar(page, 0, text.data(), size, WideBuffer(result.data()), units);
  });
  return result;
}

std::string FromUtf16(std::u16string_view text, int32_t codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::string result;
  WithKnownCodePage(codePage, [&](UINT page) {
    const int bytes =
        WideCharToMultiByte(page, 0, WideText(text.data()), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return bytes;
    result.assign(static_cast<size_t>(bytes), '\0');
    return WideCharToMultiByte(page, 0, WideText(text.data()), size, result.data(), bytes, nullptr,
                               nullptr);
  });
  return result;
}

}  // namespace netclockengine
