// The real clock setter, with the right to set the clock given up by the
// test main: the call must fail with the system's "not permitted".
#include <gtest/gtest.h>

#include "platform/win/wintime.h"
#include "tests/support/no_clock_rights.h"

namespace {

TEST(SetSystemTime, WithoutTheRightFailsWithEperm) {
  ASSERT_FALSE(chronalt::test::holdsClockRights());
  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_FALSE(SetSystemTime(&st));
  EXPECT_EQ(GetLastError(), 1u);
}

}  // namespace
