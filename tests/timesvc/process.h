#pragma once
// Runs a program for a test and collects what it writes.

#include <string>
#include <vector>

namespace chronalt::test {

struct ProcessResult {
  int status = -1;     // the exit status (128 + the signal's number when one ended it); -1
                       // when it could not be run
  std::string output;  // standard output and error, interleaved
};

// Runs `argv` (the program found on PATH) with `env` as its whole
// environment, or ours when `env` is empty, and `input` waiting on its
// standard input; returns when it has ended.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {}, const std::string& input = {});

}  // namespace chronalt::test
