#pragma once
// The repair page's five steps and the command line each one runs: the
// time-service program installed beside the window's, given the step's verb.

#include <string>

#include "consolecommand.h"
#include "servicefacts.h"

namespace chronalt::app {

enum class RepairStep { StopService, Unregister, Register, StartService, Sync };

struct RepairStepRow {
  RepairStep step;
  const char* button;
  shared::Verb verb;
};

// One row per step, top to bottom.
inline constexpr RepairStepRow kRepairSteps[] = {
    {RepairStep::StopService, "btnStopService", shared::Verb::Stop},
    {RepairStep::Unregister, "btnUnregister", shared::Verb::Unregister},
    {RepairStep::Register, "btnRegister", shared::Verb::Register},
    {RepairStep::StartService, "btnStartService", shared::Verb::Start},
    {RepairStep::Sync, "btnSync", shared::Verb::Resync},
};

// The step's command line: the helper's path, quoted for the console
// command's splitting when it holds blanks, quotes or backslashes, a blank
// and the verb.
std::string repairCommandLine(RepairStep step);

// The path written for a program in a command line, by the console
// command's quoting rules.
std::string quoteProgram(const std::string& path);

// Where a step's output comes from: the privileged helper running the verb
// while one is connected, else (empty) the command line run by the window.
TConsoleCommand::TSourceFactory repairSource(RepairStep step, const std::string& commandLine);

// Seam for tests: the helper program the steps run, returning the one it
// replaces. Empty restores the helper beside the running executable.
std::string setTimeServiceHelper(std::string program);

}  // namespace chronalt::app
