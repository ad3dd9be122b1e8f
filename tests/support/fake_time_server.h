#pragma once
// A datagram time server on loopback for tests: records every request and
// answers each with the datagrams it is given (possibly none, possibly from a
// second socket on another port first), after an optional delay. It runs on
// its own thread, so it answers while the test's thread waits in the engine.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/api/windows.h"
#include "platform/threads/mutex.h"
#include "platform/threads/thread.h"

namespace chronalt::test {

using Bytes = std::vector<uint8_t>;

struct Datagram {
  Bytes bytes;
  bool fromOtherPort = false;
  std::chrono::milliseconds after{};  // waited before this one is sent
};

// 1 January 2030 00:00:00 UTC, a time after any build of this program that
// the engine takes: since 1900 as a server answers it, since 1970 as the
// clock is set to it.
inline constexpr uint32_t k2030 = 4'102'444'800u;
inline constexpr int64_t k2030Unix = 1'893'456'000;

// A Time Protocol answer: the seconds since 1900, big-endian.
Bytes timeReply(uint32_t seconds);
// A well-formed SNTP answer to `request` (leap indicator 0, version 3, mode 4,
// stratum 2, the request's transmit timestamp as the originate timestamp),
// with the transmit timestamp's seconds at offset 40 and fraction at offset
// 44; cut to `size` bytes, or followed by zeros up to it.
Bytes sntpReply(const Bytes& request, uint32_t seconds, uint32_t fraction, size_t size = 48);
// Seconds since 1900 of the current time.
uint32_t nowSince1900();

class FakeTimeServer {
 public:
  // Silent until told what to answer; on a port of its own choosing unless
  // given one (the Time Protocol's own, 37, for a program that asks there).
  explicit FakeTimeServer(int family = AF_INET, uint16_t port = 0);
  // Answers every request with `reply` after `delay`; an empty reply: silence.
  explicit FakeTimeServer(Bytes reply, std::chrono::milliseconds delay = {});
  ~FakeTimeServer();
  FakeTimeServer(const FakeTimeServer&) = delete;
  FakeTimeServer& operator=(const FakeTimeServer&) = delete;

  uint16_t port() const { return port_; }
  // What every request is answered with; empty: silence.
  void answerWith(std::vector<Datagram> replies);
  // Answers each request with what `responder` makes of it.
  using Responder = std::function<std::vector<Datagram>(const Bytes& request)>;
  void respondWith(Responder responder);
  // Runs on the server's thread after a request was recorded, before the answer.
  void onRequest(std::function<void()> hook);
  std::vector<Bytes> requests() const;
  uint16_t lastClientPort() const { return lastClientPort_; }

 private:
  void start(int family, uint16_t port);
  void run();
  // False when the server was stopped during the delay.
  bool waitOut(std::chrono::milliseconds delay) const;

  SOCKET socket_ = INVALID_SOCKET;
  SOCKET otherSocket_ = INVALID_SOCKET;  // also wakes the server to stop
  std::atomic<bool> stopping_{false};
  uint16_t port_ = 0;
  std::chrono::milliseconds delay_{};
  std::atomic<uint16_t> lastClientPort_{0};
  mutable threads::Mutex mutex_;
  Responder responder_;
  std::function<void()> hook_;
  std::vector<Bytes> requests_;
  threads::Thread thread_;
};

// A loopback UDP port that nothing listens on (bound, read back and released).
uint16_t unusedUdpPort(int family = AF_INET);

}  // namespace chronalt::test
