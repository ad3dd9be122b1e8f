#pragma once
// The console command's own output source: the command line run as a child
// process, started without a shell (arguments split by the rules of
// commandline.h, the program looked up on PATH), in a session of its own (no
// controlling terminal), with the caller's environment and working
// directory; standard output and standard error share one pipe, standard
// input is a pipe never written to or closed before the source goes, and no
// other descriptor is inherited. Each read takes everything the pipe holds;
// once the child has ended, the pipe is read one last time (descendants that
// still hold it are not waited for). Killing ends the child's process group.

#include <memory>
#include <string>

#include "outputsource.h"

namespace chronalt::console {

std::unique_ptr<OutputSource> childProcessSource(std::string commandLine);

}  // namespace chronalt::console
