// The privileged helper program driven as the window drives it, over one
// socket as its standard input and output: the greeting, the clock (refused
// without the right; set through the fake clock setter in a second build of
// the helper), the poll interval in a private hive, a verb's output streamed
// as it comes, cancelling, refusals, and the end of the session. The verbs
// run the real time-service program against fake service tools.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/privileged/protocol.h"
#include "tests/privileged/fake_systemctl.h"
#include "tests/support/file_text.h"
#include "tests/support/proc_state.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace chronalt::privileged {
namespace {

using test::fileText;
using test::kFakeSystemctl;
using test::processEnded;

using namespace std::chrono_literals;

class HelperSession : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "run/systemd/system");
    fs::create_directories(root() / "lib/systemd/system");
    std::ofstream(root() / "lib/systemd/system/systemd-timesyncd.service") << "[Unit]\n";
    fs::create_directories(work() / "bin");
    for (const char* tool : {"systemctl", "timedatectl"}) {
      std::ofstream(work() / "bin" / tool) << kFakeSystemctl;
      fs::permissions(work() / "bin" / tool, fs::perms::owner_all);
    }
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  fs::path work() const { return folder_.path(); }
  fs::path root() const { return work() / "root"; }
  fs::path hive() const { return work() / "hive"; }

  void start(const char* program = CHRONALT_PRIVILEGED_EXE,
             std::map<std::string, std::string> extra = {}) {
    std::map<std::string, std::string> env = {
        {"PATH", (work() / "bin").string() + ":/usr/bin:/bin"},
        {"CHRONALT_TIMESVC_ROOT", root().string()},
        {"CHRONALT_HIVE_DIR", hive().string()},
        {"CHRONALT_FAKE_CLOCK_RECORD", (work() / "clock").string()},
        {"FAKE_DIR", work().string()},
        {"LC_ALL", "C.UTF-8"},
    };
    for (auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> envText;
    for (auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    channel_ = ends[0];
    const int errFd = ::open((work() / "stderr").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    std::string exe = program;
    char* argv[] = {exe.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ::close(errFd);
    const Reply ready = expectReply();
    EXPECT_EQ(ready, (Reply{ReplyKind::Ready, 0, kProtocolVersion, {}}));
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(::send(channel_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // The next reply within a short time; a Ready of version 0 when none came.
  Reply expectReply(std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Reply reply;
      std::string reason;
      const ReadStatus status = replies_.next(reply, reason);
      if (status == ReadStatus::Message) return reply;
      EXPECT_EQ(status, ReadStatus::NeedMore) << reason;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{channel_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
        ADD_FAILURE() << "no reply in time";
        return {ReplyKind::Ready, 0, 0, {}};
      }
      char buffer[70000];
      const ssize_t n = ::read(channel_, buffer, sizeof buffer);
      if (n <= 0) {
        ADD_FAILURE() << "the helper closed the channel";
        return {ReplyKind::Ready, 0, 0, {}};
      }
      replies_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }

  // A verb's output until its end: the bytes and the end reply.
  std::pair<std::string, Reply> collectVerb(uint32_t id) {
    std::string output;
    for (;;) {
      Reply reply = expectReply();
      if (reply.kind != ReplyKind::Output || reply.id != id) return {output, reply};
      output += reply.bytes;
    }
  }

  // Closes our end and waits for the helper's exit status.
  int closeAndWait() {
    ::close(channel_);
    channel_ = -1;
    int status = 0;
    EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  int waitForExit() {
    int status = 0;
    EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The fake systemctl's pid, once it has written the whole line.
  pid_t fakePid() {
    std::string text;
    for (int i = 0; i < 500 && (text.empty() || text.back() != '\n'); ++i) {
      ::usleep(10'000);
      text = fileText(work() / "pid");
    }
    return static_cast<pid_t>(std::stoi(text));
  }

  // Ended within two seconds.
  static bool gone(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
      if (processEnded(pid)) return true;
      ::usleep(10'000);
    }
    return false;
  }

  TempFolder folder_{"privileged-helper"};
  pid_t pid_ = -1;
  int channel_ = -1;
  ReplyReader replies_;
};

TEST_F(HelperSession, SetsTheClockToTheWholeSecondThroughTheFakeSetter) {
  start(CHRONALT_PRIVILEGED_FAKECLOCK_EXE);
  send("clock 1 1704067200 0\n");
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, 0, {}}));
  EXPECT_EQ(fileText(work() / "clock"), "1704067200 0\n");
  EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(HelperSession, WithoutTheRightTheClockIsRefusedWithTheSystemsError) {
  start();
  send("clock 1 1704067200 0\n");
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, EPERM, {}}));
  EXPECT_FALSE(fs::exists(work() / "clock"));
  EXPECT_EQ(closeAndWait(), 0);
  EXPECT_NE(fileText(work() / "stderr").find("refused clock"), std::string::npos);
}

TEST_F(HelperSession, StoresThePollIntervalReadableByEveryoneWhateverTheUmask) {
  const mode_t saved = ::umask(077);
  start();
  ::umask(saved);
  send("interval 2 -5\n");
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 2, 0, {}}));
  const std::string stored = fileText(hive() / "HKEY_LOCAL_MACHINE.reg");
  EXPECT_NE(stored.find("\"SpecialPollInterval\"=dword:fffffffb"), std::string::npos) << stored;
  EXPECT_EQ(fs::status(hive()).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(hive() / "HKEY_LOCAL_MACHINE.reg").permissions() & fs::perms::all,
            fs::perms(0644));
  EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(HelperSession, AHiveThatCannotBeWrittenIsRefused) {
  std::ofstream(work() / "not-a-folder") << "x";
  start(CHRONALT_PRIVILEGED_EXE, {{"CHRONALT_HIVE_DIR", (work() / "not-a-folder/hive").string()}});
  send("interval 2 60\n");
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 2, EIO, {}}));
  EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(HelperSession, AVerbsOutputArrivesWhileItRunsThenItsStatus) {
  start(CHRONALT_PRIVILEGED_EXE, {{"FAKE_WAIT_FOR_GO", "1"}});
  send("verb 3 stop\n");
  std::string early;
  while (early.find("fake systemctl: --no-ask-password stop") == std::string::npos) {
    const Reply reply = expectReply();
    ASSERT_EQ(reply.kind, ReplyKind::Output) << "ended before its first line";
    early += reply.bytes;
  }
  EXPECT_EQ(early.find("second line"), std::string::npos);
  // Only now may the verb go on: what came so far came while it ran.
  std::ofstream(work() / "go") << "";
  const auto [rest, end] = collectVerb(3);
  EXPECT_NE(rest.find("second line"), std::string::npos) << rest;
  EXPECT_EQ(end, (Reply{ReplyKind::Exit, 3, 0, {}}));
  EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(HelperSession, CancelEndsTheVerbsWholeProcessTree) {
  start(CHRONALT_PRIVILEGED_EXE, {{"FAKE_BLOCK", "1"}});
  send("verb 4 stop\n");
  const pid_t tool = fakePid();
  send("cancel 4\n");
  const auto [output, end] = collectVerb(4);
  EXPECT_EQ(end, (Reply{ReplyKind::Exit, 4, 128 + SIGKILL, {}}));
  EXPECT_TRUE(gone(tool));
  send("cancel 4\n");  // ended already: nothing happens
  send("interval 5 60\n");
  EXPECT_EQ(expectReply().id, 5u);
  EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(HelperSession, ClosingTheWindowsEndEndsTheHelperAndItsVerbs) {
  start(CHRONALT_PRIVILEGED_EXE, {{"FAKE_BLOCK", "1"}});
  send("verb 4 stop\n");
  const pid_t tool = fakePid();
  EXPECT_EQ(closeAndWait(), 0);
  EXPECT_TRUE(gone(tool));
}

TEST_F(HelperSession, AMalformedRequestEndsTheSessionAndItsVerbs) {
  const char* bad[] = {"verb 3 /bin/sh -c reboot\n", "interval 1 99999999999\n",
                       "cancel 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9\n"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    fs::remove(work() / "pid");
    replies_ = ReplyReader();
    start(CHRONALT_PRIVILEGED_EXE, {{"FAKE_BLOCK", "1"}});
    send("verb 1 stop\n");
    const pid_t tool = fakePid();
    send(line);
    EXPECT_EQ(waitForExit(), 2);
    EXPECT_TRUE(gone(tool));
    EXPECT_NE(fileText(work() / "stderr").find("rejected"), std::string::npos);
    ::close(channel_);
  }
}

TEST_F(HelperSession, RefusesAnIdInUseAndMoreVerbsThanItRunsAtOnce) {
  start(CHRONALT_PRIVILEGED_EXE, {{"FAKE_BLOCK", "1"}});
  for (int id = 1; id <= 8; ++id) send("verb " + std::to_string(id) + " stop\n");
  send("verb 9 stop\n");
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 9, EAGAIN, {}}));
  send("interval 3 60\n");
  EXPECT_EQ(waitForExit(), 2) << "two requests may not share an id";
}

}  // namespace
}  // namespace chronalt::privileged
