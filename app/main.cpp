// Program entry: the application object, the main window, the message loop.

#include <QApplication>
#include <clocale>
#include <memory>

#include "Artwork.h"
#include "Elevation.h"
#include "Unit1.h"
#include "enginebinding.h"
#include "messages.h"
#include "qtmessagehost.h"

int main(int argc, char** argv) {
  // The date and time texts follow the user's locale.
  std::setlocale(LC_ALL, "");

  // Units that need start-up work (the network time engine's binding) are
  // made ready here, before the application object and the window exist.
  chronalt::netclock::EngineBinding engineBinding;

  QApplication Application(argc, argv);
  // The application title stays the executable's name: it captions the
  // message boxes. The main window gets its own taskbar entry as a top-level
  // window with the program's icon.
  QApplication::setWindowIcon(chronalt::app::programIcon());
  QApplication::setApplicationVersion(QStringLiteral(CHRONALT_VERSION));
  // The engine's wait serves Qt's events while a synchronisation runs.
  chronalt::QtMessageHost messageHost;
  messageHost.setUnhandledExceptionHandler([](std::exception_ptr error) {
    chronalt::forms::guarded([&] { std::rethrow_exception(error); });
  });

  // The window runs as the user; what needs root goes through the privileged
  // helper, asked for right after the window opens and ended after it.
  chronalt::app::Elevation elevation;

  // Deleted once the loop has ended, not on close: a close during a
  // synchronisation must leave the window to the handler still running in it.
  const std::unique_ptr<TForm1> form(Form1 = new TForm1);
  Form1->show();
  elevation.start();
  const int exitCode = QApplication::exec();
  Form1 = nullptr;
  return exitCode;
}
