// "&Sync Now" in the window offscreen, with the engine's wait served by the
// Qt host as in the program, against time servers on loopback and with the
// fake clock setter (the real clock is never set).

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "netclock/netclock.h"
#include "platform/msgqueue/qt/qtmessagehost.h"
#include "platform/registry/registry.h"
#include "platform/shared/servicefacts.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_time_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {
namespace {

using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

constexpr char kSuccess[] = "The clock was successfully synchronized to: ";
constexpr char kFailure[] =
    "There was an error that prevented a successful connection to the time server";

// The clock as read just after the synchronisation: 2 January 2024 15:04:05.
TDateTime fixedNow() { return EncodeDate(2024, 1, 2) + EncodeTime(15, 4, 5, 0); }

class SyncNowTest : public WindowTest {
 protected:
  ScopedFakeClock fakeClock_;
  ScopedSeam server_{netclock::setDefaultTimeServer, u"127.0.0.1"};
  ScopedSeam now_{rtl::setNowSource, &fixedNow};

  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(fakeClockActive());
    createForm();
    window()->show();
    ASSERT_NE(form->NetClock1, nullptr);
    memo1()->setPlainText(QStringLiteral("earlier\noutcome\nlines"));
  }

  // The component keeps everything but the server between clicks: the test
  // aims it at its own port with a short time-out.
  void aimAt(uint16_t port, int timeoutMs) {
    form->NetClock1->SetTimePort(port);
    form->NetClock1->Config(u"TimeoutInMilliseconds=true");
    form->NetClock1->SetTimeout(timeoutMs);
  }

  QPlainTextEdit* memo1() const { return widget<QPlainTextEdit>(form->Memo1); }
  std::string memo() const { return memo1()->toPlainText().toStdString(); }

  // Runs the action from inside the synchronisation's wait, after `ms`.
  void duringTheWait(int ms, std::function<void()> action) {
    QTimer::singleShot(ms, window(), [this, action] {
      EXPECT_FALSE(form->NetClock1->Idle()) << "the synchronisation is not waiting";
      action();
    });
  }

  void endTheProgramDuringTheWait(std::function<void()> end);

  QtMessageHost host_;
};

TEST_F(SyncNowTest, SuccessWritesTheTwoLinesWithTheLocalShortDateAndLongTime) {
  FakeTimeServer server(timeReply(k2030));
  aimAt(server.port(), 5'000);
  form->NetClock1->SetTimeServer(u"stored.example.invalid");
  QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
  EXPECT_EQ(memo(), std::string(kSuccess) + "\n01/02/2024 at 03:04:05 PM");
  EXPECT_EQ(memo1()->document()->blockCount(), 2);
  // The server is the default one, whatever the component held before.
  EXPECT_EQ(form->NetClock1->TimeServer(), u"127.0.0.1");
  EXPECT_EQ(server.requests().size(), 1u);
  const auto set = lastClockSet();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->tv_sec, k2030Unix);
  EXPECT_TRUE(boxes.empty());

  widget<QTabWidget>(form->PageControl1)->setCurrentWidget(widget(form->TabSheet1));
  QApplication::processEvents();
  EXPECT_TRUE(window()->grab().save(QStringLiteral(SYNC_PAGE_PNG)));
}

TEST_F(SyncNowTest, EveryFailureWritesTheOneLine) {
  FakeTimeServer silent;
  FakeTimeServer threeBytes(Bytes{1, 2, 3});
  FakeTimeServer answering(timeReply(k2030));
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no answer", [&] { aimAt(silent.port(), 300); }},
      {"name not found", [&] { netclock::setDefaultTimeServer(u"no-such-host.invalid"); }},
      {"a reply of three bytes, which holds no time",
       [&] {
         netclock::setDefaultTimeServer(u"127.0.0.1");
         aimAt(threeBytes.port(), 5'000);
       }},
      {"the system refuses the clock",
       [&] {
         netclock::setDefaultTimeServer(u"127.0.0.1");
         aimAt(answering.port(), 5'000);
         failClockSetWith(EPERM);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memo1()->setPlainText(QStringLiteral("earlier\noutcome"));
    c.arrange();
    QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
    EXPECT_EQ(memo(), kFailure);
    EXPECT_TRUE(form->NetClock1->Idle());
  }
  EXPECT_FALSE(lastClockSet());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SyncNowTest, TheReasonForTheFailureLineGoesToTheLog) {
  FakeTimeServer threeBytes(Bytes{1, 2, 3});
  aimAt(threeBytes.port(), 5'000);
  {
    LogCapture byDefault("");
    QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
    EXPECT_TRUE(byDefault.texts("chronalt.sync").empty());
  }
  LogCapture log("chronalt.sync.info=true");
  QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
  EXPECT_EQ(memo(), kFailure);
  EXPECT_EQ(log.texts("chronalt.sync"),
            std::vector<std::string>{
                "Sync Now failed: 302: No time in the server's reply: 3 bytes, 4 needed."});
  EXPECT_FALSE(lastClockSet());
}

// A time forged on the path (RFC 868 has no nonce): the one failure line,
// the reason in the log, the clock untouched.
TEST_F(SyncNowTest, AServerTimeBeforeTheBuildWritesTheFailureLineAndLeavesTheClock) {
  FakeTimeServer forged(timeReply(2'208'988'800u));  // 1 January 1970 00:00:00
  aimAt(forged.port(), 5'000);
  LogCapture log("chronalt.sync.info=true");
  QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
  EXPECT_EQ(memo(), kFailure);
  EXPECT_EQ(log.texts("chronalt.sync"),
            std::vector<std::string>{"Sync Now failed: 306: The server's time lies before this "
                                     "program was built: 01/01/1970 00:00:00 GMT."});
  EXPECT_FALSE(lastClockSet());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SyncNowTest, SecondClickDuringTheWaitIsRefusedAndTheFirstGoesOn) {
  FakeTimeServer slow(timeReply(k2030), std::chrono::milliseconds(600));
  aimAt(slow.port(), 5'000);
  std::string memoDuringTheWait;
  duringTheWait(100, [&] {
    QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
    memoDuringTheWait = memo();
  });
  QTest::mouseClick(widget(form->Button2), Qt::LeftButton);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, forms::MessageBoxRequest::Kind::Error);
  EXPECT_EQ(boxes[0].text, "114: Cannot change TimeServer when the control is Active.");
  EXPECT_EQ(boxes[0].caption, "sync_test");
  EXPECT_EQ(memoDuringTheWait, "earlier\noutcome\nlines");
  EXPECT_EQ(memo(), std::string(kSuccess) + "\n01/02/2024 at 03:04:05 PM");
  EXPECT_EQ(slow.requests().size(), 1u);
}

TEST_F(SyncNowTest, ReplyArrivingWhileTheErrorBoxIsOpenIsNotLost) {
  // The refusal's box keeps a loop of its own running for a while, as a
  // modal box does until the user presses OK; the reply comes meanwhile.
  ScopedSeam modalBoxes(forms::setMessagePresenter,
                        [this](const forms::MessageBoxRequest& request) {
                          boxes.push_back(request);
                          QEventLoop modal;
                          QTimer::singleShot(500, &modal, &QEventLoop::quit);
                          modal.exec();
                        });
  FakeTimeServer slow(timeReply(k2030), std::chrono::milliseconds(250));
  aimAt(slow.port(), 5'000);
  duringTheWait(50, [&] { QTest::mouseClick(widget(form->Button2), Qt::LeftButton); });
  QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "114: Cannot change TimeServer when the control is Active.");
  EXPECT_EQ(memo(), std::string(kSuccess) + "\n01/02/2024 at 03:04:05 PM");
}

TEST_F(SyncNowTest, ClockTicksAndPagesChangeDuringTheWait) {
  {
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey(kPollIntervalKey, true));
    reg.WriteInteger(kPollIntervalValue, 120);
  }
  rtl::setNowSource(nullptr);  // the clock labels show the real time here
  FakeTimeServer slow(timeReply(k2030), std::chrono::milliseconds(1'600));
  aimAt(slow.port(), 5'000);
  int ticksDuringTheWait = 0;
  QObject::connect(forms::qt::timer(form->Timer1), &QTimer::timeout, window(), [&] {
    if (!form->NetClock1->Idle()) ++ticksDuringTheWait;
  });
  const QString clockBefore = widget<QLabel>(form->lblLocal)->text();
  QString clockDuringTheWait;
  int pageDuringTheWait = -1;
  int32_t tagDuringTheWait = 0;
  duringTheWait(200, [&] {
    QTabBar* tabs = widget<QTabWidget>(form->PageControl1)->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  });
  duringTheWait(1'400, [&] {
    pageDuringTheWait = widget<QTabWidget>(form->PageControl1)->currentIndex();
    tagDuringTheWait = form->edInterval->Tag;
    clockDuringTheWait = widget<QLabel>(form->lblLocal)->text();
  });
  QTest::mouseClick(widget(form->Button2), Qt::LeftButton);

  EXPECT_GE(ticksDuringTheWait, 1);
  EXPECT_NE(clockDuringTheWait, clockBefore);
  EXPECT_EQ(pageDuringTheWait, 1);
  EXPECT_EQ(tagDuringTheWait, 120);
  EXPECT_EQ(memo1()->document()->blockCount(), 2);
  EXPECT_EQ(memo1()->document()->firstBlock().text().toStdString(), kSuccess);
}

// As the program runs: the click and what ends the wait come through the
// application's own loop, which ends once the handler has returned.
void SyncNowTest::endTheProgramDuringTheWait(std::function<void()> end) {
  FakeTimeServer silent;
  aimAt(silent.port(), 10'000);
  bool ended = false;
  QTimer::singleShot(0, window(), [&] {
    duringTheWait(200, [&] {
      ended = true;
      end();
    });
    QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
    EXPECT_EQ(memo(), kFailure);
  });
  QTimer::singleShot(5'000, [] { QCoreApplication::exit(1); });  // never hangs
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(window()->isVisible());
  EXPECT_EQ(memo(), kFailure);
  EXPECT_TRUE(form->NetClock1->Idle());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SyncNowTest, ClosingTheWindowDuringTheWaitEndsItAndThenTheLoop) {
  endTheProgramDuringTheWait([this] { window()->close(); });
}

TEST_F(SyncNowTest, QuitRequestDuringTheWaitEndsItAndThenTheLoop) {
  endTheProgramDuringTheWait([] { QCoreApplication::quit(); });
}

}  // namespace
}  // namespace chronalt::test
