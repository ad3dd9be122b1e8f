#pragma once
// The thread that called ExecuteAndWait (the user-interface thread), as a
// run's worker reaches it: a call handed over and waited for, and the event
// processing that thread does while the run goes on. Qt on Linux: a blocking
// queued call to an object of that thread, QCoreApplication::processEvents.
// Windows: a message posted to a hidden window of that thread and an event
// the worker waits on; the thread's messages, taken off its queue while
// MsgWaitForMultipleObjectsEx waits for them.
//
// Made, served and destroyed on the calling thread; invoke on the worker.

#include <functional>
#include <memory>

namespace chronalt::console {

class CallerThread {
 public:
  // onQuit runs on the calling thread whenever the application is asked to
  // quit while the run waits (Qt: a quit event; Windows: WM_QUIT taken off
  // the thread's queue, which is posted again once this object goes, for
  // the message loops outside). Raises Exception where the thread has no
  // event processing to serve (Qt: no application object).
  explicit CallerThread(std::function<void()> onQuit);
  ~CallerThread();
  CallerThread(const CallerThread&) = delete;
  CallerThread& operator=(const CallerThread&) = delete;

  // Worker: runs `call` on the calling thread, inside its event processing
  // (also while a modal box is open there), and returns once it has run.
  // `call` must not throw.
  void invoke(const std::function<void()>& call);

  // Calling thread: waits until events come, then processes them (the
  // worker's calls among them). An error a handler lets escape comes out
  // here.
  void processEvents();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace chronalt::console
