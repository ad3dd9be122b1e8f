#include "netclock/netclock.h"

#include <mutex>
#include <utility>

#include "cmake/buildconfig.h"
#include "netclock/enginebinding.h"
#include "platform/log/log.h"
#include "platform/threads/mutex.h"

namespace engine = chronalt::netclock::engine;

namespace {

// Errors the component swallows on purpose.
constexpr chronalt::log::Category lcNetClock{"chronalt.netclock"};

// Identifiers of the flat engine interface as the component uses them: texts
// always in their UTF-16 form.
constexpr int32_t kUtf16 = NETCLOCKENGINE_UTF16;
constexpr int32_t kIdle = kUtf16 + NETCLOCKENGINE_PROP_IDLE;
constexpr int32_t kLocalHost = kUtf16 + NETCLOCKENGINE_PROP_LOCALHOST;
constexpr int32_t kLocalTime = kUtf16 + NETCLOCKENGINE_PROP_LOCALTIME;
constexpr int32_t kProtocolRead = kUtf16 + NETCLOCKENGINE_PROP_PROTOCOL;
constexpr int32_t kProtocolWrite = NETCLOCKENGINE_PROP_PROTOCOL;
constexpr int32_t kServerTime = kUtf16 + NETCLOCKENGINE_PROP_SERVERTIME;
constexpr int32_t kTimeoutRead = kUtf16 + NETCLOCKENGINE_PROP_TIMEOUT;
constexpr int32_t kTimeoutWrite = NETCLOCKENGINE_PROP_TIMEOUT;
constexpr int32_t kTimePortRead = kUtf16 + NETCLOCKENGINE_PROP_TIMEPORT;
constexpr int32_t kTimePortWrite = NETCLOCKENGINE_PROP_TIMEPORT;
constexpr int32_t kTimeServer = kUtf16 + NETCLOCKENGINE_PROP_TIMESERVER;

constexpr int32_t kConfig = kUtf16 + NETCLOCKENGINE_METHOD_CONFIG;
constexpr int32_t kDoEvents = kUtf16 + NETCLOCKENGINE_METHOD_DOEVENTS;
constexpr int32_t kGetAndSetTime = kUtf16 + NETCLOCKENGINE_METHOD_GETANDSETTIME;
constexpr int32_t kGetTime = kUtf16 + NETCLOCKENGINE_METHOD_GETTIME;
constexpr int32_t kInterrupt = kUtf16 + NETCLOCKENGINE_METHOD_INTERRUPT;

void* numberValue(int32_t n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }
int32_t numberOf(void* value) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(value)); }

// A UTF-16 text handed over by the engine; copied at once, as it stays valid
// only until the engine's next call.
std::u16string copyText(const void* text, int32_t len) {
  const auto* p = static_cast<const char16_t*>(text);
  if (!p) return {};
  return len > 0 ? std::u16string(p, static_cast<size_t>(len)) : std::u16string(p);
}

// Applies one creation default; a failure is swallowed, so that the next
// default still applies, and noted.
template <typename Apply>
void applyDefault(const char* name, Apply apply) {
  try {
    apply();
  } catch (const std::exception& e) {
    lcNetClock.info("The default %s was not applied: %s", name, e.what());
  }
}

}  // namespace

TNetClock::TNetClock(TComponent* AOwner) : TNetComponent(AOwner) {
  FState->Owner = this;
  m_ctl = engine::Create(&TNetClock::EventSink, FState.get());
  if (!m_ctl) RaiseError(-1, "NetClock: Error creating component");
  // Each default on its own: one that fails does not keep the next away.
  applyDefault("Protocol", [this] { SetProtocol(tpTime); });
  applyDefault("Timeout", [this] { SetTimeout(NETCLOCKENGINE_DEFAULT_TIMEOUT); });
  applyDefault("TimeServer", [this] { SetTimeServer(chronalt::netclock::defaultTimeServer()); });
}

TNetClock::~TNetClock() {
  FState->Owner = nullptr;
  if (FState->Depth > 0) {
    // A handler inside one of the component's own calls deletes it: the
    // engine instance stays until that call returns, and the wait it is in
    // ends at its next step.
    engine::Do(m_ctl, kInterrupt, 0, nullptr, nullptr);
    FState->Orphan = m_ctl;
  } else {
    engine::Destroy(m_ctl);
  }
  m_ctl = nullptr;
}

bool TNetClock::Idle() const { return GetNumber(kIdle) != 0; }
void TNetClock::SetIdle(bool) {}

std::u16string TNetClock::LocalHost() const { return GetText(kLocalHost); }
void TNetClock::SetLocalHost(const std::u16string& Value) { SetText(kLocalHost, Value); }

TNetClockProtocol TNetClock::Protocol() const {
  return static_cast<TNetClockProtocol>(GetNumber(kProtocolRead));
}
void TNetClock::SetProtocol(TNetClockProtocol Value) { SetNumber(kProtocolWrite, Value); }

int32_t TNetClock::Timeout() const { return GetNumber(kTimeoutRead); }
void TNetClock::SetTimeout(int32_t Value) { SetNumber(kTimeoutWrite, Value); }

std::u16string TNetClock::TimeServer() const { return GetText(kTimeServer); }
void TNetClock::SetTimeServer(const std::u16string& Value) { SetText(kTimeServer, Value); }

std::u16string TNetClock::LocalTime() const { return GetText(kLocalTime); }
std::u16string TNetClock::ServerTime() const { return GetText(kServerTime); }

int32_t TNetClock::TimePort() const { return GetNumber(kTimePortRead); }
void TNetClock::SetTimePort(int32_t Value) { SetNumber(kTimePortWrite, Value); }

std::u16string TNetClock::Config(const std::u16string& ConfigurationString) {
  // The answer comes back in the second slot.
  void* params[2] = {const_cast<char16_t*>(ConfigurationString.c_str()), nullptr};
  int32_t lengths[2] = {static_cast<int32_t>(ConfigurationString.size()), 0};
  Call(FState, m_ctl, [&](void* ctl) { return engine::Do(ctl, kConfig, 1, params, lengths); });
  return copyText(params[1], lengths[1]);
}

void TNetClock::DoEvents() { CallMethod(kDoEvents); }
void TNetClock::GetAndSetTime() { CallMethod(kGetAndSetTime); }
void TNetClock::GetTime() { CallMethod(kGetTime); }
void TNetClock::Interrupt() { CallMethod(kInterrupt); }

int32_t NETCLOCKENGINE_CALL TNetClock::EventSink(void* user, int32_t eventId, int32_t paramCount,
                                                 void** params, int32_t* lengths) noexcept {
  auto* state = static_cast<TCallState*>(user);
  TNetClock* self = state ? state->Owner : nullptr;
  if (!self) return 0;  // the component is gone, and its handler with it
  if (eventId == NETCLOCKENGINE_EVENT_ERROR) {
    // Ask for the event again with the description in UTF-16.
    return self->FOnError ? NETCLOCKENGINE_WANT_UTF16 : 0;
  }
  if (eventId == NETCLOCKENGINE_EVENT_ERROR_UTF16 && self->FOnError && paramCount >= 2 && params) {
    // The handler may delete the component: what comes after it uses only
    // the shared state, kept alive here.
    const std::shared_ptr<TCallState> keep = self->FState;
    try {
      const int32_t code = numberOf(params[0]);
      const std::u16string description = copyText(params[1], lengths ? lengths[1] : 0);
      // A copy: the handler may assign another one while it runs.
      const TErrorEvent handler = self->FOnError;
      handler(self, code, description);
    } catch (...) {
      // No exception may cross the engine: the outermost call in progress
      // raises it once it has returned. Outside any call nobody can.
      if (keep->Depth == 0) {
        lcNetClock.info("An exception of the OnError handler outside any call was dropped");
      } else if (!keep->HandlerError) {
        keep->HandlerError = std::current_exception();
      }
    }
  }
  return 0;
}

int32_t TNetClock::GetNumber(int32_t propId) const {
  return numberOf(engine::Get(m_ctl, propId, 0, nullptr));
}

std::u16string TNetClock::GetText(int32_t propId) const {
  int32_t len = 0;
  const void* text = engine::Get(m_ctl, propId, 0, &len);
  return copyText(text, len);
}

void TNetClock::SetNumber(int32_t propId, int32_t value) {
  Call(FState, m_ctl,
       [&](void* ctl) { return engine::Set(ctl, propId, 0, numberValue(value), 0); });
}

void TNetClock::SetText(int32_t propId, const std::u16string& value) {
  Call(FState, m_ctl, [&](void* ctl) {
    return engine::Set(ctl, propId, 0, const_cast<char16_t*>(value.c_str()),
                       static_cast<int32_t>(value.size()));
  });
}

void TNetClock::CallMethod(int32_t methodId) {
  Call(FState, m_ctl, [&](void* ctl) { return engine::Do(ctl, methodId, 0, nullptr, nullptr); });
}

template <typename Operation>
void TNetClock::Call(std::shared_ptr<TCallState> state, void* ctl, Operation operation) {
  ++state->Depth;
  const int32_t code = operation(ctl);
  const bool outermost = --state->Depth == 0;
  const std::string description = code != 0 ? engine::GetLastError(ctl) : std::string();
  if (state->Orphan) {
    // Deleted during the call: the outermost call releases the engine
    // instance, and every wait around this call ends as interrupted too.
    if (outermost) {
      engine::Destroy(std::exchange(state->Orphan, nullptr));
    } else {
      engine::Do(ctl, kInterrupt, 0, nullptr, nullptr);
    }
  }
  if (outermost && state->HandlerError) {
    std::rethrow_exception(std::exchange(state->HandlerError, nullptr));
  }
  if (code != 0) RaiseError(code, description);
}

void TNetClock::RaiseError(int32_t code, const std::string& description) {
  throw ENetClock::CreateCode(code, description);
}

namespace chronalt::netclock {
namespace {

struct DefaultServer {
  threads::Mutex mutex;
  std::u16string host = u"" CHRONALT_DEFAULT_TIME_SERVER;
};

// Made at the program's start, before any thread can ask for it.
DefaultServer theDefaultServer;

DefaultServer& defaultServer() { return theDefaultServer; }

}  // namespace

std::u16string defaultTimeServer() {
  DefaultServer& d = defaultServer();
  std::lock_guard lock(d.mutex);
  return d.host;
}

std::u16string setDefaultTimeServer(std::u16string host) {
  DefaultServer& d = defaultServer();
  std::lock_guard lock(d.mutex);
  return std::exchange(d.host, std::move(host));
}

}  // namespace chronalt::netclock
