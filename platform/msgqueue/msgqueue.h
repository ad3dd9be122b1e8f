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
//    A host may keep watching a descriptor between waits (a toolkit's
//    notifier made once, not per wait): the queue calls descriptorEnded()
//    once it stops watching a registered socket (cancelled, its window
//    destroyed, or found closed), before the socket is closed.
//
// The host never sees the queue's posted messages; posting from another
// thread wakes the waiting host through the wake-up descriptor.

#include <cstdint>
#include <span>

#include "platform/win/wintypes.h"

using WNDPROC = LRESULT(CALLBACK*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Of a class only its handler, its window words and its name are used.
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;  // bytes of window words (multiples of sizeof(LONG_PTR))
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD QS_ALLINPUT = 0x04FF;

// Every window here is hidden: the parent of a message-only window.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));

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

// Window classes are process-wide. RegisterClassA fails (0) for a name
// already registered; UnregisterClassA fails while windows of the class exist.
ATOM RegisterClassA(const WNDCLASSA* lpWndClass);
BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);

// A hidden window of a registered class, owned by the calling thread; its
// window words start at zero. Only the class name is used: every window is
// hidden whatever its style, place and parent. Null when the class is unknown.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                     int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, LPVOID lpParam);
// Sends WM_DESTROY to the handler, then cancels the window's socket
// registrations and drops its queued messages.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
// The first live window of the class owned by the calling thread, or null.
// Every window here is message-only: the parent must be HWND_MESSAGE and
// the search starts at the first window; the window name is not compared.
HWND FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);  // gives the old value
// WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Queues a message for the window's thread (hwnd null: the calling thread).
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT with the exit code for the calling thread.
void PostQuitMessage(int nExitCode);
// Takes (PM_REMOVE) or looks at the next message of the calling thread: a
// posted message, else a socket notification that became due, else the
// host's pending events (see above). hwnd and the range filter are not
// supported: every message of the thread matches. False when nothing waits.
BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Blocks until a message is taken; false for WM_QUIT.
BOOL GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the window's handler; a message for no live window answers 0.
LRESULT DispatchMessageA(const MSG* lpMsg);

// Sleeps until the calling thread has input (a posted message, a registered
// socket that became readable, the host's own input) or the milliseconds
// pass. Only the form without handles is provided: nCount must be 0.
// WAIT_OBJECT_0 + nCount for input, WAIT_TIMEOUT when the time passed.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                DWORD dwMilliseconds, DWORD dwWakeMask);

// Registers a socket of the calling thread for notifications to the window
// (events 0 cancels). The socket becomes non-blocking. FD_WRITE is posted once
// on registration; FD_READ whenever the socket is readable and no read
// notification of it is queued or being dispatched (so its handler reads
// until the socket would block, or it is notified again). Cancelling drops the
// socket's queued notifications. 0 on success, else -1 (SOCKET_ERROR) with
// errno set.
int WSAAsyncSelect(int s, HWND hWnd, UINT wMsg, long lEvent);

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
  // The queue no longer watches the descriptor; it may be closed next.
  virtual void descriptorEnded(int /*fd*/) {}
};

// Installs the calling thread's host (null: back to the plain host). The
// caller keeps ownership and uninstalls it before destroying it.
void SetThreadMessageHost(MessageHost* host);
MessageHost* GetThreadMessageHost();
