#include "platform/msgqueue/qt/qtmessagehost.h"

#include <fcntl.h>
#include <poll.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <utility>

namespace chronalt {

// One waitForInput in progress: a notifier per descriptor. A nested wait
// suspends the enclosing one's notifiers (Qt wants one read notifier per
// descriptor at a time) and resumes those that have not fired.
struct QtMessageHost::Wait {
  struct Watch {
    std::unique_ptr<QSocketNotifier> notifier;
    bool fired = false;
  };
  std::vector<Watch> watches;
  bool fdReady = false;
  bool timedOut = false;

  void suspend() {
    for (Watch& w : watches) w.notifier->setEnabled(false);
  }

  void resume() {
    for (Watch& w : watches) {
      // A descriptor closed meanwhile is left alone rather than polled.
      if (!w.fired && fcntl(static_cast<int>(w.notifier->socket()), F_GETFD) != -1) {
        w.notifier->setEnabled(true);
      }
    }
  }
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
  Wait* outer = std::exchange(currentWait_, &wait);
  if (outer) outer->suspend();
  wait.watches.reserve(readFds.size());
  for (int fd : readFds) {
    auto& watch = wait.watches.emplace_back();
    watch.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QSocketNotifier* notifier = watch.notifier.get();
    bool* fired = &watch.fired;
    // Disabled at once: it would fire again and again while the data stays
    // unread (for instance while a nested handler shows a modal box).
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fired, &wait] {
      notifier->setEnabled(false);
      *fired = true;
      wait.fdReady = true;
    });
  }
  // Declared after the wait, so it is gone before the wait's notifiers are.
  QTimer bound;
  if (timeoutMs != INFINITE) {
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bound, &QTimer::timeout, &bound, [&wait] { wait.timedOut = true; });
    bound.start(static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX)));
  }

  // Sleeps until Qt has input (the notifiers and the timer included) and
  // processes what woke it. The forms of processEvents with a time limit
  // would spin instead of sleeping.
  pump(QEventLoop::WaitForMoreEvents);

  bound.stop();
  currentWait_ = outer;
  if (outer) outer->resume();
  return wait.fdReady || !wait.timedOut || hasReport();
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
