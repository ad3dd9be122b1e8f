#pragma once
// The text language of the engine's settings: "Name" asks for a setting,
// "Name=Value" changes it.

#include <cstdint>
#include <string>
#include <string_view>

namespace netclockengine {

struct ConfigRequest {
  std::string name;  // blanks around it removed
  bool change = false;
  std::string value;  // unquoted and unescaped
};

// Splits at the first '='. In the value leading blanks are skipped and
// trailing ones dropped; a value in double quotes ends at the closing quote,
// and inside it a backslash escapes the next character (\r, \n, \t give
// carriage return, line feed and tab).
ConfigRequest ParseConfig(std::string_view text);

bool SameName(std::string_view a, std::string_view b);  // ASCII, any case
// "TRUE", "yes" or "1" in any case.
bool ConfigFlag(std::string_view value);
// A decimal number with an optional sign; what follows the digits is
// ignored and a text without digits is 0. Saturates at the 32-bit limits.
int32_t ConfigNumber(std::string_view value);
const char* FlagText(bool flag);  // "True" or "False"

// One setting kept by a layer: a query answers its value as text, a change
// takes the new value. Both give 0.
int32_t FlagSetting(const ConfigRequest& request, bool& value, std::string& answer);
int32_t NumberSetting(const ConfigRequest& request, int32_t& value, std::string& answer);
int32_t TextSetting(const ConfigRequest& request, std::string& value, std::string& answer);

}  // namespace netclockengine
