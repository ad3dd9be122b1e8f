// Bad input from outside, end to end through the window: a hive file of
// random bytes, a truncated zone file, a repair command that writes invalid
// UTF-8 and NULs, one that never ends, and a datagram flood from the time
// server's address while Sync Now waits. In each case the window stays alive
// (its event loop serves timers, a page change reads the stored interval
// again) and the stored interval is intact (the hive folder's bytes as they
// were, and the interval the window reads as stored).

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "netclock/netclock.h"
#include "platform/consolecommand/consoleoutput.h"
#include "platform/msgqueue/qt/qtmessagehost.h"
#include "platform/shared/servicefacts.h"
#include "tests/gui/repair_fixture.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_time_server.h"

namespace chronalt::test {
namespace {

using chronalt::shared::kDefaultPollInterval;
using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

constexpr int32_t kStored = 3600;
constexpr char kSuccess[] = "The clock was successfully synchronized to: ";
constexpr char kFailure[] =
    "There was an error that prevented a successful connection to the time server";

std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(generator));
  return bytes;
}

// The fixture's helpers are public: the table's steps use them.
class BadInputTest : public WindowTest {
 public:
  using WindowTest::boxes;
  using WindowTest::form;
  using WindowTest::widget;
  using WindowTest::window;

  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(work_.isValid());
    ASSERT_TRUE(fakeClockActive());
    resetFakeClock();
    WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue, kStored);
    ASSERT_EQ(boxes.size(), 0u);
  }

  std::string path(const std::string& name) const {
    return work_.path().toStdString() + "/" + name;
  }
  std::string hiveFile() const { return hivePath() + "/HKEY_LOCAL_MACHINE.reg"; }

  void writeHelper(const std::string& body) { helper_.write(body); }

  void openWindow() {
    createForm();
    window()->show();
    QApplication::processEvents();
  }

  void showPage(const TTabSheet* page) const {
    widget<QTabWidget>(form->PageControl1)->setCurrentWidget(widget(page));
  }
  QString memo2() const { return widget<QPlainTextEdit>(form->Memo2)->toPlainText(); }

  // The event loop serves a timer, and a change to the interval page reads
  // the stored interval again.
  void expectAlive(int32_t interval) {
    bool served = false;
    QTimer::singleShot(0, window(), [&] { served = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return served; }, 2000));
    EXPECT_TRUE(window()->isVisible());
    showPage(form->TabSheet3);
    showPage(form->TabSheet1);
    EXPECT_EQ(form->edInterval->Tag, interval);
  }

  static void useZone(const std::string& tz) { useTimeZone(tz.c_str()); }

 private:
  QtMessageHost host_;
  QTemporaryDir work_;
  ScriptedHelper helper_{work_.path().toStdString()};
  RecordedSound sound_;
  ScopedSeam server_{netclock::setDefaultTimeServer, u"127.0.0.1"};
};

struct BadInputCase {
  const char* name;
  // Before the window opens, then with it open.
  std::function<void(BadInputTest&)> arrange;
  std::function<void(BadInputTest&)> act;
  // The interval the window reads as stored afterwards.
  int32_t interval = kStored;
  friend void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }
};

class BadInput : public BadInputTest, public testing::WithParamInterface<BadInputCase> {};

const BadInputCase kCases[] = {
    {"HiveFileOfRandomBytes",
     [](BadInputTest& t) {
       std::ofstream(t.hiveFile(), std::ios::binary | std::ios::trunc) << randomBytes(4096, 1);
     },
     [](BadInputTest& t) {
       // Nothing readable: the editor shows the default.
       EXPECT_EQ(t.widget<QLineEdit>(t.form->edInterval)->text().toStdString(),
                 std::to_string(kDefaultPollInterval));
     },
     kDefaultPollInterval},
    {"TruncatedZoneFile",
     [](BadInputTest& t) {
       std::ifstream whole(TZIF_SAMPLE, std::ios::binary);
       std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
       ASSERT_GT(bytes.size(), 100u);
       const std::string zone = t.path("Truncated_Zone");
       std::ofstream(zone, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
       BadInputTest::useZone(":" + zone);
     },
     [](BadInputTest& t) {
       EXPECT_FALSE(t.widget<QLabel>(t.form->lblLocal)->text().isEmpty());
       EXPECT_FALSE(t.widget<QLabel>(t.form->lblUtcBias)->text().isEmpty());
     }},
    {"ConsoleWritesInvalidUtf8AndNuls",
     [](BadInputTest& t) {
       std::string noise = randomBytes(64 * 1024, 2);
       noise += std::string(1000, '\0') + "\xC3\n\xED\xA0\x80\n\xF4\x90\x80\x80\n";
       std::ofstream(t.path("noise"), std::ios::binary) << noise;
       t.writeHelper("cat '" + t.path("noise") + "'\n");
     },
     [](BadInputTest& t) {
       t.showPage(t.form->TabSheet3);
       t.widget<QPushButton>(t.form->btnRegister)->click();
       const QString shown = t.memo2();
       EXPECT_GT(shown.count(QLatin1Char('\n')), 100);
       EXPECT_FALSE(shown.contains(QChar(u'\0')));
       EXPECT_TRUE(shown.contains(QChar::ReplacementCharacter));
       for (const QString& line : shown.split(QLatin1Char('\n')))
         EXPECT_LE(line.toUtf8().size(), 3 * console::kMaxLineBytes + sizeof console::kCutMark);
       EXPECT_TRUE(t.boxes.empty());
     }},
    {"CommandThatNeverEnds",
     [](BadInputTest& t) { t.writeHelper("echo $$\nread never\necho read-returned\n"); },
     [](BadInputTest& t) {
       t.showPage(t.form->TabSheet3);
       bool aliveDuringTheRun = false;
       QTimer::singleShot(0, t.window(), [&] {
         ASSERT_TRUE(QTest::qWaitFor([&] { return !t.memo2().isEmpty(); }, 5000));
         t.expectAlive(kStored);
         aliveDuringTheRun = true;
         // Only ended from outside the program.
         ::kill(t.memo2().trimmed().toInt(), SIGTERM);
       });
       t.widget<QPushButton>(t.form->btnStartService)->click();
       EXPECT_TRUE(aliveDuringTheRun);
       EXPECT_FALSE(t.memo2().contains(QStringLiteral("read-returned")));
     }},
    {"DatagramFloodFromTheServersAddressDuringTheWait", [](BadInputTest&) {},
     [](BadInputTest& t) {
       // Junk of every size from the server's address (another port, so the
       // wait drops it and goes on), then the answer from the server's port:
       // whether the answer outlives the flood in the socket's buffer is the
       // kernel's affair, the window shows one outcome.
       FakeTimeServer server;
       std::vector<Datagram> flood;
       const std::string junk = randomBytes(1400, 3);
       for (size_t i = 0; i < 20000; ++i) {
         const size_t size = i * 7919 % junk.size();
         const size_t from = i * 104729 % (junk.size() - size + 1);
         flood.push_back({Bytes(junk.begin() + from, junk.begin() + from + size), true});
       }
       flood.push_back({timeReply(nowSince1900())});
       server.answerWith(std::move(flood));
       t.form->NetClock1->SetTimePort(server.port());
       t.form->NetClock1->Config(u"TimeoutInMilliseconds=true");
       t.form->NetClock1->SetTimeout(3000);
       t.showPage(t.form->TabSheet1);
       QTest::mouseClick(t.widget(t.form->Button2), Qt::LeftButton);
       const std::string outcome =
           t.widget<QPlainTextEdit>(t.form->Memo1)->toPlainText().toStdString();
       EXPECT_TRUE(outcome.rfind(kSuccess, 0) == 0 || outcome == kFailure) << outcome;
       EXPECT_TRUE(t.form->NetClock1->Idle());
     }},
};

TEST_P(BadInput, WindowStaysAliveAndTheStoredIntervalIntact) {
  const BadInputCase& c = GetParam();
  c.arrange(*this);
  if (HasFatalFailure()) return;
  const auto stored = hiveFiles();
  openWindow();
  c.act(*this);
  expectAlive(c.interval);
  EXPECT_EQ(hiveFiles(), stored);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace chronalt::test
