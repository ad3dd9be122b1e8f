// TConsoleCommand on Linux alone: the child's session and descriptors, and
// its text read in the locale's charset.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/consolecommand/locale_scope.h"
#include "tests/consolecommand/recording_list.h"

using Lines = std::vector<std::string>;
using chronalt::test::linesOfRun;

namespace {

std::string sh(const std::string& script) { return "sh -c \"" + script + "\""; }

TEST(ConsoleCommandPosix, ChildRunsInItsOwnSessionWithoutTerminalOrOurDescriptors) {
  int stray = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  ASSERT_GE(stray, 3);
  // Fields 6 and 7 of /proc/PID/stat: session id and controlling terminal.
  // The listing goes straight to the output: behind a pipe the shell would
  // hold the pipe's own ends for a moment, and they would show.
  const Lines lines = linesOfRun(sh("echo $$; cut -d' ' -f6,7 /proc/$$/stat; ls /proc/$$/fd"));
  ::close(stray);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], lines[0] + " 0");
  EXPECT_EQ(lines[2] + " " + lines[3] + " " + lines[4], "0 1 2");
}

TEST(ConsoleCommandPosix, InvalidBytesOfTheLocalesCharsetReplaced) {
  chronalt::test::LocaleScope utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok());
  EXPECT_EQ(linesOfRun(sh("printf 'b\\377c\\n\\303\\251t\\303\\251\\n'")),
            (Lines{"b\xEF\xBF\xBD"
                   "c",
                   "\xC3\xA9t\xC3\xA9"}));
}

}  // namespace
