// Launches: the desktop's date and time settings (the Date and Time control
// panel's stand-in) and the maker's web pages.

#include "app/LogCategories.h"
#include "app/MakerPages.h"
#include "app/TroubleshootingPage.h"
#include "app/Unit1.h"
#include "platform/win/shell.h"

namespace {

const char16_t* const kernel32 = u"kernel32.dll";

}  // namespace

bool TForm1::IsWow64() {
  const HMODULE Kernel = LoadLibraryW(kernel32);
  if (Kernel == nullptr) RaiseLastOSError();
  const auto IsWow64ProcessProc =
      reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(Kernel, "IsWow64Process"));
  if (IsWow64ProcessProc == nullptr) {
    FreeLibrary(Kernel);
    return false;
  }
  BOOL Flag = 0;
  if (!IsWow64ProcessProc(GetCurrentProcess(), &Flag)) RaiseLastOSError();
  FreeLibrary(Kernel);
  return Flag != 0;
}

void TForm1::Button3Click(TObject*) {
  if (IsWow64()) {
    WinExec("c:\\windows\\sysnative\\rundll32.exe shell32.dll,Control_RunDLL Timedate.cpl",
            SW_SHOWNORMAL);
  } else {
    WinExec("rundll32.exe shell32.dll,Control_RunDLL Timedate.cpl", SW_SHOWNORMAL);
  }
}

int ShellOpen(const std::string& FileName, const std::string& Parameters) {
  try {
    const std::u16string File = UTF8Decode(FileName);
    const std::u16string Params = UTF8Decode(Parameters);
    const int Result = static_cast<int>(
        ShellExecuteW(nullptr, u"open", File.c_str(), Params.c_str(), nullptr, SW_SHOWNORMAL));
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
