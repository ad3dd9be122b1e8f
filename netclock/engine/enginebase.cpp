#include "netclock/engine/enginebase.h"

#include "netclock/engine/netclockengine.h"

namespace netclockengine {

namespace {

constexpr UINT kShiftJisCodePage = 932;

}  // namespace

EngineBase::EngineBase() : m_charsetMode(GetACP() == kShiftJisCodePage ? 1 : 0) {}

LRESULT EngineBase::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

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
