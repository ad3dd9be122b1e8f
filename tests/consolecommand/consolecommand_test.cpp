#include "platform/consolecommand/consolecommand.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/consolecommand/consoleoutput.h"
#include "platform/rtl/sysutils.h"
#include "tests/consolecommand/locale_scope.h"
#include "tests/support/proc_state.h"

using chronalt::console::VectorLineList;
using Lines = std::vector<std::string>;

namespace {

using chronalt::test::processEnded;
using chronalt::test::procState;

// The memo stand-in: keeps the list's state after each batch, and lets a test
// act when a line arrives.
class RecordingList : public VectorLineList {
 public:
  void beginUpdate() override {
    EXPECT_FALSE(inUpdate_);
    inUpdate_ = true;
  }
  void endUpdate() override {
    EXPECT_TRUE(inUpdate_);
    inUpdate_ = false;
    states.push_back(lines());
  }
  void add(const std::string& text) override {
    EXPECT_TRUE(inUpdate_);
    VectorLineList::add(text);
    ++adds;
    if (onAdd) onAdd(text);
  }
  void replaceLast(const std::string& text) override {
    EXPECT_TRUE(inUpdate_);
    VectorLineList::replaceLast(text);
  }

  std::vector<Lines> states;
  int adds = 0;
  std::function<void(const std::string&)> onAdd;

 private:
  bool inUpdate_ = false;
};

std::string sh(const std::string& script) { return "sh -c \"" + script + "\""; }

class ConsoleCommandTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(utf8_.ok()); }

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

 private:
  chronalt::test::LocaleScope utf8_{"C.UTF-8"};
};

TEST_F(ConsoleCommandTest, LinesOfStdoutAndStderrInTheOrderWritten) {
  EXPECT_EQ(run(sh("echo out1; echo err1 >&2; echo out2; exit 3")), 3u);
  EXPECT_EQ(list.lines(), (Lines{"out1", "err1", "out2"}));
  EXPECT_EQ(terminatedCodes, std::vector<uint32_t>{3});
}

TEST_F(ConsoleCommandTest, ArgumentsReachTheProgramWithoutAShell) {
  run(R"(printf "%s|%s|%s\n" "a b" "say \"hi\"" $HOME*)");
  EXPECT_EQ(list.lines(), (Lines{"a b|say \"hi\"|$HOME*"}));
}

TEST_F(ConsoleCommandTest, LineInProgressGrowsInPlace) {
  run(sh("printf abc; sleep 0.3; printf 'def\\r\\n'; sleep 0.3; printf ghi"));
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
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string flag = dir.filePath("go").toStdString();
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (list.lines() == Lines{"abcd"}) std::ofstream(flag).put('x');
  });
  watcher.start(5);
  run(sh("printf ab; printf cd; i=0; while [ ! -e '" + flag +
         "' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done; echo; echo $i"));
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list.at(0), "abcd");
  EXPECT_LT(std::stoi(list.at(1)), 500) << "the list never showed the line's last state";
}

// A line in progress that changes with every write reaches the list at most
// once per interval (plus the first and the last state).
TEST_F(ConsoleCommandTest, FastGrowingLineInProgressIsPaced) {
  const auto start = std::chrono::steady_clock::now();
  run(sh("i=0; while [ $i -lt 3000 ]; do printf x; i=$((i+1)); done; echo"));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(list.lines(), (Lines{std::string(3000, 'x')}));
  EXPECT_LE(list.states.size(), 2u + elapsed / chronalt::console::kLineInProgressInterval);
}

TEST_F(ConsoleCommandTest, LongLineIsCutWithTheMarkAndTheNextIsWhole) {
  run(sh("head -c 10000000 /dev/zero | tr '\\\\0' x; echo; echo next"));
  EXPECT_EQ(list.lines(),
            (Lines{std::string(chronalt::console::kMaxLineBytes, 'x') + chronalt::console::kCutMark,
                   "next"}));
  // Once cut the line no longer changes: its first state, at most one held
  // back before the cut, and the batches of the two ends.
  EXPECT_LE(list.states.size(), 4u);
}

TEST_F(ConsoleCommandTest, CrLfSplitAcrossWritesIsOneLineEnd) {
  run(sh("printf 'a\\r'; sleep 0.2; printf '\\nb\\rc\\n'"));
  EXPECT_EQ(list.lines(), (Lines{"a", "b", "c"}));
}

TEST_F(ConsoleCommandTest, CommandThatWritesNothingLeavesTheListEmpty) {
  EXPECT_EQ(run("true"), 0u);
  EXPECT_EQ(list.count(), 0u);
  EXPECT_TRUE(list.states.empty());
  EXPECT_EQ(terminatedCodes, std::vector<uint32_t>{0});
}

TEST_F(ConsoleCommandTest, CommandThatCannotBeStarted) {
  for (std::string commandLine :
       {"chronalt-no-such-program --flag", "/nonexistent/dir/tool", "/tmp", ""}) {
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

TEST_F(ConsoleCommandTest, NulDroppedAndInvalidBytesReplaced) {
  run(sh("printf 'a\\000b\\377c\\n\\303\\251t\\303\\251\\n'"));
  EXPECT_EQ(list.lines(), (Lines{"ab\xEF\xBF\xBD"
                                 "c",
                                 "\xC3\xA9t\xC3\xA9"}));
}

TEST_F(ConsoleCommandTest, OutputEndingWithoutLineEndStaysOnce) {
  run(sh("echo first; printf last"));
  EXPECT_EQ(list.lines(), (Lines{"first", "last"}));
}

TEST_F(ConsoleCommandTest, HundredThousandLines) {
  EXPECT_EQ(run("seq 1 100000"), 0u);
  ASSERT_EQ(list.count(), 100000u);
  EXPECT_EQ(list.at(0), "1");
  EXPECT_EQ(list.at(49999), "50000");
  EXPECT_EQ(list.at(99999), "100000");
  // Many lines per hand-over, not one each.
  EXPECT_LT(list.states.size(), 10000u);
}

TEST_F(ConsoleCommandTest, ChildRunsInItsOwnSessionWithoutTerminalOrOurDescriptors) {
  int stray = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  ASSERT_GE(stray, 3);
  // Fields 6 and 7 of /proc/PID/stat: session id and controlling terminal.
  // The listing goes straight to the output: behind a pipe the shell would
  // hold the pipe's own ends for a moment, and they would show.
  run(sh("echo $$; cut -d' ' -f6,7 /proc/$$/stat; ls /proc/$$/fd"));
  ::close(stray);
  ASSERT_EQ(list.count(), 5u);
  EXPECT_EQ(list.at(1), list.at(0) + " 0");
  EXPECT_EQ(list.at(2) + " " + list.at(3) + " " + list.at(4), "0 1 2");
}

TEST_F(ConsoleCommandTest, RunEndsWithTheChildNotWithDescendantsHoldingThePipe) {
  run(sh("sleep 30 & echo $!"));
  ASSERT_EQ(list.count(), 1u);
  pid_t background = std::stoi(list.at(0));
  char state = procState(background).state;
  EXPECT_TRUE(state != 0 && state != 'Z') << state;
  ::kill(background, SIGKILL);
}

TEST_F(ConsoleCommandTest, StdinIsOpenButNeverWritten) {
  // A read would see end of input at once if stdin were closed; here it blocks
  // until the child is ended from outside, and the event loop keeps running.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(5);
  list.onAdd = [&](const std::string& pid) {
    QTimer::singleShot(100, [pid] { ::kill(std::stoi(pid), SIGTERM); });
  };
  EXPECT_EQ(run(sh("echo $$; read x; echo read-returned")), 128u + SIGTERM);
  EXPECT_EQ(list.lines(), (Lines{list.at(0)}));
  EXPECT_GT(ticks, 2);
}

TEST_F(ConsoleCommandTest, SecondRunStartedInsideTheFirstsWait) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string flag = dir.filePath("go").toStdString();
  std::vector<std::string> events;

  TConsoleCommand inner;
  inner.CommandLine = "echo b1";
  inner.OutputLines = &list;
  inner.OnTerminated = [&](TConsoleCommand*, uint32_t) { events.push_back("inner terminated"); };

  // As a step pressed during a run: empty the memo, then run inside the wait.
  list.onAdd = [&](const std::string& text) {
    if (text == "a1") {
      QTimer::singleShot(0, [&] {
        list.clear();
        inner.ExecuteAndWait();
        events.push_back("inner returned");
      });
    } else if (text == "b1") {
      std::ofstream(flag).put('x');
    }
  };
  TConsoleCommand outer;
  outer.CommandLine = sh("echo a1; i=0; while [ ! -e '" + flag +
                         "' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done; echo a2");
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
  command.CommandLine = "echo x";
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

// Last in this file: after a quit the application stays quitting. A quit
// only counts while the application's main loop runs, so the run is started
// from inside it, as a button's handler would be.
TEST_F(ConsoleCommandTest, QuitDuringTheWaitKillsTheChildsProcessGroup) {
  list.onAdd = [](const std::string&) { QTimer::singleShot(50, [] { QCoreApplication::quit(); }); };
  uint32_t code = 0;
  bool returned = false;
  QTimer::singleShot(0, [&] {
    code = run(sh("sleep 30 & echo $!; wait"));
    returned = true;
  });
  QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });  // bounds a broken run
  QCoreApplication::exec();
  ASSERT_TRUE(returned);
  EXPECT_EQ(code, 128u + SIGKILL);
  ASSERT_EQ(list.count(), 1u);
  pid_t grandchild = std::stoi(list.at(0));
  // The background sleep was in the group too; it is dead (or a zombie
  // waiting for whoever adopted it).
  for (int i = 0; i < 100 && !processEnded(grandchild); ++i) ::usleep(10000);
  char state = procState(grandchild).state;
  EXPECT_TRUE(state == 0 || state == 'Z') << state;
}

}  // namespace
