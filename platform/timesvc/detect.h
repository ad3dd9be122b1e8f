#pragma once
// Asks systemd which time service this machine uses (see chooseTimeService).
// Runs `systemctl show` and waits for it: a few milliseconds.

#include <optional>
#include <string>

#include "timeservice.h"

namespace chronalt::timesvc {

enum class DetectResult { Found, NoServiceManager, ToolMissing, ToolFailed, NoneInstalled };

struct Detection {
  DetectResult result = DetectResult::NoneInstalled;
  std::optional<TimeService> service;  // when Found
  std::string command;                 // the command asked with
  int exitCode = 0;                    // its exit status, when ToolFailed
};

// `root` as from systemRoot().
Detection detectTimeService(const std::string& root);

}  // namespace chronalt::timesvc
