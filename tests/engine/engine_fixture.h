#pragma once
// What the engine's flat-interface tests share: the property identifiers,
// the event sink that logs what it is given, and the fixture of an engine
// aimed at a fake time server on loopback.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/windows.h"
#include "tests/engine/engine_client.h"
#include "tests/support/fake_time_server.h"

namespace chronalt::test {

constexpr int32_t kIdle = NETCLOCKENGINE_PROP_IDLE;
constexpr int32_t kLocalHost = NETCLOCKENGINE_PROP_LOCALHOST;
constexpr int32_t kLocalTime = NETCLOCKENGINE_PROP_LOCALTIME;
constexpr int32_t kProtocol = NETCLOCKENGINE_PROP_PROTOCOL;
constexpr int32_t kServerTime = NETCLOCKENGINE_PROP_SERVERTIME;
constexpr int32_t kTimeout = NETCLOCKENGINE_PROP_TIMEOUT;
constexpr int32_t kTimePort = NETCLOCKENGINE_PROP_TIMEPORT;
constexpr int32_t kTimeServer = NETCLOCKENGINE_PROP_TIMESERVER;

// Error events as the sink saw them.
struct SinkLog {
  struct Event {
    int32_t id;
    int32_t code;
    std::string text;
    std::u16string wide;
  };
  std::vector<Event> events;
  int32_t answer = 0;             // what the sink answers to event 1
  std::function<void()> onEvent;  // runs after each event is logged

  static int32_t NETCLOCKENGINE_CALL Sink(void* user, int32_t id, int32_t count, void** params,
                                          int32_t* lengths) {
    auto* log = static_cast<SinkLog*>(user);
    Event e{id, 0, {}, {}};
    if (count == 2) {
      e.code = static_cast<int32_t>(reinterpret_cast<intptr_t>(params[0]));
      if (id == NETCLOCKENGINE_EVENT_ERROR_UTF16) {
        e.wide.assign(static_cast<const char16_t*>(params[1]), static_cast<size_t>(lengths[1]));
      } else {
        e.text.assign(static_cast<const char*>(params[1]), static_cast<size_t>(lengths[1]));
      }
    }
    log->events.push_back(e);
    if (log->onEvent) log->onEvent();
    return id == NETCLOCKENGINE_EVENT_ERROR ? log->answer : 0;
  }
};

// Takes what is left in the thread's queue, so no test sees another's messages.
inline void DrainQueue() {
  MSG msg;
  for (int i = 0; i < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    DispatchMessageA(&msg);
  }
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrainQueue();
    ASSERT_NE(engine.handle(), nullptr);
    engine.useServer("127.0.0.1", server.port());
    engine.set(kTimeout, 5);  // a reply that gets lost fails the test in 5 s, not 60
  }
  void TearDown() override { DrainQueue(); }

  FakeTimeServer server;
  SinkLog sink;
  EngineClient engine{&SinkLog::Sink, &sink};
};

}  // namespace chronalt::test
