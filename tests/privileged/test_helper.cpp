// The privileged helper as the tests run it from the build tree: the same
// program with the build's time-service program, whose verbs also get the
// tests' own variables (their root folder, their hive, the fake tools'
// switches). Built once over the real clock setter and once over the fake
// one, which that build checks is in place first.

#include <cstdio>

#include "platform/privileged/helpersession.h"
#ifdef CHRONALT_TEST_HELPER_FAKE_CLOCK
#include "tests/support/fake_clock.h"
#endif

int main() {
#ifdef CHRONALT_TEST_HELPER_FAKE_CLOCK
  if (!chronalt::test::fakeClockActive()) {
    std::fputs("refusing to run: the fake clock setter is not in place\n", stderr);
    return 1;
  }
#endif
  chronalt::privileged::HelperSetup setup = chronalt::privileged::installedSetup();
  setup.timeService = CHRONALT_TIMESVC_EXE;
  setup.childVariables.insert(setup.childVariables.end(),
                              {"CHRONALT_TIMESVC_ROOT", "CHRONALT_HIVE_DIR", "FAKE_*"});
  return chronalt::privileged::serveWindow(setup);
}
