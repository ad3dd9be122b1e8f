#pragma once
// TConsoleCommand: runs a command line as a child process and delivers its
// output, line by line while it comes, into a line list on the thread that
// called ExecuteAndWait (the user-interface thread).
//
// The output comes from an output source (outputsource.h): by default the
// command line run as a child process (childprocess.h), or the source that
// Source makes, such as a privileged helper's stream of the same command.
//
// One worker thread per run reads the source chunk by chunk and feeds the
// chunks to a ConsoleOutput (consoleoutput.h): lines assembled, cut at
// kMaxLineBytes, decoded (localetext.h), and handed over to the
// calling thread in batches, the completed lines of a chunk at once and the
// line in progress at most every kLineInProgressInterval. The worker waits
// until each batch has been applied inside one beginUpdate/endUpdate of
// OutputLines (rules in linelist.h). Once the command has ended, its last
// chunk is read and a line in progress that was never completed is delivered
// once more. Then OnTerminated is raised on the calling thread with the exit
// code (Linux: 128 + the signal number when the child was killed by a signal), and
// the run ends.
//
// ExecuteAndWait keeps processing the calling thread's events while it waits
// (callerthread.h), so a second run may start and end inside the first one's
// wait. When the application is asked to quit during the wait, the source is
// killed (the child and what it started) and the wait goes on until the run
// has ended; on Windows the quit message is then posted again.
//
// A command that cannot be started still raises OnTerminated (exit code 127
// when the program is not found, 126 otherwise), adds nothing to OutputLines,
// and makes ExecuteAndWait raise Exception "<command line> doesn't exist.".
//
// Linux: a QCoreApplication must exist, and ExecuteAndWait runs on a thread
// with a Qt event dispatcher. Windows: any thread; it gets a hidden window of
// its own for the run. The object must outlive ExecuteAndWait.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/consolecommand/linelist.h"
#include "platform/consolecommand/outputsource.h"
#include "platform/rtl/classes.h"

class TConsoleCommand : public TComponent {
 public:
  using TTerminateEvent = std::function<void(TConsoleCommand* Sender, uint32_t ExitCode)>;
  using TSourceFactory = std::function<std::unique_ptr<chronalt::console::OutputSource>()>;

  explicit TConsoleCommand(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  std::string CommandLine;
  // Makes the run's output source as the run starts; when empty, the
  // command line runs as a child process here.
  TSourceFactory Source;
  // Receives the output; none is kept when null.
  chronalt::console::LineList* OutputLines = nullptr;
  TTerminateEvent OnTerminated;

  // Runs the command; returns its exit code once it has ended and
  // OnTerminated has been handled. An exception raised by OnTerminated or by
  // OutputLines reaches the caller after the run has ended.
  uint32_t ExecuteAndWait();

 private:
  bool running_ = false;
};
