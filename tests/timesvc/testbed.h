#pragma once
// The test bed of scripts/testbed.sh from a test: a container booted from
// one of its images with systemd as init, the helper's build folder bound
// read-only at /opt/chronalt. It is stopped by its PID when the object goes,
// and also when the test process ends any other way. The time servers it
// talks to are tests/support/peer_process.h's on the host's loopback.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/timesvc/process.h"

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

}  // namespace chronalt::test
