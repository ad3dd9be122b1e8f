// The system clock functions, with the fake clock setter standing in for the
// C library's: the real clock is never touched.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include "fake_clock.h"
#include "wintime.h"

namespace {

TEST(GetSystemTime, IsTheUtcClockToTheMillisecond) {
  bool sawMilliseconds = false;
  // Tries again until a reading is comparable and its milliseconds are not 0, since a 0 would not
  // show that they are filled in.
  for (int i = 0; i < 5000; ++i) {
    timespec before{};
    clock_gettime(CLOCK_REALTIME, &before);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &after);
    // Only a reading taken within one millisecond can be compared exactly.
    if (before.tv_sec != after.tv_sec || before.tv_nsec / 1'000'000 != after.tv_nsec / 1'000'000)
      continue;
    // Both readings share the same second and millisecond, so either one can serve as the expected
    // value.
    tm utc{};
    gmtime_r(&before.tv_sec, &utc);
    EXPECT_EQ(st.wYear, utc.tm_year + 1900);
    EXPECT_EQ(st.wMonth, utc.tm_mon + 1);
    EXPECT_EQ(st.wDay, utc.tm_mday);
    EXPECT_EQ(st.wDayOfWeek, utc.tm_wday);
    EXPECT_EQ(st.wHour, utc.tm_hour);
    EXPECT_EQ(st.wMinute, utc.tm_min);
    EXPECT_EQ(st.wSecond, utc.tm_sec);
    EXPECT_EQ(st.wMilliseconds, before.tv_nsec / 1'000'000);
    if (st.wMilliseconds != 0) {
      sawMilliseconds = true;
      break;
    }
  }
  EXPECT_TRUE(sawMilliseconds);
}

class SetSystemTimeTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so SetSystemTime is not called
  // unless the fake setter is active.
  void SetUp() override { ASSERT_TRUE(chronalt::test::fakeClockActive()); }
  chronalt::test::ScopedFakeClock fakeClock_;
};

TEST_F(SetSystemTimeTest, SetsTheWholeTimeInUtc) {
  // The third field is the weekday and the fourth the day: Thursday, 29 February.
  const SYSTEMTIME st{2024, 2, 4, 29, 23, 59, 58, 765};
  ASSERT_TRUE(SetSystemTime(&st));
  const auto set = chronalt::test::lastClockSet();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->tv_sec, 1709251198);  // 2024-02-29 23:59:58 UTC
  EXPECT_EQ(set->tv_nsec, 765'000'000);

  // The earliest year accepted lies before 1970, so the seconds are negative. That day was a
  // Monday, yet weekday 0 is passed and accepted.
  const SYSTEMTIME early{1601, 1, 0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(SetSystemTime(&early));
  EXPECT_EQ(chronalt::test::lastClockSet()->tv_sec, -11644473600);
}

TEST_F(SetSystemTimeTest, KeepsTheSystemErrorAsTheLastError) {
  chronalt::test::failClockSetWith(EPERM);
  const SYSTEMTIME st{2024, 1, 1, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SetSystemTime(&st));
  EXPECT_EQ(GetLastError(), 1u);
  // The system's error number is kept as it is, so EINVAL from the setter stays distinct from the
  // 87 given for a refused argument.
  chronalt::test::failClockSetWith(EINVAL);
  EXPECT_FALSE(SetSystemTime(&st));
  EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EINVAL));
}

TEST_F(SetSystemTimeTest, RefusesATimeThatIsNoMoment) {
  // Each row has one field out of range or a day its month lacks; the last is the day before the
  // earliest accepted date.
  const SYSTEMTIME bad[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},   {2024, 0, 0, 1, 0, 0, 0, 0},
      {2024, 1, 0, 0, 0, 0, 0, 0},  {2024, 1, 0, 1, 24, 0, 0, 0},   {2024, 1, 0, 1, 0, 60, 0, 0},
      {2024, 1, 0, 1, 0, 0, 60, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000}, {1600, 12, 0, 31, 0, 0, 0, 0},
  };
  for (const auto& st : bad) {
    EXPECT_FALSE(SetSystemTime(&st));
    EXPECT_EQ(GetLastError(), 87u);
  }
  EXPECT_FALSE(SetSystemTime(nullptr));
  // The refusals must come before the setter is reached, so no set time is recorded.
  EXPECT_FALSE(chronalt::test::lastClockSet());
}

TEST(GetTickCount, FollowsTheMonotonicClock) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Milliseconds cut to 32 bits, which wrap to 0 after about 49.7 days.
  const auto expected = static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                                              static_cast<uint64_t>(now.tv_nsec) / 1'000'000);
  const uint32_t first = GetTickCount();
  // Unsigned subtraction stays right across the wrap, and a count behind the expected one would
  // give a huge difference and fail.
  EXPECT_LT(first - expected, 1000u);
  uint32_t last = first;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t t = GetTickCount();
    EXPECT_LT(t - last, 1000u);  // never backwards (modulo 2^32)
    last = t;
  }
}

}  // namespace
