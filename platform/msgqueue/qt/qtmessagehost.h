#pragma once
// The thread message queue's host for a Qt application: the engine's wait
// step, run from inside a Qt handler, processes the application's pending
// events and sleeps on the engine's sockets and Qt's own sources together.

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <vector>

#include "platform/msgqueue/msgqueue.h"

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
// are not remembered. Nested waits (a handler that waits again inside the
// outer one) take over the socket watches and hand them back on return.
class QtMessageHost final : public QObject, public MessageHost {
 public:
  QtMessageHost();
  ~QtMessageHost() override;
  QtMessageHost(const QtMessageHost&) = delete;
  QtMessageHost& operator=(const QtMessageHost&) = delete;

  bool processPendingEvents(HostMessage& out) override;
  bool waitForInput(std::span<const int> readFds, uint32_t timeoutMs) override;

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

  MessageHost* previous_;
  int pumping_ = 0;
  bool quitSeen_ = false;
  bool closeSeen_ = false;
  std::vector<QPointer<QWidget>> closing_;
  Wait* currentWait_ = nullptr;
  std::function<void(std::exception_ptr)> unhandled_;
};

}  // namespace chronalt
