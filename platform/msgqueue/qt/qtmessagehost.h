#pragma once
// The thread message queue's host for a Qt application: the engine's wait
// step, run from inside a Qt handler, processes the application's pending
// events and sleeps on the engine's sockets and Qt's own sources together.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/msgqueue/msgqueue.h"

class QSocketNotifier;
class QWidget;

namespace chronalt {

// Installs itself as the calling thread's host on construction and puts the
// previous host back on destruction. Create it on the application's thread
// after the QApplication.
//
// A quit request (QEvent::Quit reaching the application) and the close of a
// top-level window (one that is not modal and not a popup, and that is gone
// or hidden afterwards) seen while the host processes events are reported as
// WM_QUIT and WM_CLOSE; closes and quits outside a wait concern no wait and
// are not remembered.
//
// A wait step of the engine lasts a slice (20 ms), and an exchange takes
// thousands of them, so the host makes one socket notifier per descriptor and
// one timer for the bound, and keeps them from wait to wait: a descriptor is
// watched from the first wait that names it until the queue says it has
// ended (descriptorEnded); a wait that leaves it out (its read notification
// is queued) pauses it. Descriptors handed to waitForInput other than by the
// queue are the caller's to keep open until the host is gone or a later
// wait has left them out. Nested waits (a handler that waits again inside
// the outer one) share the notifiers; the bound goes back to the outer
// wait's deadline when the inner one returns.
class QtMessageHost final : public QObject, public MessageHost {
 public:
  QtMessageHost();
  ~QtMessageHost() override;
  QtMessageHost(const QtMessageHost&) = delete;
  QtMessageHost& operator=(const QtMessageHost&) = delete;

  bool processPendingEvents(HostMessage& out) override;
  bool waitForInput(std::span<const int> readFds, uint32_t timeoutMs) override;
  void descriptorEnded(int fd) override;

  // Receives an exception that escaped a Qt handler while the host processed
  // events (every handler should catch its own); by default it is dropped, so
  // it never crosses the engine.
  void setUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Wait;
  // Processes the thread's events once with the flags, remembering quits and
  // closes seen meanwhile. True when events were processed.
  bool pump(int flags);
  bool takeReport(HostMessage& out);
  bool hasReport() const { return quitSeen_ || closeSeen_; }
  // Enables the notifiers of these descriptors (made on first use) and
  // pauses the others.
  void watchOnly(std::span<const int> fds);
  QSocketNotifier& notifierFor(int fd);
  // Arms the bound for the innermost wait's deadline.
  void armBound();
  void boundPassed();

  MessageHost* previous_;
  int pumping_ = 0;
  bool quitSeen_ = false;
  bool closeSeen_ = false;
  std::vector<QPointer<QWidget>> closing_;
  Wait* currentWait_ = nullptr;
  std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
  QTimer bound_;
  std::function<void(std::exception_ptr)> unhandled_;
};

}  // namespace chronalt
