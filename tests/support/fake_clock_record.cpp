// What the fake clock setter was asked, shared by the system's hook into it
// (fake_clock.cpp on Linux, win32/fake_clock_win32.cpp on Windows).

#include "tests/support/fake_clock_record.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/threads/mutex.h"
#include "tests/support/fake_clock.h"

namespace chronalt::test {
namespace {

threads::Mutex mutex;
std::optional<timespec> last;
int failWith = 0;

}  // namespace

int recordClockSetting(const timespec& value) {
  std::lock_guard lock(mutex);
  if (failWith != 0) return failWith;
  last = value;
  // Another process's test reads what a program of its own was asked to set.
  if (const char* record = std::getenv("CHRONALT_FAKE_CLOCK_RECORD")) {
    if (FILE* file = std::fopen(record, "a")) {
      std::fprintf(file, "%lld %ld\n", static_cast<long long>(value.tv_sec), value.tv_nsec);
      std::fclose(file);
    }
  }
  return 0;
}

std::optional<timespec> lastClockSet() {
  std::lock_guard lock(mutex);
  return last;
}

void forgetClockSettings() {
  std::lock_guard lock(mutex);
  last.reset();
  failWith = 0;
}

void failClockSetWith(int err) {
  std::lock_guard lock(mutex);
  failWith = err;
}

}  // namespace chronalt::test
