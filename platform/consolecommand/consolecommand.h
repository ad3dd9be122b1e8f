#pragma once
// TConsoleCommand: runs a command line as a child process and delivers its
// output, line by line while it comes, into a line list on the thread that
// called ExecuteAndWait (the user-interface thread).
//
// The child is started without a shell: the command line is split into
// arguments by the rules of commandline.h and the program is looked up on
// PATH. It runs in a session of its own (no controlling terminal), with the
// caller's environment and working directory; standard output and standard
// error share one pipe, standard input is a pipe that is never written to or
// closed before the run ends, and no other descriptor is inherited.
//
// One worker thread per run reads the pipe, each read taking everything the
// pipe holds as one chunk, and feeds the chunks to a ConsoleOutput
// (consoleoutput.h): lines assembled, cut at kMaxLineBytes, decoded from the
// locale's charset, and handed over to the calling thread in batches, the
// completed lines of a chunk at once and the line in progress at most every
// kLineInProgressInterval. The worker waits until each batch has been applied
// inside one beginUpdate/endUpdate of OutputLines (rules in linelist.h). Once
// the child has ended, the pipe is read one last time and a line in progress
// that was never completed is delivered once more. Then OnTerminated is raised
// on the calling thread with the exit code (128 + the signal number when the
// child was killed by a signal), and the run ends.
//
// ExecuteAndWait keeps processing the calling thread's events while it waits,
// so a second run may start and end inside the first one's wait. When the
// application is asked to quit during the wait, the child's process group is
// killed and the wait goes on until the run has ended.
//
// A command that cannot be started still raises OnTerminated (exit code 127
// when the program is not found, 126 otherwise), adds nothing to OutputLines,
// and makes ExecuteAndWait raise Exception "<command line> doesn't exist.".
//
// A QCoreApplication must exist; ExecuteAndWait runs on a thread with a Qt
// event dispatcher. The object must outlive ExecuteAndWait.

#include <cstdint>
#include <functional>
#include <string>

#include "linelist.h"

class TConsoleCommand {
 public:
  using TTerminateEvent = std::function<void(TConsoleCommand* Sender, uint32_t ExitCode)>;

  TConsoleCommand() = default;
  TConsoleCommand(const TConsoleCommand&) = delete;
  TConsoleCommand& operator=(const TConsoleCommand&) = delete;

  std::string CommandLine;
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
