// Program entry: the application object, the main window, the message loop.

#include <clocale>

#include "app/SystemParts.h"
#include "netclock/enginebinding.h"
#include "platform/forms/forms.h"

int main(int argc, char** argv) {
  // The date and time texts follow the user's locale.
  std::setlocale(LC_ALL, "");

  // Units that need start-up work (the network time engine's binding) are
  // made ready here, before the application object and the window exist.
  chronalt::netclock::EngineBinding engineBinding;

  // The application object, Application while it lives. Its title stays the
  // executable's name: it captions the message boxes.
  TApplication Program(argc, argv);
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->SetIcon("clock");

  // The form is destroyed once the loop has ended, not on close: a close
  // during a synchronisation must leave the window to the handler still
  // running in it.
  return chronalt::app::runMainForm();
}
