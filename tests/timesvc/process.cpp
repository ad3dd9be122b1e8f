#include "tests/timesvc/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/spawnsetup.h"
#include "platform/posix/uniquefd.h"

extern char** environ;

namespace chronalt::test {

namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& input) {
  ProcessResult result;
  int out[2], in[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  posix::Fd outRead(out[0]), outWrite(out[1]);
  if (::pipe2(in, O_CLOEXEC) != 0) return result;
  posix::Fd inRead(in[0]), inWrite(in[1]);
  // A pipe holds far more than any test's input: written before the start.
  if (::write(inWrite.get(), input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    return result;
  ::close(inWrite.release());

  posix::SpawnSetup setup(posix::SpawnSetup::Session::Shared);
  setup.redirect(STDIN_FILENO, inRead.get());
  setup.redirect(STDOUT_FILENO, outWrite.get());
  setup.redirect(STDERR_FILENO, outWrite.get());
  std::vector<std::string> args = argv, envs = env;
  std::vector<char*> argp = pointers(args), envp = pointers(envs);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argp[0], setup.actions(), setup.attr(), argp.data(),
                          env.empty() ? environ : envp.data());
  ::close(outWrite.release());
  ::close(inRead.release());
  if (rc != 0) return result;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(outRead.get(), buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  result.status = posix::reapChild(pid);
  return result;
}

}  // namespace chronalt::test
