#include "testbed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "registry.h"
#include "scoped_env.h"
#include "uniquefd.h"

extern char** environ;

namespace chronalt::test {

namespace {

constexpr char kScript[] = CHRONALT_TESTBED_SCRIPT;
constexpr char kHelperDir[] = CHRONALT_TIMESVC_DIR;

// A socket bound to 127.0.0.1:`port` (0: any free one) without sharing it,
// so a server already there makes it fail.
Fd boundLoopback(uint16_t& port) {
  Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  socklen_t size = sizeof addr;
  if (fd.get() < 0 || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &size) != 0)
    return Fd();
  port = ntohs(addr.sin_port);
  return fd;
}

// An SNTP request answered by a server reply (mode 4) within 50 ms.
bool answers(uint16_t port) {
  uint16_t any = 0;
  Fd fd = boundLoopback(any);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  unsigned char packet[48] = {0x1B};
  if (fd.get() < 0 || ::sendto(fd.get(), packet, sizeof packet, 0,
                               reinterpret_cast<sockaddr*>(&addr), sizeof addr) != sizeof packet)
    return false;
  pollfd p{fd.get(), POLLIN, 0};
  return ::poll(&p, 1, 50) == 1 && ::recv(fd.get(), packet, sizeof packet, 0) == sizeof packet &&
         (packet[0] & 7) == 4;
}

}  // namespace

bool Testbed::boot(std::string& why) {
  if (::geteuid() != 0) {
    why = "the test bed needs root";
    return false;
  }
  ScopedEnv owner("CHRONALT_TESTBED_OWNER");
  ::setenv("CHRONALT_TESTBED_OWNER", std::to_string(::getpid()).c_str(), 1);
  ProcessResult r = runProcess({kScript, "boot", image_, dir_.path(),
                                std::string("--bind-ro=") + kHelperDir + ":/opt/chronalt"});
  running_ = r.status == 0;
  if (!running_) why = "the test bed did not boot:\n" + r.output;
  return running_;
}

void Testbed::stop() {
  if (!running_) return;
  runProcess({kScript, "stop", dir_.path()});
  running_ = false;
}

ProcessResult Testbed::exec(const std::vector<std::string>& argv) const {
  std::vector<std::string> all = {kScript, "exec", dir_.path()};
  all.insert(all.end(), argv.begin(), argv.end());
  return runProcess(all);
}

std::string Testbed::sh(const std::string& script) const {
  std::string out = exec({"sh", "-c", script}).output;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

ProcessResult Testbed::helper(const std::string& verb, const std::string& umask) const {
  return exec({"sh", "-c", "umask " + umask + " && exec /opt/chronalt/chronalt-timesvc " + verb});
}

void Testbed::storeInterval(std::optional<int32_t> seconds) const {
  const std::string hive = hostPath("/var/lib/chronalt/registry");
  std::error_code ignored;
  std::filesystem::remove_all(hive, ignored);
  if (!seconds) return;
  ScopedEnv dir("CHRONALT_HIVE_DIR");
  ::setenv("CHRONALT_HIVE_DIR", hive.c_str(), 1);
  TRegistry registry;
  registry.RootKey = HKEY_LOCAL_MACHINE;
  if (registry.OpenKey("System\\ControlSet001\\Services\\W32Time\\TimeProviders\\NTPClient", true))
    registry.WriteInteger("SpecialPollInterval", *seconds);
}

bool LoopbackServer::start(uint16_t port, std::string& why) {
  {
    Fd probe = boundLoopback(port);
    if (probe.get() < 0) {
      why = "127.0.0.1:" + std::to_string(port) + " is already in use";
      return false;
    }
  }
  port_ = port;
  dir_.emplace("chronalt-ntp");
  std::vector<std::string> args = {CHRONALT_PEER_SCRIPT, "sntp", std::to_string(port_),
                                   dir_->path()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    why = "cannot run the time server";
    return false;
  }
  // It answers about 15 ms after the start.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (answers(port_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  why = "the time server did not answer on 127.0.0.1:" + std::to_string(port_);
  stop();
  return false;
}

void LoopbackServer::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  dir_.reset();
}

}  // namespace chronalt::test
