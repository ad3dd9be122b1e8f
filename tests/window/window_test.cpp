// The real window program under Wine, driven from outside as a user would:
// every control's class, text and bounds as designed, the clocks ticking,
// the four pages, the unit list, "Apply" writing the registry value and the
// page reading it again, and "Sync Now" against a Time Protocol server on
// loopback (the test build of the program asks there): the failure line when
// the clock cannot be set, the success text through the fake setter, and a
// second "Sync Now" during the wait refused in the error box. A screenshot of
// each page lands in CHRONALT_SCREENSHOTS.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/windows.h"
#include "platform/shared/servicefacts.h"
#include "tests/support/fake_time_server.h"
#include "tests/window/driver.h"

namespace chronalt::test::window {
namespace {

const wchar_t kProgram[] = L"chronalt.exe";
// The same sources, "Sync Now" aimed at 127.0.0.1 (loopback_main.cpp).
const wchar_t kLoopbackProgram[] = L"loopback\\chronalt.exe";

constexpr char kSyncFailed[] =
    "There was an error that prevented a successful connection to the time server";
constexpr char kSyncDone[] = "The clock was successfully synchronized to: ";

// Width -1: the label sizes itself to its caption (its width is the text's,
// more than nothing).
constexpr int kAutoSize = -1;

struct DesignedControl {
  const char* name;
  const wchar_t* windowClass;
  const char* page;  // the design name of its page; null on the window
  Bounds bounds;
  const char* caption;  // null: filled at run time, or none
};

constexpr wchar_t kStatic[] = L"Static";
constexpr wchar_t kButton[] = L"Button";
constexpr wchar_t kEdit[] = L"Edit";

// The window's design: every control, as the user sees it.
const DesignedControl kDesign[] = {
    {"Image1", kStatic, nullptr, {16, 16, 32, 32}, nullptr},
    {"Label1", kStatic, nullptr, {56, 14, kAutoSize, 13}, "Chronalt v3.5"},
    {"Label2", kStatic, nullptr, {56, 29, kAutoSize, 13}, nullptr},
    {"PageControl1", WC_TABCONTROLW, nullptr, {8, 56, 422, 401}, nullptr},
    // "Current Settings"
    {"Image3", kStatic, "TabSheet2", {12, 11, 24, 24}, nullptr},
    {"Label26", kStatic, "TabSheet2", {44, 17, kAutoSize, 13}, "Current Settings in Windows"},
    {"Label14", kStatic, "TabSheet2", {12, 49, 200, 13}, "Local Time Now"},
    {"lblLocal", kStatic, "TabSheet2", {261, 49, 136, 13}, nullptr},
    {"Label13", kStatic, "TabSheet2", {12, 68, 200, 13}, "Current UTC"},
    {"lblSystemUtc", kStatic, "TabSheet2", {261, 68, 136, 13}, nullptr},
    {"Label12", kStatic, "TabSheet2", {12, 88, 200, 13}, "Currently in"},
    {"lblCurrentMode", kStatic, "TabSheet2", {261, 88, 136, 13}, nullptr},
    {"Label11", kStatic, "TabSheet2", {12, 122, 200, 13}, "Standard Time Zone Name"},
    {"lblStdName", kStatic, "TabSheet2", {261, 125, 136, 13}, nullptr},
    {"Label10", kStatic, "TabSheet2", {12, 141, 200, 13}, "Standard Time Zone Date"},
    {"lblStdDate", kStatic, "TabSheet2", {261, 141, 136, 13}, nullptr},
    {"Label9", kStatic, "TabSheet2", {12, 160, 200, 13}, "Standard Time Zone Bias"},
    {"lblStdBias", kStatic, "TabSheet2", {261, 160, 136, 13}, nullptr},
    {"Label8", kStatic, "TabSheet2", {12, 197, 200, 13}, "Daylight Time Zone Name"},
    {"lblDLname", kStatic, "TabSheet2", {261, 197, 136, 13}, nullptr},
    {"Label6", kStatic, "TabSheet2", {12, 216, 200, 13}, "Daylight Time Zone Date"},
    {"lblDlDate", kStatic, "TabSheet2", {261, 216, 136, 13}, nullptr},
    {"Label7", kStatic, "TabSheet2", {12, 235, 200, 13}, "Daylight Time Zone Bias"},
    {"lblDlBias", kStatic, "TabSheet2", {261, 235, 136, 13}, nullptr},
    {"Label5", kStatic, "TabSheet2", {12, 262, 200, 13}, "Unadjusted UTC Bias"},
    {"lblUtcBias", kStatic, "TabSheet2", {261, 262, 136, 13}, nullptr},
    {"Button3", kButton, "TabSheet2", {322, 296, 75, 25}, "Change ..."},
    // "Synchronization Interval"
    {"Image4", kStatic, "TabSheet1", {16, 24, 24, 24}, nullptr},
    {"Label3",
     kStatic,
     "TabSheet1",
     {56, 24, 337, 41},
     "By default the Windows Time Service synchronizes with the time server once a week "
     "(every 604800 seconds)"},
    {"Label4",
     kStatic,
     "TabSheet1",
     {16, 71, 377, 38},
     "The synchronization interval can be changed to match your particular requirements"},
    {"edInterval", kEdit, "TabSheet1", {16, 124, 121, 21}, nullptr},
    {"cboInterval", WC_COMBOBOXW, "TabSheet1", {143, 124, 169, 21}, nullptr},
    {"btnApply", kButton, "TabSheet1", {318, 122, 75, 24}, "Apply"},
    {"Memo1", kEdit, "TabSheet1", {16, 174, 296, 75}, ""},
    {"Button2", kButton, "TabSheet1", {318, 171, 75, 25}, "&Sync Now"},
    // "Repair Service"
    {"Image2", kStatic, "TabSheet3", {16, 16, 24, 24}, nullptr},
    {"Label15",
     kStatic,
     "TabSheet3",
     {56, 8, 345, 48},
     "Should you be experiencing problems with the Windows Time Service, it may no longer be "
     "installed correctly.  The following button steps will likely correct the issue.  "},
    {"Label16", kStatic, "TabSheet3", {5, 76, kAutoSize, 13}, "1."},
    {"Label17", kStatic, "TabSheet3", {5, 107, kAutoSize, 13}, "2."},
    {"Label18", kStatic, "TabSheet3", {5, 138, kAutoSize, 13}, "3."},
    {"Label19", kStatic, "TabSheet3", {5, 169, kAutoSize, 13}, "4."},
    {"Label20", kStatic, "TabSheet3", {5, 200, kAutoSize, 13}, "5."},
    {"btnStopService", kButton, "TabSheet3", {24, 70, 85, 25}, "Stop Service"},
    {"btnUnregister", kButton, "TabSheet3", {24, 101, 85, 25}, "Unregister"},
    {"btnRegister", kButton, "TabSheet3", {24, 132, 85, 25}, "Register"},
    {"btnStartService", kButton, "TabSheet3", {24, 163, 85, 25}, "Start Service"},
    {"btnSync", kButton, "TabSheet3", {24, 194, 85, 25}, "Sync Time"},
    {"Memo2", kEdit, "TabSheet3", {120, 64, 281, 169}, ""},
    {"Label27",
     kStatic,
     "TabSheet3",
     {24, 248, 350, 33},
     "If your time service is still not working correctly, it may be due to a windows bug .... "
     "visit this support page for for a step-by-step guide"},
    {"Label28",
     kStatic,
     "TabSheet3",
     {24, 287, kAutoSize, 13},
     "Advanced time-server trouble-shooting"},
    // "About"
    {"Image5", kStatic, "TabSheet4", {24, 16, 24, 24}, nullptr},
    {"Label21", kStatic, "TabSheet4", {72, 16, 321, 81}, " "},
    {"Label25",
     kStatic,
     "TabSheet4",
     {24, 103, 369, 42},
     "This software is designed for use with Microsoft Windows 2000,  XP, Vista, Win7, and Win8. "
     "Administration rights are required."},
    {"Image6", kStatic, "TabSheet4", {24, 159, 315, 42}, nullptr},
    {"Label22", kStatic, "TabSheet4", {24, 224, 361, 65}, nullptr},
    {"Label24", kStatic, "TabSheet4", {161, 295, kAutoSize, 13}, "Visit us at:"},
    // Right-aligned: it keeps its right edge, 385.
    {"Label23", kStatic, "TabSheet4", {kAutoSize, 295, kAutoSize, 13}, nullptr},
};

const char* const kPages[] = {"TabSheet2", "TabSheet1", "TabSheet3", "TabSheet4"};

// The registry value "Apply" writes, read and written here as the program
// does (HKLM; this 32-bit program sees what the window sees).
class PollInterval {
 public:
  static std::optional<DWORD> read() {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValue(HKEY_LOCAL_MACHINE, &value, &size) != ERROR_SUCCESS) return std::nullopt;
    return value;
  }
  static void write(DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath().c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, valueName().c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(key);
  }

 private:
  static std::wstring keyPath() { return api::ToWide(shared::kPollIntervalKey); }
  static std::wstring valueName() { return api::ToWide(shared::kPollIntervalValue); }
  static LONG RegGetValue(HKEY root, DWORD* value, DWORD* size) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(root, keyPath().c_str(), 0, KEY_QUERY_VALUE, &key);
    if (result != ERROR_SUCCESS) return result;
    DWORD type = 0;
    result = RegQueryValueExW(key, valueName().c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(value), size);
    RegCloseKey(key);
    return type == REG_DWORD ? result : ERROR_INVALID_DATA;
  }
};

// The program started and its window found.
class WindowTest : public testing::Test {
 protected:
  void start(const wchar_t* executable, const std::vector<std::wstring>& extra = {}) {
    program_.emplace(executable, extra);
    form = program_->form();
    ASSERT_NE(form, nullptr) << "no window of class TForm1 captioned \"Chronalt v3.5\"";
  }
  HWND control(const char* name) const { return window::control(form, name); }
  HWND pages() const { return control("PageControl1"); }
  DWORD processId() const { return program_->processId(); }
  bool close(DWORD* exitCode) { return program_->close(exitCode); }

  // The memo's lines, each without its line end.
  std::vector<std::string> memoLines(const char* memo) const {
    std::vector<std::string> lines;
    const std::string all = text(control(memo));
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(all.substr(start, end - start));
    }
    if (start < all.size()) lines.push_back(all.substr(start));
    return lines;
  }

  HWND form = nullptr;

 private:
  std::optional<Program> program_;
};

std::wstring screenshotPath(int page) {
  const char* folder = std::getenv("CHRONALT_SCREENSHOTS");
  std::wstring path = folder != nullptr ? api::ToWide(folder) : ownFolder();
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + L"page" + std::to_wstring(page + 1) + L".bmp";
}

TEST_F(WindowTest, EveryControlStandsAsDesigned) {
  start(kProgram);
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 436);
  EXPECT_EQ(client.bottom, 465);
  const LONG_PTR style = GetWindowLongPtrW(form, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  const LONG_PTR exStyle = GetWindowLongPtrW(form, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_APPWINDOW) << "a taskbar button of its own";
  EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);

  for (const DesignedControl& c : kDesign) {
    SCOPED_TRACE(c.name);
    HWND w = control(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(className(w), c.windowClass);
    HWND parent = c.page == nullptr ? form : control(c.page);
    EXPECT_EQ(GetParent(w), parent);
    const Bounds b = bounds(w);
    EXPECT_EQ(b.top, c.bounds.top);
    EXPECT_EQ(b.height, c.bounds.height);
    if (c.bounds.left != kAutoSize) {
      EXPECT_EQ(b.left, c.bounds.left);
    }
    if (c.bounds.width != kAutoSize) {
      EXPECT_EQ(b.width, c.bounds.width);
    } else {
      EXPECT_GT(b.width, 0);
    }
    if (c.caption != nullptr) {
      EXPECT_EQ(text(w), c.caption);
    }
  }
  const Bounds visitUs = bounds(control("Label23"));
  EXPECT_EQ(visitUs.left + visitUs.width, 385) << "right-aligned, it keeps its right edge";
}

TEST_F(WindowTest, TheClocksTickAndTheZoneIsShown) {
  start(kProgram);
  HWND local = control("lblLocal");
  const std::string first = text(local);
  EXPECT_NE(first, "lblLocal") << "filled before the window is shown";
  EXPECT_NE(text(control("lblSystemUtc")), "lblSystemUtc");
  EXPECT_TRUE(waitUntil([&] { return text(local) != first; }, std::chrono::seconds(3)))
      << "still " << first;
  EXPECT_EQ(text(control("lblUtcBias")).substr(text(control("lblUtcBias")).size() - 6), " hh:mm");
}

TEST_F(WindowTest, FourPagesEachInFrontInTurn) {
  start(kProgram);
  EXPECT_EQ(tabCaptions(pages()),
            (std::vector<std::string>{"Current Settings", "Synchronization Interval",
                                      "Repair Service", "About"}));
  EXPECT_EQ(currentTab(pages()), 0);
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(kPages[page]);
    showTab(pages(), page);
    EXPECT_EQ(currentTab(pages()), page);
    for (int other = 0; other < 4; ++other) {
      EXPECT_EQ(visible(control(kPages[other])), other == page) << kPages[other];
    }
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);
    EXPECT_TRUE(screenshot(form, screenshotPath(page)));
  }
}

TEST_F(WindowTest, TheUnitListShowsTheHeldIntervalInTheUnitPicked) {
  PollInterval::write(604800);
  start(kProgram);
  HWND units = control("cboInterval");
  HWND box = control("edInterval");
  EXPECT_EQ(comboItems(units), (std::vector<std::string>{"seconds", "minutes", "hours", "days"}));
  EXPECT_EQ(comboPick(units), 0);
  EXPECT_EQ(text(box), "604800");
  showTab(pages(), 1);
  const char* const shown[] = {"604800", "10080", "168", "7"};
  for (int unit : {3, 1, 2, 0}) {
    pickComboItem(units, unit);
    EXPECT_EQ(text(box), shown[unit]) << unit;
  }
}

TEST_F(WindowTest, ApplyWritesTheHeldIntervalAndThePageReadsItAgain) {
  PollInterval::write(604800);
  start(kProgram);
  showTab(pages(), 1);
  HWND box = control("edInterval");
  // Typed into the box, then "Apply": leaving the box holds the number first.
  press(box);
  ASSERT_TRUE(waitUntil([&] { return focusOf(form) == box; }));
  setText(box, "7200");
  press(control("btnApply"));
  EXPECT_TRUE(waitUntil([] { return PollInterval::read() == DWORD{7200}; }))
      << "the registry holds " << PollInterval::read().value_or(0);

  // Changed meanwhile: the page, brought to the front again, holds the new
  // value, which the next unit picked shows.
  PollInterval::write(3600);
  showTab(pages(), 0);
  showTab(pages(), 1);
  EXPECT_EQ(text(box), "7200") << "the box keeps its text";
  pickComboItem(control("cboInterval"), 2);
  EXPECT_EQ(text(box), "1");
  PollInterval::write(604800);
}

// A Time Protocol server on 127.0.0.1:37 answering 1 January 2030.
class SyncTest : public WindowTest {
 protected:
  void SetUp() override {
    static const bool winsock = [] {
      WSADATA data;
      return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    ASSERT_TRUE(winsock);
    try {
      server_.emplace(AF_INET, uint16_t{37});
    } catch (const std::exception& e) {
      GTEST_SKIP() << "port 37 cannot be had (" << e.what() << "): the tests run as root";
    }
    server_->answerWith({{timeReply(k2030)}});
  }

  void syncNow() {
    showTab(pages(), 1);
    press(control("Button2"));
  }

  FakeTimeServer& server() { return *server_; }

 private:
  std::optional<FakeTimeServer> server_;
};

TEST_F(SyncTest, AClockThatCannotBeSetLeavesTheFailureLine) {
  start(kLoopbackProgram);
  syncNow();
  EXPECT_TRUE(waitUntil([&] { return !memoLines("Memo1").empty(); }));
  EXPECT_EQ(memoLines("Memo1"), std::vector<std::string>{kSyncFailed});
  EXPECT_EQ(server().requests().size(), 1u) << "the server was asked";
}

TEST_F(SyncTest, AClockSetShowsTheSuccessText) {
  start(kLoopbackProgram, {L"CHRONALT_FAKE_CLOCK=1"});
  syncNow();
  EXPECT_TRUE(waitUntil([&] { return !memoLines("Memo1").empty(); }));
  const std::vector<std::string> lines = memoLines("Memo1");
  ASSERT_EQ(lines.size(), 2u) << text(control("Memo1"));
  EXPECT_EQ(lines[0], kSyncDone);
  EXPECT_NE(lines[1].find(" at "), std::string::npos) << lines[1];
}

TEST_F(SyncTest, ASecondSyncNowDuringTheWaitIsRefusedInTheErrorBox) {
  // The answer comes late: the first synchronisation waits for it.
  server().answerWith({{timeReply(k2030), false, std::chrono::milliseconds(3000)}});
  start(kLoopbackProgram, {L"CHRONALT_FAKE_CLOCK=1"});
  syncNow();
  ASSERT_TRUE(waitUntil([&] { return !server().requests().empty(); }));
  press(control("Button2"));
  MessageBox box;
  ASSERT_TRUE(waitUntil([&] { return (box = findMessageBox(processId())).window != nullptr; }));
  EXPECT_EQ(box.caption, "chronalt");
  EXPECT_EQ(box.text, "114: Cannot change TimeServer when the control is Active.");
  answer(box);
  // The first one goes on and writes its own outcome.
  EXPECT_TRUE(waitUntil([&] { return !memoLines("Memo1").empty(); }));
  EXPECT_EQ(memoLines("Memo1").front(), kSyncDone);
  EXPECT_EQ(findMessageBox(processId()).window, nullptr);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgram) {
  start(kProgram);
  DWORD exitCode = 1;
  ASSERT_TRUE(close(&exitCode));
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
}  // namespace chronalt::test::window
