#pragma once
// Command lines of the tests' child program (console_child.cpp), built from
// its steps. Linux: the program's path (CONSOLE_CHILD); Windows: its file
// name, found beside the test program as Windows finds a program named
// without a path. A step with blanks or quotes is quoted the way both
// systems split a command line.

#include <initializer_list>
#include <string>

namespace chronalt::test {

inline std::string quotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

inline std::string childCommand(std::initializer_list<std::string> steps) {
  std::string commandLine = quotedArgument(CONSOLE_CHILD);
  for (const std::string& step : steps) commandLine += " " + quotedArgument(step);
  return commandLine;
}

}  // namespace chronalt::test
