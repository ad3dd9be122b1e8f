// What the window's unit does its own way on Windows: the repair steps run
// the Windows Time service's own command lines, and the acts that need
// administrator rights have them from the manifest's request, made before
// the program started, or fail as they are.

#include "app/SystemParts.h"

#include "app/MakerPages.h"
#include "platform/forms/forms.h"
#include "platform/forms/messages.h"

namespace chronalt::app {

int runMainForm() {
  Application->CreateForm(Form1);
  return Application->Run();
}

std::string repairCommandLine(RepairStep step) {
  for (const RepairStepRow& row : kRepairSteps) {
    if (row.step == step) return row.command;
  }
  return {};
}

void runRepairStep(TForm1& Form, RepairStep Step) {
  Form.Memo2->Lines()->Clear();
  Form.RunCommand(Form.Memo2, repairCommandLine(Step));
}

void writeRefused(HKEY, const std::string&, const std::string&, int32_t) {
  ShowMessage(kInsufficientRights);
}

std::optional<std::string> troubleshootingPage() { return kTroubleshootingUrl; }

}  // namespace chronalt::app
