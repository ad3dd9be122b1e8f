// GetAndSetTime with the system's real clock setter, in a process that has
// given up the right to set the clock (the test main drops CAP_SYS_TIME):
// the system refuses with EPERM. This executable must not link the fake.

#include <gtest/gtest.h>

#include "tests/engine/engine_client.h"
#include "tests/support/fake_time_server.h"
#include "tests/support/no_clock_rights.h"

namespace chronalt::test {
namespace {

TEST(EngineClockRights, RefusedByTheSystem) {
  ASSERT_FALSE(holdsClockRights());
  FakeTimeServer server;
  // The current time, so that even a setter that wrongly succeeded would do no harm.
  const uint32_t now = nowSince1900();
  server.answerWith({{timeReply(now)}});
  EngineClient engine;
  engine.useServer("127.0.0.1", server.port());
  engine.set(NETCLOCKENGINE_PROP_TIMEOUT, 5);
  EXPECT_EQ(engine.getAndSetTime(), 119);
  EXPECT_EQ(engine.lastCode(), 119);
  EXPECT_EQ(engine.lastError(), "Error setting system time [0x1].");
  EXPECT_NE(engine.text(NETCLOCKENGINE_PROP_SERVERTIME), "");
  EXPECT_NE(engine.text(NETCLOCKENGINE_PROP_LOCALTIME), "");
  EXPECT_EQ(engine.number(NETCLOCKENGINE_PROP_IDLE), 1);
}

}  // namespace
}  // namespace chronalt::test
