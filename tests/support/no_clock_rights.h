#pragma once

namespace chronalt::test {

// Removes CAP_SYS_TIME from this process for good (bounding, effective,
// permitted and inheritable sets), so no test can set the real clock even by
// mistake. Returns false when the capability is still held afterwards.
bool dropClockRights();

// True when this process could set the clock (CAP_SYS_TIME effective).
bool holdsClockRights();

}  // namespace chronalt::test
