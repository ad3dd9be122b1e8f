#include "platform/privileged/helperacts.h"

#include <fcntl.h>
#include <signal.h>
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/clocklog.h"
#include "platform/posix/spawnsetup.h"
#include "platform/registry/registry.h"
#include "platform/shared/servicefacts.h"

extern char** environ;

namespace chronalt::privileged {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

int64_t monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

// Whether the variable `entry` ("NAME=value") is one of `names` (a name
// ending in '*' stands for every name it begins).
bool named(std::string_view entry, const std::vector<std::string>& names) {
  const std::string_view name = entry.substr(0, entry.find('='));
  for (const std::string_view wanted : names) {
    const bool prefix = !wanted.empty() && wanted.back() == '*';
    if (prefix ? name.starts_with(wanted.substr(0, wanted.size() - 1)) : name == wanted)
      return true;
  }
  return false;
}

}  // namespace

uid_t requestingUser() {
  const char* text = std::getenv("PKEXEC_UID");
  unsigned long uid = 0;
  if (text != nullptr) {
    const std::string_view digits(text);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), uid);
    if (error == std::errc() && end == digits.data() + digits.size())
      return static_cast<uid_t>(uid);
  }
  return ::getuid();
}

int setClock(const Request& request, uid_t requester, std::string& why) {
  const int64_t waited = monotonicNow() - request.monotonic;
  // A moment ahead of now was not read on this machine since it started.
  if (waited < 0) {
    why = "read at a moment that lies ahead";
    return EINVAL;
  }
  if (waited > std::chrono::nanoseconds(kMaxClockRequestAge).count()) {
    why = "read " + std::to_string(waited / kNanosPerSecond) + " s ago";
    return ETIMEDOUT;
  }
  // The instant as it stands now: the time the request has waited added.
  const int64_t nanos = request.milliseconds * int64_t{1'000'000} + waited;
  timespec target{};
  target.tv_sec = static_cast<time_t>(request.seconds + nanos / kNanosPerSecond);
  target.tv_nsec = static_cast<long>(nanos % kNanosPerSecond);
  timespec before{};
  clock_gettime(CLOCK_REALTIME, &before);
  const int error = clock_settime(CLOCK_REALTIME, &target) == 0 ? 0 : errno;
  posix::logClockSetting(before, target, requester, error);
  return error;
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
  } catch (const ERegistryException& e) {
    why = e.what();
    return e.Error != 0 ? e.Error : EIO;
  } catch (const std::exception& e) {
    why = e.what();
    return EIO;
  }
}

ChildEnvironment::ChildEnvironment(const HelperSetup& setup) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (named(*entry, setup.childVariables)) entries_.emplace_back(*entry);
  }
  for (std::string& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

int VerbProcess::start(Verb verb, const std::string& program, char* const* environment) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  posix::Fd readEnd(fds[0]);
  posix::Fd writeEnd(fds[1]);
  std::string path = program;
  std::string name(shared::verbWord(verb));
  char* argv[] = {path.data(), name.data(), nullptr};
  posix::SpawnSetup setup;
  setup.nothingToRead();
  setup.redirect(STDOUT_FILENO, writeEnd.get());
  setup.redirect(STDERR_FILENO, writeEnd.get());
  const int rc =
      ::posix_spawn(&pid_, path.c_str(), setup.actions(), setup.attr(), argv, environment);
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
