#pragma once
// The helper's three acts, each on validated values only: nothing here takes
// a path or a command from the window.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/uniquefd.h"
#include "platform/privileged/helpersession.h"
#include "platform/privileged/protocol.h"

namespace chronalt::privileged {

// The user on whose behalf the helper acts: pkexec's PKEXEC_UID, else this
// process's real user.
uid_t requestingUser();

// Sets the system clock to the request's instant plus the time that has
// passed since the window read it (CLOCK_MONOTONIC), so a request that
// waited is never set late: 0, or the errno of the refusal: EINVAL for a
// moment that lies ahead, ETIMEDOUT for one older than kMaxClockRequestAge
// (what went wrong then in `why`). The setting and its outcome go to the
// system log with the requesting user.
int setClock(const Request& request, uid_t requester, std::string& why);

// Stores the poll interval in the system hive (an atomic replacement of the
// hive file); 0, or the errno of the failure (EIO when none was given) with
// what went wrong in `why`.
int writePollInterval(int32_t value, std::string& why);

// The environment a verb's children get: only the variables of ours that
// the setup names.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const HelperSetup& setup);
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

// One time-service verb running as a child: the setup's time-service
// program, with the verb as its only argument, in a session of its own,
// reading nothing, its standard output and error on one pipe.
class VerbProcess {
 public:
  // Starts the verb; 0 or the errno of the failure.
  int start(Verb verb, const std::string& program, char* const* environment);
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
