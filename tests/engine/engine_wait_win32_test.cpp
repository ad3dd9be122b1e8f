// The engine's wait on the real Windows message queue: a thread timer of the
// application keeps firing while an exchange waits for its reply.

#include <gtest/gtest.h>

#include "platform/api/windows.h"
#include "tests/engine/engine_client.h"
#include "tests/support/fake_time_server.h"

namespace chronalt::test {
namespace {

int ticks = 0;

void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++ticks; }

TEST(EngineWait, TimersFireWhileAnExchangeWaits) {
  FakeTimeServer server(timeReply(nowSince1900()), std::chrono::milliseconds(400));
  EngineClient engine;
  engine.useServer("127.0.0.1", server.port());
  engine.set(NETCLOCKENGINE_PROP_TIMEOUT, 5);
  ticks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CountTick);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  KillTimer(nullptr, timer);
  // About twenty in 400 ms; a wait that served no messages would see none.
  EXPECT_GE(ticks, 5);
}

}  // namespace
}  // namespace chronalt::test
