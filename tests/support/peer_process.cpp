/*
 * Spawns the peer script with a kind, a port and a scratch folder, then probes the port with real
 * requests until the server answers or has ended. The process id and the folder are the state that
 * start() hands to stop(), which ends and reaps the process before removing the folder. A failed
 * start may leave the folder behind for stop(), which the destructor also calls.
 */
#include "tests/support/peer_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/fake_time_server.h"

extern char** environ;

namespace chronalt::test {
namespace {

sockaddr_in loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

// Whether nothing holds 127.0.0.1:`port` yet.
bool loopbackPortFree(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in addr = loopback(port);
  // UDP has no lingering state after close, so the probe itself does not keep the port from the
  // server.
  const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return free;
}

}  // namespace

// Sends one request and waits at most 50 ms for the reply. Connecting the socket limits what it
// receives to datagrams from the server's own address and port.
bool PeerProcess::answers(Kind kind) const {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in addr = loopback(port_);
  Bytes request = kind == Kind::Sntp ? Bytes(48, 0) : Bytes{'t', 'i', 'm', 'e', '?'};
  // 0x1B is leap indicator 0, version 3, mode 3 (client).
  if (kind == Kind::Sntp) request[0] = 0x1B;
  bool ok = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    pollfd p{fd, POLLIN, 0};
    uint8_t reply[512];
    if (poll(&p, 1, 50) == 1) {
      const ssize_t n = recv(fd, reply, sizeof reply, 0);
      // An SNTP reply needs the full 48 bytes and mode 4 (server) in the low three bits, so 0x1C
      // passes; a Time Protocol reply is exactly four bytes.
      ok = kind == Kind::Sntp ? n >= 48 && (reply[0] & 7) == 4 : n == 4;
    }
  }
  close(fd);
  return ok;
}

bool PeerProcess::start(Kind kind, std::string& why, uint16_t port) {
  if (port != 0 && !loopbackPortFree(port)) {
    why = "127.0.0.1:" + std::to_string(port) + " is already in use";
    return false;
  }
  char pattern[] = "/tmp/chronalt-peer-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (!mkdtemp(pattern)) {
    why = "cannot make a folder for the server";
    return false;
  }
  dir_ = pattern;
  port_ = port != 0 ? port : unusedUdpPort();
  const std::string script = CHRONALT_PEER_SCRIPT;
  const std::string kindName = kind == Kind::Sntp ? "sntp" : "rfc868";
  const std::string portText = std::to_string(port_);
  // The strings must outlive the spawn call, which is why each has a named variable; the null ends
  // the list.
  std::vector<char*> argv = {const_cast<char*>(script.c_str()), const_cast<char*>(kindName.c_str()),
                             const_cast<char*>(portText.c_str()), const_cast<char*>(dir_.c_str()),
                             nullptr};
  if (posix_spawn(&pid_, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    why = "cannot run " + script;
    return false;
  }
  // Ready when it answers; about 30 ms after the start, bounded at about 5 s.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 0;
    // With WNOHANG this returns 0 while the child runs and its id once it has ended. The child is
    // then reaped, so the id is forgotten and stop() cannot signal an unrelated process that
    // reuses it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why = WIFEXITED(status) && WEXITSTATUS(status) == 3
                ? kindName + " server not installed"
                : kindName + " server ended at start (see " + dir_ + ")";
      return false;
    }
    if (answers(kind)) return true;
  }
  why = kindName + " server did not answer on port " + portText;
  stop();
  return false;
}

// Allows 200 checks of 10 ms, about two seconds, for SIGTERM to work before SIGKILL, whose wait
// may block because the signal cannot be ignored. Clearing the id and folder makes a second call
// do nothing.
void PeerProcess::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

}  // namespace chronalt::test
