#pragma once

#include <ctime>
#include <optional>

namespace chronalt::test {

// What the fake clock setter was last asked to set (CLOCK_REALTIME only).
// Linking chronalt_fake_clock replaces clock_settime in the whole process;
// the real clock is never touched. With CHRONALT_FAKE_CLOCK_RECORD naming a
// file, each setting is also appended to it as "<seconds> <nanoseconds>", so
// a test can see what a program of its own set.
std::optional<timespec> lastClockSet();
void resetFakeClock();
// Makes the next calls fail with this errno (0: succeed again).
void failClockSetWith(int err);
// True when the process's clock_settime is the fake (the interposition took).
bool fakeClockActive();

// A fake clock that has recorded nothing and fails nothing, for one scope;
// the next test finds it so too.
class ScopedFakeClock {
 public:
  ScopedFakeClock() { resetFakeClock(); }
  ~ScopedFakeClock() { resetFakeClock(); }
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
};

}  // namespace chronalt::test
