// GetAndSetTime with the system's real clock setter, in a process that has
// given up the right to set the clock (the test main drops it): the system
// refuses (Linux: EPERM; Windows: ERROR_PRIVILEGE_NOT_HELD). This executable
// must not link the fake.

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/engine/engine_client.h"
#include "tests/support/fake_time_server.h"
#include "tests/support/no_clock_rights.h"

namespace chronalt::test {
namespace {

TEST(EngineClockRights, RefusedByTheSystem) {
  ASSERT_FALSE(holdsClockRights());
  FakeTimeServer server;
  // Two seconds from now: Wine takes a setting within half a second as done
  // without looking at the right; one that wrongly succeeded moves the clock
  // by little.
  server.answerWith({{timeReply(nowSince1900() + 2)}});
  EngineClient engine;
  engine.useServer("127.0.0.1", server.port());
  engine.set(NETCLOCKENGINE_PROP_TIMEOUT, 5);
  EXPECT_EQ(engine.getAndSetTime(), 119);
  EXPECT_EQ(engine.lastCode(), 119);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Error setting system time [0x%x].",
                clockRefusalError());
  EXPECT_EQ(engine.lastError(), expected);
  EXPECT_NE(engine.text(NETCLOCKENGINE_PROP_SERVERTIME), "");
  EXPECT_NE(engine.text(NETCLOCKENGINE_PROP_LOCALTIME), "");
  EXPECT_EQ(engine.number(NETCLOCKENGINE_PROP_IDLE), 1);
}

}  // namespace
}  // namespace chronalt::test
