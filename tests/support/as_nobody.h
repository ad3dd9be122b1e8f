#pragma once
// Runs `body` in a child process as the unprivileged user nobody, for a test
// of what a user without rights may do (the tests run as root); its result
// is the child's exit code (0 = all as expected; 100 when the child could
// not become nobody, 200 when it did not exit).

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace chronalt::test {

inline int asNobody(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

}  // namespace chronalt::test
