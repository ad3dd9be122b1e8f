#pragma once
// Run-time library stand-ins: the exception base, date and time encoding,
// locale format settings and text formatting, under the names the program's
// units use.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// Whole days since 30 December 1899 (a Saturday); the fraction is the time of day.
using TDateTime = double;

// Base of every error the program's units raise; what() is the message.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value that cannot be converted ("Invalid argument to date encode", ...).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A string list asked for a line it does not have.
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

// An operation a component cannot do in its state or place.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// An operating-system error carrying the system's error number.
class EOSError : public Exception {
 public:
  EOSError(uint32_t code, const std::string& message) : Exception(message), ErrorCode(code) {}
  uint32_t ErrorCode;
};

// Year 1..9999, month 1..12, a day the month has (Gregorian); otherwise
// EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day);
// Hour 0..23, minute and second 0..59, millisecond 0..999; otherwise
// EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec);
void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Date);
// The current local date and time, to the millisecond, in the system's zone
// as it is at the call. Linux: a replaced /etc/localtime (or one pointing
// elsewhere) or a changed TZ is seen at once, without a restart; costs one
// stat of the zone file per call; safe from any thread the C library's time
// functions are (it guards its zone state), not while another thread changes
// TZ. Windows: GetLocalTime, any thread.
TDateTime Now();

namespace chronalt::rtl {

// Test seam: replaces the clock that Now() reads (nullptr restores the
// system's local time), so date code can be run at any chosen moment;
// returns the source it replaces.
using NowSource = TDateTime (*)();
NowSource setNowSource(NowSource source);

// A date pattern that shows the whole year. Linux, a strftime pattern: a
// two-digit year (%y, flags and width kept; %Oy gets its century %OC; %D is
// %m/%d/%y) becomes four digits, unless the pattern shows the century
// itself. Windows, a date picture: y and yy (and yyy) become yyyy outside
// quoted text, unless the picture shows an era (g), whose years it counts.
std::string withWholeYear(std::string_view dateFormat);

}  // namespace chronalt::rtl

// The user's date and time formats, read once per process, in the system's
// own pattern language: the short date (always with the whole year) and the
// long time. Linux: LC_TIME's strftime patterns (nl_langinfo D_FMT, T_FMT).
// Windows: the user's pictures (GetLocaleInfoW LOCALE_SSHORTDATE,
// LOCALE_STIMEFORMAT). Texts are UTF-8 on Windows, the locale's character
// set on Linux.
struct TFormatSettings {
  std::string ShortDateFormat;
  std::string LongTimeFormat;
};
const TFormatSettings& FormatSettings();

// The date-time text shown everywhere: the short date, then, unless the time
// of day is exactly 00:00:00.000, a blank and the long time.
std::string DateTimeToStr(TDateTime DateTime);
// Formats with a pattern as TFormatSettings holds it: strftime on Linux;
// on Windows the picture's date and time parts through GetDateFormatW and
// GetTimeFormatW, which show no date part before 1601.
std::string FormatDateTime(const std::string& Pattern, TDateTime DateTime);

std::string IntToStr(int64_t Value);

// Text between the program's UTF-8 strings and the UTF-16 of the Windows
// functions and the time zone names. A sequence that is not valid UTF-8 (or a
// lone surrogate) becomes U+FFFD, the longest such prefix once.
std::u16string UTF8Decode(std::string_view Text);
std::string UTF8Encode(std::u16string_view Text);

// What ends a line in a text of lines (TStrings.Text), and what separates
// the folders of a path.
#ifdef _WIN32
inline constexpr char sLineBreak[] = "\r\n";
inline constexpr char PathDelim = '\\';
#else
inline constexpr char sLineBreak[] = "\n";
inline constexpr char PathDelim = '/';
#endif

// True when the name denotes an existing file (a link is followed); false
// for a folder, anything else, or nothing. A relative name is taken from the
// working directory.
bool FileExists(const std::string& FileName);

// The folder part of a name: everything before its last separator, which is
// kept where it is the root's ("/"; Windows: "C:\", "\"), or up to a drive
// ("C:" of "C:x"); empty when the name has no folder part. Windows takes "\"
// and "/" as separators.
std::string ExtractFileDir(const std::string& FileName);

// Raises the calling thread's last system error (GetLastError) as EOSError
// with its code and the system's description of it. Windows: the system's
// own; Linux: the error the Windows stand-ins left (platform/win, where this
// is defined), an errno value.
[[noreturn]] void RaiseLastOSError();

// printf-style formatting into a string; the pattern is always a literal.
template <typename... Args>
std::string Format(const char* Pattern, Args... args) {
  int n = std::snprintf(nullptr, 0, Pattern, args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, Pattern, args...);
  return out;
}
