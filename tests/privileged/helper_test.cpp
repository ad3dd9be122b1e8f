// The privileged helper program driven as the window drives it, over one
// socket as its standard input and output: the greeting, the clock (refused
// without the right; set through the fake clock setter in a second build of
// the helper), the poll interval in a private hive, a verb's output streamed
// as it comes, cancelling, refusals, and the end of the session. The verbs
// run the real time-service program against fake service tools.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/buildconfig.h"
#include "platform/privileged/protocol.h"
#include "tests/privileged/fake_systemctl.h"
#include "tests/support/file_text.h"
#include "tests/support/proc_state.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace chronalt::privileged {
namespace {

using test::fileText;
using test::kFakeSystemctl;
using test::processEnded;

// 1 January 2030 00:00:00 UTC.
constexpr int64_t k2030Unix = 1'893'456'000;
// A second user, for what any local user could do.
constexpr char kNobody[] = "65534";
const std::vector<std::string> kAsNobody = {"setpriv", std::string("--reuid=") + kNobody,
                                            std::string("--regid=") + kNobody, "--clear-groups"};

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

  // Starts the helper and waits for its greeting.
  void start(const std::string& program = CHRONALT_PRIVILEGED_EXE,
             std::map<std::string, std::string> extra = {},
             const std::vector<std::string>& wrapper = {}) {
    launch(program, std::move(extra), wrapper);
    const Reply ready = expectReply();
    EXPECT_EQ(ready, (Reply{ReplyKind::Ready, 0, kProtocolVersion, {}}));
  }

  // Starts the helper, through the `wrapper` command line when there is one
  // (its program looked up on PATH).
  void launch(const std::string& program, std::map<std::string, std::string> extra = {},
              const std::vector<std::string>& wrapper = {}) {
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
    std::vector<std::string> args = wrapper;
    args.push_back(program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ASSERT_EQ(::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ::close(errFd);
  }

  // A clock request for 1 January 2030, its instant read `ago` before now.
  static std::string clockRequest(uint32_t id, std::chrono::nanoseconds ago = {}) {
    return "clock " + std::to_string(id) + " " + std::to_string(k2030Unix) + " 0 " +
           std::to_string((monotonicNow() - ago).count()) + "\n";
  }

  static std::chrono::nanoseconds monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }

  // What the fake clock setter was asked to set, in nanoseconds after the
  // clock request's instant; none when nothing was set.
  std::optional<int64_t> setAfterTheInstant() {
    std::istringstream record(fileText(work() / "clock"));
    int64_t seconds = 0;
    int64_t nanos = 0;
    if (!(record >> seconds >> nanos)) return std::nullopt;
    return (seconds - k2030Unix) * 1'000'000'000 + nanos;
  }

  // The folder and everything in it open to other users (the scratch folder
  // is its creator's alone).
  void openToOthers() { fs::permissions(work(), fs::perms(0755)); }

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

  // The next reply that is not a verb's output; the verbs still running
  // may write theirs at any time.
  Reply expectReplyPastOutput() {
    Reply reply = expectReply();
    while (reply.kind == ReplyKind::Output) reply = expectReply();
    return reply;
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

  // Runs `argv` (its program looked up on PATH) in a process group of its
  // own: its pid.
  static pid_t spawnGroup(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& arg : args) raw.push_back(arg.data());
    raw.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, raw[0], nullptr, &attr, raw.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
  }

  // Runs `argv` to its end: its exit status.
  static int run(const std::vector<std::string>& argv) {
    const pid_t pid = spawnGroup(argv);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static void killGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  // Whether someone holds an exclusive lock on the file, waiting up to two
  // seconds for it to be taken.
  static bool heldByAnother(const fs::path& file) {
    for (int i = 0; i < 200; ++i) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      if (fd >= 0) ::close(fd);
      if (held) return true;
      ::usleep(10'000);
    }
    return false;
  }

  // The names in a folder.
  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  static std::vector<std::string> joined(std::vector<std::string> first,
                                         const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  }

  TempFolder folder_{"privileged-helper"};
  pid_t pid_ = -1;
  int channel_ = -1;
  ReplyReader replies_;
};

TEST_F(HelperSession, SetsTheClockToTheInstantThroughTheFakeSetter) {
  start(CHRONALT_PRIVILEGED_FAKECLOCK_EXE);
  send(clockRequest(1));
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, 0, {}}));
  const auto after = setAfterTheInstant();
  ASSERT_TRUE(after);
  EXPECT_GE(*after, 0);
  EXPECT_LT(*after, 500'000'000) << "set later than the request came";
  EXPECT_EQ(closeAndWait(), 0);
}

// However long a request waited, the clock is set to the time it stands
// for now; one that lies ahead or waited too long is refused, not set.
TEST_F(HelperSession, AClockRequestThatWaitedIsSetWithTheTimeSinceItWasMade) {
  start(CHRONALT_PRIVILEGED_FAKECLOCK_EXE);
  send(clockRequest(1, std::chrono::milliseconds(1500)));
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, 0, {}}));
  const auto after = setAfterTheInstant();
  ASSERT_TRUE(after);
  EXPECT_GE(*after, 1'500'000'000);
  EXPECT_LT(*after, 2'500'000'000);

  fs::remove(work() / "clock");
  send(clockRequest(2, -std::chrono::seconds(10)));
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 2, EINVAL, {}}));
  send(clockRequest(3, kMaxClockRequestAge + std::chrono::seconds(1)));
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 3, ETIMEDOUT, {}}));
  EXPECT_FALSE(fs::exists(work() / "clock"));
  EXPECT_EQ(closeAndWait(), 0);
  const std::string log = fileText(work() / "stderr");
  EXPECT_NE(log.find("refused clock read at a moment that lies ahead"), std::string::npos) << log;
  EXPECT_NE(log.find("refused clock read 6 s ago"), std::string::npos) << log;
}

TEST_F(HelperSession, WithoutTheRightTheClockIsRefusedWithTheSystemsError) {
  start();
  send(clockRequest(1));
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
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 2, ENOTDIR, {}}));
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
  EXPECT_EQ(expectReplyPastOutput(), (Reply{ReplyKind::Result, 9, EAGAIN, {}}));
  send("interval 3 60\n");
  EXPECT_EQ(waitForExit(), 2) << "two requests may not share an id";
}

// What any local user can open in the hive folder (the lock file of earlier
// versions, the hive itself) and hold locked stalls neither a write nor a
// clock setting; the writers' own lock is beyond that user's reach.
TEST_F(HelperSession, WhatAnotherUserHoldsInTheHiveFolderStallsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  openToOthers();
  start(CHRONALT_PRIVILEGED_FAKECLOCK_EXE);
  send("interval 1 60\n");
  ASSERT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, 0, {}}));
  const fs::path oldLock = hive() / "HKEY_LOCAL_MACHINE.reg.lock";
  const fs::path hiveFile = hive() / "HKEY_LOCAL_MACHINE.reg";
  std::ofstream(oldLock) << "";
  fs::permissions(oldLock, fs::perms(0644));
  const pid_t holder = spawnGroup(
      joined(kAsNobody, {"flock", oldLock.string(), "flock", hiveFile.string(), "sleep", "30"}));
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(heldByAnother(oldLock));
  ASSERT_TRUE(heldByAnother(hiveFile));

  const auto sent = std::chrono::steady_clock::now();
  send("interval 2 120\n");
  send(clockRequest(3));
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 2, 0, {}}));
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 3, 0, {}}));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 300ms);
  EXPECT_NE(fileText(hiveFile).find("dword:00000078"), std::string::npos);
  const fs::path lock = hive() / ".locks/HKEY_LOCAL_MACHINE.reg.lock";
  ASSERT_TRUE(fs::exists(lock));
  EXPECT_NE(run(joined(kAsNobody, {"flock", "-n", lock.string(), "true"})), 0)
      << "another user can take the writers' lock";
  killGroup(holder);
  EXPECT_EQ(closeAndWait(), 0);
}

// The writers' lock held (by another root writer, here the test): the write
// fails with its errno within half a second, the session goes on, a clock
// request queued behind it is set with the time it waited, and the window's
// end is seen while a write waits.
TEST_F(HelperSession, AHiveLockThatStaysHeldFailsOnlyThatWriteWithinTheBound) {
  start(CHRONALT_PRIVILEGED_FAKECLOCK_EXE);
  send("interval 1 60\n");
  ASSERT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, 0, {}}));
  const int lock =
      ::open((hive() / ".locks/HKEY_LOCAL_MACHINE.reg.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  const auto sent = std::chrono::steady_clock::now();
  send("interval 2 120\n");
  send(clockRequest(3));
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 2, EWOULDBLOCK, {}}));
  const auto waited = std::chrono::steady_clock::now() - sent;
  EXPECT_GE(waited, 450ms);
  EXPECT_LT(waited, 1s);
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 3, 0, {}}));
  const auto after = setAfterTheInstant();
  ASSERT_TRUE(after);
  EXPECT_GE(*after, 450'000'000) << "the clock was set to a time that had passed";
  EXPECT_LT(*after, 1'000'000'000);
  EXPECT_NE(fileText(hive() / "HKEY_LOCAL_MACHINE.reg").find("dword:0000003c"), std::string::npos);

  send("interval 4 180\n");
  const auto closed = std::chrono::steady_clock::now();
  EXPECT_EQ(closeAndWait(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 1s);
  ::close(lock);
  EXPECT_NE(fileText(work() / "stderr")
                .find("refused poll interval: Failed to set data for 'SpecialPollInterval' (11: "
                      "Resource temporarily unavailable)"),
            std::string::npos)
      << fileText(work() / "stderr");
}

// Whether this process may raise its hard resource limits (the machine
// may withhold CAP_SYS_RESOURCE even from root).
bool mayRaiseLimits() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> CAP_SYS_RESOURCE & 1) != 0;
  }
  return false;
}

// A caller's tiny file size limit: lifted by a helper that may (so the write
// succeeds); where it cannot be lifted, the write fails with EFBIG, the
// helper goes on, and no temporary file is left behind either way.
TEST_F(HelperSession, ATinyFileSizeLimitNeverEndsTheHelperOrLeavesAFileBehind) {
  start(CHRONALT_PRIVILEGED_EXE, {}, {"prlimit", "--fsize=20", "--"});
  send("interval 1 60\n");
  const bool lifted = mayRaiseLimits();
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, lifted ? 0 : EFBIG, {}}));
  send("interval 2 60\n");
  EXPECT_EQ(expectReply().id, 2u) << "the helper did not go on";
  EXPECT_EQ(closeAndWait(), 0);
  EXPECT_EQ(names(hive()), lifted ? (std::vector<std::string>{".locks", "HKEY_LOCAL_MACHINE.reg"})
                                  : std::vector<std::string>{".locks"});
  if (::geteuid() != 0) return;

  // As a second user, who may never lift it.
  fs::remove_all(hive());
  openToOthers();
  fs::create_directories(hive());
  ASSERT_EQ(::chown(hive().c_str(), 65534, 65534), 0);
  replies_ = ReplyReader();
  start(CHRONALT_PRIVILEGED_EXE, {}, joined(kAsNobody, {"prlimit", "--fsize=20", "--"}));
  send("interval 1 60\n");
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, EFBIG, {}}));
  send("interval 2 60\n");
  EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 2, EFBIG, {}}));
  EXPECT_EQ(closeAndWait(), 0);
  EXPECT_EQ(names(hive()), std::vector<std::string>{".locks"});
}

TEST_F(HelperSession, RefusesToRunFromAPathOthersMayChange) {
  struct Case {
    const char* what;
    fs::perms mode;
    uid_t owner;
  };
  std::vector<Case> cases = {{"a folder every user may write", fs::perms(0777), ::geteuid()}};
  if (::geteuid() == 0) cases.push_back({"another user's folder", fs::perms(0755), 65534});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = work() / "copy";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(CHRONALT_PRIVILEGED_EXE, folder / "chronalt-privileged");
    fs::permissions(folder, c.mode);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    launch((folder / "chronalt-privileged").string());
    EXPECT_EQ(waitForExit(), 3);
    char byte;
    EXPECT_EQ(::read(channel_, &byte, 1), 0) << "it greeted";
    ::close(channel_);
    EXPECT_NE(fileText(work() / "stderr").find("refusing to run: folder " + folder.string()),
              std::string::npos)
        << fileText(work() / "stderr");
  }
  // A copy only root and its user may change runs (/tmp above it is sticky).
  fs::permissions(work() / "copy", fs::perms(0755));
  ASSERT_EQ(::chown((work() / "copy").c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
  start((work() / "copy/chronalt-privileged").string());
  EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(HelperSession, TheInstalledHelperRunsOnlyTheInstalledTimeServiceProgram) {
  const std::string installed = std::string(CHRONALT_HELPER_INSTALL_DIR) + "/chronalt-timesvc";
  if (fs::exists(installed)) GTEST_SKIP() << installed << " is installed here";
  launch(CHRONALT_INSTALLED_PRIVILEGED_EXE);
  EXPECT_EQ(waitForExit(), 3);
  EXPECT_NE(fileText(work() / "stderr")
                .find("refusing to run: " + installed + ": No such file or directory"),
            std::string::npos)
      << fileText(work() / "stderr");
}

TEST_F(HelperSession, AVerbGetsOnlyThePathTheLanguageAndTheTestsVariables) {
  start(CHRONALT_PRIVILEGED_EXE, {{"LANG", "C.UTF-8"},
                                  {"LC_TIME", "en_GB.UTF-8"},
                                  {"LD_LIBRARY_PATH", "/nowhere"},
                                  {"DISPLAY", ":9"},
                                  {"SECRET_TOKEN", "x"}});
  send("verb 1 stop\n");
  EXPECT_EQ(collectVerb(1).second, (Reply{ReplyKind::Exit, 1, 0, {}}));
  const std::string env = fileText(work() / "env");
  for (const char* kept : {"\nPATH=", "\nLANG=C.UTF-8\n", "\nLC_TIME=en_GB.UTF-8\n",
                           "\nLC_ALL=C.UTF-8\n", "\nFAKE_DIR="})
    EXPECT_NE(("\n" + env).find(kept), std::string::npos) << kept << " in\n" << env;
  for (const char* dropped : {"LD_LIBRARY_PATH", "DISPLAY", "SECRET_TOKEN"})
    EXPECT_EQ(env.find(dropped), std::string::npos) << dropped << " in\n" << env;
  EXPECT_EQ(closeAndWait(), 0);
}

// In a mount namespace of its own, the helper's /dev/log is a socket of the
// test's: the line each clock setting leaves in the system log.
TEST_F(HelperSession, EachClockSettingGoesToTheSystemLogWithTheRequestingUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private /dev/log";
  const fs::path socketPath = work() / "log.sock";
  const int log = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directories(work() / "dev.host");
  const std::vector<std::string> privateLog = {
      "unshare",
      "--mount",
      "--propagation",
      "private",
      "--",
      "sh",
      "-c",
      "mount --bind /dev \"$0/dev.host\" && mount -t tmpfs -o mode=0755 tmpfs /dev && "
      "touch /dev/null && mount --bind \"$0/dev.host/null\" /dev/null && "
      "ln -s \"$0/log.sock\" /dev/log && exec \"$@\"",
      work().string()};
  struct Case {
    const char* program;
    int error;
    const char* priority;  // authpriv with notice, with warning
    const char* text;
  };
  const Case cases[] = {
      {CHRONALT_PRIVILEGED_FAKECLOCK_EXE, 0, "<85>", ": Clock stepped from "},
      {CHRONALT_PRIVILEGED_EXE, EPERM, "<84>", ": Clock not set from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    replies_ = ReplyReader();
    start(c.program, {{"PKEXEC_UID", "4321"}}, privateLog);
    send(clockRequest(1));
    EXPECT_EQ(expectReply(), (Reply{ReplyKind::Result, 1, c.error, {}}));
    pollfd ready{log, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 2000), 1) << fileText(work() / "stderr");
    char line[1024];
    const ssize_t n = ::recv(log, line, sizeof line, 0);
    ASSERT_GT(n, 0);
    const std::string text(line, static_cast<size_t>(n));
    EXPECT_EQ(text.rfind(c.priority, 0), 0u) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_NE(text.find(" UTC to 2030-01-01 00:00:0"), std::string::npos) << text;
    EXPECT_NE(text.find("asked by uid 4321"), std::string::npos) << text;
    EXPECT_EQ(closeAndWait(), 0);
  }
  ::close(log);
}

}  // namespace
}  // namespace chronalt::privileged
