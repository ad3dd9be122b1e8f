#include "platform/privileged/helperclient.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/posix/spawnsetup.h"
#include "platform/posix/uniquefd.h"

extern char** environ;

namespace chronalt::privileged {
namespace {

// The helper answers a clock or interval request at once; this only bounds
// the wait should it hang.
constexpr std::chrono::seconds kAnswerLimit{10};
// A clock request the window has given up on is one the helper refuses.
static_assert(kAnswerLimit > kMaxClockRequestAge);

// A helper that vanished took its verbs with it: they count as killed.
constexpr int kLostVerbStatus = 128 + SIGKILL;

// A view, so that a literal stays whole in the binary (spelling checkers
// read it there) rather than being built piecewise into a string.
void log(std::string_view text) {
  std::fprintf(stderr, "chronalt: %.*s\n", static_cast<int>(text.size()), text.data());
}

struct VerbEvent {
  VerbStream::Event kind;
  std::string bytes;
  int code = 0;
};

// One request waiting for its answer: a result, or a verb's events.
struct Pending {
  bool verb = false;
  std::optional<int> result;
  std::deque<VerbEvent> events;
  bool lost = false;
};

}  // namespace

struct ClientCore {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  HelperState state = HelperState::NotStarted;
  posix::Fd channel;  // our end of the helper's standard input and output
  posix::Fd pidfd;    // the helper's process, while it is not reaped
  pid_t pid = 0;
  uint32_t lastId = 0;
  std::map<uint32_t, std::shared_ptr<Pending>> pending;
  std::thread reader;
  std::mutex sending;  // keeps each request's line whole

  // --- any thread ---

  struct Sent {
    uint32_t id = 0;
    std::shared_ptr<Pending> waiting;  // null when not connected or not sent
  };

  // Registers a request and sends it.
  Sent send(Request request) {
    auto waiting = std::make_shared<Pending>();
    waiting->verb = request.kind == RequestKind::RunVerb;
    {
      std::lock_guard lock(mutex);
      if (state != HelperState::Connected) return {};
      lastId = lastId >= kMaxId ? 1 : lastId + 1;
      request.id = lastId;
      pending[request.id] = waiting;
    }
    if (!sendLine(encodeRequest(request))) {
      std::lock_guard lock(mutex);
      pending.erase(request.id);
      return {};
    }
    return {request.id, waiting};
  }

  bool sendLine(const std::string& line) {
    std::lock_guard lock(sending);
    std::string_view rest = line;
    while (!rest.empty()) {
      // Not a signal when the helper has gone: a failed send.
      const ssize_t n = ::send(channel.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // --- reader thread ---

  void readReplies() {
    ReplyReader replies;
    std::string buffer(kMaxOutputChunk + kMaxRequestLine, '\0');
    bool trusted = true;
    while (trusted) {
      const ssize_t n = ::read(channel.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      replies.feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
      Reply reply;
      std::string reason;
      ReadStatus status;
      while (trusted && (status = replies.next(reply, reason)) == ReadStatus::Message)
        trusted = dispatch(reply);
      if (status == ReadStatus::Rejected) {
        log("the privileged helper's reply was rejected: " + reason);
        trusted = false;
      }
    }
    end();
  }

  // False when the reply shows the helper cannot be trusted.
  bool dispatch(Reply& reply) {
    std::lock_guard lock(mutex);
    if (reply.kind == ReplyKind::Ready) {
      // Once, first, and in the version we speak.
      if (state != HelperState::Starting || reply.code != kProtocolVersion) {
        log("the privileged helper greeted twice or in another version");
        return false;
      }
      state = HelperState::Connected;
      changed.notify_all();
      return true;
    }
    const auto found = pending.find(reply.id);
    // A reply to a request that is no longer waited for (it timed out) is dropped.
    if (found == pending.end()) {
      log("a reply of the privileged helper to no waiting request was dropped");
      return true;
    }
    Pending& waiting = *found->second;
    // Output and exit only answer verbs; results answer anything.
    if (!waiting.verb && reply.kind != ReplyKind::Result) {
      log("the privileged helper answered a request with another kind of reply");
      return false;
    }
    switch (reply.kind) {
      case ReplyKind::Result:
        if (waiting.verb)
          waiting.events.push_back({VerbStream::Event::NotStarted, {}, reply.code});
        else
          waiting.result = reply.code;
        pending.erase(found);
        break;
      case ReplyKind::Output:
        waiting.events.push_back({VerbStream::Event::Output, std::move(reply.bytes), 0});
        break;
      case ReplyKind::Exit:
        waiting.events.push_back({VerbStream::Event::Exited, {}, reply.code});
        pending.erase(found);
        break;
      case ReplyKind::Ready:
        break;
    }
    changed.notify_all();
    return true;
  }

  // The helper has gone (or is no longer believed): every waiting request
  // fails, the channel is closed for writing so a helper still running ends,
  // and the process is reaped.
  void end() {
    HelperState before;
    {
      std::lock_guard lock(mutex);
      before = state;
      state = HelperState::Unavailable;
      for (auto& [id, waiting] : pending) waiting->lost = true;
      pending.clear();
      changed.notify_all();
    }
    ::shutdown(channel.get(), SHUT_WR);
    const int status = posix::reapChild(pid);
    {
      std::lock_guard lock(mutex);
      pidfd = posix::Fd();
      pid = 0;
    }
    if (before == HelperState::Starting) {
      // pkexec: 126 the request was dismissed, 127 not authorised or no agent.
      log("running without administrator rights: the privileged helper was not started (status " +
          std::to_string(status) + ")");
    }
  }
};

namespace {

class HelperVerbStream : public VerbStream {
 public:
  HelperVerbStream(std::shared_ptr<ClientCore> core, std::shared_ptr<Pending> waiting, uint32_t id)
      : core_(std::move(core)), waiting_(std::move(waiting)), id_(id) {}

  Event next(std::string& bytes, int& code,
             std::optional<std::chrono::milliseconds> limit) override {
    std::unique_lock lock(core_->mutex);
    const auto arrived = [&] { return !waiting_->events.empty() || waiting_->lost; };
    if (!limit)
      core_->changed.wait(lock, arrived);
    else if (!core_->changed.wait_for(lock, *limit, arrived))
      return Event::TimedOut;
    if (waiting_->events.empty()) {
      code = kLostVerbStatus;
      return Event::Lost;
    }
    VerbEvent event = std::move(waiting_->events.front());
    waiting_->events.pop_front();
    bytes = std::move(event.bytes);
    code = event.code;
    return event.kind;
  }

  void cancel() override {
    Request request;
    request.kind = RequestKind::Cancel;
    request.id = id_;
    core_->sendLine(encodeRequest(request));
  }

 private:
  std::shared_ptr<ClientCore> core_;
  std::shared_ptr<Pending> waiting_;
  const uint32_t id_;
};

}  // namespace

HelperClient::HelperClient() : core_(std::make_shared<ClientCore>()) {}

HelperClient::~HelperClient() {
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->reader.joinable()) return;
    // Still asking for the password: the question goes with the window.
    // (Once the helper runs as root this is refused, and closing the channel
    // ends it.)
    if (core_->state == HelperState::Starting && core_->pidfd.get() >= 0)
      ::syscall(SYS_pidfd_send_signal, core_->pidfd.get(), SIGTERM, nullptr, 0);
  }
  ::shutdown(core_->channel.get(), SHUT_WR);
  core_->reader.join();
}

void HelperClient::start(const std::vector<std::string>& argv) {
  std::lock_guard lock(core_->mutex);
  if (core_->state != HelperState::NotStarted || argv.empty()) return;
  core_->state = HelperState::Unavailable;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    log("running without administrator rights: no channel for the privileged helper");
    return;
  }
  posix::Fd ours(ends[0]);
  posix::Fd theirs(ends[1]);

  // No controlling terminal: the password is asked by the desktop's agent
  // or not at all, never on the terminal the window was started from.
  posix::SpawnSetup setup;
  setup.redirect(STDIN_FILENO, theirs.get());
  setup.redirect(STDOUT_FILENO, theirs.get());
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (std::string& arg : args) raw.push_back(arg.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, raw[0], setup.actions(), setup.attr(), raw.data(), environ);
  if (rc != 0) {
    log("running without administrator rights: " + argv[0] + " cannot be started");
    return;
  }
  core_->pid = pid;
  core_->pidfd = posix::Fd(::pidfd_open(pid, 0));
  core_->channel = std::move(ours);
  core_->state = HelperState::Starting;
  core_->reader = std::thread([core = core_] { core->readReplies(); });
}

HelperState HelperClient::state() const {
  std::lock_guard lock(core_->mutex);
  return core_->state;
}

HelperState HelperClient::waitWhileStarting(std::chrono::milliseconds limit) const {
  std::unique_lock lock(core_->mutex);
  core_->changed.wait_for(lock, limit, [&] { return core_->state != HelperState::Starting; });
  return core_->state;
}

int HelperClient::pid() const {
  std::lock_guard lock(core_->mutex);
  return core_->pid;
}

namespace {

// Waits for the answer of a clock or interval request.
std::optional<int> awaitResult(ClientCore& core, const ClientCore::Sent& sent) {
  if (!sent.waiting) return std::nullopt;
  std::unique_lock lock(core.mutex);
  const Pending& waiting = *sent.waiting;
  core.changed.wait_for(lock, kAnswerLimit, [&] { return waiting.result || waiting.lost; });
  if (waiting.result) return waiting.result;
  // Gone meanwhile: as if never connected; the caller tries itself.
  if (waiting.lost) return std::nullopt;
  core.pending.erase(sent.id);
  log("the privileged helper did not answer in time");
  return ETIMEDOUT;
}

}  // namespace

std::optional<int> HelperClient::setClock(const timespec& instant) {
  if (state() != HelperState::Connected) return std::nullopt;
  if (instant.tv_sec < 0 || instant.tv_sec > kMaxClockSeconds || instant.tv_nsec < 0 ||
      instant.tv_nsec >= 1'000'000'000)
    return EINVAL;
  Request request;
  request.kind = RequestKind::SetClock;
  request.seconds = instant.tv_sec;
  request.milliseconds = static_cast<uint32_t>(instant.tv_nsec / 1'000'000);
  // The moment the instant stands for, so the helper adds what passes after.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  request.monotonic = static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return awaitResult(*core_, core_->send(request));
}

std::optional<int> HelperClient::writePollInterval(int32_t value) {
  Request request;
  request.kind = RequestKind::WriteInterval;
  request.interval = value;
  return awaitResult(*core_, core_->send(request));
}

std::shared_ptr<VerbStream> HelperClient::runVerb(Verb verb) {
  Request request;
  request.kind = RequestKind::RunVerb;
  request.verb = verb;
  ClientCore::Sent sent = core_->send(request);
  if (!sent.waiting) return nullptr;
  return std::make_shared<HelperVerbStream>(core_, std::move(sent.waiting), sent.id);
}

}  // namespace chronalt::privileged
