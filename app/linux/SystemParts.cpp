// What the window's unit does its own way on Linux: the acts that need root
// go through the privileged helper while one is connected, and the repair
// steps run the time-service program. The troubleshooting link's page is
// TroubleshootingPage.cpp's.

#include "app/SystemParts.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/Elevation.h"
#include "app/SiblingProgram.h"
#include "app/TimeServiceHelper.h"
#include "platform/consolecommand/childprocess.h"
#include "platform/forms/forms.h"
#include "platform/forms/messages.h"
#include "platform/privileged/verbsource.h"
#include "platform/shared/servicefacts.h"

namespace chronalt::app {
namespace {

SiblingProgram timeServiceHelper{shared::kTimeServiceName};

}  // namespace

int runMainForm() {
  // The window runs as the user; what needs root goes through the privileged
  // helper, asked for right after the window opens and ended after it.
  Elevation elevation;
  Application->CreateForm(Form1);
  Form1->Show();
  elevation.start();
  return Application->Run();
}

std::string quoteProgram(const std::string& path) {
  if (!path.empty() && path.find_first_of(" \t\r\n\v\f\"\\") == std::string::npos) return path;
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

std::string repairCommandLine(RepairStep step) {
  for (const RepairStepRow& row : kRepairSteps) {
    if (row.step == step) {
      return quoteProgram(timeServiceHelper.path()) + ' ' +
             std::string(shared::verbWord(row.command));
    }
  }
  return {};
}

TConsoleCommand::TSourceFactory repairSource(RepairStep step, const std::string& commandLine) {
  if (connectedHelper() == nullptr) return {};
  std::optional<shared::Verb> helperVerb;
  for (const RepairStepRow& row : kRepairSteps) {
    if (row.step == step) helperVerb = row.command;
  }
  if (!helperVerb) return {};
  // The helper may have gone by the time the run starts: then the window
  // runs the command itself, without the rights.
  return [helperVerb, commandLine]() -> std::unique_ptr<console::OutputSource> {
    privileged::HelperClient* helper = connectedHelper();
    std::shared_ptr<privileged::VerbStream> stream =
        helper ? helper->runVerb(*helperVerb) : nullptr;
    if (stream) return privileged::verbStreamSource(std::move(stream));
    return console::childProcessSource(commandLine);
  };
}

std::string setTimeServiceHelper(std::string program) {
  return timeServiceHelper.replace(std::move(program));
}

// Each step empties the memo, then runs its command line into it, through
// the privileged helper while one is connected.
void runRepairStep(TForm1& Form, RepairStep Step) {
  Form.Memo2->Lines()->Clear();
  const std::string CommandLine = repairCommandLine(Step);
  Form.RunCommand(Form.Memo2, CommandLine, repairSource(Step, CommandLine));
}

// Without the right to write the system's hive, the privileged helper stores
// the poll interval (and nothing else) while one is connected.
void writeRefused(HKEY RootKey, const std::string& Key, const std::string& Name, int32_t Value) {
  privileged::HelperClient* helper = connectedHelper();
  const bool storedByHelper =
      helper != nullptr && RootKey == HKEY_LOCAL_MACHINE && Key == shared::kPollIntervalKey &&
      Name == shared::kPollIntervalValue && helper->writePollInterval(Value) == 0;
  if (!storedByHelper) ShowMessage(kInsufficientRights);
}

}  // namespace chronalt::app
