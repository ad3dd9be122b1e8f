// The engine's flat interface where the tests need Linux itself: a time zone
// changed while the program runs, and what reaches a socket between its bind
// and its connection (seen through an interposed connect()).

#include <gtest/gtest.h>
#include <poll.h>

#include <string>

#include "tests/engine/connect_hook.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/scoped_tz.h"

namespace chronalt::test {
namespace {

TEST_F(EngineTest, LocalTimeUsesTheOffsetInForceNow) {
  server.answerWith({{timeReply(k2030)}});
  const struct {
    const char* tz;
    const char* localTime;
  } cases[] = {{"<+0530>-5:30", "01/01/2030 05:30:00"}, {"<-03>3", "12/31/2029 21:00:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTz tz(c.tz);
    EXPECT_EQ(engine.getTime(), 0);
    EXPECT_EQ(engine.text(kLocalTime), c.localTime);
  }
}

// A datagram that reaches the socket between its bind and its connection,
// from someone else than the server, with a time of its own.
TEST_F(EngineTest, StrayDatagramBeforeTheConnectionIsNeverTheReply) {
  const uint16_t local = unusedUdpPort();
  engine.setText(kLocalHost, "127.0.0.1");
  engine.configure("LocalPort=" + std::to_string(local));
  const int stray = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(stray, 0);
  bool queued = false;
  beforeNextConnect([&](int fd) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(local);
    const Bytes lie = timeReply(126144000u);  // 1 January 1904
    sendto(stray, lie.data(), lie.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd ready{fd, POLLIN, 0};
    queued = poll(&ready, 1, 1000) == 1;
  });
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  ASSERT_TRUE(queued);
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].code, NETCLOCKENGINE_RESULT_NOT_THE_REPLY);
  sockaddr_in from{};
  socklen_t length = sizeof from;
  getsockname(stray, reinterpret_cast<sockaddr*>(&from), &length);
  EXPECT_EQ(sink.events[0].text, "Not the reply, dropped: a datagram from 127.0.0.1 port " +
                                     std::to_string(ntohs(from.sin_port)) +
                                     ", not from the remote end point.");
  close(stray);
}

TEST_F(EngineTest, WithoutALocalEndPointTheConnectionBindsTheSocket) {
  // Unbound until connected: no datagram can be queued on it before.
  int boundPort = -1;
  beforeNextConnect([&](int fd) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
      boundPort = ntohs(bound.sin_port);
    }
  });
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  EXPECT_EQ(boundPort, 0);
}

}  // namespace
}  // namespace chronalt::test
