#include "platform/win/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* Utf16Name() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

std::string CharsetName(UINT codePage) {
  if (codePage == CP_ACP || codePage == CP_UTF8) return "UTF-8";
  return "CP" + std::to_string(codePage);
}

// One iconv descriptor for the duration of a conversion.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of in; an input unit that cannot be converted is skipped
  // (inSkip bytes) and replaced by the bytes of replacement.
  std::vector<char> run(const char* in, size_t inLeft, size_t inSkip, std::string_view replacement,
                        bool& replaced) {
    std::vector<char> out(inLeft * 4 + 16);
    char* src = const_cast<char*>(in);
    char* dst = out.data();
    size_t dstLeft = out.size();
    auto grow = [&](size_t atLeast) {
      const size_t used = out.size() - dstLeft;
      out.resize(out.size() * 2 + atLeast);
      dst = out.data() + used;
      dstLeft = out.size() - used;
    };
    while (inLeft > 0) {
      if (iconv(cd_, &src, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        grow(0);
        continue;
      }
      // EILSEQ or EINVAL: one unit cannot be converted.
      const size_t skip = std::min(inSkip, inLeft);
      src += skip;
      inLeft -= skip;
      if (dstLeft < replacement.size()) grow(replacement.size());
      std::memcpy(dst, replacement.data(), replacement.size());
      dst += replacement.size();
      dstLeft -= replacement.size();
      replaced = true;
    }
    out.resize(out.size() - dstLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

// Copies a result into the caller's buffer: its size, or 0 when it does not
// fit; a size of 0 asks for the size.
template <typename Unit>
int Deliver(const Unit* result, size_t count, Unit* out, int outSize) {
  if (outSize == 0) return static_cast<int>(count);
  if (out == nullptr || static_cast<size_t>(outSize) < count) return 0;
  std::copy(result, result + count, out);
  return static_cast<int>(count);
}

}  // namespace

UINT GetACP() { return CP_UTF8; }

int MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0) return 0;
  const size_t length = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : cbMultiByte;
  Converter conv(Utf16Name(), CharsetName(CodePage));
  if (!conv.valid()) return 0;
  const char16_t replacementChar = u'\uFFFD';
  const std::string_view replacement(reinterpret_cast<const char*>(&replacementChar),
                                     sizeof replacementChar);
  bool replaced = false;
  const std::vector<char> bytes = conv.run(lpMultiByteStr, length, 1, replacement, replaced);
  std::u16string units(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
  return Deliver(units.data(), units.size(), lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
  if (lpUsedDefaultChar) *lpUsedDefaultChar = 0;
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0) return 0;
  const size_t length =
      cchWideChar < 0 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1 : cchWideChar;
  Converter conv(CharsetName(CodePage), Utf16Name());
  if (!conv.valid()) return 0;
  bool replaced = false;
  const std::vector<char> bytes =
      conv.run(reinterpret_cast<const char*>(lpWideCharStr), length * sizeof(char16_t),
               sizeof(char16_t), lpDefaultChar ? lpDefaultChar : "?", replaced);
  if (lpUsedDefaultChar) *lpUsedDefaultChar = replaced ? 1 : 0;
  return Deliver(bytes.data(), bytes.size(), lpMultiByteStr, cbMultiByte);
}
