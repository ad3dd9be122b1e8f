#pragma once
// The test bed of scripts/testbed.sh from a test: a container booted from
// one of its images with systemd as init, the helper's build folder bound
// read-only at /opt/chronalt, and a time server on the host's loopback.
// Both are stopped by their PIDs when their objects go, and the container
// also when the test process ends any other way.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "temp_folder.h"

namespace chronalt::test {

class Testbed {
 public:
  explicit Testbed(std::string image) : image_(std::move(image)) {}
  ~Testbed() { stop(); }
  Testbed(const Testbed&) = delete;
  Testbed& operator=(const Testbed&) = delete;

  // Boots the image (the same root again after a stop, as a reboot would);
  // false, with the reason, when it cannot be had.
  bool boot(std::string& why);
  void stop();

  // A command run in the container.
  ProcessResult exec(const std::vector<std::string>& argv) const;
  // A shell command's output, without its last line end.
  std::string sh(const std::string& script) const;
  // The helper run in the container with one verb, under `umask`.
  ProcessResult helper(const std::string& verb, const std::string& umask = "022") const;

  // The host's path of a file in the container.
  std::string hostPath(const std::string& inside) const { return dir_.path() + "/root" + inside; }
  // The stored poll interval the helper reads in the container; none
  // removes the hive.
  void storeInterval(std::optional<int32_t> seconds) const;

 private:
  std::string image_;
  TempFolder dir_{"chronalt-testbed"};
  bool running_ = false;
};

// chronyd on the host's 127.0.0.1 as an NTP server (scripts/peers).
class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // On `port`, or on a free one when it is 0; false, with the reason, when
  // the port is taken or the server does not answer.
  bool start(uint16_t port, std::string& why);
  void stop();
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::optional<TempFolder> dir_;
};

}  // namespace chronalt::test
