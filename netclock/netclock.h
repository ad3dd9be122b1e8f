#pragma once
// The network time component: forwards every property and method to its own
// instance of the time engine and raises ENetClock for every failure.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "netclock/engine/netclockengine.h"
#include "netclock/netcomponent.h"

// The exception class the component raises; it adds nothing.
class ENetClock : public ENetComponent {
 public:
  static ENetClock CreateCode(int32_t err, const std::string& desc) { return ENetClock(err, desc); }

 protected:
  using ENetComponent::ENetComponent;
};

enum TNetClockProtocol : uint8_t { tpTime = 0, tpSNTP = 1 };

class TNetClock;
using TErrorEvent =
    std::function<void(TNetClock* Sender, int32_t ErrorCode, const std::u16string& Description)>;

class TNetClock : public TNetComponent {
 public:
  // Creates the engine instance (ENetClock -1 when none can be had), then
  // applies the defaults: Protocol tpTime, Timeout 60, TimeServer the default
  // server.
  explicit TNetClock(TComponent* AOwner);
  ~TNetClock() override;
  TNetClock(const TNetClock&) = delete;
  TNetClock& operator=(const TNetClock&) = delete;

  // Published properties. Reads never raise; writes raise ENetClock.
  bool Idle() const;
  void SetIdle(bool Value);  // does nothing: Idle is the engine's state
  std::u16string LocalHost() const;
  void SetLocalHost(const std::u16string& Value);
  TNetClockProtocol Protocol() const;
  void SetProtocol(TNetClockProtocol Value);
  int32_t Timeout() const;  // seconds
  void SetTimeout(int32_t Value);
  std::u16string TimeServer() const;
  void SetTimeServer(const std::u16string& Value);
  const TErrorEvent& OnError() const { return FOnError; }
  void SetOnError(TErrorEvent Value) { FOnError = std::move(Value); }

  // Public properties.
  std::u16string LocalTime() const;
  std::u16string ServerTime() const;
  int32_t TimePort() const;
  void SetTimePort(int32_t Value);

  // Methods; each raises ENetClock on failure. GetTime and GetAndSetTime
  // return when the exchange has ended; meanwhile the engine dispatches the
  // thread's events, so handlers (this component's own included) run inside.
  // A handler may even delete the component: the exchange then ends as
  // interrupted and the call that waited raises 301 once it has returned.
  // What an OnError handler raises comes out of the outermost call of this
  // component in progress when the handler ran, after that call has ended.
  std::u16string Config(const std::u16string& ConfigurationString);
  void DoEvents();
  void GetAndSetTime();
  void GetTime();
  void Interrupt();

 private:
  // What the component's calls in progress share with it: a handler that
  // runs inside a call may destroy the component, and the call still needs
  // this when it returns. The engine's event sink gets it as its user value.
  struct TCallState {
    TNetClock* Owner = nullptr;       // null once the component is destroyed
    void* Orphan = nullptr;           // its engine instance, left to the outermost call
    int Depth = 0;                    // calls of the component in progress
    std::exception_ptr HandlerError;  // the first that OnError raised during them
  };

  static int32_t NETCLOCKENGINE_CALL EventSink(void* user, int32_t eventId, int32_t paramCount,
                                               void** params, int32_t* lengths) noexcept;
  int32_t GetNumber(int32_t propId) const;
  std::u16string GetText(int32_t propId) const;
  void SetNumber(int32_t propId, int32_t value);
  void SetText(int32_t propId, const std::u16string& value);
  void CallMethod(int32_t methodId);
  // Runs one Set or Do of the engine instance ctl and raises for a non-zero
  // code. The outermost call first re-raises what an OnError handler raised
  // meanwhile. Touches nothing of the component after the engine call, which
  // may have deleted it.
  template <typename Operation>
  static void Call(std::shared_ptr<TCallState> state, void* ctl, Operation operation);
  [[noreturn]] static void RaiseError(int32_t code, const std::string& description);

  TErrorEvent FOnError;
  void* m_ctl = nullptr;
  std::shared_ptr<TCallState> FState = std::make_shared<TCallState>();
};

namespace chronalt::netclock {

// The public Time Protocol server that the component and "Sync Now" use by
// default: a setting of the program, fixed when it is built; a test aims it
// at a server of its own (the setter returns the server it replaces).
std::u16string defaultTimeServer();
std::u16string setDefaultTimeServer(std::u16string host);

}  // namespace chronalt::netclock
