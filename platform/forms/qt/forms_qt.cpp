// The form, the application object and the screen's cursor on Qt.

#include <QApplication>
#include <QCursor>
#include <exception>

#include "cmake/buildconfig.h"
#include "platform/forms/forms.h"
#include "platform/forms/qt/artwork.h"
#include "platform/forms/qt/designfont.h"
#include "platform/forms/qt/peer.h"
#include "platform/forms/qt/widgets.h"

using chronalt::forms::widgetOf;

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, nullptr, chronalt::forms::makePeer(new chronalt::forms::FormWidget),
                  false) {}

void TForm::SetCaption(const std::string& Value) {
  widgetOf(*this).setWindowTitle(chronalt::forms::toQt(Value));
}

void TForm::SetClientSize(int AClientWidth, int AClientHeight) {
  widgetOf(*this).setFixedSize(AClientWidth, AClientHeight);
}

void TForm::Show() { widgetOf(*this).show(); }

void TForm::ApplyTabChain() {
  const std::vector<TWinControl*> chain = TabChain();
  for (size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(&widgetOf(*chain[i - 1]), &widgetOf(*chain[i]));
  }
}

TApplication::TApplication(int& ArgC, char** ArgV)
    : TComponent(nullptr), FPeer(new chronalt::forms::ApplicationPeer(ArgC, ArgV)) {
  QApplication::setApplicationVersion(QStringLiteral(CHRONALT_VERSION));
  // Every window's font, and the one Qt lays text out in before a widget has
  // its own (an edit box does so as it is made): no other face is loaded.
  QApplication::setFont(chronalt::forms::designFont());
  Application = this;
}

void TApplication::Initialize() {
  if (FPeer->host) return;
  // The engine's wait serves Qt's events while a synchronisation runs.
  FPeer->host = std::make_unique<chronalt::QtMessageHost>();
  FPeer->host->setUnhandledExceptionHandler([](std::exception_ptr error) {
    chronalt::forms::guarded([&] { std::rethrow_exception(error); });
  });
}

void TApplication::SetIcon(const std::string& ArtworkName) {
  QApplication::setWindowIcon(chronalt::forms::artworkIcon(chronalt::forms::toQt(ArtworkName)));
}

int TApplication::Run() {
  if (FMainForm != nullptr) FMainForm->Show();
  const int exitCode = QApplication::exec();
  DestroyComponents();
  return exitCode;
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

HWND__* TApplication::Handle() const { return nullptr; }

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  if (Value == crDefault) {
    QApplication::restoreOverrideCursor();
  } else if (FCursor == crDefault) {
    QApplication::setOverrideCursor(QCursor(chronalt::forms::cursorShape(Value)));
  } else {
    QApplication::changeOverrideCursor(QCursor(chronalt::forms::cursorShape(Value)));
  }
  FCursor = Value;
}
