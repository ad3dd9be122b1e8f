#include "platform/privileged/helpersession.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmake/buildconfig.h"
#include "platform/posix/fileio.h"
#include "platform/privileged/helperacts.h"
#include "platform/privileged/helperstart.h"
#include "platform/privileged/protocol.h"
#include "platform/shared/servicefacts.h"

namespace chronalt::privileged {
namespace {

void log(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", "chronalt-privileged", text.c_str());
}

// The window closed its end: unread replies make that a reset, not an end.
bool windowGone(int error) { return error == EPIPE || error == ECONNRESET; }

struct RunningVerb {
  VerbProcess process;
  bool outputOpen = true;
};

class Session {
 public:
  Session(int in, int out, const HelperSetup& setup)
      : in_(in), out_(out), setup_(setup), environment_(setup), requester_(requestingUser()) {}

  SessionEnd run() {
    if (!reply({ReplyKind::Ready, 0, kProtocolVersion, {}})) return SessionEnd::ChannelFailed;
    while (!end_) waitOnce();
    return *end_;
  }

 private:
  void waitOnce() {
    std::vector<pollfd> fds{{in_, POLLIN, 0}};
    std::vector<uint32_t> owners{0};
    for (const auto& [id, verb] : verbs_) {
      fds.push_back({verb->process.pidfd(), POLLIN, 0});
      owners.push_back(id);
      if (verb->outputOpen) {
        fds.push_back({verb->process.output(), POLLIN, 0});
        owners.push_back(id);
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno != EINTR) finish(SessionEnd::ChannelFailed, "poll failed");
      return;
    }
    // Output first, so what a verb wrote before it ended goes out before its end.
    for (size_t i = 1; i < fds.size() && !end_; ++i) {
      const auto verb = verbs_.find(owners[i]);
      if (fds[i].revents != 0 && verb != verbs_.end() &&
          fds[i].fd == verb->second->process.output())
        passOutput(verb->first, *verb->second);
    }
    for (size_t i = 1; i < fds.size() && !end_; ++i) {
      const auto verb = verbs_.find(owners[i]);
      if (fds[i].revents != 0 && verb != verbs_.end() && fds[i].fd == verb->second->process.pidfd())
        endVerb(verb);
    }
    if (fds[0].revents != 0 && !end_) readRequests();
  }

  void readRequests() {
    char buffer[4096];
    const ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && windowGone(errno))) return finish(SessionEnd::WindowClosed, {});
    if (n < 0) {
      if (errno != EINTR && errno != EAGAIN) finish(SessionEnd::ChannelFailed, "reading failed");
      return;
    }
    reader_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    Request request;
    std::string reason;
    for (;;) {
      const ReadStatus status = reader_.next(request, reason);
      if (status == ReadStatus::NeedMore || end_) return;
      if (status == ReadStatus::Rejected) return finish(SessionEnd::Rejected, "rejected " + reason);
      handle(request);
    }
  }

  void handle(const Request& request) {
    // A reply goes to the request with its id: two requests may not share one.
    if (verbs_.count(request.id) != 0 && request.kind != RequestKind::Cancel)
      return finish(SessionEnd::Rejected, "rejected a request with the id of a running verb");
    switch (request.kind) {
      case RequestKind::SetClock: {
        std::string why;
        const int error = setClock(request, requester_, why);
        return result(request.id, error, why.empty() ? "clock" : "clock " + why);
      }
      case RequestKind::WriteInterval: {
        std::string why;
        const int error = writePollInterval(request.interval, why);
        return result(request.id, error, "poll interval: " + why);
      }
      case RequestKind::RunVerb:
        return startVerb(request);
      case RequestKind::Cancel: {
        // A verb that has just ended is no longer there: nothing to do.
        const auto verb = verbs_.find(request.id);
        if (verb != verbs_.end()) verb->second->process.kill();
        return;
      }
    }
  }

  void startVerb(const Request& request) {
    if (verbs_.size() >= static_cast<size_t>(kMaxRunningVerbs))
      return result(request.id, EAGAIN, "verb: too many running");
    auto verb = std::make_unique<RunningVerb>();
    const int error = verb->process.start(request.verb, setup_.timeService, environment_.get());
    if (error != 0)
      return result(request.id, error, "verb " + std::string(shared::verbWord(request.verb)));
    verbs_.emplace(request.id, std::move(verb));
  }

  void result(uint32_t id, int error, const std::string& what) {
    if (error != 0)
      log("refused " + what + " (" + std::to_string(error) + ": " + std::strerror(error) + ")");
    reply({ReplyKind::Result, id, error, {}});
  }

  // One read of what the verb's pipe holds, passed on as one chunk.
  void passOutput(uint32_t id, RunningVerb& verb) {
    std::string chunk(kMaxOutputChunk, '\0');
    const ssize_t n = ::read(verb.process.output(), chunk.data(), chunk.size());
    if (n > 0) {
      chunk.resize(static_cast<size_t>(n));
      reply({ReplyKind::Output, id, 0, std::move(chunk)});
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      verb.outputOpen = false;
    }
  }

  // The child has ended: what it wrote last, then its status. Descendants
  // that still hold the pipe are not waited for.
  void endVerb(std::map<uint32_t, std::unique_ptr<RunningVerb>>::iterator verb) {
    if (verb->second->outputOpen) passOutput(verb->first, *verb->second);
    const int status = verb->second->process.reap();
    const uint32_t id = verb->first;
    verbs_.erase(verb);
    reply({ReplyKind::Exit, id, status, {}});
  }

  bool reply(const Reply& message) {
    if (end_) return false;
    errno = 0;
    if (posix::writeAll(out_, encodeReply(message))) return true;
    if (windowGone(errno))
      finish(SessionEnd::WindowClosed, {});
    else
      finish(SessionEnd::ChannelFailed, "writing a reply failed");
    return false;
  }

  void finish(SessionEnd end, const std::string& why) {
    if (!why.empty()) log(why);
    end_ = end;
    // Killed and reaped by their owners.
    verbs_.clear();
  }

  const int in_;
  const int out_;
  const HelperSetup& setup_;
  ChildEnvironment environment_;
  const uid_t requester_;
  RequestReader reader_;
  std::map<uint32_t, std::unique_ptr<RunningVerb>> verbs_;
  std::optional<SessionEnd> end_;
};

}  // namespace

HelperSetup installedSetup() {
  return {std::string(CHRONALT_HELPER_INSTALL_DIR) + "/" + shared::kTimeServiceName,
          {"PATH", "LANG", "LANGUAGE", "LC_*"}};
}

SessionEnd runSession(int in, int out, const HelperSetup& setup) {
  return Session(in, out, setup).run();
}

int serveWindow(const HelperSetup& setup) {
  enum ExitStatus { kExitDone = 0, kExitChannelFailed = 1, kExitRejected = 2, kExitUntrusted = 3 };
  // A window that goes away mid-reply ends the session, not the process
  // with its verbs still running.
  signal(SIGPIPE, SIG_IGN);
  resetLimits();
  std::string why;
  if (!trustedPrograms(setup, why)) {
    log("refusing to run: " + why);
    syslog(LOG_AUTHPRIV | LOG_WARNING, "refusing to run: %s", why.c_str());
    return kExitUntrusted;
  }
  // What it writes are system files that every user reads.
  umask(022);
  if (chdir("/") != 0) return kExitChannelFailed;
  switch (runSession(STDIN_FILENO, STDOUT_FILENO, setup)) {
    case SessionEnd::WindowClosed:
      return kExitDone;
    case SessionEnd::Rejected:
      return kExitRejected;
    case SessionEnd::ChannelFailed:
      return kExitChannelFailed;
  }
  return kExitChannelFailed;
}

}  // namespace chronalt::privileged
