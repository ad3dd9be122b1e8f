#pragma once

namespace chronalt::test {

// Removes CAP_SYS_TIME from this process for good (bounding, effective,
// permitted and inheritable sets), so no test can set the real clock even by
// mistake. Returns false when the capability is still held afterwards.
bool dropClockRights();

// True when this process could set the clock (Linux: CAP_SYS_TIME
// effective; Windows: the token holds the system-time privilege).
bool holdsClockRights();

// The system's error number for a clock setting refused for want of the
// right: EPERM on Linux, ERROR_PRIVILEGE_NOT_HELD on Windows.
unsigned clockRefusalError();

}  // namespace chronalt::test
