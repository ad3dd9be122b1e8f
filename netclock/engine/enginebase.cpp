#include "enginebase.h"

#include "netclockengine.h"

namespace netclockengine {

LRESULT EngineBase::WindowProc(uint32_t, WPARAM, LPARAM) { return 0; }

int32_t EngineBase::ConfigHandler(const ConfigRequest& request, std::string& answer) {
  if (SameName(request.name, "CodePage")) return NumberSetting(request, m_codePage, answer);
  if (SameName(request.name, "CharsetMode")) {
    if (request.change)
      m_charsetMode = static_cast<uint8_t>(ConfigNumber(request.value));
    else
      answer = std::to_string(m_charsetMode);
    return 0;
  }
  SetLastErrorText("Unknown config setting.");
  return NETCLOCKENGINE_RESULT_UNKNOWN;
}

int32_t EngineBase::Config(std::string_view text, std::string& answer) {
  answer.clear();
  return ConfigHandler(ParseConfig(text), answer);
}

}  // namespace netclockengine
