#include "platform/win/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <cstdlib>
#include <utility>

#include "platform/win/commandline.h"

namespace chronalt::shell {
namespace {

constexpr UINT kErrorFileNotFound = 2;
constexpr UINT kWinExecStarted = 33;
constexpr intptr_t kShellOpened = 42;
constexpr intptr_t kSeErrNoAssoc = 31;

// ShellExecuteW's result: a number in the shape of a module handle.
HINSTANCE shellResult(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

ProcessStarter& processStarter() {
  static ProcessStarter instance;
  return instance;
}

AddressOpener& addressOpener() {
  static AddressOpener instance;
  return instance;
}

bool startDetached(const std::vector<std::string>& argv) {
  if (processStarter()) return processStarter()(argv);
  QStringList arguments;
  for (size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
  return QProcess::startDetached(QString::fromStdString(argv[0]), arguments);
}

bool openAddress(const std::string& address) {
  if (addressOpener()) return addressOpener()(address);
  const QString text = QString::fromStdString(address);
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().size() < 2) url = QUrl::fromLocalFile(text);
  return QDesktopServices::openUrl(url);
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string utf8(LPCWSTR text) {
  return text == nullptr ? std::string() : QString::fromUtf16(text).toStdString();
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// rundll32 ... Control_RunDLL Timedate.cpl, with or without a path.
bool namesDateTimeApplet(const std::vector<std::string>& words) {
  if (words.size() < 3) return false;
  const std::string program = lower(words[0]);
  const bool rundll = program == "rundll32.exe" || program == "rundll32" ||
                      program.ends_with("\\rundll32.exe") || program.ends_with("/rundll32.exe");
  return rundll && lower(words[1]) == "shell32.dll,control_rundll" &&
         lower(words[2]) == "timedate.cpl";
}

}  // namespace

std::vector<std::vector<std::string>> dateTimeSettingsCandidates(const std::string& desktops) {
  struct Desktop {
    const char* name;
    std::vector<std::vector<std::string>> programs;
  };
  const Desktop known[] = {
      {"gnome", {{"gnome-control-center", "datetime"}}},
      {"unity", {{"gnome-control-center", "datetime"}, {"unity-control-center", "datetime"}}},
      {"budgie", {{"budgie-control-center", "datetime"}}},
      {"kde",
       {{"systemsettings", "kcm_clock"}, {"kcmshell6", "kcm_clock"}, {"kcmshell5", "kcm_clock"}}},
      {"x-cinnamon", {{"cinnamon-settings", "calendar"}}},
      {"cinnamon", {{"cinnamon-settings", "calendar"}}},
      {"mate", {{"time-admin"}}},
      {"xfce", {{"time-admin"}}},
  };
  std::vector<std::vector<std::string>> order;
  auto add = [&order](const std::vector<std::string>& program) {
    for (const auto& present : order) {
      if (present == program) return;
    }
    order.push_back(program);
  };
  // The current desktop's own programs first, in the order it names them.
  const std::string wanted = lower(desktops);
  size_t start = 0;
  while (start <= wanted.size()) {
    const size_t end = std::min(wanted.find(':', start), wanted.size());
    const std::string name = wanted.substr(start, end - start);
    for (const Desktop& desktop : known) {
      if (name == desktop.name) {
        for (const auto& program : desktop.programs) add(program);
      }
    }
    start = end + 1;
  }
  // Then whatever another desktop left installed.
  for (const Desktop& desktop : known) {
    for (const auto& program : desktop.programs) add(program);
  }
  return order;
}

std::string findProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return isExecutableFile(program) ? program : "";
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    // An empty entry would mean the working directory: never searched.
    if (end > start) {
      const std::string candidate = dirs.substr(start, end - start) + "/" + program;
      if (isExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

ProcessStarter setProcessStarter(ProcessStarter starter) {
  return std::exchange(processStarter(), std::move(starter));
}

AddressOpener setAddressOpener(AddressOpener opener) {
  return std::exchange(addressOpener(), std::move(opener));
}

}  // namespace chronalt::shell

using namespace chronalt::shell;

UINT WinExec(LPCSTR lpCmdLine, UINT) {
  const std::vector<std::string> words =
      chronalt::commandline::splitCommandLine(lpCmdLine != nullptr ? lpCmdLine : "");
  if (words.empty()) return kErrorFileNotFound;
  std::vector<std::vector<std::string>> attempts;
  if (namesDateTimeApplet(words)) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    attempts = dateTimeSettingsCandidates(desktop != nullptr ? desktop : "");
  } else {
    attempts.push_back(words);
  }
  for (std::vector<std::string> argv : attempts) {
    const std::string program = findProgram(argv[0]);
    if (program.empty()) continue;
    argv[0] = program;
    return startDetached(argv) ? kWinExecStarted : kErrorFileNotFound;
  }
  return kErrorFileNotFound;
}

// Parameters go to a program being run; an address or document takes none.
HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR, LPCWSTR, int) {
  const std::string operation = lower(utf8(lpOperation));
  if (!operation.empty() && operation != "open") return shellResult(kSeErrNoAssoc);
  const std::string file = utf8(lpFile);
  if (file.empty()) return shellResult(kErrorFileNotFound);
  return shellResult(openAddress(file) ? kShellOpened : kSeErrNoAssoc);
}
