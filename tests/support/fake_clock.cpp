#include "tests/support/fake_clock.h"

#include <dlfcn.h>

#include <cerrno>

#include "tests/support/fake_clock_record.h"

extern "C" int clock_settime(clockid_t clock, const timespec* value) {
  if (clock != CLOCK_REALTIME) {
    errno = EINVAL;
    return -1;
  }
  if (const int err = chronalt::test::recordClockSetting(*value); err != 0) {
    errno = err;
    return -1;
  }
  return 0;
}

namespace chronalt::test {

void resetFakeClock() { forgetClockSettings(); }

bool fakeClockActive() {
  void* resolved = dlsym(RTLD_DEFAULT, "clock_settime");
  return resolved == reinterpret_cast<void*>(&::clock_settime);
}

}  // namespace chronalt::test
