#include "fake_clock.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
  // Another process's test reads what a helper program was asked to set.
  if (const char* record = std::getenv("CHRONALT_FAKE_CLOCK_RECORD")) {
    if (FILE* file = std::fopen(record, "a")) {
      std::fprintf(file, "%lld %ld\n", static_cast<long long>(value->tv_sec), value->tv_nsec);
      std::fclose(file);
    }
  }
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
