#pragma once
// The helper's three acts, each on validated values only: nothing here takes
// a path or a command from the window.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/posix/uniquefd.h"
#include "platform/privileged/protocol.h"

namespace chronalt::privileged {

// Sets the system clock to the instant; 0 or the errno of the refusal.
int setClock(int64_t seconds, uint32_t milliseconds);

// Stores the poll interval in the system hive (an atomic replacement of the
// hive file); 0, or EIO with what went wrong in `why`.
int writePollInterval(int32_t value, std::string& why);

// One time-service verb running as a child: the time-service program beside
// this executable, with the verb as its only argument, in a session of its
// own, reading nothing, its standard output and error on one pipe.
class VerbProcess {
 public:
  // Starts the verb; 0 or the errno of the failure.
  int start(Verb verb);
  ~VerbProcess();

  int output() const { return output_.get(); }  // non-blocking read end
  int pidfd() const { return pidfd_.get(); }    // readable once the child ended
  // Ends the whole process group of the verb.
  void kill();
  // Reaps the ended child: its exit status (128 + the signal number when
  // killed).
  int reap();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  posix::Fd output_;
  posix::Fd pidfd_;
};

}  // namespace chronalt::privileged
