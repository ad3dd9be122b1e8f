// Launches: the Date and Time control panel (on Linux the desktop's date and
// time settings stand in for it) and the maker's web pages.

#include <cstdint>

#include "app/LogCategories.h"
#include "app/MakerPages.h"
#include "app/SystemParts.h"
#include "app/Unit1.h"
#include "platform/api/windows.h"
#include "platform/forms/forms.h"

namespace {

// Looked up at run time: Windows 2000, and XP before its second service
// pack, lack it.
using TIsWow64Process = BOOL(WINAPI*)(HANDLE hProcess, BOOL* Wow64Process);

}  // namespace

// On Linux the process is always native: false.
bool TForm1::IsWow64() {
  const HMODULE Kernel = LoadLibraryW(chronalt::api::WideText(u"kernel32.dll"));
  if (Kernel == nullptr) RaiseLastOSError();
  const auto IsWow64ProcessProc =
      chronalt::api::ProcAddress<TIsWow64Process>(Kernel, "IsWow64Process");
  if (IsWow64ProcessProc == nullptr) {
    FreeLibrary(Kernel);
    return false;
  }
  BOOL Flag = 0;
  if (!IsWow64ProcessProc(GetCurrentProcess(), &Flag)) RaiseLastOSError();
  FreeLibrary(Kernel);
  return Flag != 0;
}

// On Linux either line starts the desktop's date and time settings.
void TForm1::Button3Click(TObject*) {
  if (IsWow64()) {
    WinExec("c:\\windows\\sysnative\\rundll32.exe shell32.dll,Control_RunDLL Timedate.cpl",
            SW_SHOWNORMAL);
  } else {
    WinExec("rundll32.exe shell32.dll,Control_RunDLL Timedate.cpl", SW_SHOWNORMAL);
  }
}

// On Linux the address goes to the desktop's default program for it.
int ShellOpen(const std::string& FileName, const std::string& Parameters) {
  try {
    const auto File = chronalt::api::ToWide(FileName);
    const auto Params = chronalt::api::ToWide(Parameters);
    const auto Result = static_cast<int>(reinterpret_cast<intptr_t>(
        ShellExecuteW(Application->Handle(), chronalt::api::WideText(u"open"), File.c_str(),
                      Params.c_str(), nullptr, SW_SHOWNORMAL)));
    // The link handlers ignore the outcome: a failure is noted here.
    if (Result <= 32) lcLaunch.info("Opening %s failed with %d", FileName.c_str(), Result);
    return Result;
  } catch (const std::exception& e) {
    lcLaunch.info("Opening %s failed: %s", FileName.c_str(), e.what());
    return 0;
  }
}

void TForm1::Label2MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  ShellOpen(chronalt::app::kStateTimeUrl, "");
}

void TForm1::Label23MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  ShellOpen(chronalt::app::kHomePageUrl, "");
}

void TForm1::Label28MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  // The window keeps serving its events while the page is chosen.
  if (const std::optional<std::string> Page = chronalt::app::troubleshootingPage()) {
    ShellOpen(*Page, "");
  }
}

void TForm1::Image6MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  ShellOpen(chronalt::app::kHomePageUrl, "");
}
