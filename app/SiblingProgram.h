#pragma once
// A program installed beside the running executable (the privileged helper,
// the time-service helper), whose path a test may replace. Used on the
// user-interface thread.

#include <string>

namespace chronalt::app {

class SiblingProgram {
 public:
  explicit SiblingProgram(const char* name) : name_(name) {}

  // The replacement while one is set, else the program of that name in the
  // running executable's folder.
  std::string path() const;
  // Seam for tests: sets the replacement, returning the one it replaces;
  // empty restores the program beside the executable.
  std::string replace(std::string program);

 private:
  const char* name_;
  std::string replacement_;
};

}  // namespace chronalt::app
