#include "platform/msgqueue/msgqueue.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kNotify = WM_USER + 102;

// What a window's handler has seen, kept in its first window word.
struct Journal {
  std::vector<MSG> seen;
  std::function<void(const MSG&)> onMessage;
};

LRESULT journalProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* journal = reinterpret_cast<Journal*>(GetWindowLongPtrA(hwnd, 0));
  if (journal) {
    journal->seen.push_back({hwnd, msg, wParam, lParam});
    if (journal->onMessage) journal->onMessage(journal->seen.back());
  }
  if (msg == WM_CLOSE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return 0;
}

class MsgQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const WNDCLASSA wndClass{0,       &journalProc, 0,       sizeof(LONG_PTR), nullptr,
                             nullptr, nullptr,      nullptr, nullptr,          "msgqueue_test_wnd"};
    ASSERT_TRUE(RegisterClassA(&wndClass));
  }

  void SetUp() override {
    hwnd = CreateWindowExA(0, "msgqueue_test_wnd", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(&journal));
    drain();
  }

  void TearDown() override {
    for (int fd : fds) close(fd);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    drain();
  }

  // Takes and dispatches what is waiting; the count of messages taken.
  int drain() {
    MSG msg;
    int taken = 0;
    while (taken < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&msg);
      ++taken;
    }
    return taken;
  }

  // A connected pair of loopback datagram sockets: {receiver, sender}.
  std::pair<int, int> socketPair() {
    const int a = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int b = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    fds.push_back(a);
    fds.push_back(b);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(a, reinterpret_cast<sockaddr*>(&addr), &len);
    EXPECT_EQ(connect(b, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return {a, b};
  }

  size_t countNotifications(long event) const {
    size_t n = 0;
    for (const MSG& m : journal.seen) {
      if (m.message == kNotify && WSAGETSELECTEVENT(m.lParam) == event) ++n;
    }
    return n;
  }

  Journal journal;
  HWND hwnd = nullptr;
  std::vector<int> fds;
};

TEST_F(MsgQueueTest, PostedMessagesReachTheHandlerInOrder) {
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, 11, 12));
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 2, 21, 22));
  EXPECT_EQ(drain(), 2);
  ASSERT_EQ(journal.seen.size(), 2u);
  EXPECT_EQ(journal.seen[0].message, WM_USER + 1);
  EXPECT_EQ(journal.seen[0].wParam, 11u);
  EXPECT_EQ(journal.seen[1].lParam, 22);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MsgQueueTest, PeekWithoutRemovingLeavesTheMessage) {
  PostMessageA(hwnd, WM_USER, 1, 2);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MsgQueueTest, WindowsAndHandlesDieForGood) {
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(FindWindowExA(HWND_MESSAGE, nullptr, "msgqueue_test_wnd", nullptr), hwnd);
  PostMessageA(hwnd, WM_USER, 0, 0);
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
  ASSERT_EQ(journal.seen.size(), 1u);  // WM_DESTROY; the queued message was dropped
  EXPECT_EQ(journal.seen[0].message, WM_DESTROY);
  EXPECT_EQ(drain(), 0);
  HWND next = CreateWindowExA(0, "msgqueue_test_wnd", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
  EXPECT_NE(next, hwnd);
  EXPECT_EQ(GetWindowLongPtrA(next, 0), 0);
  DestroyWindow(next);
  EXPECT_EQ(CreateWindowExA(0, "no such class", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                            nullptr),
            nullptr);
}

TEST_F(MsgQueueTest, CloseMessageThroughTheDefaultProcedureDestroysTheWindow) {
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  drain();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MsgQueueTest, ClassesAreUniqueAndStayWhileWindowsLive) {
  const WNDCLASSA again{0,       &journalProc, 0,       0,       nullptr,
                        nullptr, nullptr,      nullptr, nullptr, "msgqueue_test_wnd"};
  EXPECT_FALSE(RegisterClassA(&again));
  EXPECT_FALSE(UnregisterClassA("msgqueue_test_wnd", nullptr));
  const WNDCLASSA other{0,       &journalProc, 0,       0,       nullptr,
                        nullptr, nullptr,      nullptr, nullptr, "msgqueue_test_other"};
  EXPECT_TRUE(RegisterClassA(&other));
  EXPECT_TRUE(UnregisterClassA("msgqueue_test_other", nullptr));
}

TEST_F(MsgQueueTest, QuitMessageCarriesTheExitCodeAndEndsGetMessage) {
  PostQuitMessage(7);
  MSG msg;
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(msg.hwnd, nullptr);
}

TEST_F(MsgQueueTest, PostingFromAnotherThreadWakesTheWait) {
  std::thread poster([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessageA(hwnd, WM_USER + 5, 0, 0);
  });
  // Bounded: a missed wake-up would end the wait after 10 s and fail below.
  const uint32_t result = MsgWaitForMultipleObjects(0, nullptr, false, 10000, QS_ALLINPUT);
  poster.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_EQ(drain(), 1);
}

TEST_F(MsgQueueTest, WaitEndsWhenTheTimePasses) {
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 5, QS_ALLINPUT), WAIT_TIMEOUT);
  HANDLE handle = nullptr;
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &handle, false, 5, QS_ALLINPUT), WAIT_FAILED);
}

TEST_F(MsgQueueTest, RegistrationPostsWriteOnceAndReadWhenADatagramArrives) {
  auto [receiver, sender] = socketPair();
  ASSERT_EQ(WSAAsyncSelect(receiver, hwnd, kNotify, FD_READ | FD_WRITE), 0);
  drain();
  EXPECT_EQ(countNotifications(FD_WRITE), 1u);
  EXPECT_EQ(countNotifications(FD_READ), 0u);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 5, QS_ALLINPUT), WAIT_TIMEOUT);

  journal.onMessage = [&](const MSG& m) {
    if (m.message != kNotify || WSAGETSELECTEVENT(m.lParam) != FD_READ) return;
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(receiver));
    char buf[16];
    while (recv(receiver, buf, sizeof buf, 0) > 0) {
    }
  };
  ASSERT_EQ(send(sender, "x", 1, 0), 1);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
  drain();
  EXPECT_EQ(countNotifications(FD_READ), 1u);
  EXPECT_EQ(countNotifications(FD_WRITE), 1u);
  // Read empty again: no further notification, and the wait sleeps.
  EXPECT_EQ(drain(), 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 5, QS_ALLINPUT), WAIT_TIMEOUT);
}

TEST_F(MsgQueueTest, NoSecondReadNotificationWhileOneIsQueuedOrHandled) {
  auto [receiver, sender] = socketPair();
  ASSERT_EQ(WSAAsyncSelect(receiver, hwnd, kNotify, FD_READ), 0);
  ASSERT_EQ(send(sender, "a", 1, 0), 1);
  ASSERT_EQ(send(sender, "b", 1, 0), 1);
  MSG first;
  ASSERT_TRUE(PeekMessageA(&first, nullptr, 0, 0, PM_NOREMOVE));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(WSAGETSELECTEVENT(msg.lParam), FD_READ);
  // A handler that waits for messages itself does not see its own socket
  // again, even though the datagrams are still unread.
  int nestedTaken = -1;
  journal.onMessage = [&](const MSG&) {
    MSG inner;
    nestedTaken = PeekMessageA(&inner, nullptr, 0, 0, PM_REMOVE) ? 1 : 0;
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 5, QS_ALLINPUT), WAIT_TIMEOUT);
  };
  DispatchMessageA(&msg);
  EXPECT_EQ(nestedTaken, 0);
  // Still readable after the handler: notified once more.
  journal.onMessage = [&](const MSG&) {
    char buf[4];
    while (recv(receiver, buf, sizeof buf, 0) > 0) {
    }
  };
  EXPECT_EQ(drain(), 1);
}

TEST_F(MsgQueueTest, CancellingDropsQueuedNotifications) {
  auto [receiver, sender] = socketPair();
  ASSERT_EQ(WSAAsyncSelect(receiver, hwnd, kNotify, FD_READ | FD_WRITE), 0);
  ASSERT_EQ(send(sender, "a", 1, 0), 1);
  ASSERT_EQ(WSAAsyncSelect(receiver, hwnd, 0, 0), 0);
  EXPECT_EQ(drain(), 0);
  EXPECT_TRUE(journal.seen.empty());
}

TEST_F(MsgQueueTest, RegistrationNeedsALiveWindowAndMakesTheSocketNonBlocking) {
  auto [receiver, sender] = socketPair();
  HWND gone = CreateWindowExA(0, "msgqueue_test_wnd", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
  DestroyWindow(gone);
  EXPECT_EQ(WSAAsyncSelect(receiver, gone, kNotify, FD_READ), -1);
  ASSERT_EQ(WSAAsyncSelect(receiver, hwnd, kNotify, FD_READ), 0);
  char buf[4];
  EXPECT_LT(recv(receiver, buf, sizeof buf, 0), 0);  // would block, does not hang
  EXPECT_EQ(errno, EAGAIN);
}

// A host that reports what a toolkit would.
class ScriptedHost : public MessageHost {
 public:
  bool processPendingEvents(HostMessage& out) override {
    if (script.empty()) return false;
    out = script.front();
    script.erase(script.begin());
    return true;
  }
  bool waitForInput(std::span<const int> readFds, uint32_t timeoutMs) override {
    watched.assign(readFds.begin(), readFds.end());
    lastTimeout = timeoutMs;
    return false;
  }
  void descriptorEnded(int fd) override { ended.push_back(fd); }
  std::vector<HostMessage> script;
  std::vector<int> watched;
  std::vector<int> ended;
  uint32_t lastTimeout = 0;
};

TEST_F(MsgQueueTest, HostEventsArriveAfterPostedMessages) {
  ScriptedHost host;
  SetThreadMessageHost(&host);
  EXPECT_EQ(GetThreadMessageHost(), &host);
  host.script = {HostMessage{}, HostMessage{WM_CLOSE, 0}, HostMessage{WM_QUIT, 3}};
  PostMessageA(hwnd, WM_USER, 0, 0);
  std::vector<MSG> taken;
  MSG msg;
  while (taken.size() < 10 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg);
  SetThreadMessageHost(nullptr);
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0].message, WM_USER);
  EXPECT_EQ(taken[1].message, WM_NULL);
  EXPECT_EQ(taken[2].message, WM_CLOSE);
  EXPECT_EQ(taken[2].hwnd, nullptr);
  EXPECT_EQ(taken[3].message, WM_QUIT);
  EXPECT_EQ(taken[3].wParam, 3u);
  EXPECT_EQ(GetThreadMessageHost(), nullptr);
}

TEST_F(MsgQueueTest, HostWaitsOnTheWatchedSockets) {
  auto [receiver, sender] = socketPair();
  ASSERT_EQ(WSAAsyncSelect(receiver, hwnd, kNotify, FD_READ), 0);
  ScriptedHost host;
  SetThreadMessageHost(&host);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 15, QS_ALLINPUT), WAIT_TIMEOUT);
  SetThreadMessageHost(nullptr);
  EXPECT_EQ(host.lastTimeout, 15u);
  EXPECT_NE(std::find(host.watched.begin(), host.watched.end(), receiver), host.watched.end());
}

TEST_F(MsgQueueTest, TheHostHearsWhenASocketIsNoLongerWatched) {
  // A host that keeps watching between waits must let go before the socket
  // is closed: on a cancel, a window's end and a socket found closed.
  auto [cancelled, unused1] = socketPair();
  auto [withWindow, unused2] = socketPair();
  ScriptedHost host;
  SetThreadMessageHost(&host);
  ASSERT_EQ(WSAAsyncSelect(cancelled, hwnd, kNotify, FD_READ), 0);
  ASSERT_EQ(WSAAsyncSelect(cancelled, hwnd, 0, 0), 0);
  EXPECT_EQ(host.ended, std::vector<int>{cancelled});

  HWND other = CreateWindowExA(0, "msgqueue_test_wnd", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               nullptr, nullptr);
  ASSERT_EQ(WSAAsyncSelect(withWindow, other, kNotify, FD_READ), 0);
  DestroyWindow(other);
  EXPECT_EQ(host.ended, (std::vector<int>{cancelled, withWindow}));

  const int closedBehindItsBack = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(WSAAsyncSelect(closedBehindItsBack, hwnd, kNotify, FD_READ), 0);
  close(closedBehindItsBack);
  drain();
  SetThreadMessageHost(nullptr);
  EXPECT_EQ(host.ended, (std::vector<int>{cancelled, withWindow, closedBehindItsBack}));
}

}  // namespace
