#include "fake_clock.h"

#include <dlfcn.h>

#include <cerrno>
#include <mutex>

namespace {
std::mutex mutex;
std::optional<timespec> last;
int failWith = 0;
}  // namespace

extern "C" int clock_settime(clockid_t clock, const timespec* value) {
  std::lock_guard lock(mutex);
  if (clock != CLOCK_REALTIME) {
    errno = EINVAL;
    return -1;
  }
  if (failWith != 0) {
    errno = failWith;
    return -1;
  }
  last = *value;
  return 0;
}

namespace chronalt::test {

std::optional<timespec> lastClockSet() {
  std::lock_guard lock(mutex);
  return last;
}

void resetFakeClock() {
  std::lock_guard lock(mutex);
  last.reset();
  failWith = 0;
}

void failClockSetWith(int err) {
  std::lock_guard lock(mutex);
  failWith = err;
}

bool fakeClockActive() {
  void* resolved = dlsym(RTLD_DEFAULT, "clock_settime");
  return resolved == reinterpret_cast<void*>(&::clock_settime);
}

}  // namespace chronalt::test
