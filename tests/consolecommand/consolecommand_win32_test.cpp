// TConsoleCommand on Windows alone: the child's console, and its text read
// in the OEM code page.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/consolecommand/consolecommand.h"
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

// Where Windows can list a child's handles (Vista and later), the child gets
// its own three and none of the program's other inheritable ones.
TEST(ConsoleCommandWindows, ChildInheritsNoOtherHandleOfTheProgram) {
  if (GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "UpdateProcThreadAttribute") == nullptr)
    GTEST_SKIP() << "this Windows gives a child every inheritable handle";
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE signalled = CreateEventW(&inheritable, TRUE, TRUE, nullptr);
  ASSERT_NE(signalled, nullptr);
  const std::string probe =
      childCommand({"handle:" + std::to_string(reinterpret_cast<uintptr_t>(signalled))});

  // The probe itself: a child given every inheritable handle sees the event.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::string commandLine = probe;
  ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &started));
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD seen = 1;
  GetExitCodeProcess(started.hProcess, &seen);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  EXPECT_EQ(seen, 0u) << "the probe does not see an inherited event";

  TConsoleCommand command;
  command.CommandLine = probe;
  EXPECT_EQ(command.ExecuteAndWait(), 3u) << "the child inherited the program's event";
  CloseHandle(signalled);
}

// Console programs write the OEM code page: under US English "é" is 0x82,
// which the ANSI code page (1252) would show as a low quotation mark.
TEST(ConsoleCommandWindows, OutputIsReadInTheOemCodePage) {
  if (GetOEMCP() != 437) GTEST_SKIP() << "the case is written for the OEM code page 437";
  EXPECT_EQ(linesOfRun(childCommand({"out:caf\\x82\\n"})), (Lines{"caf\xC3\xA9"}));
}

}  // namespace
