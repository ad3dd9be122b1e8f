// The launches: the desktop's date and time settings and the four links,
// through seams that record what would be started or opened.

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/MakerPages.h"
#include "app/TroubleshootingPage.h"
#include "platform/win/commandline.h"
#include "platform/win/shell.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {
namespace {

class LaunchTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(bin_.isValid());
    setenv("PATH", bin_.path().toLocal8Bit().constData(), 1);
    createForm();
    window()->show();
  }

  void showPage(const TTabSheet* page) {
    widget<QTabWidget>(form->PageControl1)->setCurrentWidget(widget(page));
  }

  // A program on the test's PATH; it writes its arguments to `marker`.
  std::string installProgram(const char* name, const std::string& marker = "/dev/null") {
    const std::string path = bin_.path().toStdString() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" > '" << marker << "'\n";
    chmod(path.c_str(), 0755);
    return path;
  }

  std::string bin() const { return bin_.path().toStdString(); }

  // A machine whose service manager runs and answers with the script (a
  // body for /bin/sh) as its systemctl.
  void useServiceManager(const std::string& script) {
    ASSERT_TRUE(QDir(root_.path()).mkpath("run/systemd/system"));
    setenv("CHRONALT_TIMESVC_ROOT", root_.path().toLocal8Bit().constData(), 1);
    const std::string systemctl = bin() + "/systemctl";
    std::ofstream(systemctl) << "#!/bin/sh\n" << script;
    chmod(systemctl.c_str(), 0755);
  }

  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> started;
  bool openerWorks = true;

 private:
  QTemporaryDir bin_;
  QTemporaryDir root_;
  ScopedEnv rootVariable_{"CHRONALT_TIMESVC_ROOT"};
  ScopedEnv pathVariable_{"PATH"};
  ScopedEnv desktopVariable_{"XDG_CURRENT_DESKTOP"};
  ScopedSeam opener_{shell::setAddressOpener, [this](const std::string& address) {
                       opened.push_back(address);
                       return openerWorks;
                     }};
  ScopedSeam starter_{shell::setProcessStarter, [this](const std::vector<std::string>& argv) {
                        started.push_back(argv);
                        return true;
                      }};
};

// systemctl's answer for a machine whose running time service is
// $ACTIVE_UNIT, and for one that runs chrony.
constexpr char kReportsActiveUnit[] =
    "printf 'Id=%s\\nLoadState=loaded\\nActiveState=active\\nUnitFileState=enabled\\n\\n' "
    "\"$ACTIVE_UNIT\"\n";
constexpr char kReportsChrony[] =
    "printf 'Id=chrony.service\\nLoadState=loaded\\nActiveState=active\\nUnitFileState=enabled"
    "\\n\\n'\n";

void press(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers keys = {}) {
  QTest::mousePress(target, button, keys, QPoint(3, 3));
}

TEST_F(LaunchTest, LinksOpenTheirPagesOnAPressOfAnyButton) {
  const std::pair<QWidget*, std::string> links[] = {
      {widget(form->Label2), chronalt::app::kStateTimeUrl},
      {widget(form->Label28), chronalt::app::kTroubleshootingUrl},
      {widget(form->Label23), chronalt::app::kHomePageUrl},
      {widget(form->Image6), chronalt::app::kHomePageUrl},
  };
  auto* pages = widget<QTabWidget>(form->PageControl1);
  for (const auto& [link, address] : links) {
    pages->setCurrentWidget(link->parentWidget() == window() ? widget(form->TabSheet2)
                                                             : link->parentWidget());
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      opened.clear();
      press(link, button, Qt::ShiftModifier | Qt::ControlModifier);
      // Opened on the press; the release (elsewhere, even) changes nothing.
      ASSERT_EQ(opened.size(), 1u) << link->objectName().toStdString() << " " << button;
      EXPECT_EQ(opened[0], address);
      QTest::mouseRelease(link, button, {}, QPoint(-20, -20));
      EXPECT_EQ(opened.size(), 1u);
    }
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(started.empty());
}

TEST_F(LaunchTest, TheTroubleshootingLinkLeadsToThePageOfTheServiceInUse) {
  // A machine with systemd, whose systemctl reports $ACTIVE_UNIT running.
  ScopedEnv activeVariable("ACTIVE_UNIT");
  useServiceManager(kReportsActiveUnit);
  showPage(form->TabSheet3);
  const std::pair<const char*, std::string> cases[] = {
      {"chrony.service", chronalt::app::kChronyTroubleshootingUrl},
      {"systemd-timesyncd.service", chronalt::app::kTroubleshootingUrl},
      {"ntpsec.service", chronalt::app::kTroubleshootingUrl},  // no page of its own
  };
  for (const auto& [unit, address] : cases) {
    setenv("ACTIVE_UNIT", unit, 1);
    opened.clear();
    press(widget(form->Label28), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u) << unit;
    EXPECT_EQ(opened[0], address) << unit;
  }
}

TEST_F(LaunchTest, TheWindowServesItsEventsWhileTheServiceManagerIsAsked) {
  useServiceManager(std::string("/bin/sleep 0.3\n") + kReportsChrony);
  showPage(form->TabSheet3);
  bool tickedMeanwhile = false;
  QTimer::singleShot(20, [&] { tickedMeanwhile = true; });
  press(widget(form->Label28), Qt::LeftButton);
  EXPECT_TRUE(tickedMeanwhile);
  EXPECT_EQ(opened, std::vector<std::string>{chronalt::app::kChronyTroubleshootingUrl});
}

TEST_F(LaunchTest, AServiceManagerThatDoesNotAnswerInTimeLeadsToTheDefaultPage) {
  ScopedSeam limit(chronalt::app::setServiceQueryLimit, std::chrono::milliseconds(200));
  useServiceManager(std::string("/bin/sleep 30\n") + kReportsChrony);
  showPage(form->TabSheet3);
  const auto start = std::chrono::steady_clock::now();
  press(widget(form->Label28), Qt::LeftButton);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(opened, std::vector<std::string>{chronalt::app::kTroubleshootingUrl});
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LaunchTest, QuittingWhileTheServiceManagerIsAskedOpensNothing) {
  useServiceManager(std::string("/bin/sleep 30\n") + kReportsChrony);
  showPage(form->TabSheet3);
  QTimer::singleShot(0, [&] { press(widget(form->Label28), Qt::LeftButton); });
  QTimer::singleShot(100, [] { QCoreApplication::quit(); });
  QTimer::singleShot(5'000, [] { QCoreApplication::exit(1); });  // never hangs
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(opened.empty());
}

TEST_F(LaunchTest, TheTwoPressesOfADoubleClickOpenTwice) {
  showPage(form->TabSheet4);
  for (QWidget* link : {widget(form->Label23), widget(form->Image6)}) {
    opened.clear();
    // What a double click delivers: press, release, double click, release.
    const QPointF at(2, 2);
    const QPointF global = link->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held =
          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
      QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(link, &event);
    }
    EXPECT_EQ(opened.size(), 2u);
  }
}

TEST_F(LaunchTest, ShellOpenResultConvention) {
  EXPECT_GT(ShellOpen("https://example.invalid/", ""), 32);
  openerWorks = false;
  const int failed = ShellOpen("https://example.invalid/", "");
  EXPECT_LE(failed, 32);
  EXPECT_GT(failed, 0);
  shell::setAddressOpener([](const std::string&) -> bool { throw std::runtime_error("boom"); });
  EXPECT_EQ(ShellOpen("https://example.invalid/", ""), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LaunchTest, ChangeStartsTheDesktopsOwnDateAndTimeSettings) {
  EXPECT_FALSE(form->IsWow64());
  const std::string cinnamon = installProgram("cinnamon-settings");
  const std::string kde = installProgram("systemsettings");
  struct Case {
    const char* desktop;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"X-Cinnamon", {cinnamon, "calendar"}},
      {"KDE", {kde, "kcm_clock"}},
      // A desktop with none of its own programs takes the first one present.
      {"GNOME", {kde, "kcm_clock"}},
      {"", {kde, "kcm_clock"}},
  };
  for (const Case& c : cases) {
    started.clear();
    setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
    QTest::mouseClick(widget(form->Button3), Qt::LeftButton);
    ASSERT_EQ(started.size(), 1u) << c.desktop;
    EXPECT_EQ(started[0], c.argv) << c.desktop;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LaunchTest, ChangeWithNoSettingsProgramReportsNothing) {
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  QTest::mouseClick(widget(form->Button3), Qt::LeftButton);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(window()->isVisible());
}

TEST_F(LaunchTest, ChangeReallyStartsTheProgramDetached) {
  shell::setProcessStarter({});
  QTemporaryDir out;
  const std::string marker = out.path().toStdString() + "/started";
  installProgram("gnome-control-center", marker);
  setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
  QTest::mouseClick(widget(form->Button3), Qt::LeftButton);
  // The shell creates the file before it writes the line: wait for the line.
  for (int i = 0; i < 200 && QFileInfo(QString::fromStdString(marker)).size() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream written(marker);
  std::string arguments;
  std::getline(written, arguments);
  EXPECT_EQ(arguments, "datetime");
}

TEST(ShellStandIns, CommandLinesSplitWithoutAShell) {
  using commandline::splitCommandLine;
  EXPECT_EQ(
      splitCommandLine("rundll32.exe shell32.dll,Control_RunDLL Timedate.cpl"),
      (std::vector<std::string>{"rundll32.exe", "shell32.dll,Control_RunDLL", "Timedate.cpl"}));
  EXPECT_EQ(splitCommandLine("  a  \"b c\" d;$(rm -rf x) "),
            (std::vector<std::string>{"a", "b c", "d;$(rm", "-rf", "x)"}));
  EXPECT_EQ(splitCommandLine("\"\""), (std::vector<std::string>{""}));
  EXPECT_TRUE(splitCommandLine("   ").empty());
}

TEST(ShellStandIns, CandidatesPutTheCurrentDesktopFirst) {
  const auto kde = shell::dateTimeSettingsCandidates("KDE");
  ASSERT_FALSE(kde.empty());
  EXPECT_EQ(kde[0], (std::vector<std::string>{"systemsettings", "kcm_clock"}));
  const auto mixed = shell::dateTimeSettingsCandidates("ubuntu:GNOME");
  EXPECT_EQ(mixed[0], (std::vector<std::string>{"gnome-control-center", "datetime"}));
  // Every desktop's programs stay in the list, each once.
  EXPECT_EQ(kde.size(), shell::dateTimeSettingsCandidates("").size());
  EXPECT_EQ(mixed.size(), kde.size());
}

TEST(ShellStandIns, BitnessTestStandIns) {
  const HMODULE kernel = LoadLibraryW(u"KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
  const auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(kernel, "IsWow64Process"));
  ASSERT_NE(isWow64, nullptr);
  BOOL flag = 1;
  EXPECT_TRUE(isWow64(GetCurrentProcess(), &flag));
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_EQ(LoadLibraryW(u"user32.dll"), nullptr);
  EXPECT_THROW(RaiseLastOSError(), EOSError);
}

TEST(ShellStandIns, OtherCommandLinesRunAsGivenAndMissingProgramsFail) {
  std::vector<std::vector<std::string>> seen;
  {
    ScopedSeam starter(shell::setProcessStarter, [&](const std::vector<std::string>& argv) {
      seen.push_back(argv);
      return true;
    });
    EXPECT_GT(WinExec("/bin/true --flag \"two words\"", SW_SHOWNORMAL), 31u);
    EXPECT_EQ(WinExec("no-such-program-here.invalid", SW_SHOWNORMAL), 2u);
    EXPECT_EQ(WinExec("", SW_SHOWNORMAL), 2u);
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"/bin/true", "--flag", "two words"}));
}

}  // namespace
}  // namespace chronalt::test
