#pragma once
// A process as /proc/<pid>/stat shows it: its state and its parent.

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace chronalt::test {

struct ProcState {
  char state = 0;  // the state letter ('Z': left for its parent to reap); 0: no such process
  pid_t parent = 0;
};

inline ProcState procState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold anything; the fields follow its last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return {};
  ProcState found;
  std::istringstream(text.substr(close + 2)) >> found.state >> found.parent;
  return found;
}

// Ended: no such process, or one left for its parent to reap.
inline bool processEnded(pid_t pid) {
  const char state = procState(pid).state;
  return state == 0 || state == 'Z';
}

}  // namespace chronalt::test
