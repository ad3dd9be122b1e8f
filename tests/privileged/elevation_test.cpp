// The window's end of the privileged helper, offscreen: the helper started
// through a fake pkexec put in the real one's place. Declined, dismissed or
// without pkexec,
// each of the three acts fails as it does without rights; allowed, each goes
// through the helper (the clock through the helper built with the fake clock
// setter), and the helper ends with the window's end of it.

#include "app/Elevation.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/RepairSteps.h"
#include "netclock/netclock.h"
#include "platform/msgqueue/qt/qtmessagehost.h"
#include "platform/shared/servicefacts.h"
#include "tests/gui/repair_fixture.h"
#include "tests/gui/window_fixture.h"
#include "tests/privileged/fake_systemctl.h"
#include "tests/support/fake_time_server.h"
#include "tests/support/file_text.h"
#include "tests/support/no_permission_override.h"
#include "tests/support/proc_state.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_seam.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace chronalt::test {
namespace {

using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

using namespace std::chrono_literals;
using privileged::HelperState;

constexpr char kRunByTheWindow[] = "run by the window: ";

// Ended within three seconds, the window's events served meanwhile.
bool ended(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    if (processEnded(pid)) return true;
    QTest::qWait(10);
  }
  return false;
}

class ElevationTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const fs::path work = folder_.path();
    fs::create_directories(work / "fakes");
    fs::create_directories(work / "root/run/systemd/system");
    fs::create_directories(work / "root/lib/systemd/system");
    std::ofstream(work / "root/lib/systemd/system/systemd-timesyncd.service") << "[Unit]\n";
    writeScript(work / "fakes/systemctl", kFakeSystemctl);
    writeScript(work / "fakes/timedatectl", kFakeSystemctl);
    // What the window runs itself for a step when it has no helper.
    windowHelper_.write(std::string("echo \"") + kRunByTheWindow + "$1\"\n");
    setenv("PATH", ((work / "fakes").string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("CHRONALT_TIMESVC_ROOT", (work / "root").c_str(), 1);
    setenv("CHRONALT_FAKE_CLOCK_RECORD", (work / "clock").c_str(), 1);
    setenv("FAKE_DIR", work.c_str(), 1);
    createForm();
    window()->show();
  }

  void TearDown() override {
    elevation_.reset();
    WindowTest::TearDown();
  }

  fs::path work() const { return folder_.path(); }

  static void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << body;
    fs::permissions(path, fs::perms::owner_all);
  }

  // The fake pkexec in the real one's place; none at all for an empty body.
  void pkexec(const std::string& body) {
    if (!body.empty()) writeScript(work() / "fakes/pkexec", "#!/bin/sh\n" + body + "\n");
  }

  HelperState startElevation() {
    elevation_.emplace();
    elevation_->startHelper();
    return elevation_->helper().waitWhileStarting(5s);
  }

  // Sync Now's engine call itself, so its failure text can be seen.
  std::string setClockFromServer() {
    FakeTimeServer server(timeReply(k2030));
    form->NetClock1->SetTimePort(server.port());
    form->NetClock1->SetTimeServer(u"127.0.0.1");
    try {
      form->NetClock1->GetAndSetTime();
      return "set";
    } catch (const ENetClock& error) {
      return error.what();
    }
  }

  // Applies an interval while the window itself may not write the hive.
  void applyWithoutWriteAccess(int32_t value) {
    WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue, 1);
    ASSERT_EQ(chmod(hivePath().c_str(), 0555), 0);
    {
      NoPermissionOverride refused;
      WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue, value);
    }
    chmod(hivePath().c_str(), 0755);
  }

  std::string stopServiceMemo() {
    QTest::mouseClick(widget(form->btnStopService), Qt::LeftButton);
    return widget<QPlainTextEdit>(form->Memo2)->toPlainText().toStdString();
  }

  TempFolder folder_{"elevation"};
  ScopedEnv path_{"PATH"};
  ScopedEnv timesvcRoot_{"CHRONALT_TIMESVC_ROOT"};
  ScopedEnv clockRecord_{"CHRONALT_FAKE_CLOCK_RECORD"};
  ScopedEnv fakeDir_{"FAKE_DIR"};
  ScriptedHelper windowHelper_{folder_.path()};
  // The helper of the build tree, by default over the real clock setter.
  ScopedSeam privilegedHelper_{app::setPrivilegedHelperProgram,
                               std::string(CHRONALT_PRIVILEGED_EXE)};
  ScopedSeam elevationProgram_{app::setElevationProgram, (work() / "fakes/pkexec").string()};
  ScopedSeam server_{netclock::setDefaultTimeServer, u"127.0.0.1"};
  RecordedSound sound_;
  QtMessageHost host_;
  std::optional<app::Elevation> elevation_;
};

TEST_F(ElevationTest, DeclinedDismissedOrWithoutPkexecEachActFailsWithItsOwnMessage) {
  struct Case {
    const char* what;
    const char* pkexec;
  };
  const Case cases[] = {
      {"not authorised, or no polkit agent", "exit 127"},
      {"the dialog dismissed", "exit 126"},
      {"no pkexec", ""},
      {"a helper that never greets", "echo nonsense; exit 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(work() / "fakes/pkexec");
    pkexec(c.pkexec);
    ASSERT_EQ(startElevation(), HelperState::Unavailable);
    EXPECT_EQ(app::connectedHelper(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return elevation_->helper().pid() == 0; }, 2000))
        << "the refused start is reaped";

    EXPECT_EQ(setClockFromServer(), "119: Error setting system time [0x1].");
    boxes.clear();
    applyWithoutWriteAccess(900);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Insuffient Access Rights");
    EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue), 1);
    EXPECT_EQ(stopServiceMemo(), std::string(kRunByTheWindow) + "stop\n");
  }
  EXPECT_FALSE(fs::exists(work() / "clock"));
}

// The elevation program is run by its path: a pkexec that PATH would find
// first is never run.
TEST_F(ElevationTest, PkexecIsNeverLookedUpOnPath) {
  pkexec("touch \"$FAKE_DIR/asked\"; exec \"$@\"");
  ScopedSeam bareName(app::setElevationProgram, std::string("pkexec"));
  ASSERT_EQ(startElevation(), HelperState::Unavailable);
  EXPECT_FALSE(fs::exists(work() / "asked"));
}

TEST_F(ElevationTest, AllowedTheThreeActsGoThroughTheHelper) {
  pkexec("exec \"$@\"");
  app::setPrivilegedHelperProgram(CHRONALT_PRIVILEGED_FAKECLOCK_EXE);
  ASSERT_EQ(startElevation(), HelperState::Connected);
  EXPECT_EQ(app::connectedHelper(), &elevation_->helper());

  EXPECT_EQ(setClockFromServer(), "set");
  // Set by the helper: the server's second, plus the moment it took to get there.
  std::istringstream set(fileText(work() / "clock"));
  int64_t seconds = 0;
  long nanos = -1;
  set >> seconds >> nanos;
  EXPECT_EQ(seconds, k2030Unix);
  EXPECT_GE(nanos, 0);
  EXPECT_LT(nanos, 500'000'000);

  applyWithoutWriteAccess(900);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue), 900);

  const std::string memo = stopServiceMemo();
  EXPECT_NE(memo.find("fake systemctl: --no-ask-password stop"), std::string::npos) << memo;
  EXPECT_EQ(memo.find(kRunByTheWindow), std::string::npos) << memo;

  const pid_t helper = elevation_->helper().pid();
  ASSERT_GT(helper, 0);
  elevation_.reset();
  EXPECT_TRUE(ended(helper));
}

TEST_F(ElevationTest, TheRealHelperWithoutTheRightRefusesTheClockThroughThe119Path) {
  pkexec("exec \"$@\"");
  ASSERT_EQ(startElevation(), HelperState::Connected);
  EXPECT_EQ(setClockFromServer(), "119: Error setting system time [0x1].");
}

TEST_F(ElevationTest, StartedAsRootTheWindowStartsNoHelper) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  pkexec("touch \"$FAKE_DIR/asked\"; exec \"$@\"");
  elevation_.emplace();
  elevation_->start();
  EXPECT_EQ(elevation_->helper().state(), HelperState::NotStarted);
  EXPECT_EQ(stopServiceMemo(), std::string(kRunByTheWindow) + "stop\n");
  EXPECT_FALSE(fs::exists(work() / "asked"));
}

// Last in this file: after a quit the application stays quitting. The step
// runs from inside the main loop, as a click would.
TEST_F(ElevationTest, QuittingDuringAStepEndsItInTheHelper) {
  pkexec("exec \"$@\"");
  setenv("FAKE_BLOCK", "1", 1);
  ASSERT_EQ(startElevation(), HelperState::Connected);
  unsetenv("FAKE_BLOCK");
  bool returned = false;
  QTimer::singleShot(0, [&] {
    form->btnStopServiceClick(nullptr);
    returned = true;
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const std::string pid = fileText(work() / "pid");
    if (!pid.empty() && pid.back() == '\n') QCoreApplication::quit();
  });
  poll.start(10);
  QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });  // bounds a broken run
  QCoreApplication::exec();
  ASSERT_TRUE(returned);
  EXPECT_TRUE(ended(std::stoi(fileText(work() / "pid"))));
}

}  // namespace
}  // namespace chronalt::test
