#pragma once
// The repair page's five steps, top to bottom, and what each one runs on
// this system (platform/shared/repaircommands.h).

#include <string>

#include "platform/shared/repaircommands.h"

namespace chronalt::app {

enum class RepairStep { Stop, Unregister, Register, Start, Sync };

struct RepairStepRow {
  RepairStep step;
  const char* button;
  shared::RepairCommand command;
};

// One row per step, top to bottom.
inline constexpr RepairStepRow kRepairSteps[] = {
    {RepairStep::Stop, "btnStopService", shared::kStopServiceCommand},
    {RepairStep::Unregister, "btnUnregister", shared::kUnregisterCommand},
    {RepairStep::Register, "btnRegister", shared::kRegisterCommand},
    {RepairStep::Start, "btnStartService", shared::kStartServiceCommand},
    {RepairStep::Sync, "btnSync", shared::kSyncCommand},
};

// The step's command line. Windows: the row's own. Linux: the time-service
// program's path, quoted for the console command's splitting when it holds
// blanks, quotes or backslashes, a blank and the verb.
std::string repairCommandLine(RepairStep step);

}  // namespace chronalt::app
