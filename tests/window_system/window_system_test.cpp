// The real window program under Wine, driven from outside, where it hands
// work to the system: the repair steps' output streaming into Memo2 from the
// Windows Time service's tools (a stand-in service registered as w32time, a
// stand-in w32tm.exe in the system folder, Wine's own net.exe), a tool that
// is missing, the links reaching the browser (Wine's, pointed at a script
// that records the address), "Change ..." starting the control panel (a
// rundll32 beside the program that records its command line; without it,
// Wine's own, which fails without a word), and the sound at a step's end
// (files placed in the Windows directory's Media folder, the name played read
// from Wine's trace of it).
//
// The stand-ins change the prefix's services, system folder and browser
// setting: under Wine only, and put back afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/buildconfig.h"
#include "platform/api/windows.h"
#include "tests/support/wine.h"
#include "tests/window/driver.h"

namespace chronalt::test::window {
namespace {

using Lines = std::vector<std::string>;

const wchar_t kProgram[] = L"chronalt.exe";
// The program beside a rundll32 that records what it is asked to run.
const wchar_t kProgramBesideRecorder[] = L"launch\\chronalt.exe";

// A folder of the test run (a Linux path: the browser's script writes there
// too) and its files as this program names them.
std::string recordsFolder() {
  const char* folder = std::getenv("CHRONALT_RECORDS");
  return folder != nullptr ? folder : "";
}
std::wstring windowsPathOf(const std::string& linuxPath) {
  std::wstring path = L"Z:" + api::ToWide(linuxPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// A file's bytes, also while another process writes it; empty when there is
// none.
std::string contentsOf(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string contents;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    contents.append(buffer, got);
  CloseHandle(file);
  return contents;
}

Lines linesOf(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::wstring systemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

std::wstring mediaFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetWindowsDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\Media\\";
}

// The stand-in service, registered as Windows registers the real one, and
// removed again.
class Service {
 public:
  Service() {
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager_ == nullptr) return;
    const std::wstring binary = L"\"" + ownFolder() + L"doubles\\w32time_service.exe\"";
    service_ = CreateServiceW(manager_, L"w32time", L"Windows Time", SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                              binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  ~Service() {
    if (service_ != nullptr) {
      SERVICE_STATUS status{};
      ControlService(service_, SERVICE_CONTROL_STOP, &status);
      DeleteService(service_);
      CloseServiceHandle(service_);
    }
    if (manager_ != nullptr) CloseServiceHandle(manager_);
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  bool registered() const { return service_ != nullptr; }
  bool running() const {
    SERVICE_STATUS status{};
    return QueryServiceStatus(service_, &status) && status.dwCurrentState == SERVICE_RUNNING;
  }

 private:
  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
};

// A file put in place for the test and removed again; a file already there
// is never replaced.
class PlacedFile {
 public:
  PlacedFile(const std::wstring& path, const std::string& contents) : path_(path) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(file);
    placed_ = true;
  }
  ~PlacedFile() {
    if (placed_) DeleteFileW(path_.c_str());
  }
  PlacedFile(const PlacedFile&) = delete;
  PlacedFile& operator=(const PlacedFile&) = delete;
  bool placed() const { return placed_; }

 private:
  std::wstring path_;
  bool placed_ = false;
};

// Wine's browser setting pointed at the recording script, and put back.
class RecordingBrowser {
 public:
  explicit RecordingBrowser(const std::string& script) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    const std::wstring value = api::ToWide(script);
    RegSetValueExW(key_, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  ~RecordingBrowser() {
    RegDeleteValueW(key_, L"Browsers");
    RegCloseKey(key_);
  }
  RecordingBrowser(const RecordingBrowser&) = delete;
  RecordingBrowser& operator=(const RecordingBrowser&) = delete;

 private:
  HKEY key_ = nullptr;
};

class WindowSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!RunsUnderWine()) GTEST_SKIP() << "the stand-ins would change this Windows' own service";
    ASSERT_FALSE(recordsFolder().empty()) << "CHRONALT_RECORDS is not set";
    CreateDirectoryW(windowsPathOf(recordsFolder()).c_str(), nullptr);
  }

  // A record file of its own for this test, empty.
  std::string freshRecord(const char* name) {
    const std::string record = recordsFolder() + "/" + name;
    DeleteFileW(windowsPathOf(record).c_str());
    return record;
  }

  // Presses a step on the Repair Service page and waits for Memo2 to show
  // the lines (the run's output has all come).
  static bool step(HWND form, const char* button, const Lines& expected) {
    showTab(control(form, "PageControl1"), 2);
    press(control(form, button));
    HWND memo = control(form, "Memo2");
    return waitUntil([&] { return linesOf(text(memo)) == expected; });
  }
};

TEST_F(WindowSystemTest, RepairStepsShowTheToolsOutputAsItComes) {
  const Service service;
  ASSERT_TRUE(service.registered());
  const PlacedFile tool(systemFolder() + L"\\w32tm.exe",
                        contentsOf(ownFolder() + L"doubles\\w32tm.exe"));
  ASSERT_TRUE(tool.placed()) << "a w32tm.exe is there already";
  Program program(kProgram);
  HWND form = program.form();
  ASSERT_NE(form, nullptr);
  HWND memo = control(form, "Memo2");

  // Each run ends with the pointer one pixel up and left of where it was.
  POINT start{};
  GetCursorPos(&start);
  const auto nudgedBy = [&](int steps) {
    return waitUntil([&] {
      POINT now{};
      GetCursorPos(&now);
      return now.x == start.x - steps && now.y == start.y - steps;
    });
  };

  EXPECT_TRUE(step(form, "btnStartService",
                   {"The Windows Time service is starting.",
                    "The Windows Time service was started successfully."}))
      << text(memo);
  EXPECT_TRUE(service.running());
  EXPECT_TRUE(nudgedBy(1));

  // The first line is there while the tool still works on the second.
  showTab(control(form, "PageControl1"), 2);
  press(control(form, "btnSync"));
  EXPECT_TRUE(waitUntil([&] {
    return linesOf(text(memo)) == Lines{"Sending resync command to local computer"};
  })) << text(memo);
  EXPECT_TRUE(waitUntil([&] {
    return linesOf(text(memo)) ==
           Lines{"Sending resync command to local computer", "The command completed successfully."};
  })) << text(memo);
  EXPECT_TRUE(nudgedBy(2));

  EXPECT_TRUE(step(form, "btnStopService",
                   {"The Windows Time service is stopping.",
                    "The Windows Time service was stopped successfully."}))
      << text(memo);
  EXPECT_FALSE(service.running());
  EXPECT_TRUE(step(form, "btnUnregister", {"W32Time successfully unregistered."})) << text(memo);
  EXPECT_TRUE(step(form, "btnRegister", {"W32Time successfully registered."})) << text(memo);
  // The tool's failure is its own text; the window says nothing of its own.
  EXPECT_TRUE(step(form, "btnSync",
                   {"Sending resync command to local computer",
                    "The following error occurred: The service has not been started. "
                    "(0x80070426)"}))
      << text(memo);
  EXPECT_EQ(findMessageBox(program.processId()).window, nullptr);
}

// Without w32tm.exe (as Wine is): the standard error box with the command
// line, and the memo empty.
TEST_F(WindowSystemTest, AToolThatIsMissingGivesTheErrorBox) {
  ASSERT_EQ(GetFileAttributesW((systemFolder() + L"\\w32tm.exe").c_str()), INVALID_FILE_ATTRIBUTES);
  Program program(kProgram);
  HWND form = program.form();
  ASSERT_NE(form, nullptr);
  setText(control(form, "Memo2"), "earlier output");
  showTab(control(form, "PageControl1"), 2);
  press(control(form, "btnUnregister"));
  MessageBox box;
  ASSERT_TRUE(waitUntil([&] { return (box = findMessageBox(program.processId())).window; }));
  EXPECT_EQ(box.caption, "chronalt");
  EXPECT_EQ(box.text, "w32tm.exe /unregister doesn't exist.");
  EXPECT_EQ(text(control(form, "Memo2")), "");
  answer(box);
}

// The browser is a program of Linux: its record is named in the test run's
// own environment (CHRONALT_BROWSER_RECORD), which Wine hands it.
TEST_F(WindowSystemTest, LinksOpenTheirPagesInTheBrowser) {
  const char* script = std::getenv("CHRONALT_BROWSER_SCRIPT");
  const char* record = std::getenv("CHRONALT_BROWSER_RECORD");
  ASSERT_TRUE(script != nullptr && record != nullptr);
  DeleteFileW(windowsPathOf(record).c_str());
  const RecordingBrowser browser(script);
  Program program(kProgram);
  HWND form = program.form();
  ASSERT_NE(form, nullptr);
  HWND pages = control(form, "PageControl1");

  press(control(form, "Label2"));
  showTab(pages, 2);
  press(control(form, "Label28"));
  showTab(pages, 3);
  press(control(form, "Label23"));
  press(control(form, "Image6"));
  const Lines expected = {CHRONALT_STATE_TIME_URL, CHRONALT_TROUBLESHOOTING_URL, CHRONALT_HOME_URL,
                          CHRONALT_HOME_URL};
  EXPECT_TRUE(waitUntil([&] { return linesOf(contentsOf(windowsPathOf(record))) == expected; }))
      << contentsOf(windowsPathOf(record));
  EXPECT_EQ(findMessageBox(program.processId()).window, nullptr);
}

// A 32-bit prefix is no WOW64: the command line that leaves the search for
// rundll32 to Windows, which finds the one beside the program first.
TEST_F(WindowSystemTest, ChangeStartsTheDateAndTimeControlPanel) {
  const std::string record = freshRecord("control-panel");
  Program program(kProgramBesideRecorder, {L"CHRONALT_LAUNCH_RECORD=" + windowsPathOf(record)});
  HWND form = program.form();
  ASSERT_NE(form, nullptr);
  press(control(form, "Button3"));
  EXPECT_TRUE(waitUntil([&] {
    return linesOf(contentsOf(windowsPathOf(record))) ==
           Lines{"rundll32.exe shell32.dll,Control_RunDLL Timedate.cpl"};
  })) << contentsOf(windowsPathOf(record));
}

// Wine's own rundll32 finds no Timedate.cpl: nothing is shown, and the
// window goes on.
TEST_F(WindowSystemTest, AControlPanelThatCannotStartSaysNothing) {
  Program program(kProgram);
  HWND form = program.form();
  ASSERT_NE(form, nullptr);
  press(control(form, "Button3"));
  Sleep(1000);
  EXPECT_EQ(findMessageBox(program.processId()).window, nullptr);
  HWND pages = control(form, "PageControl1");
  showTab(pages, 3);
  EXPECT_TRUE(waitUntil([&] { return currentTab(pages) == 3; }));
}

// The sound at a step's end, as Wine's trace of the program names it
// (CHRONALT_SOUND_TRACE, the run's error output with winmm's trace): the
// Media folder's "Windows Exclamation.wav", else "Windows XP
// Exclamation.wav", which is also what is asked for when neither is there
// (Windows then plays its default sound).
// A tenth of a second of silence, 8 kHz, 8 bits, one channel.
std::string silence() {
  constexpr uint32_t kSamples = 800;
  std::string wave = "RIFF????WAVEfmt ";
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wave += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(16, 4);    // the format chunk's size
  put(1, 2);     // PCM
  put(1, 2);     // channels
  put(8000, 4);  // samples a second
  put(8000, 4);  // bytes a second
  put(1, 2);     // bytes a sample
  put(8, 2);     // bits a sample
  wave += "data";
  put(kSamples, 4);
  wave += std::string(kSamples, static_cast<char>(0x80));
  const uint32_t riff = static_cast<uint32_t>(wave.size() - 8);
  for (int i = 0; i < 4; ++i) wave[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
  return wave;
}

class Sound : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    if (IsSkipped()) return;
    const char* trace = std::getenv("CHRONALT_SOUND_TRACE");
    if (trace == nullptr) GTEST_SKIP() << "run without winmm's trace (CHRONALT_SOUND_TRACE)";
    trace_ = windowsPathOf(trace);
    // Wine has no Media folder: made for the test, and removed once empty.
    CreateDirectoryW(mediaFolder().c_str(), nullptr);
  }
  void TearDown() override { RemoveDirectoryW(mediaFolder().c_str()); }

  // Runs a step, answers the box of its missing tool, and gives the sound
  // the trace names for it.
  std::string soundOfAStep() {
    const size_t before = contentsOf(trace_).size();
    Program program(kProgram);
    HWND form = program.form();
    if (form == nullptr) return "(no window)";
    showTab(control(form, "PageControl1"), 2);
    press(control(form, "btnRegister"));
    MessageBox box;
    if (!waitUntil([&] { return (box = findMessageBox(program.processId())).window; }))
      return "(the step did not end)";
    answer(box);
    const std::string marker = "proc_PlaySound SoundName=L\"";
    std::string played;
    waitUntil([&] {
      const std::string trace = contentsOf(trace_).substr(before);
      const size_t at = trace.find(marker);
      if (at == std::string::npos) return false;
      const size_t start = at + marker.size();
      played = trace.substr(start, trace.find('"', start) - start);
      return true;
    });
    return played;
  }

  // A name of the Media folder as Wine's trace writes it.
  static std::string traced(const wchar_t* file) {
    std::string name;
    for (const char c : api::FromWide((mediaFolder() + file).c_str())) {
      if (c == '\\') name += '\\';
      name += c;
    }
    return name;
  }

  std::wstring trace_;
};

TEST_F(Sound, TheExclamationFromTheMediaFolder) {
  const PlacedFile exclamation(mediaFolder() + L"Windows Exclamation.wav", silence());
  const PlacedFile xp(mediaFolder() + L"Windows XP Exclamation.wav", silence());
  ASSERT_TRUE(exclamation.placed() && xp.placed());
  EXPECT_EQ(soundOfAStep(), traced(L"Windows Exclamation.wav"));
}

TEST_F(Sound, TheXpExclamationWhereItIsTheOnlyOne) {
  const PlacedFile xp(mediaFolder() + L"Windows XP Exclamation.wav", silence());
  ASSERT_TRUE(xp.placed());
  EXPECT_EQ(soundOfAStep(), traced(L"Windows XP Exclamation.wav"));
}

TEST_F(Sound, TheXpExclamationAskedForWhenNoneIsThere) {
  EXPECT_EQ(soundOfAStep(), traced(L"Windows XP Exclamation.wav"));
}

}  // namespace
}  // namespace chronalt::test::window
