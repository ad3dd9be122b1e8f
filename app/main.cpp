// Program entry: the application object, the main window, the message loop.

#include <clocale>

#include "app/Elevation.h"
#include "app/Unit1.h"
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

  // The window runs as the user; what needs root goes through the privileged
  // helper, asked for right after the window opens and ended after it.
  chronalt::app::Elevation elevation;

  Application->CreateForm(Form1);
  Form1->Show();
  elevation.start();
  // The form is destroyed once the loop has ended, not on close: a close
  // during a synchronisation must leave the window to the handler still
  // running in it.
  return Application->Run();
}
