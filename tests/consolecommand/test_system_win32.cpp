#include <windows.h>

#include <map>
#include <utility>

#include "tests/consolecommand/test_system.h"

namespace chronalt::test {
namespace {

// What a thread timer runs once it fires, by the timer's id.
std::map<UINT_PTR, std::function<void()>>& pending() {
  static std::map<UINT_PTR, std::function<void()>> timers;
  return timers;
}

void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  const auto found = pending().find(id);
  if (found == pending().end()) return;
  const std::function<void()> work = std::move(found->second);
  pending().erase(found);
  work();
}

// Exit code of a process the tests end from outside.
constexpr UINT kEndedFromOutside = 7;

}  // namespace

void runLater(int milliseconds, std::function<void()> work) {
  const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(milliseconds), &fire);
  pending()[id] = std::move(work);
}

// A repeating thread timer's work, by the timer's id.
std::map<UINT_PTR, std::function<void()>>& ticking() {
  static std::map<UINT_PTR, std::function<void()>> timers;
  return timers;
}

void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
  const auto found = ticking().find(id);
  if (found != ticking().end()) found->second();
}

struct Ticker::State {
  UINT_PTR id = 0;
};

Ticker::Ticker(int milliseconds, std::function<void()> work) : state_(std::make_unique<State>()) {
  state_->id = SetTimer(nullptr, 0, static_cast<UINT>(milliseconds), &tick);
  ticking()[state_->id] = std::move(work);
}

Ticker::~Ticker() {
  KillTimer(nullptr, state_->id);
  ticking().erase(state_->id);
}

void askToQuit() { PostQuitMessage(0); }

bool runMainLoop(int boundMilliseconds) {
  bool bounded = false;
  const UINT_PTR bound = SetTimer(nullptr, 0, static_cast<UINT>(boundMilliseconds), &fire);
  pending()[bound] = [&bounded] {
    bounded = true;
    PostQuitMessage(1);
  };
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  KillTimer(nullptr, bound);
  pending().erase(bound);
  return !bounded;
}

std::string scratchPath(const std::string& name) {
  static unsigned serial = 0;
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "chronalt-console-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(serial++) + "-" + name;
}

uint32_t endProcess(long pid) {
  const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (process != nullptr) {
    TerminateProcess(process, kEndedFromOutside);
    CloseHandle(process);
  }
  return kEndedFromOutside;
}

bool processGone(long pid, int waitMilliseconds) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return true;
  const bool ended =
      WaitForSingleObject(process, static_cast<DWORD>(waitMilliseconds)) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

}  // namespace chronalt::test
