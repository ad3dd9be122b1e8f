#pragma once
// A Time Protocol server on 127.0.0.1 for tests: it answers every request
// with the given bytes (after an optional delay), or stays silent. It runs on
// its own thread, so it answers while the test's thread waits in the engine.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace chronalt::test {

class FakeTimeServer {
 public:
  using Bytes = std::vector<uint8_t>;

  // Answers with `reply`; an empty reply means no answer at all.
  explicit FakeTimeServer(Bytes reply, std::chrono::milliseconds delay = {});
  ~FakeTimeServer();
  FakeTimeServer(const FakeTimeServer&) = delete;
  FakeTimeServer& operator=(const FakeTimeServer&) = delete;

  uint16_t port() const { return port_; }
  std::vector<Bytes> requests() const;

 private:
  void serve();

  Bytes reply_;
  std::chrono::milliseconds delay_;
  int socket_ = -1;
  int stopFd_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Bytes> requests_;
  std::thread thread_;
};

// The 4-byte Time Protocol answer: seconds since 1900, big-endian.
FakeTimeServer::Bytes timeReply(uint32_t secondsSince1900);

// A loopback port on which nothing listens (bound, read back and released).
uint16_t closedPort();

}  // namespace chronalt::test
