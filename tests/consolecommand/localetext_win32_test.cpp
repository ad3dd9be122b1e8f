// Decoding a console child's text on Windows: the OEM code page, which
// console programs write in, not the ANSI one; a character cut in two by our
// cut is dropped. The cases of the code page the run has (Wine takes it from
// the locale of the run's environment).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/consolecommand/localetext.h"

namespace {

using chronalt::console::decodeLocaleText;
using chronalt::console::TextEnd;

struct Case {
  UINT codePage;
  std::string bytes;
  TextEnd end;
  std::string utf8;
};

const std::vector<Case> kCases = {
    // The OEM page of US English; in its ANSI page (1252) 0x82 would be a
    // low quotation mark.
    {437,
     "caf\x82 \x81"
     "ber",
     TextEnd::Whole,
     "caf\xC3\xA9 \xC3\xBC"
     "ber"},
    {437, "\xC4\xC4 \xB3", TextEnd::Whole, "\xE2\x94\x80\xE2\x94\x80 \xE2\x94\x82"},
    {437, "cut \x82", TextEnd::Cut, "cut \xC3\xA9"},
    // Japanese: two bytes a character.
    {932, "\x82\xA0\x82\xA2", TextEnd::Whole, "\xE3\x81\x82\xE3\x81\x84"},
    {932, "\x82\xA0\x82", TextEnd::Cut, "\xE3\x81\x82"},
    // A trail byte that looks like a lead byte is still a trail byte.
    {932, "\x88\x9F\x82", TextEnd::Cut, "\xE4\xBA\x9C"},
    {932, "x\x88\x9F", TextEnd::Cut, "x\xE4\xBA\x9C"},
};

TEST(DecodeLocaleTextWindows, OemCodePageCases) {
  const UINT codePage = GetOEMCP();
  int run = 0;
  for (const Case& c : kCases) {
    if (c.codePage != codePage) continue;
    ++run;
    EXPECT_EQ(decodeLocaleText(c.bytes, c.end), c.utf8) << c.bytes;
  }
  if (run == 0) GTEST_SKIP() << "no cases for the OEM code page " << codePage;
}

TEST(DecodeLocaleTextWindows, AsciiAndEmptyStayAsTheyAre) {
  EXPECT_EQ(decodeLocaleText("plain text"), "plain text");
  EXPECT_EQ(decodeLocaleText("", TextEnd::Cut), "");
}

}  // namespace
