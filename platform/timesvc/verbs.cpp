#include "platform/timesvc/verbs.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/timesvc/detect.h"
#include "platform/timesvc/storedinterval.h"
#include "platform/timesvc/timeservice.h"
#include "platform/timesvc/tools.h"

namespace chronalt::timesvc {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Flushed line by line, so progress shows at once even when standard output is a pipe.
void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void complain(const std::string& text) {
  // Standard output goes first, so the error lands after the lines that led up to it when both
  // streams share a destination.
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Without a newline, find gives npos and the whole text is returned; empty text stays empty.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// One verb's work: steps run in order until one fails; the first failure
// decides the exit status.
class Session {
 public:
  Session(std::string root, TimeService service)
      : root_(std::move(root)), service_(std::move(service)) {}

  const TimeService& service() const { return service_; }
  bool failed() const { return status_ != 0; }

  // Shows the command, then runs it with its output going straight to ours.
  bool run(const std::vector<std::string>& argv) {
    // False both for a command that failed and for one skipped after an earlier failure, so
    // callers can join steps with &&.
    if (failed()) return false;
    say("> " + commandText(argv));
    return checked(argv, runTool(argv));
  }

  bool systemctl(const char* action) {
    // With --no-ask-password systemctl fails where it would otherwise prompt; nobody could answer,
    // as the tools get nothing to read.
    return run({"systemctl", "--no-ask-password", action, service_.unit});
  }

  // The tool's standard output, for reading; none when it fails.
  std::optional<std::string> read(const std::vector<std::string>& argv) {
    if (failed()) return std::nullopt;
    ToolResult r = captureTool(argv);
    // A failed read is not recorded as the verb's failure: callers poll with it or fall back to
    // another source.
    if (!r.started || r.exitCode != 0) return std::nullopt;
    return r.output;
  }

  bool active() {
    // The exit status alone answers. A systemctl that cannot be started also counts as not active,
    // and the verb's status stays untouched.
    ToolResult r = captureTool({"systemctl", "is-active", "--quiet", service_.unit});
    return r.started && r.exitCode == 0;
  }

  void fail(int status, const std::string& text) {
    // Later failures are neither printed nor recorded, so the exit status belongs to the message
    // the user saw.
    if (failed()) return;
    complain(text);
    status_ = status;
  }

  std::optional<int32_t> storedInterval() {
    std::optional<int32_t> interval = readStoredPollInterval();
    if (interval)
      say("Stored poll interval: " + std::to_string(*interval) + " s.");
    else
      say("No poll interval is stored; " + service_.name + " keeps its own settings.");
    return interval;
  }

  // Makes `path` hold `text`, or removes it when there is none. Returns
  // whether the file changed; a failure stops the verb.
  bool syncFile(std::string_view path, const std::optional<std::string>& text) {
    if (failed()) return false;
    std::string file = underRoot(root_, path);
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link still counts as present and is
    // removed or replaced.
    bool exists = fs::exists(fs::symlink_status(file, ec));
    if (!text) {
      if (!exists) return false;
      say("Removing " + file + ".");
      // remove gives false without an error when the file has vanished meanwhile; that counts as
      // removed.
      if (!fs::remove(file, ec) && ec)
        fail(kExitWriteFailed, "Could not remove " + file + ": " + ec.message() + ".");
      return !failed();
    }
    // Equal text is left alone and reported as unchanged, which spares the callers a needless
    // daemon-reload or restart.
    if (exists && contents(file) == *text) {
      say(file + " is up to date.");
      return false;
    }
    say("Writing " + file + ".");
    try {
      writeFileAtomically(file, *text);
    } catch (const std::system_error& e) {
      fail(kExitWriteFailed, "Could not write the configuration: " + std::string(e.what()) + ".");
      return false;
    }
    return true;
  }

  int finish() {
    if (failed()) return status_;
    say("Done.");
    return 0;
  }

 private:
  static std::string contents(const std::string& file) {
    // A file that cannot be opened reads as empty text, so it differs from any non-empty
    // configuration and is written anew.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  bool checked(const std::vector<std::string>& argv, const ToolResult& r) {
    if (!r.started) {
      fail(kExitToolMissing, argv[0] + " was not found.");
      return false;
    }
    if (r.exitCode != 0) {
      fail(passedThrough(r.exitCode),
           commandText(argv) + " failed with exit status " + std::to_string(r.exitCode) + ".");
      return false;
    }
    return true;
  }

  std::string root_;
  TimeService service_;
  // 0 means no failure so far, so fail() must be given a nonzero status.
  int status_ = 0;
};

// Calls `ready` about twice a second until it answers true or the wait
// ends, saying every few seconds that it still waits.
template <typename Ready>
bool waitUntil(const std::string& what, Ready ready) {
  // The steady clock is used because the system clock may be stepped during the wait, which would
  // stretch or cut it.
  const Clock::time_point start = Clock::now();
  int said = 0;
  for (;;) {
    // Asked before the time is checked, so there is at least one try, and an answer that arrives
    // during the last slow call still counts.
    if (ready()) return true;
    auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    if (waited >= kSyncWaitSeconds) return false;
    if (waited >= (said + 1) * kSyncProgressSeconds) {
      // Counts whole progress periods, not messages. If a slow call takes the wait from 2 s to 7
      // s, this becomes 7 / 3 = 2 and the next message is due at 9 s; the missed one is not made
      // up.
      said = static_cast<int>(waited / kSyncProgressSeconds);
      say("Waiting for " + what + " (" + std::to_string(waited) + " s of " +
          std::to_string(kSyncWaitSeconds) + " s).");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

// The five steps over one service: what they share here, what differs in
// the service's class.
class ServiceSteps {
 public:
  explicit ServiceSteps(Session& s) : s_(s) {}
  virtual ~ServiceSteps() = default;

  void run(Verb verb) {
    const std::string& name = s_.service().name;
    switch (verb) {
      case Verb::Stop:
        say("Stopping " + name + ".");
        s_.systemctl("stop");
        break;
      case Verb::Unregister:
        say("Disabling " + name + " at boot and removing its Chronalt configuration.");
        // syncConfiguration answers whether the file changed, so the note appears only when a
        // configuration was really removed under a running service.
        if (s_.systemctl("disable") && syncConfiguration(std::nullopt) && s_.active())
          say("The running service keeps its settings until it next starts.");
        break;
      case Verb::Register:
        say("Configuring " + name + " and enabling it at boot.");
        if (configure() && s_.systemctl("enable") && s_.active())
          say("The running service takes the configuration when it next starts; "
              "Start Service applies it now.");
        break;
      case Verb::Start:
        say("Configuring and starting " + name + ".");
        if (!configure()) break;
        // systemctl start does nothing to a unit that is already active, so a running service
        // needs its own way to take the configuration.
        if (!s_.active())
          s_.systemctl("start");
        else
          applyToRunning();
        break;
      case Verb::Resync:
        say("Synchronising the clock with " + name + " now.");
        if (!configure()) break;
        if (!s_.active())
          s_.fail(kExitNotRunning, name + " is not running: start it first (Start Service).");
        else
          resync();
        break;
    }
  }

 protected:
  // The configuration for `stored` (none: the service's own); whether it
  // changed. A failure stops the verb.
  virtual bool syncConfiguration(std::optional<int32_t> stored) = 0;
  // Start on a running service, configured.
  virtual void applyToRunning() = 0;
  // Sync Time on a running service, configured.
  virtual void resync() = 0;

  // If a tool run just before has already failed, its status stands and this message is not shown.
  void noAnswer() {
    s_.fail(kExitNoAnswer,
            "No time server answered within " + std::to_string(kSyncWaitSeconds) + " s.");
  }

  Session& s_;
  // Both are set by configure(); Unregister does not call it, so they keep their initial values
  // there.
  std::optional<int32_t> stored_;
  bool changed_ = false;

 private:
  // Success means no failure, not that something changed: an up-to-date file also gives true, with
  // changed_ false.
  bool configure() {
    stored_ = s_.storedInterval();
    changed_ = syncConfiguration(stored_);
    return !s_.failed();
  }
};

class Timesyncd : public ServiceSteps {
 public:
  using ServiceSteps::ServiceSteps;

 private:
  bool syncConfiguration(std::optional<int32_t> stored) override {
    std::optional<std::string> text;
    if (stored) {
      TimesyncdPoll poll = timesyncdPoll(*stored);
      if (poll.maxSeconds < *stored)
        say("Chronalt lets systemd-timesyncd wait at most 2^24 s between polls, as chrony "
            "does; using " +
            std::to_string(poll.maxSeconds) + " s.");
      else if (poll.maxSeconds != *stored)
        say("systemd-timesyncd polls no more often than every " +
            std::to_string(kTimesyncdMinPoll) + " s; using " + std::to_string(poll.maxSeconds) +
            " s.");
      say("Longest poll interval: " + std::to_string(poll.maxSeconds) + " s; shortest: " +
          (poll.minSeconds ? std::to_string(*poll.minSeconds) + " s."
                           : "the service's default (" + std::to_string(kTimesyncdDefaultMinPoll) +
                                 " s unless configured otherwise)."));
      text = timesyncdDropInText(*stored);
    }
    return s_.syncFile(kTimesyncdDropIn, text);
  }

  // The service's longest poll interval now, as it reports it.
  std::optional<int64_t> runningMaxPoll() {
    // A value such as "34min 8s" becomes 34 * 60 + 8 = 2048. None when the tool fails or the text
    // does not parse.
    std::optional<std::string> value =
        s_.read({"timedatectl", "show-timesync", "-p", "PollIntervalMaxUSec", "--value"});
    return value ? timeSpanSeconds(*value) : std::nullopt;
  }

  // timesyncd reads its configuration only when it starts.
  void applyToRunning() override {
    // The file may be up to date while the service still runs with older settings, as after
    // Register, so the running value is compared too. An unknown value differs from any number and
    // leads to a restart. With nothing stored, only a file change counts.
    if (changed_ || (stored_ && runningMaxPoll() != timesyncdPoll(*stored_).maxSeconds)) {
      say("systemd-timesyncd runs with other settings; restarting it to apply them.");
      s_.systemctl("restart");
    } else {
      say("systemd-timesyncd already runs with these settings.");
    }
    s_.run(
        {"timedatectl", "show-timesync", "-p", "PollIntervalMinUSec", "-p", "PollIntervalMaxUSec"});
  }

  void resync() override {
    // A new start makes it ask a server at once, with the configuration read again.
    if (!s_.systemctl("restart")) return;
    bool answered = waitUntil("an answer from a time server", [&] {
      std::optional<std::string> message =
          s_.read({"timedatectl", "show-timesync", "-p", "NTPMessage", "--value"});
      // The message is taken as an answer once it holds a packet count; a failed read means not
      // yet, and the wait goes on.
      return message && message->find("PacketCount=") != std::string::npos;
    });
    // Shown after a timeout as well, and before noAnswer(), because run() does nothing once a
    // failure is recorded.
    s_.run({"timedatectl", "timesync-status"});
    if (!answered) {
      noAnswer();
      return;
    }
    reportClock();
  }

  // Whether the answer could be used: the service's own errors since this
  // start first (the kernel's flag may have been set by someone else), then
  // the kernel's synchronised flag.
  void reportClock() {
    // The invocation ID is new with each start of the unit, so the journal query below leaves out
    // errors from earlier runs.
    std::optional<std::string> invocation =
        s_.read({"systemctl", "show", "-p", "InvocationID", "--value", s_.service().unit});
    std::optional<std::string> errors;
    if (invocation && !firstLine(*invocation).empty())
      errors = s_.read({"journalctl", "--no-pager", "-q", "-o", "cat", "-p", "err",
                        "_SYSTEMD_INVOCATION_ID=" + firstLine(*invocation)});
    // Errors that could not be read fall through to the kernel's flag. Either outcome is only
    // reported; the exit status does not depend on it.
    if (errors && !errors->empty()) {
      say("The clock could not be set: " + firstLine(*errors));
      return;
    }
    std::optional<std::string> synced =
        s_.read({"timedatectl", "show", "-p", "NTPSynchronized", "--value"});
    if (synced && firstLine(*synced) == "yes")
      say("The clock is synchronised.");
    else
      say("The system does not report the clock as synchronised yet.");
  }
};

class Chrony : public ServiceSteps {
 public:
  using ServiceSteps::ServiceSteps;

 private:
  bool syncConfiguration(std::optional<int32_t> stored) override {
    std::optional<std::string> text;
    if (stored) {
      // For example, 1000 s has a log2 of about 9.97 and becomes 2^10 = 1024 s, while 30 s is
      // raised to 2^6 = 64 s.
      int exponent = chronyPollExponent(*stored);
      say("chrony polls in powers of two seconds, here from 2^" + std::to_string(kChronyMinPoll) +
          " to 2^" + std::to_string(kChronyMaxPoll) + "; using 2^" + std::to_string(exponent) +
          " = " + std::to_string(1LL << exponent) + " s for every source.");
      text = chronyDropInText(*stored);
    }
    // The path follows the unit's name, since the daemon may run as chrony.service or
    // chronyd.service.
    bool changed = s_.syncFile(chronyDropInPath(s_.service().unit), text);
    // systemd reads a unit's drop-ins again only when told to.
    if (changed) s_.run({"systemctl", "--no-ask-password", "daemon-reload"});
    return changed;
  }

  // The stored polling on every source of the running daemon.
  void setSourcesPoll() {
    // Needs a stored interval: stored_ is dereferenced below, and both callers test it first.
    const std::vector<std::string> list = {"chronyc", "-n", "-c", "sources", "-a"};
    std::optional<std::string> csv = s_.read(list);
    if (!csv) {
      // The captured attempt recorded no failure; running the same command openly shows its output
      // and lets its exit status count.
      s_.run(list);
      return;
    }
    std::string exponent = std::to_string(chronyPollExponent(*stored_));
    std::vector<std::string> addresses = chronySourceAddresses(*csv);
    // An empty list is no failure; the loop below simply has nothing to do.
    if (addresses.empty()) say("chronyd has no time sources.");
    for (const std::string& address : addresses)
      if (!s_.run({"chronyc", "minpoll", address, exponent}) ||
          !s_.run({"chronyc", "maxpoll", address, exponent}))
        return;
  }

  // chronyd takes polling limits while it runs.
  void applyToRunning() override {
    // The daemon is not asked which polling it uses, so a stored interval is set on its sources
    // even when the file was already up to date.
    if (stored_) {
      say("chronyd is running; setting its sources' polling now.");
      setSourcesPoll();
    } else if (changed_) {
      say("chronyd runs with the polling Chronalt set; restarting it to drop it.");
      s_.systemctl("restart");
    } else {
      say("chronyd already runs with its own settings.");
    }
  }

  // The reference time chronyd last updated its clock estimate at.
  std::optional<std::string> referenceTime() {
    std::optional<std::string> csv = s_.read({"chronyc", "-c", "tracking"});
    if (!csv) return std::nullopt;
    std::vector<std::string> fields;
    // Cutting at the newline keeps it out of the last field, which is compared exactly below.
    std::istringstream in(firstLine(*csv));
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    // Reference ID, name, stratum, reference time, ..., leap status.
    if (fields.size() < 14 || fields[13] == "Not synchronised") return std::nullopt;
    // Left as text: the caller only needs to see whether it changes.
    return fields[3];
  }

  void resync() override {
    if (stored_) setSourcesPoll();
    // Taken before new measurements are requested, so that any later change shows that one was
    // used. It is none while chronyd is unsynchronised; then the first reference time to appear
    // counts.
    std::optional<std::string> before = referenceTime();
    // refresh resolves the sources' names again; burst 4/4 asks each source for four good
    // measurements in at most four tries.
    if (!s_.run({"chronyc", "refresh"}) || !s_.run({"chronyc", "burst", "4/4"})) return;
    bool measured = waitUntil("a new measurement from chrony's sources", [&] {
      std::optional<std::string> now = referenceTime();
      return now && now != before;
    });
    if (!measured) {
      // The source list comes before the failure is recorded, as run() would skip it afterwards.
      s_.run({"chronyc", "-n", "sources"});
      noAnswer();
      return;
    }
    // Steps the clock when the offset is too large to slew away soon; a
    // refusal is part of the outcome, not a failure of the step.
    say("> chronyc makestep");
    // Captured instead of run through the Session, which would turn a refusal into the verb's exit
    // status; the output is then printed by hand.
    ToolResult step = captureTool({"chronyc", "makestep"});
    std::fputs(step.output.c_str(), stdout);
    s_.run({"chronyc", "tracking"});
    if (step.started && step.exitCode == 0)
      say("The clock is synchronised.");
    else
      say("The clock could not be set: chronyc makestep answered \"" + firstLine(step.output) +
          "\".");
  }
};

// The service to manage; none (with the exit status) when it cannot be
// managed here.
std::optional<TimeService> findTimeService(int& status) {
  Detection d = detectTimeService(systemRoot());
  switch (d.result) {
    case DetectResult::NoServiceManager:
      complain(
          "The time service cannot be managed here: no service manager is running "
          "(systemd is not the system's init process).");
      status = kExitNoServiceManager;
      return std::nullopt;
    case DetectResult::ToolMissing:
      complain("systemctl was not found.");
      status = kExitToolMissing;
      return std::nullopt;
    case DetectResult::ToolFailed:
      complain(d.command + " failed with exit status " + std::to_string(d.exitCode) + ".");
      status = passedThrough(d.exitCode);
      return std::nullopt;
    case DetectResult::NoneInstalled:
      complain("No time service is installed: neither systemd-timesyncd nor chrony was found.");
      status = kExitNoTimeService;
      return std::nullopt;
    case DetectResult::Found:
      break;
  }
  if (d.service->kind == ServiceKind::Other) {
    const char* how = d.service->use == UnitUse::Active    ? " runs here"
                      : d.service->use == UnitUse::Enabled ? " is the time service here"
                                                           : " is installed here";
    complain(d.service->name + how + "; Chronalt manages systemd-timesyncd and chrony.");
    status = kExitOtherTimeService;
    return std::nullopt;
  }
  return d.service;
}

}  // namespace

int runVerb(Verb verb) {
  int status = 0;
  std::optional<TimeService> service = findTimeService(status);
  if (!service) return status;
  say("Time service: " + service->name + " (" + service->unit + ").");
  // The Session has to outlive the steps object, which keeps a reference to it; finish() then
  // reads the status the steps left behind.
  Session session(systemRoot(), *service);
  if (service->kind == ServiceKind::Timesyncd)
    Timesyncd(session).run(verb);
  else
    Chrony(session).run(verb);
  return session.finish();
}

}  // namespace chronalt::timesvc
