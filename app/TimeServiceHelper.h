#pragma once
// The repair steps on Linux: the time-service program they run
// (chronalt-timesvc, installed beside the window's executable), run by the
// window or, while one is connected, by the privileged helper.

#include <string>

#include "app/RepairSteps.h"
#include "platform/consolecommand/consolecommand.h"

namespace chronalt::app {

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
