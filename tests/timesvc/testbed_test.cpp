// The helper against the real services: systemd-timesyncd and chrony under a
// real systemd booted in a container (scripts/testbed.sh), each asking a
// time server on the host's loopback. One container per service for the
// whole group; every test starts from the service enabled and running with
// nothing stored.

#include "tests/timesvc/testbed.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/timesvc/timeservice.h"
#include "platform/timesvc/verbs.h"
#include "tests/support/file_text.h"
#include "tests/support/peer_process.h"

namespace fs = std::filesystem;
using chronalt::test::fileText;
using chronalt::test::PeerProcess;
using chronalt::test::ProcessResult;
using chronalt::test::Testbed;
using namespace chronalt::timesvc;

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Asks `probe` about twice a second until it gives `want` or 20 s pass;
// returns the last answer.
template <typename Probe, typename T>
T settle(Probe probe, const T& want) {
  T got = probe();
  for (int i = 0; i < 40 && got != want; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    got = probe();
  }
  return got;
}

// One booted container and one time server for a test group.
class Bed : public testing::Test {
 protected:
  static void bootWith(const char* image, uint16_t port) {
    bed_ = new Testbed(image);
    server_ = new PeerProcess;
    std::string why;
    if (!server_->start(PeerProcess::Kind::Sntp, why, port) || !bed_->boot(why)) failure_ = why;
  }
  static void TearDownTestSuite() {
    delete bed_;
    delete server_;
    bed_ = nullptr;
    server_ = nullptr;
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the test bed needs root";
    if (!failure_.empty()) GTEST_FAIL() << failure_;
  }

  static std::string state(const char* what, const std::string& unit) {
    return bed_->sh("systemctl " + std::string(what) + " " + unit);
  }
  // Each step's verb, its status and output kept for the messages.
  static ProcessResult step(const std::string& verb, const std::string& umask = "022") {
    ProcessResult r = bed_->helper(verb, umask);
    std::cout << "--- " << verb << " (status " << r.status << ")\n" << r.output;
    return r;
  }

  static inline Testbed* bed_ = nullptr;
  static inline PeerProcess* server_ = nullptr;
  static inline std::string failure_;
};

// ---------------------------------------------------------------- timesyncd

constexpr char kTimesyncd[] = "systemd-timesyncd.service";

class Timesyncd : public Bed {
 protected:
  // timesyncd talks to port 123 only.
  static void SetUpTestSuite() { bootWith("timesyncd", 123); }
  void SetUp() override {
    Bed::SetUp();
    if (IsSkipped() || HasFailure()) return;
    bed_->storeInterval(std::nullopt);
    bed_->sh("rm -rf /etc/systemd/timesyncd.conf.d; systemctl enable " + std::string(kTimesyncd) +
             " && systemctl restart " + kTimesyncd);
  }

  std::string dropIn() const { return bed_->hostPath(std::string(kTimesyncdDropIn)); }
  // The service's own setting, in seconds.
  static std::optional<int64_t> poll(const char* property) {
    return timeSpanSeconds(
        bed_->sh("timedatectl show-timesync --value -p " + std::string(property)));
  }
};

TEST_F(Timesyncd, StepsInThePageOrder) {
  bed_->storeInterval(3600);

  EXPECT_EQ(step("stop").status, 0);
  EXPECT_EQ(state("is-active", kTimesyncd), "inactive");

  EXPECT_EQ(step("unregister").status, 0);
  EXPECT_EQ(state("is-enabled", kTimesyncd), "disabled");
  EXPECT_FALSE(fs::exists(dropIn()));

  EXPECT_EQ(step("register").status, 0);
  EXPECT_EQ(state("is-enabled", kTimesyncd), "enabled");
  EXPECT_EQ(state("is-active", kTimesyncd), "inactive");
  EXPECT_TRUE(contains(fileText(dropIn()), "[Time]\nPollIntervalMaxSec=3600\n"));
  EXPECT_FALSE(contains(fileText(dropIn()), "PollIntervalMinSec"));

  EXPECT_EQ(step("start").status, 0);
  EXPECT_EQ(state("is-active", kTimesyncd), "active");
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 3600);
  EXPECT_EQ(poll("PollIntervalMinUSec"), kTimesyncdDefaultMinPoll);

  ProcessResult sync = step("resync");
  EXPECT_EQ(sync.status, 0);
  EXPECT_TRUE(contains(sync.output, "Server: 127.0.0.1 (127.0.0.1)"));
  EXPECT_TRUE(contains(sync.output, "Offset: "));
  EXPECT_TRUE(contains(sync.output, "Packet count: 1"));
  // The container has no right to set the clock; timesyncd says so.
  EXPECT_TRUE(contains(sync.output,
                       "The clock could not be set: Failed to call clock_adjtime(): "
                       "Operation not permitted\nDone.\n"));
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 3600);
}

TEST_F(Timesyncd, StepsInOddOrders) {
  bed_->storeInterval(600);
  EXPECT_EQ(step("start").status, 0);
  ProcessResult again = step("start");
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(contains(again.output, "already runs with these settings"));
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 600);

  ASSERT_EQ(step("stop").status, 0);
  ProcessResult sync = step("resync");
  EXPECT_EQ(sync.status, kExitNotRunning);
  EXPECT_TRUE(contains(sync.output, "systemd-timesyncd is not running: start it first"));
  EXPECT_EQ(state("is-active", kTimesyncd), "inactive");

  ASSERT_EQ(step("unregister").status, 0);
  ASSERT_EQ(step("register").status, 0);
  EXPECT_EQ(state("is-enabled", kTimesyncd), "enabled");
  EXPECT_EQ(step("start").status, 0);
  EXPECT_EQ(state("is-active", kTimesyncd), "active");
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 600);
}

TEST_F(Timesyncd, RegisterOnARunningServiceIsAppliedByStart) {
  bed_->storeInterval(1800);
  EXPECT_EQ(step("register").status, 0);
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 2048);  // still timesyncd's default
  ProcessResult start = step("start");
  EXPECT_EQ(start.status, 0);
  EXPECT_TRUE(contains(start.output, "restarting it to apply them"));
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 1800);
}

struct TimesyncdCase {
  std::optional<int32_t> stored;
  int64_t minSeconds;
  int64_t maxSeconds;
  friend void PrintTo(const TimesyncdCase& c, std::ostream* os) {
    *os << (c.stored ? std::to_string(*c.stored) : "none");
  }
};

TEST_F(Timesyncd, TheStoredIntervalIsTheLongestPollInterval) {
  const TimesyncdCase cases[] = {
      {604800, 32, 604800},
      {20, 20, 20},                // below the default minimum: both
      {5, 16, 16},                 // below timesyncd's minimum
      {2147483647, 32, 16777216},  // beyond 2^24: held there, as chrony is
      {std::nullopt, 32, 2048},    // nothing stored: the service's defaults
  };
  for (const TimesyncdCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c));
    // So many restarts in a row would hit systemd's limit on starts.
    bed_->sh("systemctl reset-failed systemd-timesyncd.service");
    bed_->storeInterval(c.stored);
    ProcessResult r = step("start");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(poll("PollIntervalMinUSec"), c.minSeconds);
    EXPECT_EQ(poll("PollIntervalMaxUSec"), c.maxSeconds);
    EXPECT_EQ(fs::exists(dropIn()), c.stored.has_value());
    if (c.stored == 5) {
      EXPECT_TRUE(contains(r.output, "no more often than every 16 s"));
    }
    if (c.stored == 2147483647) {
      EXPECT_TRUE(contains(r.output,
                           "at most 2^24 s between polls, as chrony does; using "
                           "16777216 s."))
          << r.output;
    }
  }
}

TEST_F(Timesyncd, TheIntervalStaysAfterARestartAndAReboot) {
  bed_->storeInterval(7200);
  ASSERT_EQ(step("start").status, 0);
  bed_->sh("systemctl restart systemd-timesyncd.service");
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 7200);

  bed_->stop();
  std::string why;
  ASSERT_TRUE(bed_->boot(why)) << why;
  EXPECT_EQ(state("is-active", kTimesyncd), "active");
  EXPECT_EQ(state("is-enabled", kTimesyncd), "enabled");
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 7200);
}

TEST_F(Timesyncd, TheServiceUserReadsTheConfigurationUnderAStrictUmask) {
  bed_->storeInterval(900);
  ASSERT_EQ(step("register", "027").status, 0);
  EXPECT_EQ(bed_->sh("stat -c %a /etc/systemd/timesyncd.conf.d "
                     "/etc/systemd/timesyncd.conf.d/chronalt.conf"),
            "755\n644");
  EXPECT_EQ(bed_->exec({"setpriv", "--reuid=systemd-timesync", "--regid=systemd-timesync",
                        "--clear-groups", "cat", "/etc/systemd/timesyncd.conf.d/chronalt.conf"})
                .status,
            0);
  // A folder an earlier run left closed is opened.
  bed_->sh("chmod 750 /etc/systemd/timesyncd.conf.d");
  bed_->storeInterval(1200);
  ASSERT_EQ(step("start", "027").status, 0);
  EXPECT_EQ(bed_->sh("stat -c %a /etc/systemd/timesyncd.conf.d"), "755");
  EXPECT_EQ(poll("PollIntervalMaxUSec"), 1200);
}

TEST_F(Timesyncd, AFailedWriteStopsTheStep) {
  bed_->storeInterval(3600);
  bed_->sh(
      "systemctl stop systemd-timesyncd.service && systemctl disable "
      "systemd-timesyncd.service && echo in-the-way > /etc/systemd/timesyncd.conf.d");
  for (const char* verb : {"register", "start", "resync"}) {
    ProcessResult r = step(verb);
    EXPECT_EQ(r.status, kExitWriteFailed) << verb;
    EXPECT_TRUE(contains(r.output, "Could not write the configuration: ")) << verb;
  }
  EXPECT_EQ(state("is-active", kTimesyncd), "inactive");
  EXPECT_EQ(state("is-enabled", kTimesyncd), "disabled");
  bed_->sh("rm -f /etc/systemd/timesyncd.conf.d");
}

TEST_F(Timesyncd, SyncTimeFailsPlainlyWhenNoServerAnswers) {
  server_->stop();
  ProcessResult r = step("resync");
  std::string why;
  ASSERT_TRUE(server_->start(PeerProcess::Kind::Sntp, why, 123)) << why;
  EXPECT_EQ(r.status, kExitNoAnswer);
  EXPECT_TRUE(contains(r.output, "Waiting for an answer from a time server (3 s of 15 s)."));
  EXPECT_TRUE(contains(r.output, "No time server answered within 15 s."));
}

TEST_F(Timesyncd, TheServiceThatRunsIsTheOneNamed) {
  // A stand-in for another time service, under the name it has in Debian.
  bed_->sh(
      "printf '[Service]\\nExecStart=/bin/sleep infinity\\n' > "
      "/etc/systemd/system/ntpsec.service && systemctl daemon-reload && "
      "systemctl stop systemd-timesyncd.service && systemctl start ntpsec.service");
  ProcessResult r = step("start");
  EXPECT_EQ(r.status, kExitOtherTimeService);
  EXPECT_TRUE(
      contains(r.output, "ntpsec runs here; Chronalt manages systemd-timesyncd and chrony."));
  EXPECT_EQ(state("is-active", kTimesyncd), "inactive");
  // Installed but stopped, it gives way to the enabled one.
  bed_->sh("systemctl stop ntpsec.service");
  EXPECT_EQ(step("start").status, 0);
  EXPECT_EQ(state("is-active", kTimesyncd), "active");
  bed_->sh("rm /etc/systemd/system/ntpsec.service && systemctl daemon-reload");
}

// ------------------------------------------------------------------- chrony

constexpr char kChrony[] = "chrony.service";

class Chrony : public Bed {
 protected:
  static void SetUpTestSuite() {
    bootWith("chrony", 0);
    if (!failure_.empty()) return;
    std::ofstream(bed_->hostPath("/etc/chrony/sources.d/testbed.sources"))
        << "server 127.0.0.1 port " << server_->port() << " iburst\n";
    bed_->sh("chronyc reload sources");
  }
  void SetUp() override {
    Bed::SetUp();
    if (IsSkipped() || HasFailure()) return;
    bed_->storeInterval(std::nullopt);
    bed_->sh(
        "rm -f /etc/systemd/system/chrony.service.d/chronalt.conf; systemctl daemon-reload; "
        "systemctl enable chrony.service && systemctl restart chrony.service");
  }

  std::string dropIn() const { return bed_->hostPath(chronyDropInPath(kChrony)); }
  // The poll exponent chronyd shows for the loopback server, once it has
  // taken a sample with it.
  static int poll() {
    std::string line = bed_->sh("chronyc -n -c sources | grep '^^,.,127.0.0.1,'");
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    return fields.size() > 4 ? std::atoi(fields[4].c_str()) : -1;
  }
  static int settledPoll(int want) {
    return settle([] { return poll(); }, want);
  }
};

TEST_F(Chrony, StepsInThePageOrder) {
  bed_->storeInterval(3600);  // 2^11.8: every 2^12 s

  EXPECT_EQ(step("stop").status, 0);
  EXPECT_EQ(state("is-active", kChrony), "inactive");

  EXPECT_EQ(step("unregister").status, 0);
  EXPECT_EQ(state("is-enabled", kChrony), "disabled");
  EXPECT_FALSE(fs::exists(dropIn()));

  EXPECT_EQ(step("register").status, 0);
  EXPECT_EQ(state("is-enabled", kChrony), "enabled");
  EXPECT_EQ(state("is-active", kChrony), "inactive");
  EXPECT_TRUE(contains(bed_->sh("systemctl show -p DropInPaths chrony.service"),
                       "/etc/systemd/system/chrony.service.d/chronalt.conf"));

  EXPECT_EQ(step("start").status, 0);
  EXPECT_EQ(state("is-active", kChrony), "active");
  EXPECT_EQ(settledPoll(12), 12);

  ProcessResult sync = step("resync");
  EXPECT_EQ(sync.status, 0);
  EXPECT_TRUE(contains(sync.output, "Reference ID    : 7F000001 (127.0.0.1)"));
  EXPECT_TRUE(contains(sync.output, "Last offset     : "));
  EXPECT_TRUE(contains(sync.output, "The clock is synchronised.\nDone.\n"));
}

TEST_F(Chrony, StepsInOddOrders) {
  bed_->storeInterval(1024);
  EXPECT_EQ(step("start").status, 0);
  ProcessResult again = step("start");
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(contains(again.output, "chronyc maxpoll 127.0.0.1 10\n200 OK"));

  ASSERT_EQ(step("stop").status, 0);
  ProcessResult sync = step("resync");
  EXPECT_EQ(sync.status, kExitNotRunning);
  EXPECT_TRUE(contains(sync.output, "chrony is not running: start it first"));
  EXPECT_EQ(state("is-active", kChrony), "inactive");

  ASSERT_EQ(step("unregister").status, 0);
  EXPECT_FALSE(fs::exists(dropIn()));
  ASSERT_EQ(step("register").status, 0);
  EXPECT_EQ(state("is-enabled", kChrony), "enabled");
  EXPECT_EQ(step("start").status, 0);
  EXPECT_EQ(settledPoll(10), 10);
}

TEST_F(Chrony, TheStoredIntervalIsEverySourcesPoll) {
  const struct {
    int32_t stored;
    int exponent;
  } cases[] = {{1, kChronyMinPoll}, {604800, 19}, {2147483647, kChronyMaxPoll}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    bed_->storeInterval(c.stored);
    ProcessResult r = step("start");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.output, "using 2^" + std::to_string(c.exponent) + " = "));
    bed_->sh("systemctl restart chrony.service");
    EXPECT_EQ(settledPoll(c.exponent), c.exponent);
  }
}

TEST_F(Chrony, NothingStoredGivesChronyItsOwnPollingBack) {
  bed_->storeInterval(3600);
  ASSERT_EQ(step("start").status, 0);
  bed_->storeInterval(std::nullopt);
  ProcessResult r = step("start");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.output, "restarting it to drop it"));
  EXPECT_FALSE(fs::exists(dropIn()));
  EXPECT_EQ(settledPoll(6), 6);  // chrony's default minpoll, as the iburst ends
}

TEST_F(Chrony, TheIntervalStaysAfterARestartAndAReboot) {
  bed_->storeInterval(256);  // 2^8
  ASSERT_EQ(step("start").status, 0);
  bed_->sh("systemctl restart chrony.service");
  EXPECT_EQ(settledPoll(8), 8);

  bed_->stop();
  std::string why;
  ASSERT_TRUE(bed_->boot(why)) << why;
  EXPECT_EQ(state("is-active", kChrony), "active");
  EXPECT_EQ(state("is-enabled", kChrony), "enabled");
  EXPECT_EQ(settledPoll(8), 8);
}

TEST_F(Chrony, SyncTimeFailsPlainlyWhenNoServerAnswers) {
  uint16_t port = server_->port();
  server_->stop();
  ProcessResult r = step("resync");
  std::string why;
  ASSERT_TRUE(server_->start(PeerProcess::Kind::Sntp, why, port)) << why;
  EXPECT_EQ(r.status, kExitNoAnswer);
  EXPECT_TRUE(contains(r.output, "(3 s of 15 s)."));
  EXPECT_TRUE(contains(r.output, "No time server answered within 15 s."));
}

}  // namespace
