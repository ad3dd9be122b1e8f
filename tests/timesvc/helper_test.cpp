// The helper program where the test bed cannot take it: no service manager,
// no time service at all, a tool missing, a verb it does not know. Fake
// service tools stand first (and alone) on PATH, so the machine's real
// services are never touched; the real ones are tested in testbed_test.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/timesvc/verbs.h"
#include "tests/support/temp_folder.h"
#include "tests/timesvc/process.h"

namespace fs = std::filesystem;
using chronalt::test::ProcessResult;
using namespace chronalt::timesvc;

namespace {

// Records "<tool> <arguments>", says whether it was given any input, and
// answers `systemctl show` as a machine without any time service does.
// Uses no other program, as PATH holds only the fakes.
constexpr const char* kFakeTool = R"(#!/bin/sh
name=${0##*/}
printf '%s\n' "$name $*" >> "$FAKE_LOG"
read -r answer && echo "fake $name read: $answer"
if [ "$name $1" = "systemctl show" ]; then
  for unit in "$@"; do
    case $unit in *.service) printf 'Id=%s\nLoadState=not-found\nActiveState=inactive\n\n' "$unit";; esac
  done
fi
exit 0
)";

class Helper : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root);
    fs::create_directories(dir / "bin");
    for (const char* tool : {"systemctl", "timedatectl", "chronyc"}) {
      fs::path p = dir / "bin" / tool;
      std::ofstream(p) << kFakeTool;
      fs::permissions(p, fs::perms::owner_all);
    }
  }

  void withServiceManager() { fs::create_directories(root / "run/systemd/system"); }

  ProcessResult run(const std::string& verb, const std::string& path = {}) {
    std::vector<std::string> argv = {CHRONALT_TIMESVC_EXE};
    if (!verb.empty()) argv.push_back(verb);
    return chronalt::test::runProcess(
        argv,
        {"PATH=" + (path.empty() ? (dir / "bin").string() : path),
         "CHRONALT_TIMESVC_ROOT=" + root.string(), "CHRONALT_HIVE_DIR=" + (dir / "hive").string(),
         "FAKE_LOG=" + (dir / "calls").string(), "LC_ALL=C.UTF-8"},
        "yes\nyes\nyes\n");
  }

  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::ifstream in(dir / "calls");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  TempFolder temp_{"chronalt-helper"};
  const fs::path dir = temp_.path();
  const fs::path root = dir / "root";
};

TEST_F(Helper, WithoutAServiceManagerExplainsAndTouchesNothing) {
  for (const char* verb : {"stop", "unregister", "register", "start", "resync"}) {
    ProcessResult r = run(verb);
    EXPECT_EQ(r.status, kExitNoServiceManager) << verb;
    EXPECT_NE(r.output.find("no service manager is running"), std::string::npos) << r.output;
  }
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(fs::exists(root / "etc"));
}

TEST_F(Helper, WithoutATimeServiceExplains) {
  withServiceManager();
  ProcessResult r = run("start");
  EXPECT_EQ(r.status, kExitNoTimeService);
  EXPECT_NE(r.output.find("neither systemd-timesyncd nor chrony"), std::string::npos) << r.output;
  // Only asked, once; and no tool is ever given the helper's input.
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].rfind("systemctl show --property Id,LoadState,ActiveState,UnitFileState "
                             "-- systemd-timesyncd.service chrony.service",
                             0),
            0u)
      << calls()[0];
  EXPECT_EQ(r.output.find(" read: "), std::string::npos) << r.output;
}

TEST_F(Helper, AMissingToolIsReported) {
  withServiceManager();
  ProcessResult r = run("stop", (dir / "hive").string());
  EXPECT_EQ(r.status, kExitToolMissing);
  EXPECT_NE(r.output.find("systemctl was not found."), std::string::npos) << r.output;
}

TEST(HelperExitStatus, AToolsStatusNeverReadsAsOneOfTheProgramsOwn) {
  const std::pair<int, int> cases[] = {{1, 1},  {3, 3},  {63, 63}, {64, 1},
                                       {72, 1}, {78, 1}, {79, 79}, {127, 127}};
  for (const auto& [tool, passed] : cases) EXPECT_EQ(passedThrough(tool), passed) << tool;
  for (const int own :
       {kExitUsage, kExitNoTimeService, kExitSoftware, kExitNoServiceManager, kExitToolMissing,
        kExitWriteFailed, kExitNotRunning, kExitNoAnswer, kExitOtherTimeService}) {
    EXPECT_TRUE(own >= 64 && own <= 78) << own;
  }
}

TEST_F(Helper, UsageForAnUnknownOrMissingVerb) {
  for (const char* verb : {"", "restart", "STOP"}) {
    ProcessResult r = run(verb);
    EXPECT_EQ(r.status, kExitUsage) << verb;
    EXPECT_NE(r.output.find("usage: chronalt-timesvc"), std::string::npos);
  }
}

}  // namespace
