// The repair console: the five steps, each running one command line with its
// output shown in Memo2 while it comes, and the end-of-command signals
// (cursor, pointer nudge, sound).

#include <memory>
#include <optional>
#include <utility>

#include "app/Elevation.h"
#include "app/RepairSteps.h"
#include "app/SiblingProgram.h"
#include "app/Unit1.h"
#include "platform/consolecommand/childprocess.h"
#include "platform/consolecommand/consolecommand.h"
#include "platform/forms/forms.h"
#include "platform/privileged/verbsource.h"
#include "platform/win/cursorpos.h"
#include "platform/win/fileutils.h"
#include "platform/win/sound.h"
#include "platform/win/windowsdir.h"

namespace chronalt::app {
namespace {

SiblingProgram timeServiceHelper{shared::kTimeServiceName};

}  // namespace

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
      return quoteProgram(timeServiceHelper.path()) + ' ' + std::string(shared::verbWord(row.verb));
    }
  }
  return {};
}

TConsoleCommand::TSourceFactory repairSource(RepairStep step, const std::string& commandLine) {
  if (connectedHelper() == nullptr) return {};
  std::optional<shared::Verb> helperVerb;
  for (const RepairStepRow& row : kRepairSteps) {
    if (row.step == step) helperVerb = row.verb;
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

}  // namespace chronalt::app

namespace {

// Each step empties the memo, then runs its command line into it, through
// the privileged helper while one is connected.
void runRepairStep(TForm1& Form, chronalt::app::RepairStep Step) {
  Form.Memo2->Lines()->Clear();
  const std::string CommandLine = chronalt::app::repairCommandLine(Step);
  Form.RunCommand(Form.Memo2, CommandLine, chronalt::app::repairSource(Step, CommandLine));
}

}  // namespace

using chronalt::app::RepairStep;

void TForm1::btnStopServiceClick(TObject*) { runRepairStep(*this, RepairStep::StopService); }

void TForm1::btnUnregisterClick(TObject*) { runRepairStep(*this, RepairStep::Unregister); }

void TForm1::btnRegisterClick(TObject*) { runRepairStep(*this, RepairStep::Register); }

void TForm1::btnStartServiceClick(TObject*) { runRepairStep(*this, RepairStep::StartService); }

void TForm1::btnSyncClick(TObject*) { runRepairStep(*this, RepairStep::Sync); }

void TForm1::RunCommand(TMemo* Memo, const std::string& CommandLine,
                        TConsoleCommand::TSourceFactory Source) {
  auto Command = std::make_unique<TConsoleCommand>(nullptr);
  try {
    Command->OnTerminated = [this](TConsoleCommand* Sender, uint32_t ExitCode) {
      CommandTerminated(Sender, ExitCode);
    };
    Command->OutputLines = Memo->Lines();
    Command->CommandLine = CommandLine;
    Command->Source = std::move(Source);
    Screen->SetCursor(crHourGlass);
    Command->ExecuteAndWait();
  } catch (...) {
    // Released and the cursor back before the error goes on to the error box.
    Command.reset();
    Screen->SetCursor(crDefault);
    throw;
  }
  Command.reset();
  Screen->SetCursor(crDefault);
}

void TForm1::CommandTerminated(TObject*, uint32_t) {
  Screen->SetCursor(crDefault);
  Application->ProcessMessages();
  NudgeCursor();
  PlaySystemSound("Windows Exclamation.wav");
}

void TForm1::NudgeCursor() {
  Application->ProcessMessages();
  Screen->SetCursor(crHourGlass);
  POINT Pos{};
  GetCursorPos(&Pos);
  SetCursorPos(Pos.x + 1, Pos.y + 1);
  Application->ProcessMessages();
  // One pixel up and left of where it was, not back to it.
  SetCursorPos(Pos.x - 1, Pos.y - 1);
  Screen->SetCursor(crArrow);
}

void PlaySystemSound(const std::string& FileName) {
  if (FileName.empty()) return;
  std::string File = FileName;
  if (!FileExists(File) && ExtractFileDir(File).empty()) {
    File = GetWindowsDir() + "Media/" + FileName;
    if (!FileExists(File)) File = GetWindowsDir() + "Media/" + "Windows XP Exclamation.wav";
  }
  const std::u16string Sound = UTF8Decode(File);
  sndPlaySoundW(Sound.c_str(), SND_ASYNC);
}

std::string GetWindowsDir() {
  constexpr uint32_t MAX_PATH = 260;
  std::u16string Buffer(MAX_PATH, u'\0');
  uint32_t Length = GetWindowsDirectoryW(Buffer.data(), MAX_PATH);
  // A longer folder than the usual buffer holds is asked for again.
  if (Length > MAX_PATH) {
    Buffer.assign(Length, u'\0');
    Length = GetWindowsDirectoryW(Buffer.data(), static_cast<uint32_t>(Buffer.size()));
  }
  if (Length == 0 || Length >= Buffer.size()) return {};
  std::string Dir = UTF8Encode(Buffer.substr(0, Length));
  if (Dir.back() != '/') Dir += '/';
  return Dir;
}
