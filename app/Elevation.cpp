#include "Elevation.h"

#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <optional>
#include <utility>

#include "clocksetter.h"
#include "servicefacts.h"

namespace chronalt::app {
namespace {

std::atomic<privileged::HelperClient*> living{nullptr};
std::string helperOverride;

std::optional<int> setClockThroughHelper(const timespec& instant) {
  privileged::HelperClient* helper = connectedHelper();
  if (helper == nullptr) return std::nullopt;
  return helper->setClock(instant);
}

std::string helperProgram() {
  if (!helperOverride.empty()) return helperOverride;
  // The path polkit's action names: the helper installed beside us.
  return (QCoreApplication::applicationDirPath() + QLatin1Char('/') +
          QLatin1String(shared::kHelperName))
      .toStdString();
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
  helper_.start({"pkexec", helperProgram()});
}

privileged::HelperClient* connectedHelper() {
  privileged::HelperClient* helper = living.load();
  return helper && helper->state() == privileged::HelperState::Connected ? helper : nullptr;
}

std::string setPrivilegedHelperProgram(std::string program) {
  return std::exchange(helperOverride, std::move(program));
}

}  // namespace chronalt::app
