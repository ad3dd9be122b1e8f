#include "app/Unit1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>

#include "app/Artwork.h"
#include "app/MakerPages.h"
#include "netclock/netclock.h"
#include "platform/forms/designfont.h"
#include "platform/forms/messages.h"
#include "tzinfo/winTZinfo.h"

using chronalt::forms::Edit;
using chronalt::forms::guarded;
using chronalt::forms::Image;
using chronalt::forms::Label;

TForm1* Form1 = nullptr;

namespace {

constexpr int kClientWidth = 436;
constexpr int kClientHeight = 465;
const QColor kLinkColour(0, 128, 255);

QString q(const std::string& text) { return QString::fromStdString(text); }

Label* fixedLabel(QWidget* parent, const char* name, const QRect& bounds, const QString& caption) {
  return new Label(parent, name, bounds, caption, false);
}

Label* autoLabel(QWidget* parent, const char* name, const QRect& bounds, const QString& caption) {
  return new Label(parent, name, bounds, caption, true);
}

Label* wrappedLabel(QWidget* parent, const char* name, const QRect& bounds,
                    const QString& caption) {
  Label* label = fixedLabel(parent, name, bounds, caption);
  label->setWordWrap(true);
  return label;
}

void styleAsLink(QWidget* control) {
  QFont font = control->font();
  font.setUnderline(true);
  control->setFont(font);
  QPalette palette = control->palette();
  palette.setColor(QPalette::WindowText, kLinkColour);
  control->setPalette(palette);
  control->setCursor(Qt::PointingHandCursor);
}

QPushButton* button(QWidget* parent, const char* name, const QRect& bounds,
                    const QString& caption) {
  auto* result = new QPushButton(caption, parent);
  result->setObjectName(QString::fromLatin1(name));
  result->setGeometry(bounds);
  // No button of the window is a default button: Enter does not press one.
  result->setAutoDefault(false);
  return result;
}

QPlainTextEdit* memo(QWidget* parent, const char* name, const QRect& bounds) {
  auto* result = new QPlainTextEdit(parent);
  result->setObjectName(QString::fromLatin1(name));
  result->setGeometry(bounds);
  result->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  result->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  result->setTabChangesFocus(true);
  // A view of output, not an editor's buffer: an undo history would keep a
  // copy of every text the program put there.
  result->setUndoRedoEnabled(false);
  return result;
}

Image* picture(QWidget* parent, const char* name, const QRect& bounds, const char* artwork) {
  auto* result = new Image(parent, name, bounds);
  result->setPicture(chronalt::app::renderArtwork(QString::fromLatin1(artwork), bounds.size(),
                                                  qApp->devicePixelRatio()));
  return result;
}

QWidget* page(QTabWidget* pages, const char* name, const QString& caption) {
  auto* result = new QWidget;
  result->setObjectName(QString::fromLatin1(name));
  pages->addTab(result, caption);
  return result;
}

}  // namespace

TForm1::TForm1(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("Form1"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Chronalt v3.5"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(chronalt::forms::designFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);

  buildHeader();
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(8, 56, 422, 401);
  buildCurrentSettingsPage();
  buildIntervalPage();
  buildRepairPage();
  buildAboutPage();
  setTabOrders();
  PageControl1->setFocus();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(1000);
  // Without the engine the window still opens, with no component.
  guarded([this] { NetClock1 = new TNetClock(nullptr); });
  bindEvents();
  Timer1->start();

  guarded([this] { FormCreate(this); });
}

TForm1::~TForm1() {
  delete NetClock1;
  // The controls outlive this object's own members while the window is torn
  // down: focus moving among them then must not reach the handlers.
  edInterval->setOnExit({});
  edInterval->setOnKeyPress({});
}

void TForm1::buildHeader() {
  Image1 = new Image(this, "Image1", QRect(16, 16, 32, 32));
  Image1->setPicture(chronalt::app::renderArtwork(QStringLiteral("clock"), QSize(32, 32),
                                                  qApp->devicePixelRatio()));

  Label1 = autoLabel(this, "Label1", QRect(56, 14, 130, 13), QStringLiteral("Chronalt v3.5"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);

  Label2 = autoLabel(this, "Label2", QRect(56, 29, 168, 13),
                     QStringLiteral("Hawaii time now at %1").arg(chronalt::app::kHomePageName));
  styleAsLink(Label2);
}

void TForm1::buildCurrentSettingsPage() {
  QWidget* p = TabSheet2 = page(PageControl1, "TabSheet2", QStringLiteral("Current Settings"));

  Image3 = picture(p, "Image3", QRect(12, 11, 24, 24), "info");
  Label26 =
      autoLabel(p, "Label26", QRect(44, 17, 0, 13), QStringLiteral("Current Settings in Windows"));

  struct Row {
    Label** caption;
    const char* captionName;
    const char* captionText;
    Label** value;
    const char* valueName;
    int top;
    int valueTop;
  };
  const Row rows[] = {
      {&Label14, "Label14", "Local Time Now", &lblLocal, "lblLocal", 49, 49},
      {&Label13, "Label13", "Current UTC", &lblSystemUtc, "lblSystemUtc", 68, 68},
      {&Label12, "Label12", "Currently in", &lblCurrentMode, "lblCurrentMode", 88, 88},
      {&Label11, "Label11", "Standard Time Zone Name", &lblStdName, "lblStdName", 122, 125},
      {&Label10, "Label10", "Standard Time Zone Date", &lblStdDate, "lblStdDate", 141, 141},
      {&Label9, "Label9", "Standard Time Zone Bias", &lblStdBias, "lblStdBias", 160, 160},
      {&Label8, "Label8", "Daylight Time Zone Name", &lblDLname, "lblDLname", 197, 197},
      {&Label6, "Label6", "Daylight Time Zone Date", &lblDlDate, "lblDlDate", 216, 216},
      {&Label7, "Label7", "Daylight Time Zone Bias", &lblDlBias, "lblDlBias", 235, 235},
      {&Label5, "Label5", "Unadjusted UTC Bias", &lblUtcBias, "lblUtcBias", 262, 262},
  };
  for (const Row& row : rows) {
    *row.caption = fixedLabel(p, row.captionName, QRect(12, row.top, 200, 13),
                              QString::fromLatin1(row.captionText));
    // Value labels carry their own names until they are filled.
    *row.value = fixedLabel(p, row.valueName, QRect(261, row.valueTop, 136, 13),
                            QString::fromLatin1(row.valueName));
    (*row.value)->setAlignment(Qt::AlignRight | Qt::AlignTop);
  }

  Button3 = button(p, "Button3", QRect(322, 296, 75, 25), QStringLiteral("Change ..."));
}

void TForm1::buildIntervalPage() {
  QWidget* p = TabSheet1 =
      page(PageControl1, "TabSheet1", QStringLiteral("Synchronization Interval"));

  Image4 = picture(p, "Image4", QRect(16, 24, 24, 24), "sync");
  Label3 = wrappedLabel(p, "Label3", QRect(56, 24, 337, 41),
                        QStringLiteral("By default the Windows Time Service synchronizes with the "
                                       "time server once a week (every 604800 seconds)"));
  Label4 = wrappedLabel(p, "Label4", QRect(16, 71, 377, 38),
                        QStringLiteral("The synchronization interval can be changed to match your "
                                       "particular requirements"));
  // Created in tab order: Button2, cboInterval, edInterval, Memo1, btnApply.
  Button2 = button(p, "Button2", QRect(318, 171, 75, 25), QStringLiteral("&Sync Now"));
  cboInterval = new QComboBox(p);
  cboInterval->setObjectName(QStringLiteral("cboInterval"));
  cboInterval->setGeometry(143, 124, 169, 21);
  cboInterval->setEditable(false);
  edInterval = new Edit(p, "edInterval", QRect(16, 124, 121, 21));
  Memo1 = memo(p, "Memo1", QRect(16, 174, 296, 75));
  btnApply = button(p, "btnApply", QRect(318, 122, 75, 24), QStringLiteral("Apply"));
}

void TForm1::buildRepairPage() {
  QWidget* p = TabSheet3 = page(PageControl1, "TabSheet3", QStringLiteral("Repair Service"));

  Image2 = picture(p, "Image2", QRect(16, 16, 24, 24), "wand");
  Label15 = wrappedLabel(p, "Label15", QRect(56, 8, 345, 48),
                         QStringLiteral("Should you be experiencing problems with the Windows Time "
                                        "Service, it may no longer be installed correctly.  The "
                                        "following button steps will likely correct the issue.  "));
  Label** numbers[] = {&Label16, &Label17, &Label18, &Label19, &Label20};
  const char* numberNames[] = {"Label16", "Label17", "Label18", "Label19", "Label20"};
  for (int i = 0; i < 5; ++i) {
    *numbers[i] = autoLabel(p, numberNames[i], QRect(5, 76 + 31 * i, 10, 13),
                            QStringLiteral("%1.").arg(i + 1));
  }
  // Created in tab order: Memo2 first, then the five steps.
  Memo2 = memo(p, "Memo2", QRect(120, 64, 281, 169));
  btnStopService =
      button(p, "btnStopService", QRect(24, 70, 85, 25), QStringLiteral("Stop Service"));
  btnUnregister = button(p, "btnUnregister", QRect(24, 101, 85, 25), QStringLiteral("Unregister"));
  btnRegister = button(p, "btnRegister", QRect(24, 132, 85, 25), QStringLiteral("Register"));
  btnStartService =
      button(p, "btnStartService", QRect(24, 163, 85, 25), QStringLiteral("Start Service"));
  btnSync = button(p, "btnSync", QRect(24, 194, 85, 25), QStringLiteral("Sync Time"));
  Label27 = wrappedLabel(p, "Label27", QRect(24, 248, 350, 33),
                         QStringLiteral("If your time service is still not working correctly, it "
                                        "may be due to a windows bug .... visit this support page "
                                        "for for a step-by-step guide"));
  Label28 = autoLabel(p, "Label28", QRect(24, 287, 188, 13),
                      QStringLiteral("Advanced time-server trouble-shooting"));
  styleAsLink(Label28);
}

void TForm1::buildAboutPage() {
  QWidget* p = TabSheet4 = page(PageControl1, "TabSheet4", QStringLiteral("About"));

  Image5 = picture(p, "Image5", QRect(24, 16, 24, 24), "document");
  Label21 = wrappedLabel(p, "Label21", QRect(72, 16, 321, 81), QStringLiteral(" "));
  Label25 = wrappedLabel(p, "Label25", QRect(24, 103, 369, 42),
                         QStringLiteral("This software is designed for use with Microsoft Windows "
                                        "2000,  XP, Vista, Win7, and Win8. Administration rights "
                                        "are required."));
  Image6 = picture(p, "Image6", QRect(24, 159, 315, 42), "banner");
  Image6->setCursor(Qt::PointingHandCursor);
  Label22 = wrappedLabel(
      p, "Label22", QRect(24, 224, 361, 65),
      QStringLiteral("Chronalt is a free project that keeps your computer's clock right. Its "
                     "links lead to %1, which shows the exact local time of any place in the "
                     "world, compares time zones to help you plan meetings, and offers free "
                     "clocks for your own web site.")
          .arg(chronalt::app::kHomePageName));
  Label24 = autoLabel(p, "Label24", QRect(161, 295, 50, 13), QStringLiteral("Visit us at:"));
  Label23 = fixedLabel(p, "Label23", QRect(257, 295, 128, 13),
                       QString::fromLatin1(chronalt::app::kHomePageName));
  Label23->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Label23->setAutoSize(true);
  styleAsLink(Label23);
}

void TForm1::setTabOrders() {
  QWidget* chain[] = {PageControl1, Button3,         Button2, cboInterval,    edInterval,
                      Memo1,        btnApply,        Memo2,   btnStopService, btnUnregister,
                      btnRegister,  btnStartService, btnSync};
  for (size_t i = 1; i < std::size(chain); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm1::bindEvents() {
  auto onClick = [this](QPushButton* control, void (TForm1::*handler)(QObject*)) {
    connect(control, &QPushButton::clicked, this,
            [this, control, handler] { guarded([&] { (this->*handler)(control); }); });
  };
  onClick(Button3, &TForm1::Button3Click);
  onClick(Button2, &TForm1::Button2Click);
  onClick(btnApply, &TForm1::btnApplyClick);
  onClick(btnStopService, &TForm1::btnStopServiceClick);
  onClick(btnUnregister, &TForm1::btnUnregisterClick);
  onClick(btnRegister, &TForm1::btnRegisterClick);
  onClick(btnStartService, &TForm1::btnStartServiceClick);
  onClick(btnSync, &TForm1::btnSyncClick);

  using MouseDown = void (TForm1::*)(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  auto onPress = [this](auto* control, MouseDown handler) {
    control->setOnMouseDown(
        [this, control, handler](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
          guarded([&] { (this->*handler)(control, b, s, x, y); });
        });
  };
  onPress(Label2, &TForm1::Label2MouseDown);
  onPress(Label28, &TForm1::Label28MouseDown);
  onPress(Label23, &TForm1::Label23MouseDown);
  onPress(Image6, &TForm1::Image6MouseDown);

  // A click on a tab focuses the page control, so a control left on the old
  // page sees its leave before the page changes.
  PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    selectFirstControlOfPage();
    guarded([this] { PageControl1Change(PageControl1); });
  });
  // Only a pick by the user counts as a change, not a selection from code.
  connect(cboInterval, &QComboBox::activated, this,
          [this] { guarded([this] { cboIntervalChange(cboInterval); }); });
  edInterval->setOnExit([this] { guarded([this] { edIntervalExit(edInterval); }); });
  edInterval->setOnKeyPress(
      [this](char16_t& key) { guarded([&] { edIntervalKeyPress(edInterval, key); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(Timer1); }); });
}

void TForm1::selectFirstControlOfPage() {
  // Focus that followed the page change (keyboard page switching) lands on
  // the first control of the new page, not on the one last focused there.
  QWidget* page = PageControl1->currentWidget();
  QWidget* focused = QApplication::focusWidget();
  if (page == nullptr || focused == nullptr || !page->isAncestorOf(focused)) return;
  QWidget* start = PageControl1->tabBar();
  for (QWidget* w = start->nextInFocusChain(); w != nullptr && w != start;
       w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
        w->isEnabled()) {
      if (w != focused) w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TForm1::FormCreate(QObject*) {
  {
    // Bringing the first page to the front from code is not a page change.
    const QSignalBlocker noChange(PageControl1);
    PageControl1->setCurrentIndex(0);
  }
  cboInterval->addItem(QStringLiteral("seconds"));
  cboInterval->addItem(QStringLiteral("minutes"));
  cboInterval->addItem(QStringLiteral("hours"));
  cboInterval->addItem(QStringLiteral("days"));
  cboInterval->setCurrentIndex(0);
  const int32_t v = ReadPollInterval();
  edInterval->Tag = v;
  edInterval->setText(q(IntToStr(v)));
  Timer1Timer(nullptr);
  FillCurrentSettings();
}

void TForm1::Timer1Timer(QObject*) {
  lblSystemUtc->setText(q(DateTimeToStr(GetUTCNow())));
  lblLocal->setText(q(DateTimeToStr(Now())));
}

void TForm1::PageControl1Change(QObject*) {
  if (PageControl1->currentWidget() == TabSheet1) edInterval->Tag = ReadPollInterval();
}
