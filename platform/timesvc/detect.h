#pragma once
// Asks systemd which time service this machine uses (see chooseTimeService).
// detectTimeService runs `systemctl show` and waits for it: a few
// milliseconds, or as long as a slow service manager takes. A caller that
// must not wait (the window) runs detectionCommand() its own way and reads
// the outcome with detectionFrom().

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/timesvc/timeservice.h"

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

// The command the detection runs (program found on PATH); asked only while
// serviceManagerRunning().
std::vector<std::string> detectionCommand();
// What the command's outcome says: whether it started, its exit status and
// its standard output.
Detection detectionFrom(bool started, int exitCode, std::string_view output);

}  // namespace chronalt::timesvc
