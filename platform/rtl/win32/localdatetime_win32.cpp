// The local clock and the locale's formats from Windows: GetLocalTime, the
// user's date and time pictures (GetLocaleInfoW) and Windows' own formatting
// of them (GetDateFormatW, GetTimeFormatW), so that names and designators
// are the ones the user's locale has.

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/api/windows.h"
#include "platform/rtl/localdatetime.h"

namespace chronalt::rtl {
namespace {

using chronalt::api::FromWide;
using chronalt::api::ToWide;

// Where a locale has no such setting: the invariant locale's forms.
constexpr char kInvariantShortDate[] = "MM/dd/yyyy";
constexpr char kInvariantLongTime[] = "HH:mm:ss";

std::string localeSetting(LCTYPE item) {
  const int units = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, nullptr, 0);
  if (units <= 1) return {};
  std::vector<WCHAR> text(static_cast<size_t>(units));
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, item, text.data(), units) <= 1) return {};
  return FromWide(text.data());
}

// What a piece of a picture shows.
enum class Shows { Literal, Date, Time };

// A piece of a Windows picture: a run of one picture letter, or literal text
// (a quoted string, '' inside it being a quote, or any other character).
struct Piece {
  size_t start = 0, end = 0;
  char letter = 0;  // 0 for literal text
};

Shows showsOf(char letter) {
  if (std::string_view("dMyg").find(letter) != std::string_view::npos) return Shows::Date;
  if (std::string_view("hHmst").find(letter) != std::string_view::npos) return Shows::Time;
  return Shows::Literal;
}

// Quoted text ends at the quote that is not doubled, or at the end.
size_t quotedEnd(std::string_view picture, size_t open) {
  for (size_t i = open + 1; i < picture.size(); ++i) {
    if (picture[i] != '\'') continue;
    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return picture.size();
}

// The picture's letters are ASCII: the bytes of a UTF-8 text can be walked.
std::vector<Piece> piecesOf(std::string_view picture) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    Piece piece{i, i + 1, 0};
    if (c == '\'') {
      piece.end = quotedEnd(picture, i);
    } else if (showsOf(c) != Shows::Literal) {
      piece.letter = c;
      while (piece.end < picture.size() && picture[piece.end] == c) ++piece.end;
    }
    pieces.push_back(piece);
    i = piece.end;
  }
  return pieces;
}

// A stretch of the picture that one call formats: the date function takes
// only date pictures, the time function only time pictures; literal text
// goes with the stretch it follows (or, at the start, the one it precedes).
struct Stretch {
  size_t start = 0, end = 0;
  Shows shows = Shows::Literal;
};

std::vector<Stretch> stretchesOf(std::string_view picture) {
  std::vector<Stretch> stretches;
  for (const Piece& piece : piecesOf(picture)) {
    const Shows shows = showsOf(piece.letter);
    Stretch* last = stretches.empty() ? nullptr : &stretches.back();
    const bool joinsLast = last != nullptr && (shows == Shows::Literal || shows == last->shows ||
                                               last->shows == Shows::Literal);
    if (!joinsLast) {
      stretches.push_back({piece.start, piece.end, shows});
      continue;
    }
    last->end = piece.end;
    if (last->shows == Shows::Literal) last->shows = shows;
  }
  return stretches;
}

// Date pictures go to GetDateFormatW, which refuses a date before 1601 (the
// stretch then shows nothing); time pictures, and literal text alone, to
// GetTimeFormatW, which takes any date.
std::string formatStretch(Shows shows, const std::basic_string<WCHAR>& picture,
                          const SYSTEMTIME& time) {
  const auto format = [&](WCHAR* out, int size) {
    return shows == Shows::Date
               ? GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, picture.c_str(), out, size)
               : GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, picture.c_str(), out, size);
  };
  const int units = format(nullptr, 0);
  if (units <= 1) return {};
  std::vector<WCHAR> text(static_cast<size_t>(units));
  if (format(text.data(), units) <= 1) return {};
  return FromWide(text.data());
}

SYSTEMTIME systemTimeOf(TDateTime value) {
  SYSTEMTIME time{};
  DecodeDate(value, time.wYear, time.wMonth, time.wDay);
  DecodeTime(value, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
  time.wDayOfWeek = static_cast<WORD>(DayOfWeek(value) - 1);
  return time;
}

// Each stretch of the picture by the function that takes it.
std::string formatPicture(std::string_view picture, TDateTime value) {
  const SYSTEMTIME time = systemTimeOf(value);
  std::string out;
  for (const Stretch& stretch : stretchesOf(picture))
    out += formatStretch(stretch.shows,
                         ToWide(picture.substr(stretch.start, stretch.end - stretch.start)), time);
  return out;
}

}  // namespace

TDateTime systemNow() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return EncodeDate(local.wYear, local.wMonth, local.wDay) +
         EncodeTime(local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
}

TFormatSettings systemFormatSettings() {
  TFormatSettings s;
  const std::string date = localeSetting(LOCALE_SSHORTDATE);
  const std::string time = localeSetting(LOCALE_STIMEFORMAT);
  s.ShortDateFormat = withWholeYear(date.empty() ? kInvariantShortDate : date);
  s.LongTimeFormat = time.empty() ? kInvariantLongTime : time;
  return s;
}

std::string withWholeYear(std::string_view dateFormat) {
  const auto pieces = piecesOf(dateFormat);
  const auto showsEra = [](const Piece& p) { return p.letter == 'g'; };
  if (std::any_of(pieces.begin(), pieces.end(), showsEra)) return std::string(dateFormat);
  std::string out;
  for (const Piece& p : pieces) {
    if (p.letter == 'y' && p.end - p.start < 4)
      out.append("yyyy");
    else
      out.append(dateFormat.substr(p.start, p.end - p.start));
  }
  return out;
}

}  // namespace chronalt::rtl

std::string FormatDateTime(const std::string& Pattern, TDateTime DateTime) {
  if (Pattern.empty()) return {};
  return chronalt::rtl::formatPicture(Pattern, DateTime);
}
