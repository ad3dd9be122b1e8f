/*
 * Wraps one engine instance in typed calls, from creation in the constructor to destruction in the
 * destructor. Properties go through the engine's Set and Get, actions through its Do. Numbers
 * travel inside the pointer argument itself, text as a pointer to its characters, and adding an
 * offset to the property id selects UTF-16. Results are copied into C++ strings, so tests hold no
 * engine memory.
 */
#pragma once
// The engine's flat interface as the tests use it.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "netclock/engine/netclockengine.h"

namespace chronalt::test {

class EngineClient {
 public:
  explicit EngineClient(NetClockEngine_EventSink sink = nullptr, void* user = nullptr)
      : handle_(NetClockEngine_Create(sink, user)) {}
  ~EngineClient() {
    if (handle_) NetClockEngine_Destroy(handle_);
  }
  // A copy would destroy the same handle a second time.
  EngineClient(const EngineClient&) = delete;
  EngineClient& operator=(const EngineClient&) = delete;

  void* handle() const { return handle_; }
  // Forgets the handle (the test destroyed the instance itself).
  void release() { handle_ = nullptr; }

  int32_t set(int32_t id, intptr_t number) {
    return NetClockEngine_Set(handle_, id, 0, reinterpret_cast<void*>(number), 0);
  }
  int32_t setText(int32_t id, const std::string& text) {
    // The flat interface takes a plain void pointer, hence the cast. The text is lent for the
    // duration of the call.
    return NetClockEngine_Set(handle_, id, 0, const_cast<char*>(text.c_str()), 0);
  }
  int32_t setWide(int32_t id, const std::u16string& text) {
    return NetClockEngine_Set(handle_, id + NETCLOCKENGINE_UTF16, 0,
                              const_cast<char16_t*>(text.c_str()), 0);
  }
  intptr_t number(int32_t id) {
    return reinterpret_cast<intptr_t>(NetClockEngine_Get(handle_, id, 0, nullptr));
  }
  std::string text(int32_t id) {
    int32_t length = -1;
    const auto* p = static_cast<const char*>(NetClockEngine_Get(handle_, id, 0, &length));
    // The reported length decides how much is copied, so embedded NULs survive. A null answer
    // becomes "<null>", which keeps it distinct from an empty text.
    return p ? std::string(p, static_cast<size_t>(length)) : std::string("<null>");
  }
  std::u16string wide(int32_t id) {
    int32_t length = -1;
    const auto* p = static_cast<const char16_t*>(
        NetClockEngine_Get(handle_, id + NETCLOCKENGINE_UTF16, 0, &length));
    // The length is used as a count of char16_t units, not bytes.
    return p ? std::u16string(p, static_cast<size_t>(length)) : std::u16string(u"<null>");
  }
  int32_t call(int32_t method) { return NetClockEngine_Do(handle_, method, 0, nullptr, nullptr); }
  int32_t getTime() { return call(NETCLOCKENGINE_METHOD_GETTIME); }
  int32_t getAndSetTime() { return call(NETCLOCKENGINE_METHOD_GETANDSETTIME); }
  int32_t interrupt() { return call(NETCLOCKENGINE_METHOD_INTERRUPT); }

  // Config; the answer, with the code in *code.
  std::string config(const std::string& text, int32_t* code = nullptr) {
    // Slot 0 carries the setting in and slot 1 brings the answer back. Slot 1 starts as null, so a
    // call that leaves it alone reads as "<null>", and the code is stored either way.
    void* params[2] = {const_cast<char*>(text.c_str()), nullptr};
    int32_t lengths[2] = {0, -1};
    const int32_t rc = NetClockEngine_Do(handle_, NETCLOCKENGINE_METHOD_CONFIG, 1, params, lengths);
    if (code) *code = rc;
    if (!params[1]) return "<null>";
    return std::string(static_cast<const char*>(params[1]), static_cast<size_t>(lengths[1]));
  }
  // Config that must succeed.
  void configure(const std::string& text) {
    int32_t code = -2;
    config(text, &code);
    // Throwing ends the test at once, so it does not go on with a setting that was not accepted.
    if (code != 0) throw std::runtime_error("Config " + text + " gave " + std::to_string(code));
  }

  int32_t lastCode() { return NetClockEngine_GetLastErrorCode(handle_); }
  std::string lastError() { return NetClockEngine_GetLastError(handle_); }

  // Points the instance at a server on loopback.
  void useServer(const std::string& host, uint16_t port, int32_t protocol = 0) {
    set(NETCLOCKENGINE_PROP_PROTOCOL, protocol);
    setText(NETCLOCKENGINE_PROP_TIMESERVER, host);
    set(NETCLOCKENGINE_PROP_TIMEPORT, port);
  }

 private:
  void* handle_;
};

}  // namespace chronalt::test
