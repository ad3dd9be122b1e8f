// The poll interval editor as a user drives it: typing (with the key
// filter), leaving the box, picking units and "Apply", into a private hive.

#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "platform/forms/strtoint.h"
#include "platform/shared/servicefacts.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/log_capture.h"

namespace chronalt::test {
namespace {

using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

class IntervalTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    createForm();
    window()->show();
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    pages()->setCurrentIndex(1);
  }

  QTabWidget* pages() const { return widget<QTabWidget>(form->PageControl1); }
  QLineEdit* box() const { return widget<QLineEdit>(form->edInterval); }
  QComboBox* units() const { return widget<QComboBox>(form->cboInterval); }

  // Replaces the box's text by typing, as the user would.
  void type(const QString& keys) {
    box()->setFocus(Qt::MouseFocusReason);
    box()->selectAll();
    QTest::keyClick(box(), Qt::Key_Backspace);
    QTest::keyClicks(box(), keys);
  }

  // Letters cannot be typed; hexadecimal figures with letters are pasted.
  void enter(const QString& text) {
    if (text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) {
      box()->setFocus(Qt::MouseFocusReason);
      QApplication::clipboard()->setText(text);
      box()->selectAll();
      box()->paste();
    } else {
      type(text);
    }
  }

  // Brings a page to the front as the user does, with a click on its tab.
  void clickTab(int index) {
    QTabBar* tabs = pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    ASSERT_EQ(pages()->currentIndex(), index);
  }

  // Picks a unit with the keyboard in the list, which takes the focus first.
  void pickUnit(int index) {
    QComboBox* units = this->units();
    units->setFocus(Qt::MouseFocusReason);
    // At most one key per entry: a key that stops moving cannot hang the test.
    for (int keys = units->count(); keys > 0 && units->currentIndex() != index; --keys)
      QTest::keyClick(units, units->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }

  void apply() { QTest::mouseClick(widget(form->btnApply), Qt::LeftButton); }

  QString shown() const { return box()->text(); }
  intptr_t held() const { return form->edInterval->Tag; }
  static int32_t stored() {
    return ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue);
  }
};

TEST_F(IntervalTest, TheDefaultShowsInEveryUnitAndApplyWritesIt) {
  const char* inUnits[] = {"604800", "10080", "168", "7"};
  for (int unit : {1, 2, 3, 0}) {
    pickUnit(unit);
    EXPECT_EQ(shown(), inUnits[unit]) << unit;
    EXPECT_EQ(held(), 604800);
  }
  apply();
  EXPECT_EQ(stored(), 604800);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(IntervalTest, NinetySecondsTruncateInLargerUnitsAndComeBack) {
  type("90");
  pickUnit(1);
  EXPECT_EQ(held(), 90);
  EXPECT_EQ(shown(), "1");
  pickUnit(2);
  EXPECT_EQ(shown(), "0");
  pickUnit(3);
  EXPECT_EQ(shown(), "0");
  pickUnit(0);
  EXPECT_EQ(shown(), "90");
  // Passing through the box while it shows "1" minute commits 60 seconds.
  pickUnit(1);
  box()->setFocus(Qt::MouseFocusReason);
  apply();
  EXPECT_EQ(held(), 60);
  EXPECT_EQ(stored(), 60);
}

TEST_F(IntervalTest, NegativeHeldValuesTruncateTowardZero) {
  type("-90");
  pickUnit(1);
  EXPECT_EQ(shown(), "-1");
  EXPECT_EQ(held(), -90);
}

TEST_F(IntervalTest, TypedTextCommitsInTheUnitSelectedWhileTyping) {
  struct Case {
    int unit;
    const char* typed;
    intptr_t held;
  };
  const Case cases[] = {
      {1, " 12", 720},
      {0, "$10", 16},
      {0, "+7", 7},
      {0, "0x1F", 31},
      {2, "X2", 7200},
      {0, "$FFFFFFFF", -1},
      {1, "35791394", 2147483640},
      {3, "-24855", -2147472000},
  };
  for (const Case& c : cases) {
    pickUnit(c.unit);
    enter(c.typed);
    widget(form->btnApply)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(held(), c.held) << c.typed;
    EXPECT_EQ(shown(), c.typed) << "the text stays as typed";
  }
}

TEST_F(IntervalTest, TextThatIsNoNumberOrDoesNotFitIsIgnored) {
  struct Case {
    int unit;
    const char* typed;
  };
  const Case cases[] = {
      {0, "2147483648"},
      {0, "1.5"},
      {0, "12 "},
      {0, ""},
      {0, "-"},
      {0, "$"},
      {0, "0x"},
      {0, "$100000000"},
      {0, "--5"},
      // Products beyond 32 bits are refused, never wrapped.
      {1, "35791395"},
      {2, "596524"},
      {3, "24856"},
      {3, "-24856"},
      {1, "$7FFFFFFF"},
  };
  for (const Case& c : cases) {
    pickUnit(0);
    type("300");
    pickUnit(c.unit);
    LogCapture log("chronalt.interval.info=true");
    enter(c.typed);
    units()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(held(), 300) << c.typed;
    EXPECT_EQ(shown(), c.typed) << c.typed;
    EXPECT_EQ(units()->currentIndex(), c.unit);
    const std::vector<std::string> logged = log.texts("chronalt.interval");
    ASSERT_EQ(logged.size(), 1u) << c.typed;
    EXPECT_EQ(logged[0].rfind("Ignored", 0), 0u) << logged[0];
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(IntervalTest, ZeroAndNegativeAreAppliedAndReadBackAsTheDefault) {
  type("-5");
  apply();
  EXPECT_EQ(stored(), -5);
  EXPECT_EQ(static_cast<uint32_t>(stored()), 4294967291u);
  EXPECT_EQ(form->ReadPollInterval(), 604800);

  type("0");
  apply();
  EXPECT_EQ(stored(), 0);
  EXPECT_EQ(form->ReadPollInterval(), 604800);
}

TEST_F(IntervalTest, EnteringThePageAgainReloadsTheHeldValueAndKeepsTheText) {
  WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue, 3600);
  pickUnit(3);
  type("2");
  clickTab(0);
  EXPECT_EQ(held(), 172800) << "leaving the box for the tab committed the figure";
  clickTab(1);
  EXPECT_EQ(held(), 3600);
  EXPECT_EQ(shown(), "2");
  EXPECT_EQ(units()->currentIndex(), 3);
  apply();
  EXPECT_EQ(stored(), 3600);
}

TEST_F(IntervalTest, LettersAreRefusedAtTheKeyboard) {
  type("1a2Z3");
  EXPECT_EQ(shown(), "123");
  type("-$ +5");
  EXPECT_EQ(shown(), "-$ +5");
  // A letter outside ASCII passes.
  QTest::sendKeyEvent(QTest::Click, box(), Qt::Key_Eacute, QStringLiteral("\u00e9"),
                      Qt::NoModifier);
  EXPECT_EQ(shown(), QStringLiteral("-$ +5\u00e9"));
  type("42");
  QTest::keyClick(box(), Qt::Key_Backspace);
  EXPECT_EQ(shown(), "4");
  // Pasted text is not filtered; the shortcut itself is not a letter.
  QApplication::clipboard()->setText("x9");
  ASSERT_EQ(QApplication::clipboard()->text(), "x9");
  box()->selectAll();
  QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(shown(), "x9");
}

TEST_F(IntervalTest, KeyFilterHandlerNullsOnlyAsciiLetters) {
  for (char16_t key = 0; key < 0x300; ++key) {
    char16_t filtered = key;
    form->edIntervalKeyPress(form->edInterval, filtered);
    const bool letter = (key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z');
    EXPECT_EQ(filtered, letter ? 0 : key) << static_cast<int>(key);
  }
}

TEST_F(IntervalTest, DeactivatingTheWindowIsNoLeave) {
  type("77");
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(box(), &away);
  EXPECT_EQ(held(), 604800);
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(box(), &popup);
  EXPECT_EQ(held(), 604800);
  widget(form->Memo1)->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(held(), 77);
}

TEST_F(IntervalTest, ApplyWithoutRightsSaysSoAndChangesNothingOnThePage) {
  pickUnit(1);
  type("15");
  // A hive folder that is a file: nothing can be created or written there.
  QTemporaryDir other;
  const std::string blocked = other.path().toStdString() + "/file";
  { QFile(QString::fromStdString(blocked)).open(QIODevice::WriteOnly); }
  setenv("CHRONALT_HIVE_DIR", blocked.c_str(), 1);
  apply();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Insuffient Access Rights");
  EXPECT_EQ(held(), 900);
  EXPECT_EQ(shown(), "15");
  EXPECT_EQ(units()->currentIndex(), 1);
}

TEST(IntegerSyntax, RunTimeRules) {
  const std::pair<const char16_t*, std::optional<int32_t>> cases[] = {
      {u"0", 0},
      {u"604800", 604800},
      {u"   42", 42},
      {u"+42", 42},
      {u"-42", -42},
      {u" -0012", -12},
      {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},
      {u"2147483648", std::nullopt},
      {u"-2147483649", std::nullopt},
      {u"99999999999999999999", std::nullopt},
      {u"$10", 16},
      {u"x10", 16},
      {u"X10", 16},
      {u"0x10", 16},
      {u"0X1f", 31},
      {u"-$10", -16},
      {u"$FFFFFFFF", -1},
      {u"$80000000", INT32_MIN},
      {u"-$80000000", INT32_MIN},
      {u"$0000000010", 16},
      {u"$100000000", std::nullopt},
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u"+", std::nullopt},
      {u"-", std::nullopt},
      {u"$", std::nullopt},
      {u"0x", std::nullopt},
      {u"$G", std::nullopt},
      {u"12 ", std::nullopt},
      {u"1.5", std::nullopt},
      {u"1e3", std::nullopt},
      {u"\t12", std::nullopt},
      {u"+-1", std::nullopt},
      {u"\u0661\u0662", std::nullopt},
      {u"１２", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(forms::parseInteger(text), value) << QString::fromUtf16(text).toStdString();
  }
  EXPECT_EQ(forms::parseInteger(std::u16string_view(u"1\0"
                                                    "2",
                                                    3)),
            std::nullopt);
}

}  // namespace
}  // namespace chronalt::test
