#include <string>

#include "platform/api/windows.h"
#include "platform/consolecommand/localetext.h"

namespace chronalt::console {
namespace {

// How much of the text holds whole characters of the code page: all of it,
// or all but a character cut in two by its end.
size_t wholeCharacters(std::string_view bytes, UINT codePage) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  if (codePage == CP_UTF8) {
    // Back to the last lead byte: whole when its sequence fits.
    size_t lead = n;
    while (lead > 0 && n - lead < 4 && (s[lead - 1] & 0xC0) == 0x80) --lead;
    if (lead == 0 || s[lead - 1] < 0xC0) return n;
    const size_t length = s[lead - 1] >= 0xF0 ? 4 : s[lead - 1] >= 0xE0 ? 3 : 2;
    return n - (lead - 1) < length ? lead - 1 : n;
  }
  // A double-byte code page: a lead byte is told from a trail byte only by
  // reading from the start.
  size_t i = 0;
  while (i < n) {
    const size_t length = IsDBCSLeadByteEx(codePage, s[i]) ? 2 : 1;
    if (i + length > n) return i;
    i += length;
  }
  return n;
}

}  // namespace

std::string decodeLocaleText(std::string_view bytes, TextEnd end) {
  const UINT codePage = GetOEMCP();
  if (end == TextEnd::Cut) bytes = bytes.substr(0, wholeCharacters(bytes, codePage));
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::basic_string<WCHAR> wide(static_cast<size_t>(units), WCHAR{});
  MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), units);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace chronalt::console
