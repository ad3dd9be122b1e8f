#include "platform/msgqueue/qt/qtmessagehost.h"

#include <poll.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace chronalt {

// One waitForInput in progress: what ended it, and when its bound passes.
struct QtMessageHost::Wait {
  Wait* outer = nullptr;
  std::optional<QDeadlineTimer> deadline;  // none: no bound
  bool fdReady = false;
  bool timedOut = false;
};

namespace {

bool anyReadable(std::span<const int> fds) {
  std::vector<pollfd> polled;
  polled.reserve(fds.size());
  for (int fd : fds) polled.push_back({fd, POLLIN, 0});
  return !polled.empty() && poll(polled.data(), polled.size(), 0) > 0;
}

// A window whose close ends a wait: a top-level window or dialog the user
// works in, not a popup, tool tip or modal box (a nested handler's error box
// closes while the outer wait goes on).
bool isClosingTopLevel(QObject* watched) {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  const Qt::WindowType type = widget->windowType();
  return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) && !widget->isModal();
}

}  // namespace

QtMessageHost::QtMessageHost() : previous_(GetThreadMessageHost()) {
  bound_.setSingleShot(true);
  bound_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&bound_, &QTimer::timeout, this, [this] { boundPassed(); });
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  SetThreadMessageHost(this);
}

QtMessageHost::~QtMessageHost() {
  SetThreadMessageHost(previous_);
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void QtMessageHost::setUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  unhandled_ = std::move(handler);
}

bool QtMessageHost::processPendingEvents(HostMessage& out) {
  const bool processed = pump(QEventLoop::AllEvents);
  if (takeReport(out)) return true;
  if (!processed) return false;
  out = HostMessage{};
  return true;
}

bool QtMessageHost::waitForInput(std::span<const int> readFds, uint32_t timeoutMs) {
  // A quit or close seen by an earlier pump is reported by the next peek.
  if (hasReport()) return true;
  if (timeoutMs == 0) {
    pump(QEventLoop::AllEvents);
    return hasReport() || anyReadable(readFds);
  }

  Wait wait;
  if (timeoutMs != INFINITE) wait.deadline.emplace(timeoutMs, Qt::PreciseTimer);
  wait.outer = std::exchange(currentWait_, &wait);
  watchOnly(readFds);
  armBound();

  // Sleeps until Qt has input (the notifiers and the timer included) and
  // processes what woke it. The forms of processEvents with a time limit
  // would spin instead of sleeping.
  pump(QEventLoop::WaitForMoreEvents);

  currentWait_ = wait.outer;
  armBound();
  return wait.fdReady || !wait.timedOut || hasReport();
}

void QtMessageHost::descriptorEnded(int fd) { notifiers_.erase(fd); }

void QtMessageHost::watchOnly(std::span<const int> fds) {
  for (auto& [fd, notifier] : notifiers_) {
    if (std::find(fds.begin(), fds.end(), fd) == fds.end()) notifier->setEnabled(false);
  }
  // A notifier that fired stays off until a wait names its descriptor again.
  for (int fd : fds) notifierFor(fd).setEnabled(true);
}

QSocketNotifier& QtMessageHost::notifierFor(int fd) {
  std::unique_ptr<QSocketNotifier>& slot = notifiers_[fd];
  if (!slot) {
    slot = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QSocketNotifier* notifier = slot.get();
    // Off at once: it would fire again and again while the data stays
    // unread (for instance while a nested handler shows a modal box).
    QObject::connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
      notifier->setEnabled(false);
      if (currentWait_) currentWait_->fdReady = true;
    });
  }
  return *slot;
}

void QtMessageHost::armBound() {
  if (!currentWait_ || !currentWait_->deadline) {
    bound_.stop();
    return;
  }
  // A bound beyond what a Qt timer holds ends the wait early, and the next
  // wait sleeps on.
  const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
      currentWait_->deadline->remainingTimeAsDuration());
  bound_.start(
      std::min<std::chrono::milliseconds>(remaining, std::chrono::milliseconds(INT32_MAX)));
}

void QtMessageHost::boundPassed() {
  for (Wait* wait = currentWait_; wait; wait = wait->outer) {
    if (wait->deadline && wait->deadline->hasExpired()) wait->timedOut = true;
  }
}

bool QtMessageHost::pump(int flags) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return false;
  bool processed = false;
  ++pumping_;
  try {
    processed = dispatcher->processEvents(QEventLoop::ProcessEventsFlags(flags));
  } catch (...) {
    // Never let it reach the engine, which is between its own steps.
    processed = true;
    if (unhandled_) {
      try {
        unhandled_(std::current_exception());
      } catch (...) {
      }
    }
  }
  --pumping_;
  // A close counts once it has taken effect: the window is gone or hidden.
  for (const QPointer<QWidget>& widget : std::exchange(closing_, {})) {
    if (!widget || !widget->isVisible()) closeSeen_ = true;
  }
  return processed;
}

bool QtMessageHost::takeReport(HostMessage& out) {
  if (quitSeen_) {
    // A close that came with the quit is part of it.
    quitSeen_ = closeSeen_ = false;
    out = HostMessage{WM_QUIT, 0};
    return true;
  }
  if (closeSeen_) {
    closeSeen_ = false;
    out = HostMessage{WM_CLOSE, 0};
    return true;
  }
  return false;
}

bool QtMessageHost::eventFilter(QObject* watched, QEvent* event) {
  if (pumping_ > 0) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
      quitSeen_ = true;
    } else if (event->type() == QEvent::Close && isClosingTopLevel(watched)) {
      closing_.emplace_back(static_cast<QWidget*>(watched));
    }
  }
  return false;
}

}  // namespace chronalt
