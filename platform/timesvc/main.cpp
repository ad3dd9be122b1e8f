// chronalt-timesvc: manages the machine's time service for the repair page.
// See verbs.h for what each verb does.

#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>

#include "platform/timesvc/verbs.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Each line reaches the reader as soon as it is written.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::optional<chronalt::shared::Verb> verb;
  if (argc == 2) verb = chronalt::shared::verbFromWord(argv[1]);
  if (!verb) {
    std::fputs("usage: chronalt-timesvc stop | unregister | register | start | resync\n", stderr);
    return chronalt::timesvc::kExitUsage;
  }
  try {
    return chronalt::timesvc::runVerb(*verb);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "chronalt-timesvc: %s\n", e.what());
    return chronalt::timesvc::kExitSoftware;
  }
}
