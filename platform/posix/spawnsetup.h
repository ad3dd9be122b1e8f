#pragma once
// How the project starts a child process (posix_spawn): as a rule in a
// session of its own (no controlling terminal, one process group to end it
// by), signals unblocked and at their defaults whatever the caller had, and
// no descriptor of ours beyond the three standard ones it is given.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace chronalt::posix {

class SpawnSetup {
 public:
  // Own: a session of its own. Shared: the caller's session and process
  // group, for a tool that must end when its caller's group is ended.
  enum class Session { Own, Shared };

  explicit SpawnSetup(Session session = Session::Own) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (session == Session::Own) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr_, flags);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The child's standard descriptor `target` is our `fd`.
  void redirect(int target, int fd) { posix_spawn_file_actions_adddup2(&actions_, fd, target); }
  // The child's standard input reads nothing.
  void nothingToRead() {
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }

  // The file actions, ending with the closing of everything else; no
  // redirection may follow.
  const posix_spawn_file_actions_t* actions() {
    if (!complete_) posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    complete_ = true;
    return &actions_;
  }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  bool complete_ = false;
};

// Waits for a child of ours to end and reaps it: its exit status, 128 + the
// signal number when a signal ended it, or -1 when it cannot be reaped.
inline int reapChild(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace chronalt::posix
