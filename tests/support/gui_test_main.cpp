#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/forms/forms.h"
#include "tests/support/no_clock_rights.h"

int main(int argc, char** argv) {
  if (!chronalt::test::dropClockRights()) {
    std::fprintf(stderr, "refusing to run: could not give up the right to set the clock\n");
    return 1;
  }
#ifndef _WIN32
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
  std::setlocale(LC_ALL, "");
  TApplication program(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
