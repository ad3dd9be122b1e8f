#include "platform/timesvc/tools.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/spawnsetup.h"
#include "platform/posix/uniquefd.h"

extern char** environ;

namespace chronalt::timesvc {

namespace {

ToolResult spawnTool(const std::vector<std::string>& argv, bool capture) {
  ToolResult result;
  std::fflush(stdout);
  std::fflush(stderr);
  posix::Fd readEnd;
  posix::Fd writeEnd;
  if (capture) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
  }
  // The tools share this program's process group: ending the step ends them.
  posix::SpawnSetup setup(posix::SpawnSetup::Session::Shared);
  // No tool is ever answered: one that asks would wait for ever.
  setup.nothingToRead();
  if (capture) setup.redirect(STDOUT_FILENO, writeEnd.get());
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (std::string& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, raw[0], setup.actions(), setup.attr(), raw.data(), environ);
  // Only the tool may hold the write end, so the pipe ends with it.
  writeEnd.reset();
  if (rc != 0) return result;
  result.started = true;
  if (capture) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  const int status = posix::reapChild(pid);
  result.exitCode = status < 0 ? 1 : status;
  return result;
}

}  // namespace

ToolResult runTool(const std::vector<std::string>& argv) { return spawnTool(argv, false); }

ToolResult captureTool(const std::vector<std::string>& argv) { return spawnTool(argv, true); }

std::string commandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  return text;
}

}  // namespace chronalt::timesvc
