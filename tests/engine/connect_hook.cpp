/*
 * Stands in for connect() in the whole process: it takes the pending hook, if there is one, runs
 * it on the socket, then passes the call on to the next definition.
 */
#include "connect_hook.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <mutex>
#include <utility>

namespace {
std::mutex mutex;
std::function<void(int)> pending;
}  // namespace

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const sockaddr*, socklen_t);
  static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
  std::function<void(int)> hook;
  {
    std::lock_guard lock(mutex);
    hook = std::exchange(pending, nullptr);
  }
  // Called after the lock is released, so a hook may itself connect or set another hook.
  if (hook) hook(fd);
  return next(fd, address, length);
}

namespace chronalt::test {

void beforeNextConnect(std::function<void(int)> hook) {
  std::lock_guard lock(mutex);
  pending = std::move(hook);
}

}  // namespace chronalt::test
