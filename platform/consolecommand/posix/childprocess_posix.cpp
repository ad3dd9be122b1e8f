#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include "platform/consolecommand/childprocess.h"
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/posix/spawnsetup.h"
#include "platform/posix/syserror.h"
#include "platform/posix/uniquefd.h"
#include "platform/win/commandline.h"

extern char** environ;

namespace chronalt::console {
namespace {

struct Pipe {
  void open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) posix::throwErrno("pipe2");
    read.reset(fds[0]);
    write.reset(fds[1]);
  }
  posix::Fd read;
  posix::Fd write;
};

// The child's pid is guarded by the mutex because the calling thread may kill
// the child's group; the pipes are the worker's alone.
class ChildProcess : public OutputSource {
 public:
  explicit ChildProcess(std::string commandLine) : commandLine_(std::move(commandLine)) {}

  ~ChildProcess() override {
    kill();
    std::lock_guard lock(mutex_);
    if (pid_ > 0 && !reaped_) posix::reapChild(pid_);
  }

  bool start(uint32_t& exitCode) override {
    output_.open();
    input_.open();
    std::vector<std::string> args = commandline::splitCommandLine(commandLine_);
    if (args.empty()) {
      exitCode = 127;
      return false;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix::SpawnSetup setup;
    setup.redirect(STDIN_FILENO, input_.read.get());
    setup.redirect(STDOUT_FILENO, output_.write.get());
    setup.redirect(STDERR_FILENO, output_.write.get());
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
    output_.write.reset();
    input_.read.reset();
    if (rc != 0) {
      exitCode = rc == ENOENT ? 127 : 126;
      return false;
    }

    childFd_.reset(::pidfd_open(pid, 0));
    if (childFd_.get() < 0) posix::throwErrno("pidfd_open");
    int flags = ::fcntl(output_.read.get(), F_GETFL);
    ::fcntl(output_.read.get(), F_SETFL, flags | O_NONBLOCK);
    int pipeSize = ::fcntl(output_.read.get(), F_GETPIPE_SZ);
    // One read takes everything the pipe holds.
    buffer_.resize(static_cast<size_t>(std::max(pipeSize, 65536)));
    return true;
  }

  ReadResult read(std::string& chunk, std::optional<std::chrono::milliseconds> limit) override {
    chunk.clear();
    const int timeout = limit ? static_cast<int>(std::max<int64_t>(0, limit->count())) : -1;
    while (!childEnded_) {
      pollfd fds[2] = {{childFd_.get(), POLLIN, 0},
                       {pipeOpen_ ? output_.read.get() : -1, POLLIN, 0}};
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        posix::throwErrno("poll");
      }
      if (ready == 0) return ReadResult::TimedOut;
      if (fds[1].revents != 0) readChunk(chunk);
      childEnded_ = fds[0].revents != 0;
      // A chunk read as the child ended still comes before the last one.
      if (!chunk.empty()) return ReadResult::Output;
    }
    // The last chunk: what the child wrote before it ended.
    if (pipeOpen_) readChunk(chunk);
    return ReadResult::Ended;
  }

  uint32_t finish() override {
    std::lock_guard lock(mutex_);
    if (pid_ <= 0 || reaped_) return 0;
    const int status = posix::reapChild(pid_);
    reaped_ = true;
    return status < 0 ? 0 : static_cast<uint32_t>(status);
  }

  // Only while the child is not reaped: until then its pid and group id
  // cannot be reused.
  void kill() noexcept override {
    std::lock_guard lock(mutex_);
    killRequested_ = true;
    if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGKILL);
  }

 private:
  // Appends what one read gets; notes the end of the pipe.
  void readChunk(std::string& chunk) {
    for (;;) {
      ssize_t n = ::read(output_.read.get(), buffer_.data(), buffer_.size());
      if (n > 0) {
        chunk.append(buffer_.data(), static_cast<size_t>(n));
        return;
      }
      if (n == 0) {
        pipeOpen_ = false;
        return;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return;
      posix::throwErrno("read");
    }
  }

  const std::string commandLine_;
  Pipe output_;
  Pipe input_;  // never written to; its write end stays open until the source goes
  posix::Fd childFd_;
  std::vector<char> buffer_;
  bool pipeOpen_ = true;
  bool childEnded_ = false;

  std::mutex mutex_;
  pid_t pid_ = 0;
  bool reaped_ = false;
  bool killRequested_ = false;
};

}  // namespace

std::unique_ptr<OutputSource> childProcessSource(std::string commandLine) {
  return std::make_unique<ChildProcess>(std::move(commandLine));
}

}  // namespace chronalt::console
