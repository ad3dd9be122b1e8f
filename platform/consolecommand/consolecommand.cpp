#include "consolecommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "commandline.h"
#include "consoleoutput.h"
#include "sysutils.h"

extern char** environ;

namespace {

using chronalt::console::ConsoleOutput;
using chronalt::console::DeliveryApplier;
using chronalt::console::LineDelivery;
using chronalt::console::LineList;

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

int newPipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throwErrno("pipe2");
  return fds[0];
}

struct Pipe {
  int fds[2];
  Fd read{newPipe(fds)};
  Fd write{fds[1]};
};

class SpawnSetup {
 public:
  SpawnSetup(int stdinFd, int outputFd) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_adddup2(&actions_, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, outputFd, STDERR_FILENO);
    // Nothing of ours beyond the three standard descriptors reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);

    // A session of its own: no controlling terminal, and a process group the
    // whole command tree can be killed by. Signals start out unblocked and at
    // their defaults, whatever this thread had.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setflags(&attr_,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

uint32_t exitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
  return 0;
}

// One run, shared by the calling thread and its worker. The child's pid is
// guarded by the mutex because the calling thread may kill the child's group;
// everything else is touched by one side only, or handed over through a
// blocking call, which orders the accesses.
class Run {
 public:
  Run(TConsoleCommand* command, QObject* receiver, std::string commandLine)
      : command_(command), receiver_(receiver), commandLine_(std::move(commandLine)) {}

  // --- worker thread ---

  void work() {
    uint32_t exitCode = 0;
    try {
      exitCode = runChild();
    } catch (...) {
      workerError_ = std::current_exception();
      endChild();
    }
    QMetaObject::invokeMethod(
        receiver_, [this, exitCode] { terminate(exitCode); }, Qt::BlockingQueuedConnection);
  }

  // --- calling thread ---

  // Ends the child's whole process group, as long as the child is not reaped
  // (until then its pid and group id cannot be reused).
  void killChild() {
    std::lock_guard lock(mutex_);
    killRequested_ = true;
    if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGKILL);
  }

  bool ended() const { return ended_; }
  uint32_t exitCode() const { return exitCode_; }
  bool startFailed() const { return startFailed_; }
  // The first exception raised by OnTerminated, the line list or the worker.
  std::exception_ptr error() const { return handlerError_ ? handlerError_ : workerError_; }

 private:
  uint32_t runChild() {
    std::vector<std::string> args = chronalt::console::splitCommandLine(commandLine_);
    Pipe output;
    Pipe input;  // never written to; its write end stays open until the run ends
    if (args.empty()) {
      startFailed_ = true;
      return 127;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    SpawnSetup setup(input.read.get(), output.write.get());
    pid_t pid = 0;
    int rc = 0;
    {
      std::lock_guard lock(mutex_);
      rc = ::posix_spawnp(&pid, argv[0], setup.actions(), setup.attr(), argv.data(), environ);
      if (rc == 0) {
        pid_ = pid;
        if (killRequested_) ::kill(-pid, SIGKILL);
      }
    }
    // Only the child may hold the write end, so the pipe ends with it.
    output.write.reset();
    input.read.reset();
    if (rc != 0) {
      startFailed_ = true;
      return rc == ENOENT ? 127 : 126;
    }

    Fd childFd(::pidfd_open(pid, 0));
    if (childFd.get() < 0) throwErrno("pidfd_open");
    readUntilTheChildEnds(childFd.get(), output.read.get());
    return reap();
  }

  void readUntilTheChildEnds(int childFd, int pipeFd) {
    int flags = ::fcntl(pipeFd, F_GETFL);
    ::fcntl(pipeFd, F_SETFL, flags | O_NONBLOCK);
    int pipeSize = ::fcntl(pipeFd, F_GETPIPE_SZ);
    // One read takes everything the pipe holds.
    std::vector<char> buffer(static_cast<size_t>(std::max(pipeSize, 65536)));

    ConsoleOutput lines([this](const std::vector<LineDelivery>& batch) { deliver(batch); });
    bool pipeOpen = true;
    for (;;) {
      pollfd fds[2] = {{childFd, POLLIN, 0}, {pipeOpen ? pipeFd : -1, POLLIN, 0}};
      if (::poll(fds, 2, pollTimeout(lines.dueIn())) < 0) {
        if (errno == EINTR) continue;
        throwErrno("poll");
      }
      if (fds[1].revents != 0) {
        ssize_t n = readChunk(pipeFd, buffer);
        if (n > 0) {
          lines.feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
        } else if (n == 0) {
          pipeOpen = false;
        }
      }
      lines.deliverDue();
      if (fds[0].revents != 0) break;  // the child has ended
    }
    // The last chunk: what the child wrote before it ended. Descendants that
    // still hold the pipe are not waited for.
    if (pipeOpen) {
      ssize_t n = readChunk(pipeFd, buffer);
      if (n > 0) lines.feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    lines.finish();
  }

  // A poll time-out in milliseconds (-1: none), rounded up so a wait never
  // ends just before what it waits for is due.
  static int pollTimeout(std::optional<ConsoleOutput::Clock::duration> due) {
    if (!due) return -1;
    return static_cast<int>(
        std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(*due).count()));
  }

  // What one read gets: > 0 bytes, 0 at the end of the pipe, -1 when it holds
  // nothing right now.
  static ssize_t readChunk(int fd, std::vector<char>& buffer) {
    for (;;) {
      ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return -1;
      throwErrno("read");
    }
  }

  uint32_t reap() {
    std::lock_guard lock(mutex_);
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    reaped_ = true;
    return r == pid_ ? exitCodeOf(status) : 0;
  }

  void endChild() {
    std::lock_guard lock(mutex_);
    if (pid_ <= 0 || reaped_) return;
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }

  // Hands a batch of deliveries to the calling thread and waits until they
  // have been applied.
  void deliver(const std::vector<LineDelivery>& batch) {
    QMetaObject::invokeMethod(
        receiver_, [this, &batch] { apply(batch); }, Qt::BlockingQueuedConnection);
  }

  // --- calling thread, inside its event processing ---

  void apply(const std::vector<LineDelivery>& batch) {
    LineList* list = command_->OutputLines;
    if (list == nullptr || handlerError_) return;
    try {
      list->beginUpdate();
    } catch (...) {
      handlerError_ = std::current_exception();
      return;
    }
    try {
      for (const LineDelivery& d : batch) applier_.apply(*list, d);
    } catch (...) {
      handlerError_ = std::current_exception();
    }
    try {
      list->endUpdate();
    } catch (...) {
      if (!handlerError_) handlerError_ = std::current_exception();
    }
  }

  void terminate(uint32_t exitCode) {
    try {
      if (command_->OnTerminated) command_->OnTerminated(command_, exitCode);
    } catch (...) {
      if (!handlerError_) handlerError_ = std::current_exception();
    }
    exitCode_ = exitCode;
    ended_ = true;
  }

  TConsoleCommand* const command_;
  QObject* const receiver_;
  const std::string commandLine_;

  std::mutex mutex_;
  pid_t pid_ = 0;
  bool reaped_ = false;
  bool killRequested_ = false;

  // Worker side; read by the calling thread after the final hand-over.
  std::exception_ptr workerError_;
  bool startFailed_ = false;

  // Calling-thread side.
  DeliveryApplier applier_;
  std::exception_ptr handlerError_;
  uint32_t exitCode_ = 0;
  bool ended_ = false;
};

// Sees the application's quit request while a run waits, and ends the child
// so the run can end and the application can go down.
class QuitWatcher : public QObject {
 public:
  // Only the application's own thread sees its quit request.
  explicit QuitWatcher(Run& run) : run_(run) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app->thread() == QThread::currentThread()) app->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Quit) run_.killChild();
    return QObject::eventFilter(watched, event);
  }

 private:
  Run& run_;
};

}  // namespace

uint32_t TConsoleCommand::ExecuteAndWait() {
  if (running_) throw Exception("The command is already running.");
  if (QCoreApplication::instance() == nullptr)
    throw Exception("Running a command needs an application object.");
  running_ = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{running_};

  QObject receiver;
  Run run(this, &receiver, CommandLine);
  QuitWatcher watcher(run);
  std::thread worker([&run] { run.work(); });

  // The worker's hand-overs, including the last one, are applied here; the
  // thread is joined only once nothing can be pending any more.
  std::exception_ptr pumpError;
  while (!run.ended()) {
    try {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } catch (...) {
      if (!pumpError) pumpError = std::current_exception();
    }
  }
  worker.join();

  if (std::exception_ptr error = run.error()) std::rethrow_exception(error);
  if (run.startFailed()) throw Exception(CommandLine + " doesn't exist.");
  if (pumpError) std::rethrow_exception(pumpError);
  return run.exitCode();
}
