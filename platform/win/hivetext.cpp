/*
 * Turns hive text into a flat list of lines, answers lookups from it and edits it before it is
 * written out. parse tags lines and stores the full key on Section and Value lines, so a lookup
 * scans the list without tracking sections. setDword and setString format their data and hand it
 * to setValueText, which replaces or inserts one line. serialize emits the stored text alone, so a
 * line's text and its parsed fields must agree. The setters do not validate: keys must pass
 * writableKey, names and strings writableText, beforehand.
 */
#include "platform/win/hivetext.h"

#include <algorithm>

namespace chronalt::registry {
namespace {

// parse accepts either header, matched exactly and with case; serialize adds this one.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";

// Independent of the locale; bytes outside A to Z pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Whether `key` is `ancestor` itself or lies below it.
bool atOrBelow(std::string_view key, std::string_view ancestor) {
  if (key.size() < ancestor.size() || !sameText(key.substr(0, ancestor.size()), ancestor))
    return false;
  // A backslash must follow the prefix: A\B\C lies below A\B, but A\BC does not.
  return key.size() == ancestor.size() || key[ancestor.size()] == '\\';
}

// Dropping the carriage return lets CRLF files parse like LF ones.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// A quoted string with \\ and \" escapes at the start of s; on success
// `rest` is what follows the closing quote.
bool quoted(std::string_view s, std::string& out, std::string_view& rest) {
  if (s.empty() || s.front() != '"') return false;
  out.clear();
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      rest = s.substr(i + 1);
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= s.size()) return false;
      // Whatever follows the backslash is taken literally, so \n yields the letter n.
      out.push_back(s[++i]);
    } else {
      out.push_back(c);
    }
  }
  return false;
}

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

HiveValue parseData(std::string_view data) {
  HiveValue v;
  std::string text;
  std::string_view rest;
  if (quoted(data, text, rest)) {
    // Other text after the closing quote leaves the value as Other, with its text empty.
    if (trimRight(rest).empty()) {
      v.type = HiveValue::Type::String;
      v.text = std::move(text);
    }
    return v;
  }
  // Exactly eight hex digits: a cut-off line must not read as another number.
  constexpr std::string_view kDword = "dword:";
  data = trimRight(data);
  if (data.size() == kDword.size() + 8 && sameText(data.substr(0, kDword.size()), kDword)) {
    // Eight digits fill 32 bits exactly, so n cannot overflow; 00093a80 gives 604800.
    uint32_t n = 0;
    for (char c : data.substr(kDword.size())) {
      const char l = lower(c);
      if (l >= '0' && l <= '9')
        n = n * 16 + static_cast<uint32_t>(l - '0');
      else if (l >= 'a' && l <= 'f')
        n = n * 16 + static_cast<uint32_t>(l - 'a' + 10);
      else
        return v;
    }
    v.type = HiveValue::Type::Dword;
    v.dword = n;
  }
  return v;
}

std::string dwordData(uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "dword:";
  // Takes four bits at a time from the top and keeps leading zeros, since parseData demands eight
  // digits: 10 becomes dword:0000000a.
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
  return out;
}

bool blank(std::string_view text) { return trimRight(text).empty(); }

}  // namespace

// Where the values of a section end: at the next section line, broken ones
// included, or at a header.
bool HiveText::endsSection(const Line& line) {
  return line.kind == Line::Kind::Header || (!line.text.empty() && line.text.front() == '[');
}

HiveText HiveText::parse(std::string_view content) {
  HiveText hive;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);  // a UTF-8 mark
  std::vector<std::string_view> raw;
  raw.reserve(static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
  // A final newline starts no extra empty line, so serialize, which ends each line with one, does
  // not make the file grow on every rewrite.
  for (size_t start = 0; start < content.size();) {
    const size_t end = content.find('\n', start);
    if (end == std::string_view::npos) {
      raw.push_back(content.substr(start));
      break;
    }
    raw.push_back(content.substr(start, end - start));
    start = end + 1;
  }

  hive.lines_.reserve(raw.size());
  std::string section;
  for (size_t i = 0; i < raw.size(); ++i) {
    Line line;
    // The untrimmed text, carriage return included, is what serialize writes back; the tests below
    // use the trimmed view.
    line.text = std::string(raw[i]);
    const std::string_view t = trimRight(raw[i]);
    if (t == kHeader || t == kOldHeader) {
      line.kind = Line::Kind::Header;
      section.clear();
    } else if (!t.empty() && t.front() == '[') {
      // A broken or deleting section line: what follows belongs to no key.
      section.clear();
      if (t.size() > 2 && t.back() == ']' && t[1] != '-') {
        line.kind = Line::Kind::Section;
        section = line.key = std::string(t.substr(1, t.size() - 2));
      }
    } else if (!t.empty() && (t.front() == '"' || t.front() == '@')) {
      std::string name;
      std::string_view rest;
      // For @ the name stays empty, which is how value and setValueText know the default value.
      const bool named = t.front() == '@' ? (rest = t.substr(1), true) : quoted(t, name, rest);
      // A value line with no valid section above it stays Other, so value never finds it.
      if (named && !rest.empty() && rest.front() == '=' && !section.empty()) {
        const std::string_view data = rest.substr(1);
        line.kind = Line::Kind::Value;
        line.key = section;
        line.name = std::move(name);
        line.value = parseData(data);
        // Binary data goes on over lines ending in a backslash.
        if (line.value.type == HiveValue::Type::Other && !data.empty() && data.front() != '"') {
          // raw[i] is the line joined last, and advancing i here makes the outer loop resume after
          // the continuation.
          while (!trimRight(raw[i]).empty() && trimRight(raw[i]).back() == '\\' &&
                 i + 1 < raw.size()) {
            line.text += '\n';
            line.text += raw[++i];
          }
        }
      }
    }
    hive.lines_.push_back(std::move(line));
  }
  return hive;
}

std::string HiveText::serialize() const {
  std::string out;
  // Leading blank lines do not hide a header. An empty hive comes out as the header and one blank
  // line.
  const auto first =
      std::find_if(lines_.begin(), lines_.end(), [](const Line& l) { return !blank(l.text); });
  if (first == lines_.end() || first->kind != Line::Kind::Header) {
    out += kHeader;
    out += "\n\n";
  }
  for (const auto& line : lines_) {
    out += line.text;
    out += '\n';
  }
  return out;
}

bool HiveText::hasKey(std::string_view key) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.kind == Line::Kind::Section && atOrBelow(l.key, key);
  });
}

std::optional<HiveValue> HiveText::value(std::string_view key, std::string_view name) const {
  // Searching from the end finds the last duplicate. setValueText searches the same way, so a
  // write changes the very line a read returns.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
    if (it->kind == Line::Kind::Value && sameText(it->key, key) && sameText(it->name, name))
      return it->value;
  return std::nullopt;
}

// Returns the index of the new section line. If five lines end in text, a blank goes to index 5,
// the section to 6 and a blank to 7; the size is then 8, and 8 - 2 is 6.
size_t HiveText::appendSection(std::string_view key) {
  if (!lines_.empty() && !blank(lines_.back().text)) lines_.push_back({});
  Line section;
  section.kind = Line::Kind::Section;
  section.key = std::string(key);
  section.text = "[" + section.key + "]";
  lines_.push_back(std::move(section));
  lines_.push_back({});
  return lines_.size() - 2;
}

bool HiveText::addKey(std::string_view key) {
  if (hasKey(key)) return false;
  appendSection(key);
  return true;
}

void HiveText::setDword(std::string_view key, std::string_view name, uint32_t value) {
  HiveValue v;
  v.type = HiveValue::Type::Dword;
  v.dword = value;
  setValueText(key, name, dwordData(value), v);
}

void HiveText::setString(std::string_view key, std::string_view name, std::string_view value) {
  HiveValue v;
  v.type = HiveValue::Type::String;
  v.text = std::string(value);
  setValueText(key, name, quote(value), v);
}

void HiveText::setValueText(std::string_view key, std::string_view name, const std::string& data,
                            const HiveValue& value) {
  Line line;
  line.kind = Line::Kind::Value;
  line.key = std::string(key);
  line.name = std::string(name);
  line.text = (name.empty() ? std::string("@") : quote(name)) + "=" + data;
  line.value = value;

  // The value's last line, replaced where it stands.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    // One element holds a value's continuation lines too, so overwriting it removes old multi-line
    // data whole.
    if (it->kind == Line::Kind::Value && sameText(it->key, key) && sameText(it->name, name)) {
      line.key = it->key;
      *it = std::move(line);
      return;
    }
  }
  // Otherwise at the end of the key's last section, before its blank lines;
  // a key without a section of its own (new, or known only as the parent of
  // another) gets one.
  size_t sectionAt = lines_.size();
  // Only the key's own section matches here, unlike in hasKey, where a section below it is enough.
  for (size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].kind == Line::Kind::Section && sameText(lines_[i].key, key)) {
      sectionAt = i;
      break;
    }
  }
  if (sectionAt == lines_.size()) sectionAt = appendSection(key);
  line.key = lines_[sectionAt].key;
  // With the section at 4, values at 5 and 6, a blank at 7 and the next section at 8, end runs to
  // 8 and steps back to 7, so the new line follows the last value.
  size_t end = sectionAt + 1;
  while (end < lines_.size() && !endsSection(lines_[end])) ++end;
  while (end > sectionAt + 1 && blank(lines_[end - 1].text)) --end;
  lines_.insert(lines_.begin() + static_cast<long>(end), std::move(line));
}

bool HiveText::writableText(std::string_view text) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative where char is
  // signed.
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool HiveText::writableKey(std::string_view key) {
  if (key.empty() || !writableText(key) || key.find(']') != std::string_view::npos) return false;
  if (key.front() == '\\' || key.back() == '\\') return false;
  return key.find("\\\\") == std::string_view::npos;
}

}  // namespace chronalt::registry
