// The component over the real engine, bound by name from beside the test
// executable, against time servers on loopback that the tests start.

#include "netclock/netclock.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "cmake/buildconfig.h"
#include "netclock/enginebinding.h"
#include "tests/engine/test_window.h"
#include "tests/support/executable_folder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_time_server.h"
#include "tests/support/wine.h"

namespace {

using chronalt::test::Bytes;
using chronalt::test::FakeTimeServer;
using chronalt::test::k2030;
using chronalt::test::k2030Unix;
using chronalt::test::timeReply;
using chronalt::test::unusedUdpPort;

class BoundEngine : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(chronalt::netclock::bindEngine()); }
  void TearDown() override { chronalt::netclock::unbindEngine(); }
};
const auto* const kBoundEngine = ::testing::AddGlobalTestEnvironment(new BoundEngine);

std::u16string u16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

class NetClockTest : public ::testing::Test {
 protected:
  // Aims the component at a loopback port with a short time-out.
  void aimAt(uint16_t port, int timeoutMs = 300) {
    clock_.SetTimeServer(u"127.0.0.1");
    clock_.SetTimePort(port);
    clock_.Config(u"TimeoutInMilliseconds=true");
    clock_.SetTimeout(timeoutMs);
  }

  // Runs the operation and gives back what it raised.
  template <typename Op>
  ENetClock raised(Op op) {
    try {
      op();
    } catch (const ENetClock& e) {
      return e;
    }
    ADD_FAILURE() << "nothing was raised";
    return ENetClock::CreateCode(0, "");
  }

  TComponent owner_{nullptr};
  TNetClock& clock_ = *new TNetClock(&owner_);
  // Aims the component at a server that answers each request with the
  // request itself: never the reply (an SNTP client's packet), so each
  // answer is an Error event while the exchange waits on to its time-out.
  void aimAtStray(int timeoutMs = 300) {
    clock_.SetProtocol(tpSNTP);
    aimAt(stray_.port(), timeoutMs);
  }

  FakeTimeServer stray_;
  NetClockTest() {
    stray_.respondWith(
        [](const Bytes& request) { return std::vector<chronalt::test::Datagram>{{request}}; });
  }
};

TEST(EngineBinding, FindsTheEngineBesideTheExecutable) {
  EXPECT_TRUE(chronalt::netclock::engineBound());
  const auto folders = chronalt::netclock::engineSearchFolders();
  // Beside the executable, then (on Linux) in the install's folder.
  ASSERT_EQ(folders.size(), *CHRONALT_ENGINE_INSTALL_DIR != '\0' ? 2u : 1u);
  EXPECT_EQ(folders[0], chronalt::test::ExecutableFolder());
  if (folders.size() > 1) {
    EXPECT_TRUE(folders[1].is_absolute());
  }
  // Binding is once per process: a later call keeps the first outcome.
  const std::filesystem::path nowhere[] = {"/nonexistent"};
  EXPECT_TRUE(chronalt::netclock::bindEngineFrom(nowhere));
}

TEST_F(NetClockTest, NewComponentReadsItsDefaults) {
  EXPECT_EQ(clock_.Protocol(), tpTime);
  EXPECT_EQ(clock_.TimePort(), 37);
  EXPECT_EQ(clock_.Timeout(), 60);
  EXPECT_TRUE(clock_.Idle());
  EXPECT_EQ(clock_.TimeServer(), chronalt::netclock::defaultTimeServer());
  EXPECT_EQ(clock_.TimeServer(), u16(CHRONALT_DEFAULT_TIME_SERVER));
  EXPECT_EQ(clock_.LocalTime(), u"");
  EXPECT_EQ(clock_.ServerTime(), u"");
  EXPECT_FALSE(clock_.OnError());
  EXPECT_EQ(clock_.Owner(), &owner_);
}

TEST_F(NetClockTest, WritesReachTheEngine) {
  clock_.SetProtocol(tpSNTP);
  EXPECT_EQ(clock_.Protocol(), tpSNTP);
  EXPECT_EQ(clock_.TimePort(), 123);
  clock_.SetProtocol(tpTime);
  EXPECT_EQ(clock_.TimePort(), 37);
  clock_.SetTimePort(1037);
  EXPECT_EQ(clock_.TimePort(), 1037);
  clock_.SetTimeout(5);
  EXPECT_EQ(clock_.Timeout(), 5);
  clock_.SetTimeServer(u"time.example.invalid");
  EXPECT_EQ(clock_.TimeServer(), u"time.example.invalid");
  clock_.SetLocalHost(u"127.0.0.1");
  EXPECT_EQ(clock_.LocalHost(), u"127.0.0.1");
  clock_.SetIdle(false);
  EXPECT_TRUE(clock_.Idle());
}

TEST_F(NetClockTest, ConfigAnswersAsText) {
  EXPECT_EQ(clock_.Config(u"SelectWaitMillis"), u"20");
  EXPECT_EQ(clock_.Config(u"SelectWaitMillis=35"), u"");
  EXPECT_EQ(clock_.Config(u"selectwaitmillis"), u"35");
}

TEST_F(NetClockTest, RefusedWritesAndMethodsRaiseWithTheEngineText) {
  struct Case {
    const char* what;
    std::function<void(TNetClock&)> op;
    int32_t code;
    const char* message;
  };
  const Case cases[] = {
      {"protocol 2", [](TNetClock& c) { c.SetProtocol(static_cast<TNetClockProtocol>(2)); }, 119,
       "119: Invalid protocol."},
      {"unknown setting", [](TNetClock& c) { c.Config(u"NoSuchSetting"); }, -1,
       "-1: Unknown config setting."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ENetClock e = raised([&] { c.op(clock_); });
    EXPECT_EQ(e.Code, c.code);
    EXPECT_STREQ(e.what(), c.message);
  }
  EXPECT_EQ(clock_.Protocol(), tpTime);
}

TEST_F(NetClockTest, GetTimeFillsTheTextsAndLeavesTheClock) {
  ASSERT_TRUE(chronalt::test::fakeClockActive());
  chronalt::test::resetFakeClock();
  FakeTimeServer server(timeReply(k2030));
  aimAt(server.port(), 5'000);
  clock_.GetTime();
  EXPECT_EQ(clock_.ServerTime(), u"01/01/2030 00:00:00 GMT");
  EXPECT_FALSE(clock_.LocalTime().empty());
  EXPECT_TRUE(clock_.Idle());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], (Bytes{'t', 'i', 'm', 'e', '?'}));
  EXPECT_FALSE(chronalt::test::lastClockSet());
}

TEST_F(NetClockTest, GetAndSetTimeSetsTheClockToTheServersSecond) {
  ASSERT_TRUE(chronalt::test::fakeClockActive());
  chronalt::test::resetFakeClock();
  FakeTimeServer server(timeReply(k2030));
  aimAt(server.port(), 5'000);
  clock_.GetAndSetTime();
  const auto set = chronalt::test::lastClockSet();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->tv_sec, k2030Unix);
  EXPECT_EQ(set->tv_nsec, 0);
}

TEST_F(NetClockTest, FailuresRaiseENetClockWithCodeAndDescription) {
  FakeTimeServer silent;
  aimAt(silent.port());
  const ENetClock timeout = raised([&] { clock_.GetAndSetTime(); });
  EXPECT_EQ(timeout.Code, 301);
  EXPECT_STREQ(timeout.what(), "301: Timeout.");
  EXPECT_TRUE(clock_.Idle());
  EXPECT_EQ(clock_.ServerTime(), u"");

  clock_.SetTimeServer(u"no-such-host.invalid");
  const ENetClock lookup = raised([&] { clock_.GetTime(); });
  // Not found, or no answer from a resolver that cannot be reached.
  EXPECT_TRUE(lookup.Code == 11001 || lookup.Code == 11002) << lookup.Code;
  const std::string code = std::to_string(lookup.Code);
  EXPECT_EQ(std::string(lookup.what()).rfind(code + ": [" + code + "] ", 0), 0u) << lookup.what();
}

TEST_F(NetClockTest, ReplyWithoutATimeRaisesAndLeavesTheClock) {
  ASSERT_TRUE(chronalt::test::fakeClockActive());
  chronalt::test::resetFakeClock();
  FakeTimeServer server(Bytes{1, 2, 3});
  aimAt(server.port(), 5'000);
  const ENetClock e = raised([&] { clock_.GetAndSetTime(); });
  EXPECT_EQ(e.Code, NETCLOCKENGINE_RESULT_NO_TIME);
  EXPECT_STREQ(e.what(), "302: No time in the server's reply: 3 bytes, 4 needed.");
  EXPECT_EQ(clock_.ServerTime(), u"");
  EXPECT_EQ(clock_.LocalTime(), u"");
  EXPECT_FALSE(chronalt::test::lastClockSet());
}

TEST_F(NetClockTest, TimeoutOutOfRange) {
  clock_.SetTimeout(INT32_MAX);
  EXPECT_EQ(clock_.Timeout(), INT32_MAX / 1000);  // the longest that fits
  clock_.SetTimeout(60);
  const ENetClock e = raised([&] { clock_.SetTimeout(-1); });
  EXPECT_EQ(e.Code, NETCLOCKENGINE_RESULT_NEGATIVE_TIMEOUT);
  EXPECT_STREQ(e.what(), "305: Timeout can't be negative.");
  EXPECT_EQ(clock_.Timeout(), 60);
}

TEST_F(NetClockTest, WhatTheHandlerRaisesComesOutOfTheOutermostCallOnly) {
  // Calls of the component nested in the exchange's wait: one after the
  // handler raised, and wait steps in one of which it raises.
  struct Case {
    const char* what;
    bool postBeforeTheExchange;
    std::function<void(int& events)> nestedCalls;
  };
  const Case cases[] = {
      {"a call after the handler", false,
       [this](int&) {
         clock_.Config(u"SelectWaitMillis");
         clock_.SetTimeServer(u"127.0.0.2");  // refused: its own failure comes out
       }},
      {"the wait step the handler runs in", true,
       [this](int& events) {
         for (int i = 0; i < 100 && events == 0; ++i) clock_.DoEvents();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chronalt::test::TestWindow window;
    int events = 0;
    std::vector<std::string> nestedRaised;
    window.onRun([&] {
      try {
        c.nestedCalls(events);
      } catch (const std::exception& e) {
        nestedRaised.push_back(e.what());
      }
    });
    clock_.SetOnError([&](TNetClock*, int32_t, const std::u16string&) {
      if (++events == 1 && !c.postBeforeTheExchange) window.post();
      throw std::runtime_error("raised by the handler");
    });
    if (c.postBeforeTheExchange) window.post();
    aimAtStray();
    try {
      clock_.GetTime();
      ADD_FAILURE() << "nothing was raised";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "raised by the handler");
    }
    EXPECT_EQ(window.runs(), 1);
    EXPECT_EQ(events, 1);
    const std::vector<std::string> expected =
        c.postBeforeTheExchange
            ? std::vector<std::string>{}
            : std::vector<std::string>{"114: Cannot change TimeServer when the control is Active."};
    EXPECT_EQ(nestedRaised, expected);
    // Raised once: a later call is clean.
    clock_.SetOnError(nullptr);
    EXPECT_NO_THROW(clock_.SetTimeout(5));
  }
}

TEST_F(NetClockTest, HandlerMayDeleteTheComponentDuringItsOwnWait) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "in a wait step of its own" : "in the exchange's wait");
    auto* clock = new TNetClock(&owner_);
    clock->SetTimeServer(u"127.0.0.1");
    clock->SetProtocol(tpSNTP);
    clock->SetTimePort(stray_.port());
    clock->SetTimeout(10);  // an interrupted exchange ends long before
    bool gone = false;
    clock->SetOnError([&gone](TNetClock* sender, int32_t, const std::u16string&) {
      gone = true;
      delete sender;
    });
    chronalt::test::TestWindow window;
    window.onRun([&] {
      for (int i = 0; i < 100 && !gone; ++i) clock->DoEvents();
    });
    if (nested) window.post();
    const ENetClock e = raised([&] { clock->GetTime(); });
    EXPECT_TRUE(gone);
    EXPECT_EQ(e.Code, 301);
    EXPECT_STREQ(e.what(), "301: Interrupted.");
    EXPECT_EQ(owner_.ComponentCount(), 1);  // the fixture's component only
  }
}

TEST_F(NetClockTest, RaisedClassIsAlsoAnENetComponent) {
  clock_.SetTimeServer(u"no-such-host.invalid");
  try {
    clock_.GetTime();
    FAIL() << "nothing was raised";
  } catch (const ENetComponent& e) {
    EXPECT_EQ(typeid(e), typeid(ENetClock));
    EXPECT_NE(e.Code, 0);
  }
}

TEST_F(NetClockTest, ErrorEventReachesOnErrorInUtf16) {
  struct Seen {
    TNetClock* sender;
    int32_t code;
    std::u16string description;
  };
  std::vector<Seen> seen;
  clock_.SetOnError([&](TNetClock* sender, int32_t code, const std::u16string& description) {
    seen.push_back({sender, code, description});
  });
  // Nothing listens on the port: the refusal arrives while the reply is
  // awaited, is raised as an event, and the exchange goes on to its time-out.
  if (chronalt::test::RunsUnderWine()) {
    GTEST_SKIP() << "Wine reports a refused datagram by closing the socket, not at the next read";
  }
  aimAt(unusedUdpPort());
  const ENetClock e = raised([&] { clock_.GetTime(); });
  EXPECT_EQ(e.Code, 301);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].sender, &clock_);
  EXPECT_EQ(seen[0].code, 10054);
  EXPECT_EQ(seen[0].description, u"Destination unreachable (service unavailable?).");
}

TEST_F(NetClockTest, HandlerMayReplaceItselfWhileItRuns) {
  int calls = 0;
  const std::vector<int> owned(64, 7);  // makes the handler own heap memory
  clock_.SetOnError([&calls, owned](TNetClock* sender, int32_t, const std::u16string&) {
    sender->SetOnError(nullptr);
    calls += owned.back();
  });
  aimAtStray();
  EXPECT_EQ(raised([&] { clock_.GetTime(); }).Code, 301);
  EXPECT_EQ(calls, 7);
  EXPECT_FALSE(clock_.OnError());
}

TEST_F(NetClockTest, HandlerRunningInsideTheWaitIsRefusedAndMayInterrupt) {
  // A handler inside the exchange cannot change the server; what it raises
  // comes out of the operation once the exchange has ended.
  clock_.SetOnError([](TNetClock* sender, int32_t, const std::u16string&) {
    sender->SetTimeServer(u"127.0.0.2");
  });
  aimAtStray();
  const ENetClock refused = raised([&] { clock_.GetTime(); });
  EXPECT_EQ(refused.Code, 114);
  EXPECT_STREQ(refused.what(), "114: Cannot change TimeServer when the control is Active.");
  EXPECT_TRUE(clock_.Idle());
  EXPECT_EQ(clock_.TimeServer(), u"127.0.0.1");

  clock_.SetOnError([](TNetClock* sender, int32_t, const std::u16string&) { sender->Interrupt(); });
  clock_.SetTimeout(10'000);
  const ENetClock interrupted = raised([&] { clock_.GetTime(); });
  EXPECT_EQ(interrupted.Code, 301);
  EXPECT_STREQ(interrupted.what(), "301: Interrupted.");
}

}  // namespace
