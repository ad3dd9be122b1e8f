#include "netclock/engine/textcodec.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <vector>

namespace netclockengine {
namespace {

const char* Utf16Name() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

std::string CharsetName(int32_t codePage) {
  if (codePage == 0 || codePage == 65001) return "UTF-8";
  return "CP" + std::to_string(codePage);
}

// One iconv descriptor for the duration of a conversion.
class Converter {
 public:
  Converter(const char* to, const std::string& from) {
    cd_ = iconv_open(to, from.c_str());
    if (cd_ == reinterpret_cast<iconv_t>(-1)) cd_ = iconv_open(to, "UTF-8");
  }
  Converter(const std::string& to, const char* from) {
    cd_ = iconv_open(to.c_str(), from);
    if (cd_ == reinterpret_cast<iconv_t>(-1)) cd_ = iconv_open("UTF-8", from);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of in; an input unit that cannot be converted is skipped
  // (inSkip bytes) and replaced by the bytes of replacement.
  std::vector<char> run(const char* in, size_t inLeft, size_t inSkip,
                        std::string_view replacement) {
    std::vector<char> out(inLeft * 4 + 16);
    char* src = const_cast<char*>(in);
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (inLeft > 0) {
      if (iconv(cd_, &src, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        const size_t used = out.size() - dstLeft;
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dstLeft = out.size() - used;
        continue;
      }
      // EILSEQ or EINVAL: one unit cannot be converted.
      const size_t skip = std::min(inSkip, inLeft);
      src += skip;
      inLeft -= skip;
      if (dstLeft < replacement.size()) {
        const size_t used = out.size() - dstLeft;
        out.resize(out.size() * 2 + replacement.size());
        dst = out.data() + used;
        dstLeft = out.size() - used;
      }
      for (char c : replacement) *dst++ = c;
      dstLeft -= replacement.size();
    }
    out.resize(out.size() - dstLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::u16string ToUtf16(std::string_view text, int32_t codePage) {
  Converter conv(Utf16Name(), CharsetName(codePage));
  if (!conv.valid()) return std::u16string(text.begin(), text.end());
  const char16_t replacementChar = u'\uFFFD';
  const std::string_view replacement(reinterpret_cast<const char*>(&replacementChar),
                                     sizeof replacementChar);
  const std::vector<char> bytes = conv.run(text.data(), text.size(), 1, replacement);
  std::u16string result(bytes.size() / sizeof(char16_t), u'\0');
  std::copy(bytes.begin(), bytes.begin() + result.size() * sizeof(char16_t),
            reinterpret_cast<char*>(result.data()));
  return result;
}

std::string FromUtf16(std::u16string_view text, int32_t codePage) {
  Converter conv(CharsetName(codePage), Utf16Name());
  if (!conv.valid()) return std::string(text.begin(), text.end());
  const std::vector<char> bytes = conv.run(reinterpret_cast<const char*>(text.data()),
                                           text.size() * sizeof(char16_t), sizeof(char16_t), "?");
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace netclockengine
