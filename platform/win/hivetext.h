#pragma once
// The text of a hive file in the registry export format:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\System\ControlSet001\Services\W32Time\TimeProviders\NTPClient]
//   "SpecialPollInterval"=dword:00093a80
//   "Name"="text with \\ and \" escaped"
//
// Read line by line: a line that cannot be understood is kept as it is, and
// rewritten unchanged, so a damaged file loses nothing that was readable and
// keeps what it had. Keys and value names compare without regard to ASCII
// case; where a value appears twice, the later one counts (as on import).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronalt::registry {

struct HiveValue {
  enum class Type { String, Dword, Other };
  Type type = Type::Other;
  uint32_t dword = 0;
  std::string text;  // the string of a String value
};

class HiveText {
 public:
  static HiveText parse(std::string_view content);
  // The file's text; a file without the format's first line gets it.
  std::string serialize() const;

  // A key exists when it has a section, or a section lies below it.
  bool hasKey(std::string_view key) const;
  std::optional<HiveValue> value(std::string_view key, std::string_view name) const;

  // False when the key exists already (nothing changes then).
  bool addKey(std::string_view key);
  // Replace the value where it stands, or add it to the key's section.
  void setDword(std::string_view key, std::string_view name, uint32_t value);
  void setString(std::string_view key, std::string_view name, std::string_view value);

  // Whether a key, value name or string can be written into a line (no
  // control characters; keys also need no empty parts and no ']').
  static bool writableKey(std::string_view key);
  static bool writableText(std::string_view text);

 private:
  struct Line {
    enum class Kind { Other, Header, Section, Value };
    Kind kind = Kind::Other;
    std::string text;  // as in the file (continuation lines included)
    std::string key;   // Section: its key; Value: the key of its section
    std::string name;  // Value: its name ("" for the default value @)
    HiveValue value;
  };

  static bool endsSection(const Line& line);
  size_t appendSection(std::string_view key);
  void setValueText(std::string_view key, std::string_view name, const std::string& data,
                    const HiveValue& value);

  std::vector<Line> lines_;
};

}  // namespace chronalt::registry
