#pragma once
// The administrator rights of a run. Right after the window opens, the
// program starts its privileged helper through pkexec (the build setting
// CHRONALT_PKEXEC, /usr/bin/pkexec, never looked up on PATH; one password
// prompt per run, kept for the session) and, while the helper is
// connected, the three acts that need root go through it: the clock setting
// (SetSystemTime's privileged setter), the poll interval's store and the
// repair steps. Declined, cancelled or without a polkit agent, the program
// runs without the rights and each act fails as it always did. Started as
// root, it needs no helper.
//
// One Elevation per program, created and used on the user-interface thread;
// connectedHelper() and the clock setter may be used from any thread while it
// lives.

#include <string>

#include "platform/privileged/helperclient.h"

namespace chronalt::app {

class Elevation {
 public:
  Elevation();
  ~Elevation();
  Elevation(const Elevation&) = delete;
  Elevation& operator=(const Elevation&) = delete;

  // Starts the helper unless this process runs as root.
  void start();
  // Starts the helper whoever runs this process (tests run as root).
  void startHelper();

  privileged::HelperClient& helper() { return helper_; }

 private:
  privileged::HelperClient helper_;
};

// The helper of the living Elevation while it is connected; null otherwise.
privileged::HelperClient* connectedHelper();

// Seam for tests: the helper program pkexec is asked to start, returning the
// one it replaces; empty restores the one beside the running executable.
std::string setPrivilegedHelperProgram(std::string program);
// Seam for tests: the program that starts the helper in pkexec's place,
// returning the one it replaces; empty restores CHRONALT_PKEXEC.
std::string setElevationProgram(std::string program);

}  // namespace chronalt::app
