#include <chrono>
#include <utility>

#include "platform/threads/thread.h"

namespace chronalt::threads {

Thread::Thread(std::function<void()> body) : thread_(std::move(body)) {}
Thread::~Thread() = default;
Thread::Thread(Thread&& other) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept = default;
bool Thread::joinable() const { return thread_.joinable(); }
void Thread::join() { thread_.join(); }

void SleepMilliseconds(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace chronalt::threads
