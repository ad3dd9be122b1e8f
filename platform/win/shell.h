#pragma once
// Windows-shaped launches over the Linux desktop: starting a command line
// without waiting for it, and opening a file or web address with the user's
// default program. The process-bitness test comes with it (library.h).

#include <functional>
#include <string>
#include <vector>

#include "platform/win/library.h"
#include "platform/win/wintypes.h"

constexpr int SW_SHOWNORMAL = 1;

// Starts a command line as a new process, detached and without a shell;
// returns above 31 once it is under way, 2 (file not found) when the program
// cannot be found or started. The control panel's "Timedate.cpl" applet run
// through rundll32 is the desktop's own date and time settings.
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

// Opens a file or web address with the user's default program for it (the
// verb "open" only). Returns, as a module handle's number, above 32 on
// success; SE_ERR_NOASSOC (31) when nothing can open it.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, int nShowCmd);

namespace chronalt::shell {

// The desktop's date and time settings programs, in the order they are
// tried for the desktops named in XDG_CURRENT_DESKTOP (a colon-separated
// list); the first whose program is on PATH is started.
std::vector<std::vector<std::string>> dateTimeSettingsCandidates(const std::string& desktops);

// The full path of a program found on PATH (or as given when it holds a
// slash and is executable); empty when there is none.
std::string findProgram(const std::string& program);

// Seams for tests: what would be started (program path and arguments) or
// opened (the address) is handed here instead; the result says whether it
// went. Empty functions restore the real launches.
using ProcessStarter = std::function<bool(const std::vector<std::string>& argv)>;
using AddressOpener = std::function<bool(const std::string& address)>;
ProcessStarter setProcessStarter(ProcessStarter starter);
AddressOpener setAddressOpener(AddressOpener opener);

}  // namespace chronalt::shell
