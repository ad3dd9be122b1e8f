// The window as it stands after creation: design, FormCreate, the clocks and
// the page change.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <set>

#include "app/Form1Controls.h"
#include "platform/forms/qt/artwork.h"
#include "platform/forms/qt/designfont.h"
#include "platform/forms/qt/widgets.h"
#include "platform/shared/servicefacts.h"
#include "tests/gui/private_localtime.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {
namespace {

using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

TEST_F(WindowTest, FormCreateLeavesTheFirstPageSecondsAndTheDefaultInterval) {
  createForm();
  EXPECT_EQ(widget<QTabWidget>(form->PageControl1)->currentIndex(), 0);
  EXPECT_EQ(widget<QTabWidget>(form->PageControl1)->currentWidget(), widget(form->TabSheet2));

  auto* units = control<QComboBox>("cboInterval");
  ASSERT_EQ(units->count(), 4);
  EXPECT_EQ(units->itemText(0), "seconds");
  EXPECT_EQ(units->itemText(1), "minutes");
  EXPECT_EQ(units->itemText(2), "hours");
  EXPECT_EQ(units->itemText(3), "days");
  EXPECT_EQ(units->currentIndex(), 0);

  EXPECT_EQ(control<QLineEdit>("edInterval")->text(), "604800");
  EXPECT_EQ(form->edInterval->Tag, 604800);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, FormCreateShowsTheStoredInterval) {
  {
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey(kPollIntervalKey, true));
    reg.WriteInteger(kPollIntervalValue, 900);
  }
  createForm();
  EXPECT_EQ(widget<QLineEdit>(form->edInterval)->text(), "900");
  EXPECT_EQ(form->edInterval->Tag, 900);
}

TEST_F(WindowTest, ClockLabelsAreFilledBeforeTheFirstTick) {
  createForm();
  // The timer runs from creation but has not ticked yet.
  QTimer* timer = forms::qt::timer(form->Timer1);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
  EXPECT_NE(text("lblLocal"), "lblLocal");
  EXPECT_NE(text("lblSystemUtc"), "lblSystemUtc");
  EXPECT_FALSE(text("lblLocal").empty());
  EXPECT_FALSE(text("lblSystemUtc").empty());
}

TEST_F(WindowTest, TimerTickRewritesTheClockLabels) {
  createForm();
  widget<QLabel>(form->lblLocal)->setText("stale");
  widget<QLabel>(form->lblSystemUtc)->setText("stale");
  QSignalSpy ticks(forms::qt::timer(form->Timer1), &QTimer::timeout);
  ASSERT_TRUE(ticks.wait(3000));
  EXPECT_NE(text("lblLocal"), "stale");
  EXPECT_NE(text("lblSystemUtc"), "stale");
}

// The date-time text of moment t on a clock at the offset (seconds east).
std::string wallClockText(time_t t, long offset) {
  const time_t local = t + offset;
  tm f{};
  gmtime_r(&local, &f);
  return DateTimeToStr(EncodeDate(static_cast<uint16_t>(f.tm_year + 1900),
                                  static_cast<uint16_t>(f.tm_mon + 1),
                                  static_cast<uint16_t>(f.tm_mday)) +
                       EncodeTime(static_cast<uint16_t>(f.tm_hour), static_cast<uint16_t>(f.tm_min),
                                  static_cast<uint16_t>(f.tm_sec), 0));
}

// The text shows the time at the offset as of one of the last three seconds.
testing::AssertionResult showsTimeAtOffset(const std::string& shown, long offset) {
  const time_t now = time(nullptr);
  for (time_t t = now; t > now - 3; --t)
    if (shown == wallClockText(t, offset)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "shows \"" << shown << "\", at " << offset << " s it is " << wallClockText(now, offset);
}

// With TZ unset the clock shows the system's zone, /etc/localtime; replaced
// while the window runs, the next tick shows the new zone. Nothing here
// calls tzset().
TEST_F(WindowTest, LocalClockFollowsAReplacedZoneFileAtTheNextTick) {
  std::string why;
  auto localTime = PrivateLocalTime::open(why);
  if (!localTime) GTEST_SKIP() << why;
  ScopedEnv tz("TZ");
  unsetenv("TZ");
  ASSERT_TRUE(localTime->use("/usr/share/zoneinfo/Asia/Tokyo"));
  createForm();
  EXPECT_TRUE(showsTimeAtOffset(text("lblLocal"), 9 * 3600));

  ASSERT_TRUE(localTime->use("/usr/share/zoneinfo/America/Sao_Paulo"));
  QSignalSpy ticks(forms::qt::timer(form->Timer1), &QTimer::timeout);
  ASSERT_TRUE(ticks.wait(3000));
  EXPECT_TRUE(showsTimeAtOffset(text("lblLocal"), -3 * 3600));
  form.reset();
  EXPECT_TRUE(localTime->leave());
}

TEST_F(WindowTest, LocalClockShowsTheDateAloneAtExactlyMidnight) {
  createForm();
  struct Case {
    TDateTime local;
    const char* shown;
  };
  const Case cases[] = {
      {EncodeDate(2024, 3, 10), "03/10/2024"},
      {EncodeDate(2024, 3, 10) + EncodeTime(0, 0, 0, 1), "03/10/2024 12:00:00 AM"},
      {EncodeDate(2024, 3, 9) + EncodeTime(23, 59, 59, 999), "03/09/2024 11:59:59 PM"},
  };
  for (const Case& c : cases) {
    static TDateTime fixed;
    fixed = c.local;
    {
      ScopedSeam now(rtl::setNowSource, [] { return fixed; });
      form->Timer1Timer(nullptr);
    }
    EXPECT_EQ(text("lblLocal"), c.shown);
  }
}

TEST_F(WindowTest, DesignTextsAreKeptExactly) {
  createForm();
  EXPECT_EQ(window()->windowTitle(), "Chronalt v3.5");
  const std::pair<const char*, const char*> texts[] = {
      {"Label1", "Chronalt v3.5"},
      {"Label26", "Current Settings in Windows"},
      {"Label14", "Local Time Now"},
      {"Label13", "Current UTC"},
      {"Label12", "Currently in"},
      {"Label11", "Standard Time Zone Name"},
      {"Label10", "Standard Time Zone Date"},
      {"Label9", "Standard Time Zone Bias"},
      {"Label8", "Daylight Time Zone Name"},
      {"Label6", "Daylight Time Zone Date"},
      {"Label7", "Daylight Time Zone Bias"},
      {"Label5", "Unadjusted UTC Bias"},
      {"Label3",
       "By default the Windows Time Service synchronizes with the time server once a week "
       "(every 604800 seconds)"},
      {"Label4",
       "The synchronization interval can be changed to match your particular requirements"},
      {"Label15",
       "Should you be experiencing problems with the Windows Time Service, it may no longer be "
       "installed correctly.  The following button steps will likely correct the issue.  "},
      {"Label16", "1."},
      {"Label20", "5."},
      {"Label27",
       "If your time service is still not working correctly, it may be due to a windows bug "
       ".... visit this support page for for a step-by-step guide"},
      {"Label28", "Advanced time-server trouble-shooting"},
      {"Label21", " "},
      {"Label25",
       "This software is designed for use with Microsoft Windows 2000,  XP, Vista, Win7, and "
       "Win8. Administration rights are required."},
      {"Label24", "Visit us at:"},
  };
  for (const auto& [name, caption] : texts) EXPECT_EQ(text(name), caption) << name;

  const std::pair<const char*, const char*> buttons[] = {
      {"Button3", "Change ..."},
      {"btnApply", "Apply"},
      {"Button2", "&Sync Now"},
      {"btnStopService", "Stop Service"},
      {"btnUnregister", "Unregister"},
      {"btnRegister", "Register"},
      {"btnStartService", "Start Service"},
      {"btnSync", "Sync Time"},
  };
  for (const auto& [name, caption] : buttons) {
    EXPECT_EQ(control<QPushButton>(name)->text().toStdString(), caption) << name;
  }

  const char* pages[] = {"Current Settings", "Synchronization Interval", "Repair Service", "About"};
  const char* sheets[] = {"TabSheet2", "TabSheet1", "TabSheet3", "TabSheet4"};
  auto* tabs = widget<QTabWidget>(form->PageControl1);
  ASSERT_EQ(tabs->count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tabs->tabText(i).toStdString(), pages[i]);
    EXPECT_EQ(tabs->widget(i)->objectName().toStdString(), sheets[i]);
  }
}

TEST_F(WindowTest, ValueLabelsNotWrittenKeepTheirNamesAndMemosStartEmpty) {
  createForm();
  // Everything on the first page is filled; the memos wait for their commands.
  for (const char* name : {"lblCurrentMode", "lblStdName", "lblStdDate", "lblStdBias", "lblDLname",
                           "lblDlDate", "lblDlBias", "lblUtcBias"}) {
    EXPECT_NE(text(name), name);
  }
  EXPECT_TRUE(control<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
  EXPECT_TRUE(control<QPlainTextEdit>("Memo2")->toPlainText().isEmpty());
}

TEST_F(WindowTest, ControlsSitWhereTheDesignPutsThem) {
  createForm();
  EXPECT_EQ(window()->size(), QSize(436, 465));
  EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
  const std::pair<const char*, QRect> places[] = {
      {"Image1", {16, 16, 32, 32}},         {"PageControl1", {8, 56, 422, 401}},
      {"lblLocal", {261, 49, 136, 13}},     {"Label11", {12, 122, 200, 13}},
      {"lblStdName", {261, 125, 136, 13}},  {"lblUtcBias", {261, 262, 136, 13}},
      {"Image3", {12, 11, 24, 24}},         {"Button3", {322, 296, 75, 25}},
      {"Image4", {16, 24, 24, 24}},         {"Label3", {56, 24, 337, 41}},
      {"edInterval", {16, 124, 121, 21}},   {"cboInterval", {143, 124, 169, 21}},
      {"btnApply", {318, 122, 75, 24}},     {"Memo1", {16, 174, 296, 75}},
      {"Button2", {318, 171, 75, 25}},      {"Label15", {56, 8, 345, 48}},
      {"btnStopService", {24, 70, 85, 25}}, {"btnSync", {24, 194, 85, 25}},
      {"Memo2", {120, 64, 281, 169}},       {"Label27", {24, 248, 350, 33}},
      {"Image5", {24, 16, 24, 24}},         {"Label21", {72, 16, 321, 81}},
      {"Image6", {24, 159, 315, 42}},       {"Label22", {24, 224, 361, 65}},
  };
  for (const auto& [name, place] : places) {
    EXPECT_EQ(control(name)->geometry(), place) << name;
  }
  // Labels that size themselves keep their design corner; Label23 is
  // right-aligned and keeps its right edge.
  EXPECT_EQ(control("Label1")->pos(), QPoint(56, 14));
  EXPECT_EQ(control("Label2")->pos(), QPoint(56, 29));
  EXPECT_EQ(control("Label28")->pos(), QPoint(24, 287));
  EXPECT_EQ(control("Label19")->pos(), QPoint(5, 169));
  EXPECT_EQ(control("Label23")->geometry().right(), 257 + 128 - 1);
  EXPECT_EQ(control("Label23")->y(), 295);
  // Each page's controls sit on their page.
  EXPECT_EQ(control("Memo2")->parentWidget(), widget(form->TabSheet3));
  EXPECT_EQ(control("Label23")->parentWidget(), widget(form->TabSheet4));
}

TEST_F(WindowTest, FontsAlignmentAndLinkStyle) {
  createForm();
  EXPECT_EQ(window()->font().pixelSize(), 11);
  if (forms::tahomaAvailable()) {
    EXPECT_EQ(QFontInfo(window()->font()).family(), "Tahoma");
  }
  EXPECT_TRUE(control("Label1")->font().bold());
  EXPECT_FALSE(control("Label14")->font().bold());
  EXPECT_TRUE(control<QLabel>("lblLocal")->alignment() & Qt::AlignRight);
  EXPECT_TRUE(control<QLabel>("Label23")->alignment() & Qt::AlignRight);
  EXPECT_TRUE(control<QLabel>("Label15")->wordWrap());
  for (const char* name : {"Label2", "Label28", "Label23"}) {
    QWidget* link = control(name);
    EXPECT_TRUE(link->font().underline()) << name;
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 128, 255)) << name;
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << name;
  }
  EXPECT_EQ(control("Image6")->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(control("Image6")->grab().toImage().isNull());
}

// How much a picture of text is inked: the sum of how far each pixel is from white.
double inkOf(const QPixmap& picture) {
  const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
  double ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += 255 - qGray(image.pixel(x, y));
  }
  return ink;
}

// Registered twice: at the screen's pixel ratio of 1 and at 2
// (QT_SCALE_FACTOR), where the window draws outlines instead of bitmaps.
TEST_F(WindowTest, TheTitleIsBoldAtThePixelRatioOfTheScreen) {
  createForm();
  window()->show();
  auto* title = control<QLabel>("Label1");
  QLabel regular(title->text());
  QFont font = title->font();
  font.setBold(false);
  regular.setFont(font);
  regular.setAlignment(title->alignment());
  regular.resize(title->size());
  QPalette white = regular.palette();
  white.setColor(QPalette::Window, Qt::white);
  regular.setPalette(white);
  regular.setAutoFillBackground(true);
  QLabel& bold = *title;
  bold.setPalette(white);
  bold.setAutoFillBackground(true);
  EXPECT_GT(inkOf(bold.grab()), 1.15 * inkOf(regular.grab()))
      << "at a pixel ratio of " << qApp->devicePixelRatio();
}

// Each picture at its place's size, from the pixels the build rendered: the
// whole of the place at the screen's ratio, and something drawn in it.
TEST_F(WindowTest, EveryPictureFillsItsPlaceAtAnyPixelRatio) {
  createForm();
  const std::pair<const char*, const char*> pictures[] = {
      {"Image1", "clock"}, {"Image3", "info"},     {"Image4", "sync"},
      {"Image2", "wand"},  {"Image5", "document"}, {"Image6", "banner"},
  };
  for (const auto& [name, drawing] : pictures) {
    const QSize place = control(name)->size();
    const QPixmap shown = static_cast<forms::ImageWidget*>(control(name))->picture();
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), place) << name;
    for (const qreal ratio : {1.0, 1.25, 2.0, 3.0}) {
      const QPixmap picture = forms::renderArtwork(QString::fromLatin1(drawing), place, ratio);
      EXPECT_EQ(picture.size(), (QSizeF(place) * ratio).toSize()) << name << " at " << ratio;
      EXPECT_EQ(picture.devicePixelRatio(), ratio);
      const QImage pixels = picture.toImage();
      int drawn = 0;
      for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) drawn += qAlpha(pixels.pixel(x, y)) > 0;
      }
      EXPECT_GT(drawn, pixels.width() * pixels.height() / 10) << name << " at " << ratio;
    }
  }
}

TEST_F(WindowTest, WindowHasCloseButtonOnly) {
  createForm();
  const Qt::WindowFlags flags = window()->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
}

QWidget* tabFrom(QWidget* start) {
  start->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  return QApplication::focusWidget();
}

TEST_F(WindowTest, TabOrderFollowsTheDesignOnEachPage) {
  createForm();
  window()->show();
  window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  auto* pages = widget<QTabWidget>(form->PageControl1);
  QTabBar* tabs = pages->tabBar();

  EXPECT_EQ(tabFrom(tabs), widget(form->Button3));
  EXPECT_EQ(tabFrom(widget(form->Button3)), tabs);

  pages->setCurrentIndex(1);
  QWidget* page2[] = {tabs,
                      widget(form->Button2),
                      widget(form->cboInterval),
                      widget(form->edInterval),
                      widget(form->Memo1),
                      widget(form->btnApply),
                      tabs};
  for (size_t i = 0; i + 1 < std::size(page2); ++i) {
    EXPECT_EQ(tabFrom(page2[i]), page2[i + 1]) << i;
  }

  pages->setCurrentIndex(2);
  QWidget* page3[] = {tabs,
                      widget(form->Memo2),
                      widget(form->btnStopService),
                      widget(form->btnUnregister),
                      widget(form->btnRegister),
                      widget(form->btnStartService),
                      widget(form->btnSync),
                      tabs};
  for (size_t i = 0; i + 1 < std::size(page3); ++i) {
    EXPECT_EQ(tabFrom(page3[i]), page3[i + 1]) << i;
  }
}

TEST_F(WindowTest, EnteringTheIntervalPageReloadsTheHeldValueOnly) {
  createForm();
  auto* pages = widget<QTabWidget>(form->PageControl1);
  widget<QLineEdit>(form->edInterval)->setText("12");
  widget<QComboBox>(form->cboInterval)->setCurrentIndex(1);
  {
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey(kPollIntervalKey, true));
    reg.WriteInteger(kPollIntervalValue, 3600);
  }
  // Another page first: nothing happens there.
  pages->setCurrentIndex(2);
  EXPECT_EQ(form->edInterval->Tag, 604800);
  pages->setCurrentIndex(1);
  EXPECT_EQ(form->edInterval->Tag, 3600);
  EXPECT_EQ(widget<QLineEdit>(form->edInterval)->text(), "12");
  EXPECT_EQ(widget<QComboBox>(form->cboInterval)->currentIndex(), 1);
}

TEST_F(WindowTest, PageChangeByTheUserRunsTheHandler) {
  createForm();
  window()->show();
  {
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey(kPollIntervalKey, true));
    reg.WriteInteger(kPollIntervalValue, 120);
  }
  auto* pages = widget<QTabWidget>(form->PageControl1);
  QTabBar* tabs = pages->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(form->edInterval->Tag, 120);
}

TEST_F(WindowTest, EscapeDoesNotCloseTheWindow) {
  createForm();
  window()->show();
  QTest::keyClick(window(), Qt::Key_Escape);
  EXPECT_TRUE(window()->isVisible());
}

TEST_F(WindowTest, KeyboardPageSwitchFocusesTheFirstControlOfTheNewPage) {
  createForm();
  window()->show();
  window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  auto* pages = widget<QTabWidget>(form->PageControl1);
  pages->setCurrentIndex(1);
  widget(form->edInterval)->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(widget(form->edInterval), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages->currentIndex(), 2);
  EXPECT_EQ(QApplication::focusWidget(), widget(form->Memo2));
  QTest::keyClick(widget(form->Memo2), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(QApplication::focusWidget(), widget(form->Button2)) << "not the box focused before";
}

TEST_F(WindowTest, WindowOpensCentredOnTheScreen) {
  createForm();
  window()->show();
  const QRect screen = window()->screen()->availableGeometry();
  const QPoint offset = window()->frameGeometry().center() - screen.center();
  EXPECT_LE(std::abs(offset.x()), 1);
  EXPECT_LE(std::abs(offset.y()), 1);
}

// The IDs the tests of both builds share name every control of the window,
// and each control carries its own.
TEST_F(WindowTest, EveryListedControlIdNamesAControlOfTheWindow) {
  createForm();
  std::set<uint16_t> ids;
  for (const app::Form1Control& listed : app::kForm1Controls) {
    const std::string name(listed.name);
    EXPECT_TRUE(ids.insert(listed.id).second) << name << " shares its ID";
    TComponent* component = form->FindComponent(name);
    ASSERT_NE(component, nullptr) << name;
    if (auto* control = dynamic_cast<TControl*>(component)) {
      EXPECT_EQ(control->ControlId(), listed.id) << name;
      EXPECT_EQ(widget(control)->objectName().toStdString(), name);
    }
  }
  // Every control of the window is listed.
  for (int i = 0; i < form->ComponentCount(); ++i) {
    if (auto* control = dynamic_cast<TControl*>(form->Components(i))) {
      EXPECT_NE(control->ControlId(), 0) << control->Name();
    }
  }
}

TEST(ScreenCursor, OneCursorOverridesEveryControlUntilDefault) {
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Screen->SetCursor(crHourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen->SetCursor(crArrow);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  Screen->SetCursor(crHourGlass);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

}  // namespace
}  // namespace chronalt::test
