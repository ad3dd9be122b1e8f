/*
 * Splits a command line into arguments in one pass, carrying two flags: whether an argument has
 * begun and whether a quote is open.
 */
#include "commandline.h"

namespace chronalt::commandline {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;  // an argument has begun (possibly an empty quoted one)
  bool quoted = false;
  for (size_t i = 0; i < commandLine.size(); ++i) {
    char c = commandLine[i];
    // A backslash at the very end has nothing to escape and is kept as an ordinary character.
    if (c == '\\' && i + 1 < commandLine.size() &&
        (commandLine[i + 1] == '"' || commandLine[i + 1] == '\\')) {
      current += commandLine[++i];
      inArgument = true;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && isBlank(c)) {
      if (inArgument) args.push_back(std::move(current));
      // A moved-from string has no guaranteed content, so it is cleared before the next argument.
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

}  // namespace chronalt::commandline
