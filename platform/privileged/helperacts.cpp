#include "platform/privileged/helperacts.h"

#include <fcntl.h>
#include <signal.h>
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "platform/posix/spawnsetup.h"
#include "platform/registry/registry.h"
#include "platform/shared/servicefacts.h"

extern char** environ;

namespace chronalt::privileged {
namespace {

// The time-service program beside this executable; empty when this
// executable's own path cannot be read.
std::string timeServiceProgram() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0 || static_cast<size_t>(n) >= self.size()) return {};
  self.resize(static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + shared::kTimeServiceName;
}

}  // namespace

int setClock(int64_t seconds, uint32_t milliseconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(milliseconds) * 1'000'000;
  return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
}

int writePollInterval(int32_t value, std::string& why) {
  // As the window writes it itself when it may: the key made when missing,
  // the value stored as REG_DWORD.
  try {
    TRegistry reg(KEY_ALL_ACCESS);
    reg.RootKey = HKEY_LOCAL_MACHINE;
    reg.OpenKey(shared::kPollIntervalKey, true);
    reg.WriteInteger(shared::kPollIntervalValue, value);
    return 0;
  } catch (const std::exception& e) {
    why = e.what();
    return EIO;
  }
}

int VerbProcess::start(Verb verb) {
  std::string program = timeServiceProgram();
  if (program.empty()) return ENOENT;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  posix::Fd readEnd(fds[0]);
  posix::Fd writeEnd(fds[1]);
  std::string name(shared::verbWord(verb));
  char* argv[] = {program.data(), name.data(), nullptr};
  posix::SpawnSetup setup;
  setup.nothingToRead();
  setup.redirect(STDOUT_FILENO, writeEnd.get());
  setup.redirect(STDERR_FILENO, writeEnd.get());
  const int rc =
      ::posix_spawn(&pid_, program.c_str(), setup.actions(), setup.attr(), argv, environ);
  if (rc != 0) {
    pid_ = -1;
    return rc;
  }
  // The pipe ends with the child once only the child holds its write end.
  writeEnd = posix::Fd();
  pidfd_ = posix::Fd(::pidfd_open(pid_, 0));
  if (pidfd_.get() < 0) {
    const int err = errno;
    kill();
    reap();
    return err;
  }
  ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);
  output_ = std::move(readEnd);
  return 0;
}

VerbProcess::~VerbProcess() {
  if (pid_ > 0 && !reaped_) {
    kill();
    reap();
  }
}

void VerbProcess::kill() {
  // The group id is the child's pid, which stays ours until it is reaped.
  if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGKILL);
}

int VerbProcess::reap() {
  const int status = posix::reapChild(pid_);
  reaped_ = true;
  return status < 0 ? kMaxExitStatus : status;
}

}  // namespace chronalt::privileged
