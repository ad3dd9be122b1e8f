#include "localetext.h"

#include <cwchar>

namespace chronalt::console {

namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string decodeLocaleText(std::string_view bytes, TextEnd end) {
  std::string out;
  out.reserve(bytes.size());
  std::mbstate_t state{};
  size_t i = 0;
  while (i < bytes.size()) {
    // Every charset a locale can have here keeps ASCII as it is.
    size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.data() + i, ascii - i);
    i = ascii;
    if (i == bytes.size()) break;

    wchar_t wc = 0;
    size_t used = std::mbrtowc(&wc, bytes.data() + i, bytes.size() - i, &state);
    if (used == static_cast<size_t>(-2) && end == TextEnd::Cut) break;
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
      appendUtf8(out, 0xFFFD);
      state = std::mbstate_t{};
      ++i;
    } else {
      appendUtf8(out, static_cast<char32_t>(wc));
      i += used == 0 ? 1 : used;
    }
  }
  return out;
}

}  // namespace chronalt::console
