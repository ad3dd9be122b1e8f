#include "netclock/engine/socketcore.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "netclock/engine/textcodec.h"
#include "platform/sockets/sockets.h"

namespace netclockengine {
namespace {

// The names of QOSTrafficKind's values, in its order.
constexpr const char* kTrafficTypes[] = {"BestEffort", "Background", "ExcellentEffort",
                                         "AudioVideo", "Voice",      "Control"};

int32_t TrafficTypeFromText(const std::string& value) {
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTrafficTypes)); ++i) {
    if (SameName(value, kTrafficTypes[i])) return i;
  }
  return ConfigNumber(value);
}

// What the engine's load did, for the instances and their settings.
struct EngineState {
  HINSTANCE module = nullptr;
  int winsockStatus = 0;  // WSAStartup's result
  WSADATA winsock{};
};
EngineState engine;

// Before Windows Vista (version 6) the system's socket buffers are too small
// for a burst of datagrams.
int32_t DefaultBufferSize() {
  constexpr int32_t kOldWindowsBufferSize = 65536;
  return LOBYTE(LOWORD(GetVersion())) < 6 ? kOldWindowsBufferSize : 0;
}

}  // namespace

void SocketCore::StartEngine(HINSTANCE module) {
  engine.module = module;
  WNDCLASSA wndClass{};
  wndClass.lpfnWndProc = &SocketCore::StaticWindowProc;
  wndClass.cbWndExtra = sizeof(LONG_PTR);
  wndClass.hInstance = module;
  wndClass.lpszClassName = kSocketWindowClass;
  RegisterClassA(&wndClass);
  chronalt::sockets::BindOptionalFunctions();
  engine.winsockStatus = WSAStartup(MAKEWORD(2, 2), &engine.winsock);
}

void SocketCore::StopEngine() {
  if (engine.winsockStatus == 0) WSACleanup();
  UnregisterClassA(kSocketWindowClass, engine.module);
}

LRESULT CALLBACK SocketCore::StaticWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<SocketCore*>(GetWindowLongPtrA(hwnd, 0));
  if (self == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  self->EnterCall();
  const LRESULT result = self->WindowProc(msg, wParam, lParam);
  self->LeaveCall();
  return result;
}

bool SocketCore::LeaveCall() {
  if (--m_calls > 0 || !m_destroyPending) return false;
  delete this;
  return true;
}

SocketCore::SocketCore()
    : m_localAddress(AnyAddress(false)),
      m_inBufferSize(DefaultBufferSize()),
      m_outBufferSize(DefaultBufferSize()) {
  m_hwnd = CreateWindowExA(0, kSocketWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           engine.module, nullptr);
  if (m_hwnd) SetWindowLongPtrA(m_hwnd, 0, reinterpret_cast<LONG_PTR>(this));
}

SocketCore::~SocketCore() { DestroyMessageWindow(); }

void SocketCore::DestroyMessageWindow() {
  if (m_hwnd && IsWindow(m_hwnd)) {
    SetWindowLongPtrA(m_hwnd, 0, 0);
    DestroyWindow(m_hwnd);
  }
}

LRESULT SocketCore::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages that another loop dispatches to the hidden window.
  if (m_ignoreExternalEvents && m_dispatching == 0) return 0;
  return DefWindowProcA(m_hwnd, msg, wParam, lParam);
}

std::string SocketCore::GetLocalHost() {
  if (m_hasLocalAddress) return AddressText(m_localAddress.get());
  char name[256] = "";  // long enough for any host name, on either system
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

int32_t SocketCore::SetLocalHost(const std::string& host) {
  if (host.empty()) {
    m_localAddress = AnyAddress(m_useIPv6);
    m_hasLocalAddress = false;
    return 0;
  }
  HostAddress address;
  const int32_t code = LookupHost(host, m_useIPv6, address);
  if (code != 0) return code;
  m_localAddress = address;
  m_hasLocalAddress = true;
  return 0;
}

void SocketCore::StartTimer() {
  m_timerRunning = m_timeout != 0;
  m_timerStart = GetTickCount();
}

int32_t SocketCore::Interrupt() {
  m_interrupt = true;
  return 0;
}

int32_t SocketCore::GetTimeout() const {
  return m_timeoutInMilliseconds ? m_timeout : m_timeout / 1000;
}

int32_t SocketCore::SetTimeout(int32_t value) {
  // A negative or wrapped period would end every wait at its first step.
  if (value < 0) {
    SetLastErrorText("Timeout can't be negative.");
    return NETCLOCKENGINE_RESULT_NEGATIVE_TIMEOUT;
  }
  const int64_t milliseconds = m_timeoutInMilliseconds ? value : int64_t{value} * 1000;
  m_timeout = static_cast<int32_t>(std::min<int64_t>(milliseconds, INT32_MAX));
  return 0;
}

const char* WaitEndText(WaitEnd end) {
  return end == WaitEnd::TimedOut ? "Timeout." : "Interrupted.";
}

bool SocketCore::WaitEnded(WaitEnd end) {
  m_waitEnd = end;
  SetLastErrorText(WaitEndText(end));
  return false;
}

bool SocketCore::DoEvents(uint32_t w) {
  m_waitEnd = WaitEnd::None;
  if (m_interrupt) {
    m_interrupt = false;
    return WaitEnded(WaitEnd::Interrupted);
  }
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The application's own loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    ++m_dispatching;
    DispatchMessageA(&msg);
    --m_dispatching;
    if (msg.message == WM_CLOSE || !IsWindow(m_hwnd)) return false;
  } else if (w != 0) {
    MsgWaitForMultipleObjects(0, nullptr, 0, w, QS_ALLINPUT);
  }
  if (m_interrupt) {
    m_interrupt = false;
    return WaitEnded(WaitEnd::Interrupted);
  }
  if (m_timerRunning && m_timeout != 0 &&
      static_cast<int64_t>(GetTickCount() - m_timerStart) > static_cast<int64_t>(m_timeout)) {
    return WaitEnded(WaitEnd::TimedOut);
  }
  return IsWindow(m_hwnd);
}

bool SocketCore::DataIn(const uint8_t*, size_t, const std::string&, uint16_t) { return true; }

void SocketCore::Error(int32_t code, const std::string& description) {
  if (m_sink == nullptr) return;
  void* params[2] = {reinterpret_cast<void*>(static_cast<intptr_t>(code)),
                     const_cast<char*>(description.c_str())};
  int32_t lengths[2] = {0, static_cast<int32_t>(description.size())};
  if (m_sink(m_sinkUser, NETCLOCKENGINE_EVENT_ERROR, 2, params, lengths) !=
      NETCLOCKENGINE_WANT_UTF16) {
    return;
  }
  std::u16string wide = ToUtf16(description, CodePage());
  params[1] = wide.data();
  lengths[1] = static_cast<int32_t>(wide.size());
  m_sink(m_sinkUser, NETCLOCKENGINE_EVENT_ERROR_UTF16, 2, params, lengths);
}

void SocketCore::ReadyToSend() {}

int32_t SocketCore::ConfigHandler(const ConfigRequest& request, std::string& answer) {
  auto flag = [&](bool& value) { return FlagSetting(request, value, answer); };
  const std::string& name = request.name;
  if (SameName(name, "LocalHost")) {
    if (request.change) return SetLocalHost(request.value);
    answer = GetLocalHost();
    return 0;
  }
  if (SameName(name, "AbsoluteTimeout")) return flag(m_absoluteTimeout);
  if (SameName(name, "TimeoutInMilliseconds")) {
    if (!request.change) return flag(m_timeoutInMilliseconds);
    const int32_t held = GetTimeout();
    m_timeoutInMilliseconds = ConfigFlag(request.value);
    return SetTimeout(held);
  }
  if (SameName(name, "SelectWaitMillis")) {
    if (request.change)
      m_selectWaitMillis = static_cast<uint32_t>(ConfigNumber(request.value));
    else
      answer = std::to_string(m_selectWaitMillis);
    return 0;
  }
  if (SameName(name, "UseIPv6")) {
    const int32_t code = flag(m_useIPv6);
    if (request.change && !m_hasLocalAddress) m_localAddress = AnyAddress(m_useIPv6);
    return code;
  }
  if (SameName(name, "IgnoreExternalEvents")) return flag(m_ignoreExternalEvents);
  if (SameName(name, "QOSTrafficType")) {
    if (request.change)
      m_qosTrafficType = TrafficTypeFromText(request.value);
    else
      answer = std::to_string(m_qosTrafficType);
    return 0;
  }
  if (!request.change && SameName(name, "WinsockStatus")) {
    answer = std::to_string(engine.winsockStatus);
    return 0;
  }
  if (!request.change && SameName(name, "WinsockVersion")) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d", LOBYTE(engine.winsock.wVersion),
                  HIBYTE(engine.winsock.wVersion));
    answer = text;
    return 0;
  }
  if (SameName(name, "InBufferSize")) return NumberSetting(request, m_inBufferSize, answer);
  if (SameName(name, "OutBufferSize")) return NumberSetting(request, m_outBufferSize, answer);
  if (SameName(name, "KerberosSPN")) return TextSetting(request, m_kerberosSPN, answer);
  if (SameName(name, "UseSystemSSPI")) return flag(m_useSystemSSPI);
  if (SameName(name, "RecordToFile")) return TextSetting(request, m_recordToFile, answer);
  return EngineBase::ConfigHandler(request, answer);
}

}  // namespace netclockengine
