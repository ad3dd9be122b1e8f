#include "detect.h"

#include <vector>

#include "tools.h"

namespace chronalt::timesvc {

Detection detectTimeService(const std::string& root) {
  Detection d;
  if (!serviceManagerRunning(root)) {
    d.result = DetectResult::NoServiceManager;
    return d;
  }
  std::vector<std::string> argv = {"systemctl", "show", "--property", kUnitProperties, "--"};
  for (const KnownUnit& known : kKnownUnits) argv.push_back(known.unit);
  d.command = commandText(argv);
  ToolResult r = captureTool(argv);
  if (!r.started) {
    d.result = DetectResult::ToolMissing;
  } else if (r.exitCode != 0) {
    d.result = DetectResult::ToolFailed;
    d.exitCode = r.exitCode;
  } else {
    d.service = chooseTimeService(r.output);
    d.result = d.service ? DetectResult::Found : DetectResult::NoneInstalled;
  }
  return d;
}

}  // namespace chronalt::timesvc
