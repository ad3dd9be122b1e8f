// TConsoleCommand on Windows alone: the child's console, and its text read
// in the OEM code page.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/consolecommand/child_command.h"
#include "tests/consolecommand/recording_list.h"

using chronalt::test::childCommand;
using Lines = std::vector<std::string>;
using chronalt::test::linesOfRun;

namespace {

// No console window is seen: the child has a console of its own (this
// program has none), and its window is hidden.
TEST(ConsoleCommandWindows, ChildRunsInANewConsoleWhoseWindowIsHidden) {
  ASSERT_EQ(GetConsoleWindow(), nullptr) << "the test program was given a console";
  EXPECT_EQ(linesOfRun(childCommand({"console"})), (Lines{"console hidden"}));
}

// Console programs write the OEM code page: under US English "é" is 0x82,
// which the ANSI code page (1252) would show as a low quotation mark.
TEST(ConsoleCommandWindows, OutputIsReadInTheOemCodePage) {
  if (GetOEMCP() != 437) GTEST_SKIP() << "the case is written for the OEM code page 437";
  EXPECT_EQ(linesOfRun(childCommand({"out:caf\\x82\\n"})), (Lines{"caf\xC3\xA9"}));
}

}  // namespace
