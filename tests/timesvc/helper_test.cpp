// The helper program run as the repair page runs it, with fake service tools
// first (and alone) on PATH, so the machine's real services are never touched.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "registry.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

// Records "<tool> <arguments>" and prints a line (and a line read from its
// standard input, if it gets one); `chronyc -n -c sources`
// lists two servers and a reference clock. FAKE_FAIL names one call that
// exits 5. Uses no other program, as PATH holds only the fakes.
constexpr const char* kFakeTool = R"(#!/bin/sh
name=${0##*/}
printf '%s\n' "$name $*" >> "$FAKE_LOG"
read -r answer && echo "fake $name read: $answer"
echo "fake $name: $*"
if [ "$name $*" = "chronyc -n -c sources" ]; then
  echo '^,*,192.0.2.1,2,6,377,10,-0.000012,-0.000010,0.000020'
  echo '#,-,PPS0,0,4,377,1,0.0,0.0,0.0'
  echo '=,+,2001:db8::5,3,10,377,20,0.0,0.0,0.0'
fi
if [ "$name $*" = "$FAKE_FAIL" ]; then
  echo "fake $name failed" >&2
  exit 5
fi
exit 0
)";

constexpr const char* kNtpKey =
    "System\\ControlSet001\\Services\\W32Time\\TimeProviders\\NTPClient";

struct Result {
  int status = -1;
  std::string output;  // standard output and error, interleaved
};

class Helper : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root);
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "hive");
    for (const char* tool : {"systemctl", "timedatectl", "chronyc"}) {
      fs::path p = dir / "bin" / tool;
      std::ofstream(p) << kFakeTool;
      fs::permissions(p, fs::perms::owner_all);
    }
    savedHive_ = std::getenv("CHRONALT_HIVE_DIR") ? std::getenv("CHRONALT_HIVE_DIR") : "";
    ::setenv("CHRONALT_HIVE_DIR", (dir / "hive").c_str(), 1);
  }
  void TearDown() override {
    if (savedHive_.empty())
      ::unsetenv("CHRONALT_HIVE_DIR");
    else
      ::setenv("CHRONALT_HIVE_DIR", savedHive_.c_str(), 1);
  }

  void withServiceManager() { fs::create_directories(root / "run/systemd/system"); }
  void install(const std::string& unit) {
    fs::create_directories(root / "lib/systemd/system");
    std::ofstream(root / "lib/systemd/system" / unit) << "[Unit]\n";
  }
  void storeInterval(int32_t seconds) {
    TRegistry registry;
    registry.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(registry.OpenKey(kNtpKey, true));
    registry.WriteInteger("SpecialPollInterval", seconds);
  }
  fs::path dropIn() const { return root / "etc/systemd/timesyncd.conf.d/chronalt.conf"; }
  std::string dropInText() const {
    std::ifstream in(dropIn());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Result run(const std::string& verb, std::map<std::string, std::string> extraEnv = {}) {
    std::map<std::string, std::string> env = {
        {"PATH", (dir / "bin").string()},
        {"CHRONALT_TIMESVC_ROOT", root.string()},
        {"CHRONALT_HIVE_DIR", (dir / "hive").string()},
        {"FAKE_LOG", (dir / "calls").string()},
        {"LC_ALL", "C.UTF-8"},
    };
    for (auto& [k, v] : extraEnv) env[k] = v;
    std::vector<std::string> envText;
    for (auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = CHRONALT_TIMESVC_EXE;
    std::string verbArg = verb;
    std::vector<char*> argv = {exe.data()};
    if (!verb.empty()) argv.push_back(verbArg.data());
    argv.push_back(nullptr);

    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // Answers waiting on the helper's input, which its tools must never get.
    int input[2];
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
    EXPECT_EQ(::write(input[1], "yes\nyes\nyes\n", 12), 12);
    ::close(input[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = 0;
    Result result;
    EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ::close(input[0]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  Calls calls() const {
    Calls out;
    std::ifstream in(dir / "calls");
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }

  TempFolder temp_{"chronalt-helper"};
  const fs::path dir = temp_.path();
  const fs::path root = dir / "root";

 private:
  std::string savedHive_;
};

const char* const kVerbs[] = {"stop", "unregister", "register", "start", "resync"};

TEST_F(Helper, WithoutAServiceManagerExplainsAndTouchesNothing) {
  install("systemd-timesyncd.service");
  for (const char* verb : kVerbs) {
    Result r = run(verb);
    EXPECT_EQ(r.status, 3) << verb;
    EXPECT_NE(r.output.find("no service manager is running"), std::string::npos) << r.output;
  }
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(fs::exists(root / "etc"));
}

TEST_F(Helper, WithoutATimeServiceExplains) {
  withServiceManager();
  Result r = run("start");
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.output.find("neither systemd-timesyncd nor chrony"), std::string::npos) << r.output;
  EXPECT_TRUE(calls().empty());
}

TEST_F(Helper, UsageForAnUnknownOrMissingVerb) {
  for (const char* verb : {"", "restart", "STOP"}) {
    Result r = run(verb);
    EXPECT_EQ(r.status, 2) << verb;
    EXPECT_NE(r.output.find("usage: chronalt-timesvc"), std::string::npos);
  }
}

struct VerbCase {
  const char* verb;
  Calls calls;
  friend void PrintTo(const VerbCase& c, std::ostream* os) { *os << c.verb; }
};

class TimesyncdVerbs : public Helper, public testing::WithParamInterface<VerbCase> {};

TEST_P(TimesyncdVerbs, RunTheServiceManagersCommands) {
  withServiceManager();
  install("systemd-timesyncd.service");
  storeInterval(3600);
  Result r = run(GetParam().verb);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(calls(), GetParam().calls);
  EXPECT_NE(r.output.find("Time service: systemd-timesyncd (systemd-timesyncd.service)."),
            std::string::npos);
  EXPECT_EQ(r.output.find(" read: "), std::string::npos) << r.output;
  // Each command is shown, then its own output.
  std::string shown = "> " + GetParam().calls.front();
  size_t at = r.output.find(shown);
  ASSERT_NE(at, std::string::npos) << r.output;
  EXPECT_NE(
      r.output.find(
          "fake " + GetParam().calls.front().substr(0, GetParam().calls.front().find(' ')), at),
      std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimesyncdVerbs,
    testing::Values(
        VerbCase{"stop", {"systemctl --no-ask-password stop systemd-timesyncd.service"}},
        VerbCase{"unregister", {"systemctl --no-ask-password disable systemd-timesyncd.service"}},
        VerbCase{"register", {"systemctl --no-ask-password enable systemd-timesyncd.service"}},
        VerbCase{"start", {"systemctl --no-ask-password start systemd-timesyncd.service"}},
        VerbCase{"resync",
                 {"systemctl --no-ask-password restart systemd-timesyncd.service",
                  "timedatectl timesync-status"}}),
    [](const auto& info) { return std::string(info.param.verb); });

TEST_F(Helper, TimesyncdRegisterAndStartWriteTheDropIn) {
  withServiceManager();
  install("systemd-timesyncd.service");
  struct {
    const char* verb;
    std::optional<int32_t> stored;
    int32_t seconds;
  } cases[] = {{"start", std::nullopt, 604800},  // nothing stored yet
               {"register", 3600, 3600},
               {"start", 5, 16},
               {"register", -1, 604800},
               {"start", 2147483647, 2147483647}};
  for (const auto& c : cases) {
    if (c.stored) storeInterval(*c.stored);
    Result r = run(c.verb);
    EXPECT_EQ(r.status, 0) << r.output;
    if (c.stored == 5) {
      EXPECT_NE(r.output.find("no more often than every 16 s; using 16 s."), std::string::npos)
          << r.output;
    }
    std::string s = std::to_string(c.seconds);
    EXPECT_NE(
        dropInText().find("[Time]\nPollIntervalMinSec=" + s + "\nPollIntervalMaxSec=" + s + "\n"),
        std::string::npos)
        << c.verb << " " << c.seconds << ":\n"
        << dropInText();
  }
}

TEST_F(Helper, TimesyncdUnregisterRemovesTheDropIn) {
  withServiceManager();
  install("systemd-timesyncd.service");
  ASSERT_EQ(run("register").status, 0);
  ASSERT_TRUE(fs::exists(dropIn()));
  Result r = run("unregister");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(dropIn()));
  EXPECT_TRUE(fs::exists(dropIn().parent_path()));
}

TEST_F(Helper, AFailingCommandStopsTheVerbWithItsStatus) {
  withServiceManager();
  install("systemd-timesyncd.service");
  Result r = run("resync", {{"FAKE_FAIL",
                             "systemctl --no-ask-password restart "
                             "systemd-timesyncd.service"}});
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.output.find("fake systemctl failed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("failed with exit status 5."), std::string::npos) << r.output;
  EXPECT_EQ(calls(), (Calls{"systemctl --no-ask-password restart systemd-timesyncd.service"}));
}

TEST_F(Helper, AMissingToolIsReported) {
  withServiceManager();
  install("systemd-timesyncd.service");
  Result r = run("stop", {{"PATH", (dir / "hive").string()}});
  EXPECT_EQ(r.status, 127);
  EXPECT_NE(r.output.find("systemctl was not found."), std::string::npos) << r.output;
}

TEST_F(Helper, UnwritableConfigurationIsReportedButTheServiceStillStarts) {
  withServiceManager();
  install("systemd-timesyncd.service");
  fs::create_directories(root / "etc/systemd");
  std::ofstream(root / "etc/systemd/timesyncd.conf.d") << "a file where the folder should be";
  Result r = run("start");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Could not write the configuration"), std::string::npos) << r.output;
  EXPECT_EQ(calls(), (Calls{"systemctl --no-ask-password start systemd-timesyncd.service"}));
}

const Calls kChronyPoll12 = {"chronyc -n -c sources", "chronyc minpoll 192.0.2.1 12",
                             "chronyc maxpoll 192.0.2.1 12", "chronyc minpoll 2001:db8::5 12",
                             "chronyc maxpoll 2001:db8::5 12"};

Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ChronyVerbs : public Helper, public testing::WithParamInterface<VerbCase> {};

TEST_P(ChronyVerbs, RunTheServiceManagersAndChronysCommands) {
  withServiceManager();
  install("chrony.service");
  storeInterval(3600);  // 2^11.8: polls every 2^12 s
  Result r = run(GetParam().verb);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(calls(), GetParam().calls);
  EXPECT_NE(r.output.find("Time service: chrony (chrony.service)."), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "etc"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChronyVerbs,
    testing::Values(VerbCase{"stop", {"systemctl --no-ask-password stop chrony.service"}},
                    VerbCase{"unregister", {"systemctl --no-ask-password disable chrony.service"}},
                    VerbCase{
                        "register",
                        Calls{"systemctl --no-ask-password enable chrony.service"} + kChronyPoll12},
                    VerbCase{"start", Calls{"systemctl --no-ask-password start chrony.service"} +
                                          kChronyPoll12},
                    VerbCase{"resync", Calls{"chronyc refresh", "chronyc burst 4/4",
                                             "chronyc waitsync 10 0 0 1", "chronyc makestep"} +
                                           kChronyPoll12}),
    [](const auto& info) { return std::string(info.param.verb); });

TEST_F(Helper, ChronyRegisterWithTheDaemonDownOnlyNotes) {
  withServiceManager();
  install("chrony.service");
  Result r = run("register", {{"FAKE_FAIL", "chronyc -n -c sources"}});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("chronyd is not running"), std::string::npos) << r.output;
  EXPECT_EQ(calls(),
            (Calls{"systemctl --no-ask-password enable chrony.service", "chronyc -n -c sources"}));
}

}  // namespace
