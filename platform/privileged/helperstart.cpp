#include "platform/privileged/helperstart.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/trustedpath.h"

namespace chronalt::privileged {
namespace {

struct Limit {
  int resource;
  const char* name;
  rlimit value;
};

}  // namespace

void resetLimits() {
  signal(SIGXFSZ, SIG_IGN);
  const Limit limits[] = {
      {RLIMIT_FSIZE, "file size", {RLIM_INFINITY, RLIM_INFINITY}},
      {RLIMIT_NOFILE, "open files", {1024, 4096}},
      {RLIMIT_CORE, "core file size", {0, 0}},
  };
  for (const Limit& limit : limits) {
    if (setrlimit(limit.resource, &limit.value) != 0)
      std::fprintf(stderr, "chronalt-privileged: the limit of %s is left as it was: %s\n",
                   limit.name, std::strerror(errno));
  }
}

bool trustedPrograms(const HelperSetup& setup, std::string& why) {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0 || static_cast<size_t>(n) >= self.size()) {
    why = "this program's own path cannot be read";
    return false;
  }
  self.resize(static_cast<size_t>(n));
  return posix::trustedPath(self, ::geteuid(), why) &&
         posix::trustedPath(setup.timeService, ::geteuid(), why);
}

}  // namespace chronalt::privileged
