// The engine's flat interface: exported C functions over one NetClock per
// handle. No exception leaves these functions.

#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "cmake/buildconfig.h"
#include "netclock/engine/netclockclient.h"
#include "netclock/engine/netclockengine.h"
#include "netclock/engine/socketerrors.h"
#include "netclock/engine/textcodec.h"
#include "platform/api/moduleinit.h"
#include "platform/threads/mutex.h"

namespace netclockengine {
namespace {

// One engine instance behind a handle, with the texts it has handed out.
class FlatInstance final : public NetClock {
 public:
  FlatInstance(NetClockEngine_EventSink sink, void* user) { SetEventSink(sink, user); }

  // One buffer per identifier, so reading one property leaves the pointers given out for others
  // intact: the map does not move its elements when it grows. A pointer holds until the same
  // identifier is read again or the instance is deleted.
  std::unordered_map<int32_t, std::string> texts;
  std::unordered_map<int32_t, std::u16string> wideTexts;
  // The Config answers have one buffer per text form, so the next Config call of the same form
  // replaces the previous answer.
  std::string configAnswer;
  std::u16string wideConfigAnswer;
};

// Keeps the instance alive while a call runs; a Destroy made meanwhile (from
// a handler dispatched by the engine's own wait) takes effect when the
// outermost call returns.
class CallScope {
 public:
  explicit CallScope(FlatInstance* instance) : m_instance(instance) { m_instance->EnterCall(); }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  ~CallScope() { m_instance->LeaveCall(); }

 private:
  FlatInstance* m_instance;
};

// Made when the engine is loaded, before any thread can create an instance.
chronalt::threads::Mutex creationLock;

// Adding NETCLOCKENGINE_UTF16 to an identifier selects the UTF-16 form of the same property or
// method. BaseId takes the offset off again for the switches, while the text buffers keep the full
// identifier as their key.
bool IsWide(int32_t id) { return id >= NETCLOCKENGINE_UTF16; }
int32_t BaseId(int32_t id) { return IsWide(id) ? id - NETCLOCKENGINE_UTF16 : id; }

// Numbers travel in the pointer value itself and point at nothing, so a property that is 0 comes
// back as a null pointer.
void* Number(intptr_t n) { return reinterpret_cast<void*>(n); }

// A text argument in the form the identifier says.
std::string TextArgument(const NetClock& clock, bool wide, const void* value, int32_t length) {
  if (value == nullptr) return {};
  if (wide) {
    const auto* text = static_cast<const char16_t*>(value);
    // The length counts char16_t units, not bytes. Zero or a negative length means the text ends
    // at its terminator, so an empty text passed with length 0 still needs one.
    std::u16string_view view = length > 0 ? std::u16string_view(text, static_cast<size_t>(length))
                                          : std::u16string_view(text);
    return FromUtf16(view, clock.CodePage());
  }
  const auto* text = static_cast<const char*>(value);
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string(text);
}

// Hands out a text, kept in the buffer of its identifier.
void* TextResult(FlatInstance& instance, int32_t id, const std::string& text, int32_t* length) {
  if (IsWide(id)) {
    // The reference is to the stored string, not to a temporary, which is what lets its data
    // outlive this function. The reported length leaves out the terminator that follows the text.
    std::u16string& kept = instance.wideTexts[id] = ToUtf16(text, instance.CodePage());
    if (length) *length = static_cast<int32_t>(kept.size());
    return kept.data();
  }
  std::string& kept = instance.texts[id] = text;
  if (length) *length = static_cast<int32_t>(kept.size());
  return kept.data();
}

// After every Set and Do: the code is the last error code, and a failure
// that left no description gets one.
int32_t Finish(NetClock& clock, int32_t code) {
  // A description set by the operation itself is kept; the general one only fills a gap. When a
  // handler makes a nested call on the same instance, the outer call finishes last and so decides
  // the final code.
  clock.SetLastErrorCode(code);
  if (code != 0 && clock.LastErrorText().empty()) clock.SetLastErrorText(DescribeError(code));
  return code;
}

// One Set or Do: the instance stays alive while it runs, its description
// starts empty, and an exception that escapes ends it as out of memory (the
// one exception the engine's own code can meet).
template <typename Operation>
int32_t Guarded(FlatInstance& instance, Operation operation) {
  // Declared first so that it is left last: the catch block still writes to the instance, which
  // may be gone once the scope ends. Nothing may touch the instance after that, and the result is
  // a plain number for this reason.
  CallScope scope(&instance);
  instance.SetLastErrorText({});
  try {
    return operation();
  } catch (...) {
    // Drops whatever description the broken-off operation left, since Finish would otherwise keep
    // it beside the out-of-memory code.
    instance.SetLastErrorText({});
    return Finish(instance, NETCLOCKENGINE_RESULT_OUT_OF_MEMORY);
  }
}

int32_t SetProperty(FlatInstance& instance, int32_t id, void* value, int32_t length) {
  NetClock& clock = instance;
  // The reverse of Number: the pointer's value is the number, cut to 32 bits. For the text
  // properties it is computed but not used.
  const auto number = static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
  switch (BaseId(id)) {
    case NETCLOCKENGINE_PROP_LOCALHOST:
      return clock.SetLocalHost(TextArgument(clock, IsWide(id), value, length));
    case NETCLOCKENGINE_PROP_PROTOCOL:
      return clock.SetProtocol(number);
    case NETCLOCKENGINE_PROP_TIMEOUT:
      return clock.SetTimeout(number);
    case NETCLOCKENGINE_PROP_TIMEPORT:
      return clock.SetTimePort(number);
    case NETCLOCKENGINE_PROP_TIMESERVER:
      return clock.SetTimeServer(TextArgument(clock, IsWide(id), value, length));
    default:
      return NETCLOCKENGINE_RESULT_UNKNOWN;
  }
}

void* GetProperty(FlatInstance& instance, int32_t id, int32_t* length) {
  NetClock& clock = instance;
  // Only text results set a length, so numbers and unknown identifiers report 0.
  if (length) *length = 0;
  switch (BaseId(id)) {
    case NETCLOCKENGINE_PROP_VERSION:
      return TextResult(instance, id, CHRONALT_ENGINE_VERSION, length);
    case NETCLOCKENGINE_PROP_IDLE:
      return Number(clock.Idle() ? 1 : 0);
    case NETCLOCKENGINE_PROP_LOCALHOST:
      return TextResult(instance, id, clock.GetLocalHost(), length);
    case NETCLOCKENGINE_PROP_LOCALTIME:
      return TextResult(instance, id, clock.LocalTime(), length);
    case NETCLOCKENGINE_PROP_PROTOCOL:
      return Number(clock.Protocol());
    case NETCLOCKENGINE_PROP_SERVERTIME:
      return TextResult(instance, id, clock.ServerTime(), length);
    case NETCLOCKENGINE_PROP_TIMEOUT:
      return Number(clock.GetTimeout());
    case NETCLOCKENGINE_PROP_TIMEPORT:
      return Number(clock.TimePort());
    case NETCLOCKENGINE_PROP_TIMESERVER:
      return TextResult(instance, id, clock.TimeServer(), length);
    case NETCLOCKENGINE_PROP_CODEPAGE:
      return Number(clock.CodePage());
    default:
      return nullptr;
  }
}

int32_t Config(FlatInstance& instance, bool wide, int32_t paramCount, void** params,
               int32_t* lengths) {
  NetClock& clock = instance;
  // A missing parameter becomes a null text, which TextArgument turns into an empty one; a missing
  // length means the text is terminated.
  const void* text = paramCount >= 1 && params ? params[0] : nullptr;
  const int32_t length = paramCount >= 1 && lengths ? lengths[0] : 0;
  std::string answer;
  // The argument is copied into a string of its own before the answer buffers change, so the
  // caller may pass in a pointer from an earlier answer.
  const int32_t code = clock.Config(TextArgument(clock, wide, text, length), answer);
  // The answer goes into the second slot of params and, when given, of lengths. Both arrays need
  // room for two entries even when paramCount is 1.
  if (params) {
    if (wide) {
      instance.wideConfigAnswer = ToUtf16(answer, clock.CodePage());
      params[1] = instance.wideConfigAnswer.data();
      if (lengths) lengths[1] = static_cast<int32_t>(instance.wideConfigAnswer.size());
    } else {
      instance.configAnswer = std::move(answer);
      params[1] = instance.configAnswer.data();
      if (lengths) lengths[1] = static_cast<int32_t>(instance.configAnswer.size());
    }
  }
  return code;
}

int32_t Invoke(FlatInstance& instance, int32_t id, int32_t paramCount, void** params,
               int32_t* lengths) {
  NetClock& clock = instance;
  switch (BaseId(id)) {
    case NETCLOCKENGINE_METHOD_CONFIG:
      return Config(instance, IsWide(id), paramCount, params, lengths);
    case NETCLOCKENGINE_METHOD_DOEVENTS:
      // Handles events for one wait slice, the length set by SelectWaitMillis, and reports
      // success.
      clock.DoEvents(clock.SelectWaitMillis());
      return 0;
    case NETCLOCKENGINE_METHOD_GETANDSETTIME:
      return clock.GetAndSetTime();
    case NETCLOCKENGINE_METHOD_GETTIME:
      return clock.GetTime();
    case NETCLOCKENGINE_METHOD_INTERRUPT:
      return clock.Interrupt();
    default:
      return 0;
  }
}

}  // namespace
}  // namespace netclockengine

CHRONALT_MODULE_INIT(NetClockEngine_StaticInit, NetClockEngine_StaticDestroy)

using netclockengine::FlatInstance;

extern "C" {

void* NETCLOCKENGINE_CALL NetClockEngine_Create(NetClockEngine_EventSink sink, void* user) {
  try {
    std::lock_guard lock(netclockengine::creationLock);
    return new FlatInstance(sink, user);
  } catch (...) {
    return nullptr;
  }
}

int32_t NETCLOCKENGINE_CALL NetClockEngine_Destroy(void* ctl) {
  auto* instance = static_cast<FlatInstance*>(ctl);
  if (instance == nullptr) return 0;
  if (instance->InCall()) {
    // Called from a handler inside one of this instance's calls: the
    // waiting call fails at its next wait step and the instance goes then.
    instance->MarkDestroyPending();
    instance->SetActive(false);
    instance->DestroyMessageWindow();
    return 0;
  }
  delete instance;
  return 0;
}

int32_t NETCLOCKENGINE_CALL NetClockEngine_Set(void* ctl, int32_t prop_id, int32_t, void* value,
                                               int32_t value_len) {
  auto* instance = static_cast<FlatInstance*>(ctl);
  if (instance == nullptr) return NETCLOCKENGINE_RESULT_UNKNOWN;
  return netclockengine::Guarded(*instance, [&] {
    const int32_t code = netclockengine::SetProperty(*instance, prop_id, value, value_len);
    if (code == NETCLOCKENGINE_RESULT_UNKNOWN && instance->LastErrorText().empty()) {
      // An unknown identifier has no description.
      instance->SetLastErrorCode(NETCLOCKENGINE_RESULT_UNKNOWN);
      return code;
    }
    return netclockengine::Finish(*instance, code);
  });
}

void* NETCLOCKENGINE_CALL NetClockEngine_Get(void* ctl, int32_t prop_id, int32_t, int32_t* len) {
  auto* instance = static_cast<FlatInstance*>(ctl);
  if (len) *len = 0;
  if (instance == nullptr) return nullptr;
  instance->SetLastErrorCode(0);
  try {
    return netclockengine::GetProperty(*instance, prop_id, len);
  } catch (...) {
    if (len) *len = 0;
    return nullptr;
  }
}

int32_t NETCLOCKENGINE_CALL NetClockEngine_Do(void* ctl, int32_t method_id, int32_t param_count,
                                              void** params, int32_t* lengths) {
  auto* instance = static_cast<FlatInstance*>(ctl);
  if (instance == nullptr) return NETCLOCKENGINE_RESULT_UNKNOWN;
  return netclockengine::Guarded(*instance, [&] {
    return netclockengine::Finish(
        *instance, netclockengine::Invoke(*instance, method_id, param_count, params, lengths));
  });
}

char* NETCLOCKENGINE_CALL NetClockEngine_GetLastError(void* ctl) {
  static char empty[1] = "";
  auto* instance = static_cast<FlatInstance*>(ctl);
  return instance ? instance->LastErrorBuffer().data() : empty;
}

int32_t NETCLOCKENGINE_CALL NetClockEngine_GetLastErrorCode(void* ctl) {
  auto* instance = static_cast<FlatInstance*>(ctl);
  return instance ? instance->LastErrorCode() : 0;
}

int32_t NETCLOCKENGINE_CALL NetClockEngine_CheckIndex(void*, int32_t, int32_t) { return 0; }

int32_t NETCLOCKENGINE_CALL NetClockEngine_StaticInit(void* module) {
  netclockengine::SocketCore::StartEngine(static_cast<HINSTANCE>(module));
  return 0;
}

void NETCLOCKENGINE_CALL NetClockEngine_StaticDestroy(void) {
  netclockengine::SocketCore::StopEngine();
}

}  // extern "C"
