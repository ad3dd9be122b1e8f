#pragma once
// Running the service tools: each as a child process with an argument
// vector, found on PATH, never through a shell, with nothing to read on its
// standard input.

#include <cstdint>
#include <string>
#include <vector>

namespace chronalt::timesvc {

struct ToolResult {
  bool started = false;
  int exitCode = 0;    // 128 + the signal number when killed by a signal
  std::string output;  // standard output, when captured
};

// The tool writes to our standard output and error directly (flushed first),
// so its text appears where ours does, in order.
ToolResult runTool(const std::vector<std::string>& argv);
// The tool's standard output is captured; its standard error is ours.
ToolResult captureTool(const std::vector<std::string>& argv);

// The argument vector as one line, for showing what is run.
std::string commandText(const std::vector<std::string>& argv);

}  // namespace chronalt::timesvc
