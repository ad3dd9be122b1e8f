#pragma once
// What the console command's tests need of the system they run on, with one
// interface: work for the user-interface thread's event processing, the
// application's quit, scratch files, and processes ended or looked at from
// outside. Qt and POSIX on Linux, the Windows API on Windows. The calling
// thread is the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace chronalt::test {

// Runs `work` on this thread from its event processing (a run's wait
// included), once `milliseconds` have passed.
void runLater(int milliseconds, std::function<void()> work);
// Runs `work` every `milliseconds` from this thread's event processing for
// as long as it lives.
class Ticker {
 public:
  Ticker(int milliseconds, std::function<void()> work);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Asks the application to quit, as closing its window does.
void askToQuit();
// The application's own message loop, as the program runs it, until a quit
// ends it: true; false when `boundMilliseconds` passed first.
bool runMainLoop(int boundMilliseconds);

// A path of its own in the system's scratch folder (not made).
std::string scratchPath(const std::string& name);

// Ends a process from outside; the exit code it then reports.
uint32_t endProcess(long pid);
// Whether the process has ended (or is left for its parent to reap),
// waiting for that `waitMilliseconds` at most.
bool processGone(long pid, int waitMilliseconds = 1000);

}  // namespace chronalt::test
