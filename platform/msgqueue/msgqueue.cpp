#include "platform/msgqueue/msgqueue.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// One socket registered for notifications.
struct SocketWatch {
  int fd;
  HWND hwnd;
  uint32_t message;
  long events;
  bool readQueued = false;  // an FD_READ of this socket waits in the queue
  int readDispatching = 0;  // nesting depth of FD_READ handlers running for it
};

// A thread's queue. Posted messages may come from any thread (hence the
// mutex); the socket watches are used by the owning thread only.
struct ThreadQueue {
  std::mutex mutex;
  std::deque<MSG> posted;
  std::vector<SocketWatch> watches;
  int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> wakeWritten{false};  // written since the last drain
  MessageHost* host = nullptr;

  ThreadQueue() = default;
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;
  ~ThreadQueue() {
    if (wakeFd >= 0) close(wakeFd);
  }

  void post(const MSG& msg) {
    {
      std::lock_guard lock(mutex);
      posted.push_back(msg);
    }
    const uint64_t one = 1;
    if (wakeFd >= 0 && write(wakeFd, &one, sizeof one) < 0) {
      // The counter is saturated: the waiter is woken anyway.
    }
    // After the write: a drain that misses this flag leaves the counter for
    // the next one, which sees it set.
    wakeWritten.store(true, std::memory_order_release);
  }

  // Empties the wake-up counter; no system call while nothing was posted,
  // so a wait that sleeps in short slices costs a read less each time.
  void drainWake() {
    if (!wakeWritten.exchange(false, std::memory_order_acquire)) return;
    uint64_t count;
    if (wakeFd >= 0 && read(wakeFd, &count, sizeof count) < 0) {
      // Drained by an earlier read.
    }
  }

  SocketWatch* findWatch(int fd) {
    auto it = std::find_if(watches.begin(), watches.end(),
                           [fd](const SocketWatch& w) { return w.fd == fd; });
    return it == watches.end() ? nullptr : &*it;
  }

  // Stops watching the socket and drops its queued notifications.
  void removeWatch(int fd) {
    SocketWatch* w = findWatch(fd);
    if (!w) return;
    {
      std::lock_guard lock(mutex);
      std::erase_if(posted, [fd, message = w->message](const MSG& m) {
        return m.message == message && m.wParam == static_cast<WPARAM>(fd);
      });
    }
    eraseWatches([fd](const SocketWatch& x) { return x.fd == fd; });
  }

  // Drops the watches that match, telling the host each has ended.
  template <typename Match>
  void eraseWatches(Match match) {
    std::vector<int> ended;
    std::erase_if(watches, [&](const SocketWatch& w) {
      if (!match(w)) return false;
      ended.push_back(w.fd);
      return true;
    });
    if (host) {
      for (int fd : ended) host->descriptorEnded(fd);
    }
  }
};

struct WindowClass {
  WNDPROC proc;
  int extraWords;
};

struct Window {
  std::string className;
  WNDPROC proc;
  std::vector<LONG_PTR> words;
  std::weak_ptr<ThreadQueue> owner;
};

// Process-wide registry of classes and windows.
struct Registry {
  std::mutex mutex;
  std::map<std::string, WindowClass> classes;
  std::map<uintptr_t, Window> windows;  // ordered: oldest first
  uintptr_t nextHandle = 1;
  ATOM nextAtom = 0xC000;  // where Windows numbers registered classes from
};

// Never destroyed: libraries unloaded at exit (the engine unregisters its
// class then) still find it after the exit handlers have run.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

uintptr_t handleValue(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

// The window word at the byte offset; null for no such window or word. The
// caller holds the registry's mutex.
LONG_PTR* windowWord(Registry& reg, HWND hwnd, int index) {
  auto it = reg.windows.find(handleValue(hwnd));
  if (it == reg.windows.end() || index < 0) return nullptr;
  const size_t slot = static_cast<size_t>(index) / sizeof(LONG_PTR);
  return slot < it->second.words.size() ? &it->second.words[slot] : nullptr;
}

std::shared_ptr<ThreadQueue>& currentQueue() {
  thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  return queue;
}

// Sleeps in poll() on the descriptors; the thread has no other input.
class PlainHost final : public MessageHost {
 public:
  bool processPendingEvents(HostMessage&) override { return false; }

  bool waitForInput(std::span<const int> readFds, uint32_t timeoutMs) override {
    std::vector<pollfd> fds;
    fds.reserve(readFds.size());
    for (int fd : readFds) fds.push_back({fd, POLLIN, 0});
    const int timeout = timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs);
    const int ready = poll(fds.data(), fds.size(), timeout);
    return ready > 0 || (ready < 0 && errno == EINTR);  // a signal counts as input
  }
};

MessageHost& hostOf(ThreadQueue& queue) {
  static PlainHost plain;
  return queue.host ? *queue.host : plain;
}

bool watchesForRead(const SocketWatch& w) {
  return (w.events & FD_READ) && !w.readQueued && w.readDispatching == 0;
}

// Posts FD_READ for every watched socket that has become readable (or has an
// error or hang-up to report); a socket closed behind our back is dropped.
void postDueReadNotifications(ThreadQueue& queue) {
  std::vector<pollfd> fds;
  for (const SocketWatch& w : queue.watches) {
    if (watchesForRead(w)) fds.push_back({w.fd, POLLIN, 0});
  }
  if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0) return;
  for (const pollfd& p : fds) {
    if (p.revents == 0) continue;
    if (p.revents & POLLNVAL) {
      queue.eraseWatches([&](const SocketWatch& w) { return w.fd == p.fd; });
      continue;
    }
    SocketWatch* w = queue.findWatch(p.fd);
    if (!w) continue;
    w->readQueued = true;
    // A pending socket error (POLLERR) is reported by the read itself.
    queue.post({w->hwnd, w->message, static_cast<WPARAM>(w->fd), WSAMAKESELECTREPLY(FD_READ, 0)});
  }
}

SocketWatch* readNotificationWatch(ThreadQueue& queue, const MSG& msg) {
  if (WSAGETSELECTEVENT(msg.lParam) != FD_READ) return nullptr;
  SocketWatch* w = queue.findWatch(static_cast<int>(msg.wParam));
  if (!w || w->hwnd != msg.hwnd || w->message != msg.message) return nullptr;
  return w;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wndClass) {
  if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc) return 0;
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  const int words = (std::max(wndClass->cbWndExtra, 0) + static_cast<int>(sizeof(LONG_PTR)) - 1) /
                    static_cast<int>(sizeof(LONG_PTR));
  if (!reg.classes.emplace(wndClass->lpszClassName, WindowClass{wndClass->lpfnWndProc, words})
           .second)
    return 0;
  return reg.nextAtom++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (!className) return false;
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  for (const auto& [handle, window] : reg.windows) {
    if (window.className == className) return false;
  }
  return reg.classes.erase(className) == 1;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                     HINSTANCE, LPVOID) {
  if (!className) return nullptr;
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto cls = reg.classes.find(className);
  if (cls == reg.classes.end()) return nullptr;
  const uintptr_t handle = reg.nextHandle++;
  reg.windows.emplace(
      handle, Window{className, cls->second.proc, std::vector<LONG_PTR>(cls->second.extraWords, 0),
                     currentQueue()});
  return reinterpret_cast<HWND>(handle);
}

BOOL DestroyWindow(HWND hwnd) {
  WNDPROC proc;
  {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.windows.find(handleValue(hwnd));
    if (it == reg.windows.end()) return false;
    proc = it->second.proc;
  }
  proc(hwnd, WM_DESTROY, 0, 0);
  std::shared_ptr<ThreadQueue> owner;
  {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.windows.find(handleValue(hwnd));
    if (it == reg.windows.end()) return true;  // the handler destroyed it already
    owner = it->second.owner.lock();
    reg.windows.erase(it);
  }
  if (owner) {
    owner->eraseWatches([hwnd](const SocketWatch& w) { return w.hwnd == hwnd; });
    std::lock_guard lock(owner->mutex);
    std::erase_if(owner->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  }
  return true;
}

BOOL IsWindow(HWND hwnd) {
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  return reg.windows.contains(handleValue(hwnd));
}

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR) {
  if (!className || parent != HWND_MESSAGE || childAfter != nullptr) return nullptr;
  const std::shared_ptr<ThreadQueue>& self = currentQueue();
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  for (const auto& [handle, window] : reg.windows) {
    if (window.className == className && window.owner.lock() == self) {
      return reinterpret_cast<HWND>(handle);
    }
  }
  return nullptr;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  const LONG_PTR* word = windowWord(reg, hwnd, index);
  return word ? *word : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  LONG_PTR* word = windowWord(reg, hwnd, index);
  return word ? std::exchange(*word, value) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> target;
  if (hwnd == nullptr) {
    target = currentQueue();
  } else {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.windows.find(handleValue(hwnd));
    if (it == reg.windows.end()) return false;
    target = it->second.owner.lock();
  }
  if (!target) return false;
  target->post({hwnd, msg, wParam, lParam});
  return true;
}

void PostQuitMessage(int exitCode) {
  currentQueue()->post({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeMsg) {
  if (!msg) return false;
  ThreadQueue& queue = *currentQueue();
  const bool remove = (removeMsg & PM_REMOVE) != 0;
  auto takePosted = [&]() {
    std::lock_guard lock(queue.mutex);
    if (queue.posted.empty()) return false;
    *msg = queue.posted.front();
    if (remove) queue.posted.pop_front();
    return true;
  };
  if (!takePosted()) {
    postDueReadNotifications(queue);
    if (!takePosted()) {
      if (!remove) return false;  // the host's events cannot be looked at without handling them
      HostMessage hostMsg;
      if (!hostOf(queue).processPendingEvents(hostMsg)) return false;
      *msg = {nullptr, hostMsg.message,
              hostMsg.message == WM_QUIT ? static_cast<WPARAM>(hostMsg.exitCode) : 0, 0};
      return true;
    }
  }
  if (remove) {
    if (SocketWatch* w = readNotificationWatch(queue, *msg)) w->readQueued = false;
  }
  return true;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax) {
  while (!PeekMessageA(msg, hwnd, msgFilterMin, msgFilterMax, PM_REMOVE)) {
    MsgWaitForMultipleObjects(0, nullptr, 0, INFINITE, QS_ALLINPUT);
  }
  return msg->message != WM_QUIT;
}

BOOL TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  WNDPROC proc;
  {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.windows.find(handleValue(msg->hwnd));
    if (it == reg.windows.end()) return 0;
    proc = it->second.proc;
  }
  // While a read notification is being handled the socket is not watched, so
  // a handler that waits for messages itself does not see it again and again.
  ThreadQueue& queue = *currentQueue();
  const int fd = static_cast<int>(msg->wParam);
  SocketWatch* w = readNotificationWatch(queue, *msg);
  if (w) ++w->readDispatching;
  const LRESULT result = proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (w && (w = queue.findWatch(fd)) && w->readDispatching > 0) --w->readDispatching;
  return result;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD) {
  if (count != 0) {
    errno = EINVAL;
    return WAIT_FAILED;
  }
  ThreadQueue& queue = *currentQueue();
  queue.drainWake();
  {
    std::lock_guard lock(queue.mutex);
    if (!queue.posted.empty()) return WAIT_OBJECT_0;
  }
  std::vector<int> fds;
  fds.reserve(queue.watches.size() + 1);
  if (queue.wakeFd >= 0) fds.push_back(queue.wakeFd);
  for (const SocketWatch& w : queue.watches) {
    if (watchesForRead(w)) fds.push_back(w.fd);
  }
  return hostOf(queue).waitForInput(fds, milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

int WSAAsyncSelect(int socket, HWND hwnd, UINT msg, long events) {
  std::shared_ptr<ThreadQueue> owner;
  {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.windows.find(handleValue(hwnd));
    if (it != reg.windows.end()) owner = it->second.owner.lock();
  }
  if (events == 0) {
    (owner ? *owner : *currentQueue()).removeWatch(socket);
    return 0;
  }
  if (!owner) {
    errno = EINVAL;
    return -1;
  }
  const int flags = fcntl(socket, F_GETFL);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
  owner->removeWatch(socket);
  owner->watches.push_back({socket, hwnd, msg, events});
  if (events & FD_WRITE) {
    owner->post({hwnd, msg, static_cast<WPARAM>(socket), WSAMAKESELECTREPLY(FD_WRITE, 0)});
  }
  return 0;
}

void SetThreadMessageHost(MessageHost* host) { currentQueue()->host = host; }

MessageHost* GetThreadMessageHost() { return currentQueue()->host; }
