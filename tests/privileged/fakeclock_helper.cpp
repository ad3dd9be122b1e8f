// The privileged helper for tests that expect the clock to be set: the same
// program over the fake clock setter, which it checks is in place first.

#include <cstdio>

#include "fake_clock.h"
#include "helpersession.h"

int main() {
  if (!chronalt::test::fakeClockActive()) {
    std::fputs("refusing to run: the fake clock setter is not in place\n", stderr);
    return 1;
  }
  return chronalt::privileged::serveWindow();
}
