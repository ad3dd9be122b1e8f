#pragma once
// A real third-party time server on loopback, started through the project's
// scripts/peers/start-peer.sh and stopped by its PID.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace chronalt::test {

class PeerProcess {
 public:
  enum class Kind { Rfc868, Sntp };

  PeerProcess() = default;
  ~PeerProcess() { stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Starts the server on 127.0.0.1:`port` (0: a free port) and waits until
  // it answers; false, with the reason, when it cannot be had (the port is
  // taken, or its package is not installed).
  bool start(Kind kind, std::string& why, uint16_t port = 0);
  void stop();
  uint16_t port() const { return port_; }

 private:
  bool answers(Kind kind) const;

  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string dir_;
};

}  // namespace chronalt::test
