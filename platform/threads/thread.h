#pragma once
// A thread that every thread model of the Windows build has: the win32 model
// of MinGW-w64's GCC has no std::thread, so there it is a thread of the C
// run time (_beginthreadex). Joined by its owner before it goes; a thread
// still joinable at destruction ends the program, as std::thread does.

#include <cstdint>
#include <functional>
#include <memory>

#ifndef _WIN32
#include <thread>
#endif

namespace chronalt::threads {

class Thread {
 public:
  Thread() = default;
  explicit Thread(std::function<void()> body);
  ~Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool joinable() const;
  void join();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  std::thread thread_;
#endif
};

// Sleeps the calling thread for at least the milliseconds.
void SleepMilliseconds(uint32_t milliseconds);

}  // namespace chronalt::threads
