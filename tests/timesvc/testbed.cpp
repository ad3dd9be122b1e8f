#include "tests/timesvc/testbed.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/registry/registry.h"
#include "platform/shared/servicefacts.h"
#include "tests/support/scoped_env.h"

namespace chronalt::test {

namespace {

constexpr char kScript[] = CHRONALT_TESTBED_SCRIPT;
constexpr char kHelperDir[] = CHRONALT_TIMESVC_DIR;

}  // namespace

bool Testbed::boot(std::string& why) {
  if (::geteuid() != 0) {
    why = "the test bed needs root";
    return false;
  }
  ScopedEnv owner("CHRONALT_TESTBED_OWNER");
  ::setenv("CHRONALT_TESTBED_OWNER", std::to_string(::getpid()).c_str(), 1);
  ProcessResult r = runProcess({kScript, "boot", image_, dir_.path(),
                                std::string("--bind-ro=") + kHelperDir + ":/opt/chronalt"});
  running_ = r.status == 0;
  if (!running_) why = "the test bed did not boot:\n" + r.output;
  return running_;
}

void Testbed::stop() {
  if (!running_) return;
  runProcess({kScript, "stop", dir_.path()});
  running_ = false;
}

ProcessResult Testbed::exec(const std::vector<std::string>& argv) const {
  std::vector<std::string> all = {kScript, "exec", dir_.path()};
  all.insert(all.end(), argv.begin(), argv.end());
  return runProcess(all);
}

std::string Testbed::sh(const std::string& script) const {
  std::string out = exec({"sh", "-c", script}).output;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

ProcessResult Testbed::helper(const std::string& verb, const std::string& umask) const {
  return exec({"sh", "-c", "umask " + umask + " && exec /opt/chronalt/chronalt-timesvc " + verb});
}

void Testbed::storeInterval(std::optional<int32_t> seconds) const {
  const std::string hive = hostPath("/var/lib/chronalt/registry");
  std::error_code ignored;
  std::filesystem::remove_all(hive, ignored);
  if (!seconds) return;
  ScopedEnv dir("CHRONALT_HIVE_DIR");
  ::setenv("CHRONALT_HIVE_DIR", hive.c_str(), 1);
  TRegistry registry;
  registry.RootKey = HKEY_LOCAL_MACHINE;
  if (registry.OpenKey(shared::kPollIntervalKey, true))
    registry.WriteInteger(shared::kPollIntervalValue, *seconds);
}

}  // namespace chronalt::test
