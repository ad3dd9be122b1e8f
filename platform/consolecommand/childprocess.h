#pragma once
// The console command's own output source: the command line run as a child
// process, with the caller's environment and working directory; standard
// output and standard error share one pipe, standard input is a pipe never
// written to or closed before the source goes. Each read takes everything
// the pipe holds; once the child has ended, the pipe is read one last time
// (descendants that still hold it are not waited for). Killing ends the
// child and what it started.
//
// Linux: started without a shell (arguments split by the rules of
// commandline.h, the program looked up on PATH), in a session of its own (no
// controlling terminal), inheriting no other descriptor; killing ends its
// process group.
// Windows: CreateProcessW of the command line exactly as it stands, without
// an application name (the program found as Windows finds one named without
// a path), in a new console whose window is hidden, at the normal priority
// class, in a job of its own where Windows allows one (killing ends the
// job, else the child alone).

#include <cstdint>
#include <memory>
#ifndef _WIN32
#include <csignal>
#endif
#include <string>

#include "platform/consolecommand/outputsource.h"

namespace chronalt::console {

// The exit code of a child the source killed: 128 + SIGKILL on Linux; on
// Windows the one its processes are ended with, as the system's task list
// ends a process.
#ifdef _WIN32
inline constexpr uint32_t kKilledExitCode = 1;
#else
inline constexpr uint32_t kKilledExitCode = 128 + SIGKILL;
#endif

std::unique_ptr<OutputSource> childProcessSource(std::string commandLine);

}  // namespace chronalt::console
