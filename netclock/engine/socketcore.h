#pragma once
// SocketCore: what every engine instance has before it owns a socket — the
// hidden message window, the wait step that keeps the thread's messages
// flowing, the time-out and interrupt of that wait, and the local address.

#include <cstdint>
#include <string>

#include "netclock/engine/enginebase.h"
#include "netclock/engine/hostlookup.h"
#include "netclock/engine/netclockengine.h"

namespace netclockengine {

inline constexpr const char* kSocketWindowClass = "__netclock_socket_wnd__";

// The kinds of traffic QOSTrafficType names; another number is taken as the
// socket's priority itself.
enum QOSTrafficKind : int32_t {
  kBestEffort = 0,
  kBackground = 1,
  kExcellentEffort = 2,
  kAudioVideo = 3,
  kVoice = 4,
  kControl = 5,
};

// How the last wait step ended the wait, if it did.
enum class WaitEnd {
  None,         // the wait goes on, or a quit, close or lost window ended it
  Interrupted,  // Interrupt was called
  TimedOut,     // no reply within Timeout
};
// "Interrupted." or "Timeout.": the description a wait's end leaves.
const char* WaitEndText(WaitEnd end);

class SocketCore : public EngineBase {
 public:
  SocketCore();
  ~SocketCore() override;

  // Engine-wide start and stop, at the engine's load and unload: the hidden
  // window class (registered for `module`, the engine's own), the socket
  // layer's optional functions, and the socket layer itself.
  static void StartEngine(HINSTANCE module);
  static void StopEngine();

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int32_t ConfigHandler(const ConfigRequest& request, std::string& answer) override;

  virtual std::string GetLocalHost();
  virtual int32_t SetLocalHost(const std::string& host);
  // One wait step of at most w milliseconds; false when the waiting
  // operation must end (interrupt, time-out, quit or close, no window).
  virtual bool DoEvents(uint32_t w);
  // One datagram has arrived; true when it was taken, false when it was
  // dropped (a dropped datagram does not restart the time-out).
  virtual bool DataIn(const uint8_t* data, size_t length, const std::string& address,
                      uint16_t port);
  virtual void Error(int32_t code, const std::string& description);
  virtual void ReadyToSend();

  void SetEventSink(NetClockEngine_EventSink sink, void* user) {
    m_sink = sink;
    m_sinkUser = user;
  }
  void StartTimer();
  int32_t Interrupt();
  int32_t GetTimeout() const;
  // Refuses a negative value; one whose milliseconds do not fit 32 bits
  // becomes the longest time-out that does (read it back to see it).
  int32_t SetTimeout(int32_t value);
  uint32_t SelectWaitMillis() const { return m_selectWaitMillis; }
  WaitEnd LastWaitEnd() const { return m_waitEnd; }
  HWND Window() const { return m_hwnd; }
  // Gives up the window at once (the instance is being destroyed from inside
  // one of its own waits).
  void DestroyMessageWindow();

  // Calls of this instance can nest (a handler dispatched by its wait calls
  // it again); a destruction asked for meanwhile waits for the outermost
  // call to return. LeaveCall is true when the instance is gone.
  void EnterCall() { ++m_calls; }
  bool LeaveCall();
  bool InCall() const { return m_calls > 0; }
  void MarkDestroyPending() { m_destroyPending = true; }

 protected:
  bool UseIPv6() const { return m_useIPv6; }
  bool AbsoluteTimeout() const { return m_absoluteTimeout; }
  const HostAddress& LocalAddress() const { return m_localAddress; }
  bool HasLocalAddress() const { return m_hasLocalAddress; }
  int32_t InBufferSize() const { return m_inBufferSize; }
  int32_t OutBufferSize() const { return m_outBufferSize; }
  int32_t QOSTrafficType() const { return m_qosTrafficType; }

 private:
  static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool WaitEnded(WaitEnd end);

  HWND m_hwnd = nullptr;
  NetClockEngine_EventSink m_sink = nullptr;
  void* m_sinkUser = nullptr;
  int32_t m_timeout = 0;  // milliseconds; 0 waits without limit
  bool m_timeoutInMilliseconds = false;
  bool m_absoluteTimeout = false;
  bool m_timerRunning = false;
  DWORD m_timerStart = 0;
  uint32_t m_selectWaitMillis = 20;
  bool m_interrupt = false;
  WaitEnd m_waitEnd = WaitEnd::None;
  HostAddress m_localAddress;
  bool m_hasLocalAddress = false;
  bool m_useIPv6 = false;
  int32_t m_inBufferSize = 0;
  int32_t m_outBufferSize = 0;
  bool m_ignoreExternalEvents = false;
  int32_t m_qosTrafficType = 0;
  int m_dispatching = 0;
  // Settings that change nothing: only kept and answered.
  std::string m_kerberosSPN;
  bool m_useSystemSSPI = false;
  std::string m_recordToFile;
  int m_calls = 0;
  bool m_destroyPending = false;
};

}  // namespace netclockengine
