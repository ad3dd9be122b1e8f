#pragma once
// The window's end of the privileged helper: starts it through the
// elevation program (pkexec, by its path), keeps the channel over the helper's standard
// input and output, and asks it for the three acts (protocol.h).
//
// The helper is started without a shell, in a session of its own, so the
// elevation program finds no terminal to ask a password on: it asks through
// the desktop's polkit agent, or fails. Until the helper greets, the client is
// Starting; then Connected; Unavailable once the start failed, was declined
// or cancelled, or the helper has gone. Only a Connected client asks: the
// acts never wait for a password.
//
// Threads: every member may be called from any thread. One reader thread of
// the client's own takes the helper's replies and hands each to the request
// it answers; it never waits for a consumer. Destroying the client closes the
// channel, so the helper ends with its verbs, and waits for it to end.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/privileged/protocol.h"

namespace chronalt::privileged {

enum class HelperState { NotStarted, Starting, Connected, Unavailable };

struct ClientCore;

// A verb running in the helper: its output as it comes, then its end.
class VerbStream {
 public:
  enum class Event { Output, Exited, NotStarted, Lost, TimedOut };

  virtual ~VerbStream() = default;
  // Waits for the next event, at most `limit` (none: until one comes): Output
  // with bytes (never empty); Exited with the verb's status; NotStarted with
  // the errno of the helper's refusal; Lost when the helper went away first
  // (nothing follows these three); TimedOut when none came in time.
  virtual Event next(std::string& bytes, int& code,
                     std::optional<std::chrono::milliseconds> limit = std::nullopt) = 0;
  // Asks the helper to end the verb; its Exited event still follows.
  virtual void cancel() = 0;
};

class HelperClient {
 public:
  HelperClient();
  ~HelperClient();
  HelperClient(const HelperClient&) = delete;
  HelperClient& operator=(const HelperClient&) = delete;

  // Starts `argv` (argv[0] a path, never looked up on PATH) with its
  // standard input and output as the channel, its standard error ours.
  // Returns at once; once only.
  void start(const std::vector<std::string>& argv);
  HelperState state() const;
  // Waits while the state is Starting, at most `limit`; the state then.
  HelperState waitWhileStarting(std::chrono::milliseconds limit) const;
  // The helper's process id while it runs (0 before and after).
  int pid() const;

  // Sets the clock to the instant, read now: the helper adds the time that
  // passes until it sets it. The errno of the setting (0: set), or nothing
  // when not connected. An instant the protocol cannot carry (before 1970,
  // after 9999) is refused here with EINVAL.
  std::optional<int> setClock(const timespec& instant);
  // Stores the poll interval: 0, the errno of the failure, or nothing when
  // not connected.
  std::optional<int> writePollInterval(int32_t value);
  // Runs a verb; null when not connected.
  std::shared_ptr<VerbStream> runVerb(Verb verb);

 private:
  std::shared_ptr<ClientCore> core_;
};

}  // namespace chronalt::privileged
