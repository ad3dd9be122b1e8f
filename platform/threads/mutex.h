#pragma once
// A mutex that every thread model of the Windows build has: the win32 model
// of MinGW-w64's GCC has no std::mutex, so there it is a critical section.
// It locks with std::lock_guard and std::unique_lock like std::mutex.

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace chronalt::threads {

#ifdef _WIN32
class Mutex {
 public:
  Mutex() { InitializeCriticalSection(&section_); }
  ~Mutex() { DeleteCriticalSection(&section_); }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() { EnterCriticalSection(&section_); }
  void unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};
#else
using Mutex = std::mutex;
#endif

}  // namespace chronalt::threads
