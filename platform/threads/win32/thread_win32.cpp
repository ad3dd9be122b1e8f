#include <process.h>
#include <windows.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/threads/thread.h"

namespace chronalt::threads {
namespace {

unsigned __stdcall Run(void* start) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(start));
  (*body)();
  return 0;
}

}  // namespace

Thread::Thread(std::function<void()> body) {
  auto start = std::make_unique<std::function<void()>>(std::move(body));
  const uintptr_t handle = _beginthreadex(nullptr, 0, &Run, start.get(), 0, nullptr);
  if (handle == 0) throw std::system_error(errno, std::generic_category(), "_beginthreadex");
  start.release();  // the thread owns it now
  handle_ = reinterpret_cast<void*>(handle);
}

Thread::~Thread() {
  if (joinable()) std::terminate();
}

Thread::Thread(Thread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (joinable()) std::terminate();
  handle_ = std::exchange(other.handle_, nullptr);
  return *this;
}

bool Thread::joinable() const { return handle_ != nullptr; }

void Thread::join() {
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
  handle_ = nullptr;
}

void SleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace chronalt::threads
