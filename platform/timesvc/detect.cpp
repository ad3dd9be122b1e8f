#include "platform/timesvc/detect.h"

#include "platform/timesvc/tools.h"

namespace chronalt::timesvc {

std::vector<std::string> detectionCommand() {
  std::vector<std::string> argv = {"systemctl", "show", "--property", kUnitProperties, "--"};
  for (const KnownUnit& known : kKnownUnits) argv.push_back(known.unit);
  return argv;
}

Detection detectionFrom(bool started, int exitCode, std::string_view output) {
  Detection d;
  d.command = commandText(detectionCommand());
  if (!started) {
    d.result = DetectResult::ToolMissing;
  } else if (exitCode != 0) {
    d.result = DetectResult::ToolFailed;
    d.exitCode = exitCode;
  } else {
    d.service = chooseTimeService(output);
    d.result = d.service ? DetectResult::Found : DetectResult::NoneInstalled;
  }
  return d;
}

Detection detectTimeService(const std::string& root) {
  if (!serviceManagerRunning(root)) {
    Detection d;
    d.result = DetectResult::NoServiceManager;
    return d;
  }
  const ToolResult r = captureTool(detectionCommand());
  return detectionFrom(r.started, r.exitCode, r.output);
}

}  // namespace chronalt::timesvc
