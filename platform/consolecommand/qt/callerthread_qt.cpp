#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

#include "platform/consolecommand/callerthread.h"
#include "platform/rtl/sysutils.h"

namespace chronalt::console {
namespace {

// Sees the application's quit request while a run waits.
class QuitWatcher : public QObject {
 public:
  // Only the application's own thread sees its quit request.
  explicit QuitWatcher(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app->thread() == QThread::currentThread()) app->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Quit) onQuit_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onQuit_;
};

}  // namespace

struct CallerThread::State {
  explicit State(std::function<void()> onQuit) : watcher(std::move(onQuit)) {}

  QuitWatcher watcher;
  // The worker's calls are queued to this object, which lives on the
  // calling thread.
  QObject receiver;
};

CallerThread::CallerThread(std::function<void()> onQuit) {
  if (QCoreApplication::instance() == nullptr)
    throw Exception("Running a command needs an application object.");
  state_ = std::make_unique<State>(std::move(onQuit));
}

CallerThread::~CallerThread() = default;

void CallerThread::invoke(const std::function<void()>& call) {
  QMetaObject::invokeMethod(&state_->receiver, call, Qt::BlockingQueuedConnection);
}

void CallerThread::processEvents() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace chronalt::console
