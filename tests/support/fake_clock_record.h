#pragma once
// The fake clock setter's record, for the system's hook into it.

#include <ctime>

namespace chronalt::test {

// Records a setting the fake was asked for: 0, or the error number it is to
// fail with (failClockSetWith).
int recordClockSetting(const timespec& value);
// Drops what was recorded and the failure to give.
void forgetClockSettings();

}  // namespace chronalt::test
