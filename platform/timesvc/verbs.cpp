#include "verbs.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "storedinterval.h"
#include "timeservice.h"
#include "tools.h"

namespace chronalt::timesvc {

namespace {

void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void complain(const std::string& text) {
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

int32_t storedInterval() {
  bool stored = false;
  int32_t interval = readStoredPollInterval(stored);
  if (stored)
    say("Stored poll interval: " + std::to_string(interval) + " s.");
  else
    say("No poll interval is stored; using the default of " + std::to_string(interval) + " s.");
  return interval;
}

// One verb's work: commands run in order until one fails; the first failure
// decides the exit status.
class Session {
 public:
  Session(std::string root, TimeService service)
      : root_(std::move(root)), service_(std::move(service)) {}

  int status() const { return status_; }

  bool run(const std::vector<std::string>& argv) {
    if (status_ != 0) return false;
    say("> " + commandText(argv));
    ToolResult r = runTool(argv);
    return checked(argv, r);
  }

  bool systemctl(const char* action) {
    return run({"systemctl", "--no-ask-password", action, service_.unit});
  }

  // systemd-timesyncd reads its drop-ins when it starts.
  void writeTimesyncdDropIn() {
    int32_t interval = storedInterval();
    int32_t seconds = timesyncdPollSeconds(interval);
    if (seconds != interval)
      say("systemd-timesyncd polls no more often than every " + std::to_string(kTimesyncdMinPoll) +
          " s; using " + std::to_string(seconds) + " s.");
    std::string path = underRoot(root_, kTimesyncdDropIn);
    say("Writing " + path + ": PollIntervalMinSec=" + std::to_string(seconds) +
        ", PollIntervalMaxSec=" + std::to_string(seconds) + ".");
    try {
      writeFileAtomically(path, timesyncdDropInText(interval));
    } catch (const std::system_error& e) {
      complain("Could not write the configuration: " + std::string(e.what()) + ".");
      fileFailed_ = true;
    }
  }

  void removeTimesyncdDropIn() {
    if (status_ != 0) return;
    std::string path = underRoot(root_, kTimesyncdDropIn);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
    say("Removing " + path + ".");
    if (!std::filesystem::remove(path, ec)) {
      complain("Could not remove " + path + ": " + ec.message() + ".");
      fileFailed_ = true;
    }
  }

  // chrony keeps polling limits per source: set them on every server and
  // peer the daemon has now. `required` makes a daemon that does not answer
  // a failure; otherwise it is only noted.
  void applyChronyPoll(bool required, int attempts) {
    if (status_ != 0) return;
    int32_t interval = storedInterval();
    int exponent = chronyPollExponent(interval);
    say("chrony polls in powers of two seconds (at most 2^" + std::to_string(kChronyMaxPoll) +
        "); using 2^" + std::to_string(exponent) + " = " + std::to_string(1LL << exponent) + " s.");
    const std::vector<std::string> list = {"chronyc", "-n", "-c", "sources"};
    std::vector<std::string> addresses;
    for (int i = 0; i < attempts; ++i) {
      if (i > 0) ::usleep(500000);
      ToolResult r = captureTool(list);
      if (!r.started || r.exitCode != 0) {
        if (required || !r.started) {
          checked(list, r);
        } else {
          say("chronyd is not running; the poll interval is set when the service starts.");
        }
        return;
      }
      addresses = chronySourceAddresses(r.output);
      if (!addresses.empty()) break;
    }
    if (addresses.empty()) {
      say("chrony has no time sources yet; the poll interval is set on the next "
          "resynchronisation.");
      return;
    }
    for (const std::string& address : addresses) {
      if (!run({"chronyc", "minpoll", address, std::to_string(exponent)})) return;
      if (!run({"chronyc", "maxpoll", address, std::to_string(exponent)})) return;
    }
  }

  int finish() {
    if (status_ != 0) return status_;
    if (fileFailed_) return kExitWriteFailed;
    say("Done.");
    return 0;
  }

 private:
  bool checked(const std::vector<std::string>& argv, const ToolResult& r) {
    if (!r.started) {
      complain(argv[0] + " was not found.");
      status_ = kExitToolMissing;
      return false;
    }
    if (r.exitCode != 0) {
      complain(commandText(argv) + " failed with exit status " + std::to_string(r.exitCode) + ".");
      status_ = r.exitCode;
      return false;
    }
    return true;
  }

  std::string root_;
  TimeService service_;
  int status_ = 0;
  bool fileFailed_ = false;
};

void runTimesyncd(Verb verb, Session& s) {
  switch (verb) {
    case Verb::Stop:
      say("Stopping the time service.");
      s.systemctl("stop");
      break;
    case Verb::Unregister:
      say("Disabling the time service at boot and removing its Chronalt configuration.");
      if (s.systemctl("disable")) s.removeTimesyncdDropIn();
      break;
    case Verb::Register:
      say("Configuring the time service and enabling it at boot.");
      s.writeTimesyncdDropIn();
      s.systemctl("enable");
      break;
    case Verb::Start:
      say("Configuring and starting the time service.");
      s.writeTimesyncdDropIn();
      s.systemctl("start");
      break;
    case Verb::Resync:
      say("Restarting the time service to synchronise the clock now.");
      if (s.systemctl("restart")) s.run({"timedatectl", "timesync-status"});
      break;
  }
}

void runChrony(Verb verb, Session& s) {
  switch (verb) {
    case Verb::Stop:
      say("Stopping the time service.");
      s.systemctl("stop");
      break;
    case Verb::Unregister:
      say("Disabling the time service at boot.");
      s.systemctl("disable");
      break;
    case Verb::Register:
      say("Enabling the time service at boot.");
      if (s.systemctl("enable")) s.applyChronyPoll(false, 1);
      break;
    case Verb::Start:
      say("Starting the time service.");
      if (s.systemctl("start")) s.applyChronyPoll(true, 10);
      break;
    case Verb::Resync:
      say("Resynchronising the clock from the time sources.");
      if (s.run({"chronyc", "refresh"}) && s.run({"chronyc", "burst", "4/4"}) &&
          s.run({"chronyc", "waitsync", "10", "0", "0", "1"}) && s.run({"chronyc", "makestep"}))
        s.applyChronyPoll(true, 1);
      break;
  }
}

}  // namespace

std::optional<Verb> parseVerb(std::string_view text) {
  if (text == "stop") return Verb::Stop;
  if (text == "unregister") return Verb::Unregister;
  if (text == "register") return Verb::Register;
  if (text == "start") return Verb::Start;
  if (text == "resync") return Verb::Resync;
  return std::nullopt;
}

int runVerb(Verb verb) {
  std::string root = systemRoot();
  if (!serviceManagerRunning(root)) {
    complain(
        "The time service cannot be managed here: no service manager is running "
        "(systemd is not the system's init process).");
    return kExitNoServiceManager;
  }
  std::optional<TimeService> service = detectTimeService(root);
  if (!service) {
    complain("No time service is installed: neither systemd-timesyncd nor chrony was found.");
    return kExitNoTimeService;
  }
  say("Time service: " + service->name() + " (" + service->unit + ").");
  Session session(root, *service);
  if (service->kind == ServiceKind::Timesyncd)
    runTimesyncd(verb, session);
  else
    runChrony(verb, session);
  return session.finish();
}

}  // namespace chronalt::timesvc
