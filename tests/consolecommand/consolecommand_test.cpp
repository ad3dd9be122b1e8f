// TConsoleCommand with real children and the real event processing of the
// calling thread, on both systems from this one source: the child is the
// tests' own program (console_child.cpp).

#include "platform/consolecommand/consolecommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/consolecommand/childprocess.h"
#include "platform/consolecommand/consoleoutput.h"
#include "platform/rtl/sysutils.h"
#include "tests/consolecommand/child_command.h"
#include "tests/consolecommand/recording_list.h"
#include "tests/consolecommand/test_system.h"

using chronalt::test::childCommand;
using chronalt::test::RecordingList;
using Lines = std::vector<std::string>;

namespace {

// A file a test creates to let its child go on; removed when the test ends.
class Flag {
 public:
  explicit Flag(const std::string& name) : path_(chronalt::test::scratchPath(name)) {}
  ~Flag() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  void raise() const { std::ofstream(path_).put('x'); }

 private:
  std::string path_;
};

class ConsoleCommandTest : public testing::Test {
 protected:
  // Runs a command into `list`, recording OnTerminated.
  uint32_t run(const std::string& commandLine) {
    TConsoleCommand command;
    command.CommandLine = commandLine;
    command.OutputLines = &list;
    command.OnTerminated = [this, &command](TConsoleCommand* sender, uint32_t exitCode) {
      EXPECT_EQ(sender, &command);
      terminatedCodes.push_back(exitCode);
    };
    return command.ExecuteAndWait();
  }

  RecordingList list;
  std::vector<uint32_t> terminatedCodes;
};

TEST_F(ConsoleCommandTest, LinesOfStdoutAndStderrInTheOrderWritten) {
  EXPECT_EQ(run(childCommand({"out:out1\\n", "err:err1\\n", "out:out2\\n", "exit:3"})), 3u);
  EXPECT_EQ(list.lines(), (Lines{"out1", "err1", "out2"}));
  EXPECT_EQ(terminatedCodes, std::vector<uint32_t>{3});
}

// No shell: blanks and quotes split the command line, nothing else is
// special.
TEST_F(ConsoleCommandTest, ArgumentsReachTheProgramAsTheCommandLineSplitsThem) {
  run(childCommand({"args", "a b", "say \"hi\"", "$HOME*", "%PATH%"}));
  EXPECT_EQ(list.lines(), (Lines{"a b|say \"hi\"|$HOME*|%PATH%"}));
}

TEST_F(ConsoleCommandTest, LineInProgressGrowsInPlace) {
  run(childCommand({"out:abc", "sleep:300", "out:def\\r\\n", "sleep:300", "out:ghi"}));
  EXPECT_EQ(list.lines(), (Lines{"abcdef", "ghi"}));
  // "abc" is shown alone, then completed in place; no line ever doubles.
  ASSERT_GE(list.states.size(), 3u);
  EXPECT_EQ(list.states.front(), (Lines{"abc"}));
  EXPECT_EQ(list.states[1], (Lines{"abcdef"}));
  EXPECT_EQ(list.adds, 2);
  for (const Lines& s : list.states) EXPECT_LE(s.size(), 2u);
}

// The last state of a line in progress arrives even when no more output
// follows for a while: the child goes on only once the list shows it.
TEST_F(ConsoleCommandTest, HeldBackLineInProgressArrivesWithoutMoreOutput) {
  const Flag shown("shown");
  list.onUpdate = [&] {
    if (list.lines() == Lines{"abcd"}) shown.raise();
  };
  run(childCommand({"out:ab", "out:cd", "waitfor:" + shown.path(), "out:\\nend\\n"}));
  EXPECT_EQ(list.lines(), (Lines{"abcd", "end"})) << "the list never showed the line's last state";
}

// A line in progress that changes with every write reaches the list at most
// once per interval (plus the first and the last state).
TEST_F(ConsoleCommandTest, FastGrowingLineInProgressIsPaced) {
  const auto start = std::chrono::steady_clock::now();
  run(childCommand({"drip:200:1:x", "out:\\n"}));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(list.lines(), (Lines{std::string(200, 'x')}));
  EXPECT_LE(list.states.size(), 2u + elapsed / chronalt::console::kLineInProgressInterval);
}

TEST_F(ConsoleCommandTest, LongLineIsCutWithTheMarkAndTheNextIsWhole) {
  run(childCommand({"fill:10000000:x", "out:\\nnext\\n"}));
  EXPECT_EQ(list.lines(),
            (Lines{std::string(chronalt::console::kMaxLineBytes, 'x') + chronalt::console::kCutMark,
                   "next"}));
  // Once cut the line no longer changes: its first state, at most one held
  // back before the cut, and the batches of the two ends.
  EXPECT_LE(list.states.size(), 4u);
}

TEST_F(ConsoleCommandTest, CrLfSplitAcrossWritesIsOneLineEnd) {
  run(childCommand({"out:a\\r", "sleep:200", "out:\\nb\\rc\\n"}));
  EXPECT_EQ(list.lines(), (Lines{"a", "b", "c"}));
}

TEST_F(ConsoleCommandTest, NulBytesAreDropped) {
  run(childCommand({"out:a\\0b\\0\\r\\0\\nc\\n"}));
  EXPECT_EQ(list.lines(), (Lines{"ab", "c"}));
}

TEST_F(ConsoleCommandTest, CommandThatWritesNothingLeavesTheListEmpty) {
  EXPECT_EQ(run(childCommand({})), 0u);
  EXPECT_EQ(list.count(), 0u);
  EXPECT_TRUE(list.states.empty());
  EXPECT_EQ(terminatedCodes, std::vector<uint32_t>{0});
}

TEST_F(ConsoleCommandTest, CommandThatCannotBeStarted) {
#ifdef _WIN32
  const char* const commandLines[] = {"chronalt-no-such-program --flag",
                                      "C:\\nonexistent\\dir\\tool.exe", "C:\\windows", ""};
#else
  const char* const commandLines[] = {"chronalt-no-such-program --flag", "/nonexistent/dir/tool",
                                      "/tmp", ""};
#endif
  for (const std::string commandLine : commandLines) {
    terminatedCodes.clear();
    try {
      run(commandLine);
      ADD_FAILURE() << "no error for " << commandLine;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), commandLine + " doesn't exist.");
    }
    EXPECT_EQ(terminatedCodes.size(), 1u) << commandLine;
    EXPECT_EQ(list.adds, 0);
    EXPECT_TRUE(list.states.empty());
  }
}

TEST_F(ConsoleCommandTest, OutputEndingWithoutLineEndStaysOnce) {
  run(childCommand({"out:first\\n", "out:last"}));
  EXPECT_EQ(list.lines(), (Lines{"first", "last"}));
}

TEST_F(ConsoleCommandTest, HundredThousandLines) {
  EXPECT_EQ(run(childCommand({"count:100000"})), 0u);
  ASSERT_EQ(list.count(), 100000u);
  EXPECT_EQ(list.at(0), "1");
  EXPECT_EQ(list.at(49999), "50000");
  EXPECT_EQ(list.at(99999), "100000");
  // Many lines per hand-over, not one each.
  EXPECT_LT(list.states.size(), 10000u);
}

TEST_F(ConsoleCommandTest, ChildHasTheProgramsEnvironmentAndWorkingDirectory) {
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  run(childCommand({"env:PATH", "cwd"}));
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list.at(0), path);
  char here[4096] = {};
#ifdef _WIN32
  GetCurrentDirectoryA(sizeof here, here);
#else
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
#endif
  EXPECT_EQ(list.at(1), here);
}

TEST_F(ConsoleCommandTest, RunEndsWithTheChildNotWithDescendantsHoldingThePipe) {
  run(childCommand({"background"}));
  ASSERT_EQ(list.count(), 1u);
  const long background = std::stol(list.at(0));
  ASSERT_GT(background, 0);
  EXPECT_FALSE(chronalt::test::processGone(background, 100)) << "the descendant was ended too";
  chronalt::test::endProcess(background);
}

TEST_F(ConsoleCommandTest, StdinIsOpenButNeverWritten) {
  // A read would see end of input at once if stdin were closed; here it blocks
  // until the child is ended from outside, and the event processing goes on.
  int ticks = 0;
  const chronalt::test::Ticker ticker(5, [&] { ++ticks; });
  uint32_t expected = 0;
  list.onAdd = [&](const std::string& pid) {
    chronalt::test::runLater(100,
                             [&, pid] { expected = chronalt::test::endProcess(std::stol(pid)); });
  };
  const uint32_t code = run(childCommand({"pid", "read"}));
  EXPECT_EQ(code, expected);
  EXPECT_EQ(list.lines(), (Lines{list.at(0)}));
  EXPECT_GT(ticks, 2);
}

TEST_F(ConsoleCommandTest, SecondRunStartedInsideTheFirstsWait) {
  const Flag innerDone("inner");
  std::vector<std::string> events;

  TConsoleCommand inner;
  inner.CommandLine = childCommand({"out:b1\\n"});
  inner.OutputLines = &list;
  // The outer command goes on only once the inner one has ended, so the two
  // ends come in one order on any machine.
  inner.OnTerminated = [&](TConsoleCommand*, uint32_t) {
    events.push_back("inner terminated");
    innerDone.raise();
  };

  // As a step pressed during a run: empty the memo, then run inside the wait.
  list.onAdd = [&](const std::string& text) {
    if (text == "a1") {
      chronalt::test::runLater(0, [&] {
        list.clear();
        inner.ExecuteAndWait();
        events.push_back("inner returned");
      });
    }
  };
  TConsoleCommand outer;
  outer.CommandLine = childCommand({"out:a1\\n", "waitfor:" + innerDone.path(), "out:a2\\n"});
  outer.OutputLines = &list;
  outer.OnTerminated = [&](TConsoleCommand*, uint32_t) { events.push_back("outer terminated"); };
  outer.ExecuteAndWait();
  events.push_back("outer returned");

  EXPECT_EQ(list.lines(), (Lines{"b1", "a2"}));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], "inner terminated");
  EXPECT_EQ(events[3], "outer returned");
  EXPECT_LT(std::find(events.begin(), events.end(), "inner returned"), events.end() - 1);
}

TEST_F(ConsoleCommandTest, ErrorInOnTerminatedReachesTheCallerAfterTheRun) {
  TConsoleCommand command;
  command.CommandLine = childCommand({"out:x\\n"});
  command.OutputLines = &list;
  command.OnTerminated = [](TConsoleCommand*, uint32_t) { throw Exception("handler failed"); };
  EXPECT_THROW(
      {
        try {
          command.ExecuteAndWait();
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "handler failed");
          throw;
        }
      },
      Exception);
  EXPECT_EQ(list.lines(), (Lines{"x"}));
}

// Last in this file: on Linux the application stays quitting after a quit.
// A quit only counts while the application's main loop runs, so the run is
// started from inside it, as a button's handler would be; the loop ends only
// when the quit reaches it after the run.
TEST_F(ConsoleCommandTest, QuitDuringTheWaitKillsTheChildAndWhatItStarted) {
  list.onAdd = [](const std::string&) {
    chronalt::test::runLater(50, [] { chronalt::test::askToQuit(); });
  };
  uint32_t code = 0;
  bool returned = false;
  chronalt::test::runLater(0, [&] {
    code = run(childCommand({"background", "sleep:30000"}));
    returned = true;
  });
  EXPECT_TRUE(chronalt::test::runMainLoop(20000)) << "the quit never reached the main loop";
  ASSERT_TRUE(returned);
  EXPECT_EQ(code, chronalt::console::kKilledExitCode);
  ASSERT_EQ(list.count(), 1u);
  EXPECT_TRUE(chronalt::test::processGone(std::stol(list.at(0))));
}

}  // namespace
