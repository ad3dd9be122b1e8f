/*
 * Splits a settings text into a name and an optional value, and converts values between text and
 * flag, number or string. ParseConfig comes first; the Setting helpers take its request and either
 * overwrite the caller's variable or fill the answer, leaving the other one alone. No text is
 * refused: an unreadable flag becomes false and an unreadable number 0.
 */
#include "netclock/engine/configtext.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace netclockengine {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Unquote(std::string_view value) {
  // Quotes count only at the very start; a value such as a"b" is returned unchanged.
  if (value.empty() || value.front() != '"') return std::string(value);
  std::string out;
  for (size_t i = 1; i < value.size(); ++i) {
    char c = value[i];
    if (c == '"') break;
    // A backslash at the very end has nothing to escape and is kept. Without a closing quote the
    // value runs to the end of the text.
    if (c == '\\' && i + 1 < value.size()) {
      c = value[++i];
      if (c == 'r')
        c = '\r';
      else if (c == 'n')
        c = '\n';
      else if (c == 't')
        c = '\t';
    }
    out += c;
  }
  return out;
}

}  // namespace

ConfigRequest ParseConfig(std::string_view text) {
  ConfigRequest request;
  const size_t eq = text.find('=');
  // Without '=' eq is npos, and substr then takes the whole text as the name.
  request.name = std::string(Trim(text.substr(0, eq)));
  if (eq != std::string_view::npos) {
    request.change = true;
    request.value = Unquote(Trim(text.substr(eq + 1)));
  }
  return request;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool ConfigFlag(std::string_view value) {
  return SameName(value, "TRUE") || SameName(value, "yes") || value == "1";
}

int32_t ConfigNumber(std::string_view value) {
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  int64_t n = 0;
  // One above the maximum, so that -2147483648 can still be reached once the sign is applied,
  // while +2147483648 is clamped to 2147483647. Capping at each digit keeps n * 10 from
  // overflowing however many digits follow.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
    n = std::min(n * 10 + (value[i] - '0'), kLimit);
  }
  if (negative) n = -n;
  return static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

const char* FlagText(bool flag) { return flag ? "True" : "False"; }

int32_t FlagSetting(const ConfigRequest& request, bool& value, std::string& answer) {
  if (request.change)
    value = ConfigFlag(request.value);
  else
    answer = FlagText(value);
  return 0;
}

int32_t NumberSetting(const ConfigRequest& request, int32_t& value, std::string& answer) {
  if (request.change)
    value = ConfigNumber(request.value);
  else
    answer = std::to_string(value);
  return 0;
}

int32_t TextSetting(const ConfigRequest& request, std::string& value, std::string& answer) {
  if (request.change)
    value = request.value;
  else
    answer = value;
  return 0;
}

}  // namespace netclockengine
