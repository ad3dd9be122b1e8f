#include "platform/timesvc/timeservice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace chronalt::timesvc;

namespace {

struct PollCase {
  int32_t stored;
  int32_t timesyncdMax;
  std::optional<int32_t> timesyncdMin;
  int chronyExponent;
  friend void PrintTo(const PollCase& c, std::ostream* os) { *os << c.stored; }
};

class PollLimits : public testing::TestWithParam<PollCase> {};

TEST_P(PollLimits, MapTheStoredIntervalIntoEachServicesSettings) {
  TimesyncdPoll poll = timesyncdPoll(GetParam().stored);
  EXPECT_EQ(poll.maxSeconds, GetParam().timesyncdMax);
  EXPECT_EQ(poll.minSeconds, GetParam().timesyncdMin);
  EXPECT_EQ(chronyPollExponent(GetParam().stored), GetParam().chronyExponent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PollLimits,
    testing::Values(PollCase{604800, 604800, std::nullopt, 19},  // log2 = 19.2
                    PollCase{3600, 3600, std::nullopt, 12},      // log2 = 11.8
                    PollCase{32, 32, std::nullopt, 6},           // timesyncd's default minimum
                    PollCase{31, 31, 31, 6},                     // below it: both limits
                    PollCase{16, 16, 16, 6}, PollCase{15, 16, 16, 6}, PollCase{1, 16, 16, 6},
                    PollCase{91, 91, std::nullopt, 7},  // log2 = 6.5, rounded up
                    // Beyond 2^24: both services are held at chrony's limit.
                    PollCase{2147483647, 16777216, std::nullopt, 24},
                    PollCase{16777217, 16777216, std::nullopt, 24},
                    PollCase{16777216, 16777216, std::nullopt, 24},
                    PollCase{23726566, 16777216, std::nullopt, 24}));  // log2 = 24.5

TEST(DropIns, HoldTheIntervalInTheServicesTerms) {
  EXPECT_EQ(timesyncdDropInText(3600),
            "# Written by chronalt-timesvc from the stored poll interval (3600 s).\n"
            "[Time]\nPollIntervalMaxSec=3600\n");
  EXPECT_NE(timesyncdDropInText(5).find("[Time]\nPollIntervalMinSec=16\nPollIntervalMaxSec=16\n"),
            std::string::npos);
  EXPECT_EQ(chronyDropInPath("chrony.service"),
            "/etc/systemd/system/chrony.service.d/chronalt.conf");
  std::string chrony = chronyDropInText(3600);
  EXPECT_NE(chrony.find("\n[Service]\nExecStartPost=-/bin/sh -c \"chronyc -n -c sources -a | "),
            std::string::npos)
      << chrony;
  EXPECT_NE(chrony.find("chronyc minpoll $$address 12 && chronyc maxpoll $$address 12;;"),
            std::string::npos)
      << chrony;
}

TEST(ChronySources, ServersPeersAndUnresolvedButNotReferenceClocks) {
  const char* csv =
      "^,*,192.0.2.1,2,6,377,10,-0.000012,-0.000010,0.000020\n"
      "^,?,2001:db8::1,0,6,0,-,+0.0,+0.0,0.0\n"
      "^,?,ID#0000000003,0,6,0,-,+0.0,+0.0,0.0\n"
      "#,-,PPS0,0,4,377,1,0.0,0.0,0.0\n"
      "=,+,198.51.100.7,3,10,377,20,0.0,0.0,0.0\n"
      "garbage\n\n^,\n";
  EXPECT_EQ(
      chronySourceAddresses(csv),
      (std::vector<std::string>{"192.0.2.1", "2001:db8::1", "ID#0000000003", "198.51.100.7"}));
  EXPECT_TRUE(chronySourceAddresses("").empty());
}

std::string show(const std::string& id, const std::string& load, const std::string& active,
                 const std::string& file) {
  return "Id=" + id + "\nLoadState=" + load + "\nActiveState=" + active +
         "\nUnitFileState=" + file + "\n\n";
}

const std::string kNone = show("systemd-timesyncd.service", "not-found", "inactive", "") +
                          show("chrony.service", "not-found", "inactive", "") +
                          show("ntpsec.service", "not-found", "inactive", "");

struct DetectCase {
  const char* what;
  std::string output;
  std::optional<std::string> unit;
  UnitUse use;
  friend void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.what; }
};

class Detection : public testing::TestWithParam<DetectCase> {};

TEST_P(Detection, TheServiceThatRunsThenTheEnabledThenTheInstalled) {
  std::optional<TimeService> service = chooseTimeService(GetParam().output);
  ASSERT_EQ(service.has_value(), GetParam().unit.has_value());
  if (!service) return;
  EXPECT_EQ(service->unit, *GetParam().unit);
  EXPECT_EQ(service->use, GetParam().use);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Detection,
    testing::Values(DetectCase{"nothing", kNone, std::nullopt, UnitUse::Installed},
                    DetectCase{"empty", "", std::nullopt, UnitUse::Installed},
                    DetectCase{"installed timesyncd",
                               show("systemd-timesyncd.service", "loaded", "inactive", "disabled"),
                               "systemd-timesyncd.service", UnitUse::Installed},
                    DetectCase{"both installed: timesyncd first",
                               show("systemd-timesyncd.service", "loaded", "inactive", "disabled") +
                                   show("chrony.service", "loaded", "inactive", "disabled"),
                               "systemd-timesyncd.service", UnitUse::Installed},
                    DetectCase{"the enabled one",
                               show("systemd-timesyncd.service", "loaded", "inactive", "disabled") +
                                   show("chrony.service", "loaded", "inactive", "enabled"),
                               "chrony.service", UnitUse::Enabled},
                    DetectCase{"the running one beats the enabled one",
                               show("systemd-timesyncd.service", "loaded", "inactive", "enabled") +
                                   show("chrony.service", "loaded", "active", "disabled"),
                               "chrony.service", UnitUse::Active},
                    DetectCase{"another service that runs",
                               show("systemd-timesyncd.service", "loaded", "inactive", "enabled") +
                                   show("ntpsec.service", "loaded", "active", "enabled"),
                               "ntpsec.service", UnitUse::Active},
                    DetectCase{"starting counts as running",
                               show("systemd-timesyncd.service", "loaded", "inactive", "enabled") +
                                   show("chrony.service", "loaded", "activating", "disabled"),
                               "chrony.service", UnitUse::Active},
                    DetectCase{"a masked one last",
                               show("systemd-timesyncd.service", "masked", "inactive", "masked") +
                                   show("chrony.service", "loaded", "inactive", "disabled"),
                               "chrony.service", UnitUse::Installed},
                    DetectCase{"an alias shows its unit once",
                               show("chrony.service", "loaded", "active", "enabled") +
                                   show("chrony.service", "loaded", "active", "enabled"),
                               "chrony.service", UnitUse::Active},
                    DetectCase{"an unknown unit is ignored",
                               show("foo.service", "loaded", "active", "enabled"), std::nullopt,
                               UnitUse::Installed}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Detection, NamesOtherServices) {
  std::optional<TimeService> s =
      chooseTimeService(show("openntpd.service", "loaded", "inactive", "enabled"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, ServiceKind::Other);
  EXPECT_EQ(s->name, "openntpd");
}

TEST(PropertyValue, TheNamedOneOnly) {
  EXPECT_EQ(propertyValue("Id=a\nActiveState=active\nActive=x\n", "ActiveState"), "active");
  EXPECT_EQ(propertyValue("Id=a\nActiveState=active", "Active"), "");
  EXPECT_EQ(propertyValue("PollIntervalMaxUSec=34min 8s", "PollIntervalMaxUSec"), "34min 8s");
}

TEST(TimeSpan, AsSystemdPrintsIt) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"34min 8s", 2048},
      {"1w", 604800},
      {"1h", 3600},
      {"32s", 32},
      {"0", 0},
      {"500ms", 0},
      {"1.500s", 1},
      {"2d 3h\n", 183600},
      {"68y 15h 7s", 68 * 31557600LL + 15 * 3600 + 7},
      {"", std::nullopt},
      {"1x", std::nullopt},
      {"s", std::nullopt},
      {"infinity", std::nullopt},
      {"9999999999999y", std::nullopt}};
  for (const auto& [text, seconds] : cases) EXPECT_EQ(timeSpanSeconds(text), seconds) << text;
}

class TempRoot : public testing::Test {
 protected:
  TempFolder temp_{"chronalt-timesvc"};
  const std::string root = temp_.path();
};

using AtomicWrite = TempRoot;

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(AtomicWrite, ReplacesTheFileReadableByAllWhateverTheUmask) {
  std::string path = underRoot(root, "/etc/systemd/timesyncd.conf.d/chronalt.conf");
  mode_t saved = ::umask(077);
  writeFileAtomically(path, "one\n");
  writeFileAtomically(path, "two\n");
  ::umask(saved);
  EXPECT_EQ(chronalt::test::fileText(path), "two\n");
  EXPECT_EQ(modeOf(path), 0644u);
  EXPECT_EQ(modeOf(underRoot(root, "/etc/systemd/timesyncd.conf.d")), 0755u);
  EXPECT_EQ(modeOf(underRoot(root, "/etc")), 0755u);
  EXPECT_EQ(
      std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
      1);
}

TEST_F(AtomicWrite, OpensAClosedFolderToReaders) {
  fs::path dir = underRoot(root, "/conf.d");
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  writeFileAtomically((dir / "chronalt.conf").string(), "x\n");
  EXPECT_EQ(modeOf(dir), 0755u);
}

TEST_F(AtomicWrite, FailureLeavesNoTemporaryFile) {
  fs::path dir = underRoot(root, "/etc/blocked");
  fs::create_directories(dir);
  std::ofstream(dir / "chronalt.conf") << "old\n";
  fs::create_directory(dir / "sub.conf");  // a folder cannot be replaced by a file
  EXPECT_THROW(writeFileAtomically((dir / "sub.conf").string(), "x"), std::system_error);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  // A file where the folder should be.
  EXPECT_THROW(writeFileAtomically((dir / "chronalt.conf" / "x.conf").string(), "x"),
               std::system_error);
}

}  // namespace
