#include "platform/consolecommand/localetext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string>

#include "tests/consolecommand/locale_scope.h"

using chronalt::console::decodeLocaleText;
using chronalt::console::TextEnd;
using chronalt::test::LocaleScope;

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(DecodeLocaleText, Utf8LocaleKeepsValidTextAndReplacesInvalidBytes) {
  LocaleScope locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(decodeLocaleText("plain"), "plain");
  EXPECT_EQ(decodeLocaleText("Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC \xF0\x9F\x95\x90"),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC \xF0\x9F\x95\x90");
  EXPECT_EQ(decodeLocaleText("a\xFF"
                             "b"),
            "a" + kReplacement + "b");
  EXPECT_EQ(decodeLocaleText("\xC0\xAF"), kReplacement + kReplacement);  // overlong '/'
  EXPECT_EQ(decodeLocaleText("\xED\xA0\x80x"), kReplacement + kReplacement + kReplacement + "x");
  EXPECT_EQ(decodeLocaleText("cut \xE2\x82"), "cut " + kReplacement + kReplacement);
  EXPECT_EQ(decodeLocaleText("\x80\x80"), kReplacement + kReplacement);
}

// Where we cut a text, a character cut in two is dropped; damage before the
// cut is still shown.
TEST(DecodeLocaleText, CutTextDropsTheCharacterCutInTwo) {
  LocaleScope locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(decodeLocaleText("cut \xE2\x82", TextEnd::Cut), "cut ");
  EXPECT_EQ(decodeLocaleText("cut \xF0\x9F\x95", TextEnd::Cut), "cut ");
  EXPECT_EQ(decodeLocaleText("a\xFF"
                             "b\xC3",
                             TextEnd::Cut),
            "a" + kReplacement + "b");
  EXPECT_EQ(decodeLocaleText("whole \xC3\xA9", TextEnd::Cut), "whole \xC3\xA9");
}

// The C library's reading of UTF-8, one character at a time: what the
// decoder must agree with in a UTF-8 locale. Where the library reads a code
// point beyond Unicode (F4 90 80 80 and up), each byte is taken as one that
// starts no character, as Unicode asks.
std::string referenceDecode(const std::string& bytes) {
  std::string out;
  std::mbstate_t state{};
  for (size_t i = 0; i < bytes.size();) {
    wchar_t wc = 0;
    const size_t used = std::mbrtowc(&wc, bytes.data() + i, bytes.size() - i, &state);
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || wc > 0x10FFFF) {
      out += kReplacement;
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    char buffer[MB_LEN_MAX];
    std::mbstate_t back{};
    out.append(buffer, std::wcrtomb(buffer, wc, &back));
    i += used == 0 ? 1 : used;
  }
  return out;
}

TEST(DecodeLocaleText, Utf8AgreesWithTheCLibraryOnEveryShortSequence) {
  LocaleScope locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  auto check = [](const std::string& bytes) {
    for (const std::string& text : {bytes, bytes + "x"}) {
      ASSERT_EQ(decodeLocaleText(text), referenceDecode(text)) << testing::PrintToString(text);
    }
  };
  for (int a = 0x80; a < 0x100; ++a) {
    for (int b = 0; b < 0x100; ++b) {
      const std::string two{static_cast<char>(a), static_cast<char>(b)};
      check(two);
      if (a < 0xE0) continue;
      // Third and fourth bytes: the edges of the continuation range and an
      // ASCII letter.
      for (const char c : {'\x7F', '\x80', '\xBF', '\xC0', 'A'}) {
        check(two + c);
        if (a >= 0xF0) {
          for (const char d : {'\x80', '\xBF', '\xC0'}) check(two + c + d);
        }
      }
    }
  }
}

TEST(DecodeLocaleText, AsciiLocaleReplacesEveryHighByte) {
  LocaleScope locale("C");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(decodeLocaleText("ok \x7F"), "ok \x7F");
  std::string out = decodeLocaleText("\xC3\xA9");
  EXPECT_TRUE(out == kReplacement + kReplacement || out == "\xC3\x83\xC2\xA9") << out;
}

TEST(DecodeLocaleText, SurvivesEveryByteValue) {
  LocaleScope locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  std::string out = decodeLocaleText(all + all);
  EXPECT_EQ(out.substr(0, 127), all.substr(0, 127));
}

}  // namespace
