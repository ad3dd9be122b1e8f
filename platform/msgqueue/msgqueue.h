#pragma once
// A Windows-shaped thread message queue on Linux: hidden windows with a
// handler and window words, posted messages, the quit message, socket
// readiness delivered as window messages, and a wait that sleeps until the
// thread has input.
//
// Every thread that creates a window or peeks has its own queue. Windows
// belong to the thread that created them; PostMessage may be called from any
// thread. Handles are never reused, so IsWindow on a destroyed window is
// false for good.
//
// How a host plugs in
// -------------------
// What "input" means besides posted messages and socket readiness depends on
// the thread's event loop. The thread's MessageHost decides it:
//
//  * The plain host (the default, no toolkit) has no events of its own: it
//    sleeps in poll() on the watched descriptors.
//  * A toolkit host (Qt) is installed per thread with SetThreadMessageHost()
//    and stays owned by the caller. PeekMessage() asks it, when no posted
//    message is waiting, to process the toolkit's pending events; each batch
//    it processes counts as one message taken off the queue:
//      - WM_NULL   (hwnd null): events were processed, nothing more to say;
//      - WM_QUIT   (wParam = exit code): a quit request was seen;
//      - WM_CLOSE  (hwnd null): a top-level window was closed.
//    MsgWaitForMultipleObjects() calls waitForInput() with the descriptors
//    to watch (the registered sockets and the queue's own wake-up descriptor)
//    and a bound in milliseconds. The host returns when one of them is
//    readable, when its own sources have input, or when the bound passes.
//    It may process toolkit events while it waits; a quit or close seen
//    there is remembered and reported by the next processPendingEvents().
//
// The host never sees the queue's posted messages; posting from another
// thread wakes the waiting host through the wake-up descriptor.

#include <cstdint>
#include <span>

#include "wintypes.h"

using WNDPROC = LRESULT (*)(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);

struct MSG {
  HWND hwnd;
  uint32_t message;
  WPARAM wParam;
  LPARAM lParam;
};

struct WNDCLASS {
  WNDPROC lpfnWndProc;
  int cbWndExtra;  // bytes of window words (multiples of sizeof(LONG_PTR))
  const char* lpszClassName;
};

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_USER = 0x0400;

constexpr uint32_t PM_NOREMOVE = 0x0000;
constexpr uint32_t PM_REMOVE = 0x0001;

constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;
constexpr uint32_t INFINITE = 0xFFFFFFFF;
constexpr uint32_t QS_ALLINPUT = 0x04FF;

// Socket notifications: wParam is the socket, lParam carries the event in its
// low word and the error in its high word.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr LPARAM WSAMAKESELECTREPLY(long event, int error) {
  return static_cast<LPARAM>((static_cast<uint32_t>(error) << 16) | (event & 0xFFFF));
}
constexpr long WSAGETSELECTEVENT(LPARAM lParam) { return static_cast<long>(lParam & 0xFFFF); }
constexpr int WSAGETSELECTERROR(LPARAM lParam) {
  return static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
}

// Window classes are process-wide. RegisterClass fails for a name already
// registered; UnregisterClass fails while windows of the class exist.
bool RegisterClass(const WNDCLASS* wndClass);
bool UnregisterClass(const char* className);

// A hidden window of a registered class, owned by the calling thread; its
// window words start at zero. Null when the class is unknown.
HWND CreateWindow(const char* className);
// Sends WM_DESTROY to the handler, then cancels the window's socket
// registrations and drops its queued messages.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// The first live window of the class owned by the calling thread, or null.
HWND FindWindow(const char* className);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);  // gives the old value
// WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);

// Queues a message for the window's thread (hwnd null: the calling thread).
bool PostMessage(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT with the exit code for the calling thread.
void PostQuitMessage(int exitCode);
// Takes (PM_REMOVE) or looks at the next message of the calling thread: a
// posted message, else a socket notification that became due, else the
// host's pending events (see above). hwnd and the range filter are not
// supported: every message of the thread matches. False when nothing waits.
bool PeekMessage(MSG* msg, HWND hwnd, uint32_t msgFilterMin, uint32_t msgFilterMax,
                 uint32_t removeMsg);
// Blocks until a message is taken; false for WM_QUIT.
bool GetMessage(MSG* msg, HWND hwnd, uint32_t msgFilterMin, uint32_t msgFilterMax);
bool TranslateMessage(const MSG* msg);
// Calls the window's handler; a message for no live window answers 0.
LRESULT DispatchMessage(const MSG* msg);

// Sleeps until the calling thread has input (a posted message, a registered
// socket that became readable, the host's own input) or the milliseconds
// pass. Only the form without handles is provided: count must be 0.
// WAIT_OBJECT_0 + count for input, WAIT_TIMEOUT when the time passed.
uint32_t MsgWaitForMultipleObjects(uint32_t count, const int* handles, bool waitAll,
                                   uint32_t milliseconds, uint32_t wakeMask);

// Registers a socket of the calling thread for notifications to the window
// (events 0 cancels). The socket becomes non-blocking. FD_WRITE is posted once
// on registration; FD_READ whenever the socket is readable and no read
// notification of it is queued or being dispatched (so its handler reads
// until the socket would block, or it is notified again). Cancelling drops the
// socket's queued notifications. 0 on success, else -1 with errno set.
int WSAAsyncSelect(int socket, HWND hwnd, uint32_t msg, long events);

// The event loop stand-in of a thread; see the comment block at the top.
struct HostMessage {
  uint32_t message = WM_NULL;  // WM_NULL, WM_QUIT or WM_CLOSE
  int exitCode = 0;            // with WM_QUIT
};

class MessageHost {
 public:
  virtual ~MessageHost() = default;
  // Processes the pending events of the host without blocking. False when
  // there were none (and nothing remembered to report).
  virtual bool processPendingEvents(HostMessage& out) = 0;
  // Sleeps at most timeoutMs (INFINITE: no bound) until one of readFds is
  // readable or the host has input. True when woken before the bound.
  virtual bool waitForInput(std::span<const int> readFds, uint32_t timeoutMs) = 0;
};

// Installs the calling thread's host (null: back to the plain host). The
// caller keeps ownership and uninstalls it before destroying it.
void SetThreadMessageHost(MessageHost* host);
MessageHost* GetThreadMessageHost();
