#include "timeservice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace fs = std::filesystem;
using namespace chronalt::timesvc;

namespace {

struct SecondsCase {
  int32_t stored;
  int32_t timesyncd;
  int chronyExponent;
  friend void PrintTo(const SecondsCase& c, std::ostream* os) { *os << c.stored; }
};

class PollLimits : public testing::TestWithParam<SecondsCase> {};

TEST_P(PollLimits, MapTheStoredIntervalIntoEachServicesLimits) {
  EXPECT_EQ(timesyncdPollSeconds(GetParam().stored), GetParam().timesyncd);
  EXPECT_EQ(chronyPollExponent(GetParam().stored), GetParam().chronyExponent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PollLimits,
    testing::Values(SecondsCase{604800, 604800, 19},  // log2 = 19.2
                    SecondsCase{3600, 3600, 12},      // log2 = 11.8
                    SecondsCase{1024, 1024, 10}, SecondsCase{16, 16, 4}, SecondsCase{15, 16, 4},
                    SecondsCase{1, 16, 0}, SecondsCase{0, 604800, 19}, SecondsCase{-5, 604800, 19},
                    SecondsCase{2147483647, 2147483647, 24},  // beyond chrony's 2^24
                    SecondsCase{23726566, 23726566, 24}));    // log2 = 24.5

TEST(TimesyncdDropIn, HoldsTheFixedInterval) {
  EXPECT_EQ(timesyncdDropInText(3600),
            "# Written by chronalt-timesvc from the stored poll interval (3600 s).\n"
            "[Time]\nPollIntervalMinSec=3600\nPollIntervalMaxSec=3600\n");
  EXPECT_NE(timesyncdDropInText(5).find("PollIntervalMinSec=16\nPollIntervalMaxSec=16\n"),
            std::string::npos);
}

TEST(ChronySources, ServersAndPeersButNotReferenceClocks) {
  const char* csv =
      "^,*,192.0.2.1,2,6,377,10,-0.000012,-0.000010,0.000020\n"
      "^,?,2001:db8::1,0,6,0,-,+0.0,+0.0,0.0\n"
      "#,-,PPS0,0,4,377,1,0.0,0.0,0.0\n"
      "=,+,198.51.100.7,3,10,377,20,0.0,0.0,0.0\n"
      "garbage\n\n^,\n";
  EXPECT_EQ(chronySourceAddresses(csv),
            (std::vector<std::string>{"192.0.2.1", "2001:db8::1", "198.51.100.7"}));
  EXPECT_TRUE(chronySourceAddresses("").empty());
}

class TempRoot : public testing::Test {
 protected:
  void touch(const std::string& path) {
    fs::create_directories(fs::path(underRoot(root, path)).parent_path());
    std::ofstream(underRoot(root, path)) << "[Unit]\n";
  }
  void enable(const std::string& unit) {
    fs::path wants = underRoot(root, "/etc/systemd/system/multi-user.target.wants");
    fs::create_directories(wants);
    fs::create_symlink("/lib/systemd/system/" + unit, wants / unit);
  }
  TempFolder temp_{"chronalt-timesvc"};
  const std::string root = temp_.path();
};

using Detection = TempRoot;

TEST_F(Detection, ServiceManagerIsSeenByItsRuntimeFolder) {
  EXPECT_FALSE(serviceManagerRunning(root));
  fs::create_directories(underRoot(root, "/run/systemd/system"));
  EXPECT_TRUE(serviceManagerRunning(root));
}

TEST_F(Detection, WhicheverTimeServiceIsInstalled) {
  EXPECT_FALSE(detectTimeService(root));
  touch("/usr/lib/systemd/system/chronyd.service");
  ASSERT_TRUE(detectTimeService(root));
  EXPECT_EQ(detectTimeService(root)->kind, ServiceKind::Chrony);
  EXPECT_EQ(detectTimeService(root)->unit, "chronyd.service");
  touch("/lib/systemd/system/systemd-timesyncd.service");
  EXPECT_EQ(detectTimeService(root)->kind, ServiceKind::Timesyncd);
  enable("chronyd.service");  // both installed: the enabled one
  EXPECT_EQ(detectTimeService(root)->kind, ServiceKind::Chrony);
  enable("systemd-timesyncd.service");
  EXPECT_EQ(detectTimeService(root)->kind, ServiceKind::Timesyncd);
}

using AtomicWrite = TempRoot;

TEST_F(AtomicWrite, CreatesTheFolderAndReplacesTheFile) {
  std::string path = underRoot(root, "/etc/systemd/timesyncd.conf.d/chronalt.conf");
  writeFileAtomically(path, "one\n");
  writeFileAtomically(path, "two\n");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "two\n");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(
      std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
      1);
}

TEST_F(AtomicWrite, FailureLeavesNoTemporaryFile) {
  fs::path dir = underRoot(root, "/etc/blocked");
  fs::create_directories(dir);
  std::ofstream(dir / "chronalt.conf") << "old\n";
  fs::create_directory(dir / "sub.conf");  // a folder cannot be replaced by a file
  EXPECT_THROW(writeFileAtomically((dir / "sub.conf").string(), "x"), std::system_error);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

}  // namespace
