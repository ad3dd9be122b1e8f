// Program entry: the application object, the main window, the message loop.

#include <QApplication>
#include <clocale>

#include "Artwork.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  // The date and time texts follow the user's locale.
  std::setlocale(LC_ALL, "");

  // Units that need start-up work (the network time engine's binding) are
  // made ready here, before the application object and the window exist.

  QApplication Application(argc, argv);
  // The application title stays the executable's name: it captions the
  // message boxes. The main window gets its own taskbar entry as a top-level
  // window with the program's icon.
  QApplication::setWindowIcon(chronalt::app::programIcon());

  Form1 = new TForm1;
  Form1->setAttribute(Qt::WA_DeleteOnClose);
  Form1->show();
  return QApplication::exec();
}
