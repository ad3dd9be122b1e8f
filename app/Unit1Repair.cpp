// The repair console: the five steps, each running one command line with its
// output shown in Memo2 while it comes, and the end-of-command signals
// (cursor, pointer nudge, sound).

#include <memory>
#include <string>
#include <utility>

#include "app/SystemParts.h"
#include "app/Unit1.h"
#include "platform/api/windows.h"
#include "platform/consolecommand/consolecommand.h"
#include "platform/forms/forms.h"
#include "platform/rtl/sysutils.h"

using chronalt::app::RepairStep;
using chronalt::app::runRepairStep;

namespace {

// Sets the application cursor when the scope it lives in ends, however it ends.
class CursorAtScopeEnd {
 public:
  explicit CursorAtScopeEnd(TCursor Cursor) : FCursor(Cursor) {}
  ~CursorAtScopeEnd() { Screen->SetCursor(FCursor); }
  CursorAtScopeEnd(const CursorAtScopeEnd&) = delete;
  CursorAtScopeEnd& operator=(const CursorAtScopeEnd&) = delete;

 private:
  TCursor FCursor;
};

}  // namespace

void TForm1::btnStopServiceClick(TObject*) { runRepairStep(*this, RepairStep::Stop); }

void TForm1::btnUnregisterClick(TObject*) { runRepairStep(*this, RepairStep::Unregister); }

void TForm1::btnRegisterClick(TObject*) { runRepairStep(*this, RepairStep::Register); }

void TForm1::btnStartServiceClick(TObject*) { runRepairStep(*this, RepairStep::Start); }

void TForm1::btnSyncClick(TObject*) { runRepairStep(*this, RepairStep::Sync); }

void TForm1::RunCommand(TMemo* Memo, const std::string& CommandLine,
                        TConsoleCommand::TSourceFactory Source) {
  // Declared first, so it acts last: the component is released, then the
  // cursor is back to default, also when an error goes on to the error box.
  const CursorAtScopeEnd CursorAfterwards(crDefault);
  const auto Command = std::make_unique<TConsoleCommand>(nullptr);
  Command->OnTerminated = [this](TConsoleCommand* Sender, uint32_t ExitCode) {
    CommandTerminated(Sender, ExitCode);
  };
  Command->OutputLines = Memo->Lines();
  Command->CommandLine = CommandLine;
  Command->Source = std::move(Source);
  Screen->SetCursor(crHourGlass);
  Command->ExecuteAndWait();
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

// On Linux the Windows directory is the installation's data folder, and a
// file that cannot be played gives the desktop's warning sound.
void PlaySystemSound(const std::string& FileName) {
  if (FileName.empty()) return;
  std::string File = FileName;
  if (!FileExists(File) && ExtractFileDir(File).empty()) {
    File = GetWindowsDir() + "Media" + PathDelim + FileName;
    if (!FileExists(File))
      File = GetWindowsDir() + "Media" + PathDelim + "Windows XP Exclamation.wav";
  }
  sndPlaySoundW(chronalt::api::ToWide(File).c_str(), SND_ASYNC);
}

std::string GetWindowsDir() {
  std::basic_string<WCHAR> Buffer(MAX_PATH, WCHAR{});
  UINT Length = GetWindowsDirectoryW(Buffer.data(), MAX_PATH);
  // A longer folder than the usual buffer holds is asked for again.
  if (Length > MAX_PATH) {
    Buffer.assign(Length, WCHAR{});
    Length = GetWindowsDirectoryW(Buffer.data(), static_cast<UINT>(Buffer.size()));
  }
  if (Length == 0 || Length >= Buffer.size()) return {};
  std::string Dir = chronalt::api::FromWide(Buffer.c_str());
  if (Dir.back() != PathDelim) Dir += PathDelim;
  return Dir;
}
