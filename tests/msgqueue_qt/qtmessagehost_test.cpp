#include "platform/msgqueue/qt/qtmessagehost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scoped_seam.h"

namespace {

std::vector<std::string>* capturedWarnings = nullptr;

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (capturedWarnings && type != QtDebugMsg && type != QtInfoMsg) {
    capturedWarnings->push_back(text.toStdString());
  }
}

class QtMessageHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    capturedWarnings = &warnings_;
    drain();
  }

  void TearDown() override {
    capturedWarnings = nullptr;
    close(fds_[0]);
    close(fds_[1]);
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
  }

  // Processes whatever is pending; returns the reports (WM_QUIT, WM_CLOSE) seen.
  std::vector<uint32_t> drain() {
    std::vector<uint32_t> reports;
    HostMessage msg;
    for (int i = 0; i < 1000 && host_.processPendingEvents(msg); ++i) {
      if (msg.message != WM_NULL) reports.push_back(msg.message);
    }
    return reports;
  }

  // Waits in short slices, as the engine does, until a report arrives or the
  // slices run out.
  uint32_t waitForReport(int slices = 100) {
    for (int i = 0; i < slices; ++i) {
      const std::vector<uint32_t> reports = drain();
      if (!reports.empty()) return reports.front();
      host_.waitForInput({}, 20);
    }
    return WM_NULL;
  }

  void writeByte() { ASSERT_EQ(write(fds_[1], "x", 1), 1); }

  chronalt::QtMessageHost host_;
  int fds_[2] = {-1, -1};
  std::vector<std::string> warnings_;
  chronalt::test::ScopedSeam handler_{qInstallMessageHandler, captureWarnings};
};

TEST_F(QtMessageHostTest, InstallsItselfForTheThreadAndPutsThePreviousHostBack) {
  EXPECT_EQ(GetThreadMessageHost(), &host_);
  {
    chronalt::QtMessageHost inner;
    EXPECT_EQ(GetThreadMessageHost(), &inner);
  }
  EXPECT_EQ(GetThreadMessageHost(), &host_);
}

TEST_F(QtMessageHostTest, PendingEventsAreProcessedAsOneMessage) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  HostMessage msg{WM_QUIT, 7};
  bool processed = false;
  for (int i = 0; i < 100 && !ran; ++i) processed = host_.processPendingEvents(msg) || processed;
  EXPECT_TRUE(ran);
  EXPECT_TRUE(processed);
  EXPECT_EQ(msg.message, WM_NULL);
  drain();
  EXPECT_FALSE(host_.processPendingEvents(msg));
}

TEST_F(QtMessageHostTest, ReadableDescriptorEndsTheWait) {
  QTimer::singleShot(20, [&] { writeByte(); });
  const int watched[] = {fds_[0]};
  bool woken = false;
  // Other Qt input may wake it first; the byte ends it at the latest.
  for (int i = 0; i < 50 && !woken; ++i) {
    woken = host_.waitForInput(watched, 10'000);
    char c;
    if (woken && read(fds_[0], &c, 1) != 1) woken = false;
  }
  EXPECT_TRUE(woken);
}

TEST_F(QtMessageHostTest, BoundPassesWithoutInput) {
  const int watched[] = {fds_[0]};
  EXPECT_FALSE(host_.waitForInput(watched, 20));
  EXPECT_FALSE(host_.waitForInput(watched, 0));
  writeByte();
  EXPECT_TRUE(host_.waitForInput(watched, 0));
}

// Counts the socket activations Qt delivers.
class SocketActivations : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::SockAct) ++count;
    return false;
  }
};

TEST_F(QtMessageHostTest, UnreadDataFiresTheWatchOnlyOnce) {
  // A handler inside the wait runs a nested loop for a while (as a modal box
  // does) while the byte stays unread: the watch must not fire over and over.
  writeByte();
  SocketActivations activations;
  qApp->installEventFilter(&activations);
  QTimer::singleShot(0, [] {
    QEventLoop nested;
    QTimer::singleShot(50, &nested, &QEventLoop::quit);
    nested.exec();
  });
  const int watched[] = {fds_[0]};
  EXPECT_TRUE(host_.waitForInput(watched, 10'000));
  drain();
  qApp->removeEventFilter(&activations);
  EXPECT_LE(activations.count, 1);
  // A later wait on the same descriptor still sees the byte.
  EXPECT_TRUE(host_.waitForInput(watched, 10'000));
}

TEST_F(QtMessageHostTest, NestedWaitTakesOverTheWatchAndHandsItBack) {
  const int watched[] = {fds_[0]};
  bool innerWoken = false;
  bool innerRan = false;
  QTimer::singleShot(0, [&] {
    innerRan = true;
    QTimer::singleShot(20, [&] { writeByte(); });
    for (int i = 0; i < 50 && !innerWoken; ++i) innerWoken = host_.waitForInput(watched, 10'000);
  });
  bool outerWoken = false;
  for (int i = 0; i < 50 && !innerRan; ++i) outerWoken = host_.waitForInput(watched, 10'000);
  EXPECT_TRUE(innerRan);
  EXPECT_TRUE(innerWoken);
  EXPECT_TRUE(outerWoken);
  // The byte is still there: the outer watch sees it.
  EXPECT_TRUE(host_.waitForInput(watched, 10'000));
}

TEST_F(QtMessageHostTest, AWaitThatLeavesADescriptorOutIsNotWokenByIt) {
  // The descriptor's read notification is queued, say: a later wait leaves
  // it out, and its data must not end that wait, though an earlier wait
  // watched it.
  const int watched[] = {fds_[0]};
  EXPECT_FALSE(host_.waitForInput(watched, 10));
  writeByte();
  EXPECT_FALSE(host_.waitForInput({}, 20));
  EXPECT_TRUE(host_.waitForInput(watched, 10'000));
}

TEST_F(QtMessageHostTest, AnEndedDescriptorMayBeClosedWhileEventsGoOn) {
  // Watched by one wait, then ended and closed: the events processed after
  // it never poll the closed descriptor (Qt would warn of an invalid one).
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  const int watched[] = {other[0]};
  EXPECT_FALSE(host_.waitForInput(watched, 10));
  host_.descriptorEnded(other[0]);
  close(other[0]);
  close(other[1]);
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  for (int i = 0; i < 50 && !ran; ++i) host_.waitForInput({}, 20);
  EXPECT_TRUE(ran);
  drain();
}

TEST_F(QtMessageHostTest, QuitSeenWhilePumpingIsReportedAndTheLoopStillEnds) {
  uint32_t report = WM_NULL;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(10, [] { QCoreApplication::quit(); });
    report = waitForReport();
  });
  QTimer::singleShot(5'000, [] { QCoreApplication::exit(1); });  // never hangs
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(report, static_cast<uint32_t>(WM_QUIT));
}

class RefusingWidget : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST_F(QtMessageHostTest, TopLevelCloseSeenWhilePumpingIsReported) {
  QWidget window;
  window.show();
  QTimer::singleShot(0, &window, &QWidget::close);
  EXPECT_EQ(waitForReport(), static_cast<uint32_t>(WM_CLOSE));
}

TEST_F(QtMessageHostTest, ClosesThatEndNoWaitAreNotReported) {
  // A refused close, a modal box closing and a child widget closing go on
  // as usual, as does a close made while no wait was pumping.
  RefusingWidget refusing;
  refusing.show();
  QDialog box;
  box.setModal(true);
  box.show();
  QWidget parent;
  auto* child = new QWidget(&parent);
  parent.show();
  QWidget closedOutside;
  closedOutside.show();
  closedOutside.close();

  QTimer::singleShot(0, &refusing, &QWidget::close);
  QTimer::singleShot(0, &box, &QDialog::accept);
  QTimer::singleShot(0, child, &QWidget::close);
  EXPECT_EQ(waitForReport(10), static_cast<uint32_t>(WM_NULL));
  EXPECT_TRUE(refusing.isVisible());
  EXPECT_FALSE(box.isVisible());
}

TEST_F(QtMessageHostTest, ExceptionFromAHandlerNeverLeavesTheHost) {
  std::exception_ptr caught;
  host_.setUnhandledExceptionHandler([&](std::exception_ptr e) { caught = e; });
  QTimer::singleShot(0, [] { throw std::runtime_error("escaped"); });
  const int watched[] = {fds_[0]};
  for (int i = 0; i < 50 && !caught; ++i) {
    EXPECT_NO_THROW(host_.waitForInput(watched, 20));
  }
  ASSERT_TRUE(caught);
  EXPECT_THROW(std::rethrow_exception(caught), std::runtime_error);
}

}  // namespace
