#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/consolecommand/localetext.h"

namespace chronalt::console {

namespace {

// Writes the character's UTF-8 form at `out`; returns the end.
char* putUtf8(char* out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// What the bytes at the start of a text hold: a character of `used` bytes,
// bytes that start none, or the start of one cut off by the text's end.
struct Sequence {
  enum class Kind { Character, Invalid, Incomplete };
  Kind kind = Kind::Invalid;
  size_t used = 0;
  char32_t c = 0;
};

// UTF-8 by its own rules (no overlong forms, surrogates or code points
// above U+10FFFF): the C library's answer, without its cost per character.
Sequence utf8Sequence(const unsigned char* s, size_t n) {
  const unsigned char lead = s[0];
  size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  for (size_t k = 1; k < length; ++k) {
    if (k == n) return {Sequence::Kind::Incomplete};
    if (s[k] < (k == 1 ? low : 0x80) || s[k] > (k == 1 ? high : 0xBF)) return {};
  }
  return {Sequence::Kind::Character, length};
}

Sequence charsetSequence(const char* s, size_t n, std::mbstate_t& state) {
  wchar_t wc = 0;
  const size_t used = std::mbrtowc(&wc, s, n, &state);
  if (used == static_cast<size_t>(-1)) return {};
  if (used == static_cast<size_t>(-2)) return {Sequence::Kind::Incomplete};
  return {Sequence::Kind::Character, used == 0 ? 1 : used, static_cast<char32_t>(wc)};
}

}  // namespace

std::string decodeLocaleText(std::string_view bytes, TextEnd end) {
  // No byte makes more than four bytes of UTF-8 (a replacement character
  // three, a character of the charset at most one per byte it takes, plus
  // three for a single-byte one).
  std::string out(bytes.size() * 4, '\0');
  char* o = out.data();
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::mbstate_t state{};
  const char* s = bytes.data();
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    // Every charset a locale can have here keeps ASCII as it is.
    size_t ascii = i;
    while (ascii < n && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
    o = std::copy(s + i, s + ascii, o);
    i = ascii;
    if (i == n) break;

    const Sequence seq = utf8 ? utf8Sequence(reinterpret_cast<const unsigned char*>(s + i), n - i)
                              : charsetSequence(s + i, n - i, state);
    if (seq.kind == Sequence::Kind::Incomplete && end == TextEnd::Cut) break;
    if (seq.kind != Sequence::Kind::Character) {
      o = putUtf8(o, 0xFFFD);
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    o = utf8 ? std::copy(s + i, s + i + seq.used, o) : putUtf8(o, seq.c);
    i += seq.used;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

}  // namespace chronalt::console
