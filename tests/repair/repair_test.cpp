// The Repair Service page offscreen: each step empties Memo2 and runs its
// command line (a fake time-service helper in a folder whose name needs
// quoting), the output growing in the memo while the command runs, commands
// that write nothing or cannot be started, two runs nested, the cursor, the
// pointer and the sound chosen from the Windows directory.

#include <sys/stat.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/TimeServiceHelper.h"
#include "platform/consolecommand/consoleoutput.h"
#include "platform/win/commandline.h"
#include "platform/win/sound.h"
#include "tests/gui/repair_fixture.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {
namespace {

using app::kRepairSteps;
using app::repairCommandLine;
using app::RepairStep;

constexpr char kExclamation[] = "Windows Exclamation.wav";
constexpr char kXpExclamation[] = "Windows XP Exclamation.wav";

class RepairTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(work_.isValid());
    windowsDir_ = path("windows");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(windowsDir_ + "/Media")));
    setenv("CHRONALT_WINDOWS_DIR", windowsDir_.c_str(), 1);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(helperDir_)));
    createForm();
    window()->show();
    widget<QTabWidget>(form->PageControl1)->setCurrentWidget(widget(form->TabSheet3));
    QApplication::processEvents();
  }

  std::string path(const std::string& name) const {
    return work_.path().toStdString() + "/" + name;
  }

  // The steps' helper: a shell script with this body.
  std::string writeHelper(const std::string& body) { return helper_.write(body); }

  // Shell text that waits (at most 10 s) until the test creates the file.
  std::string waitFor(const std::string& name) const {
    return "i=0; while [ ! -e '" + path(name) + "' ] && [ $i -lt 200 ]; do sleep 0.05; " +
           "i=$((i+1)); done\n";
  }
  void release(const std::string& name) const { std::ofstream(path(name)) << ""; }

  void putMedia(const char* name) const { std::ofstream(windowsDir_ + "/Media/" + name) << "RIFF"; }
  std::string media(const char* name) const { return windowsDir_ + "/Media/" + name; }

  QPushButton* button(const char* name) { return control<QPushButton>(name); }
  QPlainTextEdit* memo2() const { return widget<QPlainTextEdit>(form->Memo2); }
  QString memo() const { return memo2()->toPlainText(); }
  bool waitForMemo(const QString& text) {
    return QTest::qWaitFor([&] { return memo() == text; }, 5000);
  }

  // Runs the action inside the wait of the run that the click starts.
  void duringRun(std::function<void()> action) { QTimer::singleShot(0, window(), action); }

  void expectIdleCursor() {
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

 private:
  QTemporaryDir work_;
  std::string windowsDir_;
  // Blanks, a quote and a backslash: the command line must quote the path.
  std::string helperDir_ = path("helper \"dir\" \\ x");
  ScriptedHelper helper_{helperDir_};
  RecordedSound sound_;
  ScopedEnv windowsDirVariable_{"CHRONALT_WINDOWS_DIR"};

 protected:
  std::vector<std::string>& sounds = sound_.played;
};

TEST_F(RepairTest, EachStepEmptiesTheMemoAndRunsItsCommandLine) {
  // Standard error shows up with standard output; the exit code shows nowhere.
  writeHelper("echo \"verb $1\"\necho \"$# argument\"\necho 'on stderr' >&2\nexit 5\n");
  for (const app::RepairStepRow& row : kRepairSteps) {
    SCOPED_TRACE(row.button);
    memo2()->setPlainText(QStringLiteral("left from before"));
    button(row.button)->click();
    const std::string_view verb = shared::verbWord(row.command);
    EXPECT_EQ(memo(), QStringLiteral("verb %1\n1 argument\non stderr\n")
                          .arg(QString::fromLatin1(verb.data(), verb.size())));
    expectIdleCursor();
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(sounds.size(), std::size(kRepairSteps));
}

TEST_F(RepairTest, OutputGrowsInPlaceWhileTheCommandRuns) {
  writeHelper("printf 'abc'\n" + waitFor("go1") + "printf 'def\\r\\n'\n" + waitFor("go2") +
              "printf 'next\\r\\nlast'\n");
  std::vector<QString> seen;
  bool hourglass = false;
  duringRun([&] {
    ASSERT_TRUE(waitForMemo("abc\n"));
    seen.push_back(memo());
    hourglass = Screen->Cursor() == crHourGlass;
    release("go1");
    ASSERT_TRUE(waitForMemo("abcdef\n"));
    seen.push_back(memo());
    release("go2");
  });
  button("btnRegister")->click();
  EXPECT_EQ(seen, (std::vector<QString>{"abc\n", "abcdef\n"}));
  EXPECT_TRUE(hourglass);
  // A last line without a line end stays.
  EXPECT_EQ(memo(), "abcdef\nnext\nlast\n");
  expectIdleCursor();
  EXPECT_TRUE(boxes.empty());
}

// The memos are views of output: a megabyte on one line shows up to the cap
// with the mark, the next line whole, and no copy stays in an undo history.
TEST_F(RepairTest, LongLineShownUpToTheCapAndNoUndoHistoryKept) {
  writeHelper("head -c 1000000 /dev/zero | tr '\\0' y\necho\necho next\n");
  button("btnRegister")->click();
  const QString cut = QString(static_cast<qsizetype>(console::kMaxLineBytes), QLatin1Char('y')) +
                      QString::fromUtf8(console::kCutMark);
  EXPECT_EQ(memo(), cut + "\nnext\n");
  EXPECT_EQ(memo2()->document()->availableUndoSteps(), 0);
  EXPECT_FALSE(memo2()->document()->isUndoRedoEnabled());
  EXPECT_FALSE(widget<QPlainTextEdit>(form->Memo1)->document()->isUndoRedoEnabled());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RepairTest, CommandThatWritesNothingStillEndsTheRun) {
  writeHelper("exit 0\n");
  memo2()->setPlainText(QStringLiteral("left from before"));
  QCursor::setPos(50, 60);
  button("btnStopService")->click();
  EXPECT_TRUE(memo().isEmpty());
  EXPECT_EQ(QCursor::pos(), QPoint(49, 59));
  EXPECT_EQ(sounds, std::vector<std::string>{media(kXpExclamation)});
  expectIdleCursor();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RepairTest, CommandThatCannotBeStarted) {
  const struct {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"missing", [&] { app::setTimeServiceHelper(path("no such folder/chronalt-timesvc")); }},
      {"not executable", [&] { ::chmod(writeHelper("echo never\n").c_str(), 0644); }},
      {"a folder", [&] { app::setTimeServiceHelper(path("windows")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    boxes.clear();
    sounds.clear();
    memo2()->setPlainText(QStringLiteral("left from before"));
    QCursor::setPos(10, 20);
    button("btnStartService")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, forms::MessageBoxRequest::Kind::Error);
    EXPECT_EQ(boxes[0].text, repairCommandLine(RepairStep::Start) + " doesn't exist.");
    EXPECT_EQ(boxes[0].caption, forms::applicationTitle());
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(QCursor::pos(), QPoint(9, 19));
    expectIdleCursor();
  }
}

// The second step runs inside the first one's wait: it empties the memo, and
// the first command's remaining output follows the second's.
TEST_F(RepairTest, SecondStepPressedWhileTheFirstRuns) {
  writeHelper(
      "case \"$1\" in\n"
      "stop) echo first-a\n" +
      waitFor("go") +
      "  echo first-b ;;\n"
      "resync) echo second ;;\n"
      "esac\n");
  QString afterSecond;
  bool defaultAfterSecond = false;
  duringRun([&] {
    ASSERT_TRUE(waitForMemo("first-a\n"));
    button("btnSync")->click();
    afterSecond = memo();
    defaultAfterSecond = Screen->Cursor() == crDefault;
    release("go");
  });
  button("btnStopService")->click();
  EXPECT_EQ(afterSecond, "second\n");
  EXPECT_TRUE(defaultAfterSecond);  // although the first was still running
  EXPECT_EQ(memo(), "second\nfirst-b\n");
  EXPECT_EQ(sounds.size(), 2u);
  expectIdleCursor();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RepairTest, SameStepTwiceShowsOnlyTheSecondRun) {
  const std::string counter = path("runs");
  writeHelper("echo x >> '" + counter + "'\necho \"run $(wc -l < '" + counter + "')\"\n");
  button("btnUnregister")->click();
  button("btnUnregister")->click();
  EXPECT_EQ(memo(), "run 2\n");
}

TEST_F(RepairTest, SoundComesFromTheWindowsMediaFolder) {
  writeHelper("exit 0\n");
  const struct {
    const char* name;
    std::vector<const char*> files;
    const char* played;
  } cases[] = {
      {"both", {kExclamation, kXpExclamation}, kExclamation},
      {"only the XP one", {kXpExclamation}, kXpExclamation},
      // Then the player gives the desktop's warning sound.
      {"neither", {}, kXpExclamation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(QString::fromStdString(media(""))).removeRecursively();
    QDir().mkpath(QString::fromStdString(media("")));
    for (const char* file : c.files) putMedia(file);
    sounds.clear();
    button("btnSync")->click();
    EXPECT_EQ(sounds, std::vector<std::string>{media(c.played)});
  }
}

TEST_F(RepairTest, PlaySystemSoundLooksInTheMediaFolderOnlyForBareNames) {
  putMedia(kXpExclamation);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(media("folder.wav"))));
  putMedia("own.wav");
  const std::string here = path("here.wav");
  std::ofstream(here) << "RIFF";
  const QString previousDir = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(path(""))));

  const struct {
    std::string name;
    std::string played;
  } cases[] = {
      {"own.wav", media("own.wav")},
      {"here.wav", "here.wav"},  // found as named, from the working directory
      {here, here},
      {"folder.wav", media(kXpExclamation)},  // a folder is no file
      {"missing.wav", media(kXpExclamation)},
      {"/elsewhere/missing.wav", "/elsewhere/missing.wav"},  // has a folder: as named
  };
  for (const auto& c : cases) {
    sounds.clear();
    PlaySystemSound(c.name);
    EXPECT_EQ(sounds, std::vector<std::string>{c.played}) << c.name;
  }
  sounds.clear();
  PlaySystemSound("");
  EXPECT_TRUE(sounds.empty());
  QDir::setCurrent(previousDir);
}

TEST_F(RepairTest, GetWindowsDirEndsWithTheSeparator) {
  const std::string longDir = "/" + std::string(300, 'w');
  const struct {
    std::string set;
    std::string got;
  } cases[] = {
      {"/opt/win", "/opt/win/"}, {"/opt/win/", "/opt/win/"}, {"/", "/"}, {longDir, longDir + "/"}};
  for (const auto& c : cases) {
    setenv("CHRONALT_WINDOWS_DIR", c.set.c_str(), 1);
    EXPECT_EQ(GetWindowsDir(), c.got);
  }
}

TEST(RepairCommandLines, ProgramPathSurvivesTheConsoleCommandsSplitting) {
  const std::string paths[] = {
      "/usr/lib/x86_64-linux-gnu/chronalt/chronalt-timesvc",
      "/opt/my apps/chronalt-timesvc",
      "/opt/say \"hi\"/chronalt-timesvc",
      "/opt/back\\slash\\\\/chronalt-timesvc",
      "/opt/tab\there/chronalt-timesvc",
  };
  for (const std::string& helper : paths) {
    ScopedSeam program(app::setTimeServiceHelper, helper);
    for (const app::RepairStepRow& row : kRepairSteps) {
      const std::string line = repairCommandLine(row.step);
      EXPECT_EQ(commandline::splitCommandLine(line),
                (std::vector<std::string>{helper, std::string(shared::verbWord(row.command))}))
          << line;
    }
  }
  EXPECT_EQ(app::quoteProgram("/usr/bin/x"), "/usr/bin/x");
  EXPECT_EQ(app::quoteProgram("/a b/x"), "\"/a b/x\"");
}

TEST(RepairCommandLines, HelperBesideTheRunningExecutableByDefault) {
  ScopedSeam program(app::setTimeServiceHelper, std::string());
  const std::string dir = QCoreApplication::applicationDirPath().toStdString();
  ASSERT_EQ(dir.find_first_of(" \"\\"), std::string::npos);
  EXPECT_EQ(repairCommandLine(RepairStep::Stop), dir + "/chronalt-timesvc stop");
  EXPECT_EQ(repairCommandLine(RepairStep::Sync), dir + "/chronalt-timesvc resync");
}

// A picture of the page after a step, to look at.
TEST_F(RepairTest, PictureOfThePageAfterAStep) {
  writeHelper(
      "echo 'Time service: systemd-timesyncd (systemd-timesyncd.service).'\n"
      "echo 'Configuring and starting the time service.'\n"
      "echo 'Stored poll interval: 604800 s.'\n"
      "echo 'Writing /etc/systemd/timesyncd.conf.d/chronalt.conf: PollIntervalMinSec=604800'\n"
      "echo '> systemctl --no-ask-password start systemd-timesyncd.service'\n"
      "printf 'Done.'\n");
  button("btnStartService")->click();
  QApplication::processEvents();
  const QString file = QStringLiteral(REPAIR_PICTURE_DIR "/repair-page.png");
  ASSERT_TRUE(window()->grab().save(file)) << file.toStdString();
}

}  // namespace
}  // namespace chronalt::test
