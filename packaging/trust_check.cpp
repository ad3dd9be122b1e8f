// chronalt-trust-check PATH...: run by the install, not installed. Exit
// status 0 when root alone may change every PATH (and every folder above
// it), else 1 with the first that others may change and why.

#include <cstdio>
#include <string>

#include "platform/posix/trustedpath.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string why;
    if (!chronalt::posix::trustedPath(argv[i], 0, why)) {
      std::printf("%s\n", why.c_str());
      return 1;
    }
  }
  return 0;
}
