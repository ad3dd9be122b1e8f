// The window program as the window tests run it: its own entry's steps, with
// "Sync Now" aimed at the tests' Time Protocol server on loopback in place of
// the public one, and, with CHRONALT_FAKE_CLOCK set, the clock set through the
// fake setter (Wine refuses to set it, as the program itself sees without).
// Built from the program's sources beside the tests, never installed.

#include <clocale>
#include <cstdlib>

#include "app/SystemParts.h"
#include "netclock/enginebinding.h"
#include "netclock/netclock.h"
#include "platform/forms/forms.h"
#include "tests/support/fake_clock.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  chronalt::netclock::EngineBinding engineBinding;
  chronalt::netclock::setDefaultTimeServer(u"127.0.0.1");
  // The engine is loaded now: its clock setting can be pointed at the fake.
  if (std::getenv("CHRONALT_FAKE_CLOCK") != nullptr) chronalt::test::resetFakeClock();

  TApplication Program(argc, argv);
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->SetIcon("clock");
  return chronalt::app::runMainForm();
}
