#pragma once
// The bottom of every engine instance: its last error (code and text) and
// the code page of its 8-bit texts.

#include <cstdint>
#include <string>
#include <string_view>

#include "netclock/engine/configtext.h"
#include "platform/api/windows.h"

namespace netclockengine {

class EngineBase {
 public:
  EngineBase();
  EngineBase(const EngineBase&) = delete;
  EngineBase& operator=(const EngineBase&) = delete;

  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Handles this layer's settings; -1 "Unknown config setting." for the rest.
  virtual int32_t ConfigHandler(const ConfigRequest& request, std::string& answer);
  virtual ~EngineBase() = default;

  // Reads or changes one setting given as text.
  int32_t Config(std::string_view text, std::string& answer);

  int32_t LastErrorCode() const { return m_lastErrorCode; }
  const std::string& LastErrorText() const { return m_lastError; }
  std::string& LastErrorBuffer() { return m_lastError; }
  void SetLastErrorCode(int32_t code) { m_lastErrorCode = code; }
  void SetLastErrorText(std::string text) { m_lastError = std::move(text); }
  void ClearLastError() {
    m_lastErrorCode = 0;
    m_lastError.clear();
  }
  int32_t CodePage() const { return m_codePage; }

 private:
  int32_t m_lastErrorCode = 0;
  std::string m_lastError;
  int32_t m_codePage = 0;  // 0: the system's ANSI code page
  uint8_t m_charsetMode;   // a setting that changes nothing: only kept and answered
};

}  // namespace netclockengine
