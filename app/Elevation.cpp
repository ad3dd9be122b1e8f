#include "app/Elevation.h"

#include <unistd.h>

#include <atomic>
#include <optional>
#include <utility>

#include "app/SiblingProgram.h"
#include "cmake/buildconfig.h"
#include "platform/shared/servicefacts.h"
#include "platform/win/clocksetter.h"

namespace chronalt::app {
namespace {

std::atomic<privileged::HelperClient*> living{nullptr};
// The path polkit's action names: the helper installed beside us.
SiblingProgram helperProgram{shared::kHelperName};
// Replaced by a test only.
std::string elevationProgram;

std::optional<int> setClockThroughHelper(const timespec& instant) {
  privileged::HelperClient* helper = connectedHelper();
  if (helper == nullptr) return std::nullopt;
  return helper->setClock(instant);
}

}  // namespace

Elevation::Elevation() {
  living.store(&helper_);
  win::setPrivilegedClockSetter(&setClockThroughHelper);
}

Elevation::~Elevation() {
  win::setPrivilegedClockSetter(nullptr);
  living.store(nullptr);
}

void Elevation::start() {
  if (::geteuid() != 0) startHelper();
}

void Elevation::startHelper() {
  helper_.start(
      {elevationProgram.empty() ? CHRONALT_PKEXEC : elevationProgram, helperProgram.path()});
}

privileged::HelperClient* connectedHelper() {
  privileged::HelperClient* helper = living.load();
  return helper && helper->state() == privileged::HelperState::Connected ? helper : nullptr;
}

std::string setPrivilegedHelperProgram(std::string program) {
  return helperProgram.replace(std::move(program));
}

std::string setElevationProgram(std::string program) {
  return std::exchange(elevationProgram, std::move(program));
}

}  // namespace chronalt::app
