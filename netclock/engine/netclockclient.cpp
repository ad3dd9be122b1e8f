#include "netclock/engine/netclockclient.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "cmake/buildconfig.h"
#include "netclock/engine/netclockengine.h"
#include "netclock/engine/timereply.h"
#include "platform/api/windows.h"

namespace netclockengine {
namespace {

constexpr uint32_t kSecondsTo1904 = 126144000;  // the 1,460 days from 1900 to 1904
constexpr uint32_t kDaysPerCycle = 1461;
constexpr int32_t kTimePort = 37;
constexpr int32_t kSntpPort = 123;

// A fresh unpredictable value for each request: only the server that got the
// request can answer with it (RFC 4330 section 5's advice for the transmit
// timestamp).
uint64_t RandomTransmitTimestamp() {
  std::random_device random;
  return (uint64_t{random()} << 32) | random();
}

int MonthLength(int monthOfCycle) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = monthOfCycle % 12;
  if (month == 1 && monthOfCycle / 12 == 0) return 29;  // the cycle begins with a leap year
  return kLengths[month];
}

// Seconds since 1970 of the calendar time.
int64_t UtcSeconds(const CalendarTime& utc) {
  using namespace std::chrono;
  const sys_days date = year(utc.year) / month(static_cast<unsigned>(utc.month)) /
                        day(static_cast<unsigned>(utc.day));
  return date.time_since_epoch().count() * 86400 + utc.hour * 3600 + utc.minute * 60 + utc.second;
}

// The calendar time as the system's broken-down time, day of the week 0
// and milliseconds 0.
SYSTEMTIME AsSystemTime(const CalendarTime& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  return st;
}

// ServerTime's text of a UTC time, without the fraction.
std::string GmtText(const CalendarTime& utc) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d GMT", utc.month, utc.day,
                utc.year, utc.hour, utc.minute, utc.second);
  return text;
}

}  // namespace

CalendarTime SecondsToCalendar(uint32_t seconds) {
  const uint32_t s = seconds - kSecondsTo1904;  // modulo 2^32
  const uint32_t days = s / 86400;
  const uint32_t t = s % 86400;
  CalendarTime result{};
  result.hour = static_cast<int>(t / 3600);
  result.minute = static_cast<int>((t % 3600) / 60);
  result.second = static_cast<int>(t % 60);
  const uint32_t cycle = days / kDaysPerCycle;
  int d = static_cast<int>(days % kDaysPerCycle);
  int k = 0;
  int first = 0;
  while (k < 47 && d >= first + MonthLength(k)) first += MonthLength(k++);
  result.year = static_cast<int>(1904 + 4 * cycle) + k / 12;
  result.month = k % 12 + 1;
  result.day = d - first + 1;
  return result;
}

NetClock::NetClock() {
  SetRemotePort(kTimePort);
  SetTimeout(10);
  // The creation defaults.
  SetProtocol(NETCLOCKENGINE_PROTOCOL_TIME);
  SetTimeout(NETCLOCKENGINE_DEFAULT_TIMEOUT);
  m_timeServer = CHRONALT_DEFAULT_TIME_SERVER;
}

int32_t NetClock::SetProtocol(int32_t protocol) {
  if (protocol != NETCLOCKENGINE_PROTOCOL_TIME && protocol != NETCLOCKENGINE_PROTOCOL_SNTP) {
    SetLastErrorText("Invalid protocol.");
    return NETCLOCKENGINE_RESULT_INVALID_PROTOCOL;
  }
  const int32_t code =
      SetRemotePort(protocol == NETCLOCKENGINE_PROTOCOL_SNTP ? kSntpPort : kTimePort);
  if (code == 0) m_protocol = static_cast<NetClockEngine_Protocol>(protocol);
  return code;
}

int32_t NetClock::SetTimePort(int32_t port) { return SetRemotePort(port); }

int32_t NetClock::SetTimeServer(const std::string& server) {
  if (Active()) {
    SetLastErrorText("Cannot change TimeServer when the control is Active.");
    return NETCLOCKENGINE_RESULT_TIMESERVER_WHILE_ACTIVE;
  }
  m_timeServer = server;
  return 0;
}

int32_t NetClock::GetTime() { return Query(ExchangeMode::GetTime); }

int32_t NetClock::GetAndSetTime() { return Query(ExchangeMode::GetAndSetTime); }

int32_t NetClock::Query(ExchangeMode mode) {
  const int32_t code = SetRemoteHost(m_timeServer);
  if (code != 0) return code;
  return Exchange(mode);
}

int32_t NetClock::Exchange(ExchangeMode mode) {
  // The texts of an earlier exchange go.
  m_serverTime.clear();
  m_localTime.clear();
  m_mode = mode;
  // The request: "time?" for the Time Protocol, a client packet for SNTP.
  std::array<uint8_t, kSntpPacketSize> request{};
  size_t requestSize;
  if (m_protocol == NETCLOCKENGINE_PROTOCOL_SNTP) {
    m_requestTransmit = RandomTransmitTimestamp();
    request = SntpRequest(m_requestTransmit);
    requestSize = request.size();
  } else {
    std::memcpy(request.data(), "time?", 5);
    requestSize = 5;
  }
  int32_t code = 0;
  // A fresh socket connected to the server.
  if (Active()) SetActive(false);
  SetUseConnection(true);
  m_seconds = 0;
  m_fraction = 0;
  // Until a reply says otherwise, the exchange has no time.
  m_refusal = NETCLOCKENGINE_RESULT_NO_TIME;
  m_refusalReason = "No time in the server's reply.";
  code = SetActive(true);
  if (code == 0) {
    // The time-out runs from the request.
    StartTimer();
    code = Send(request.data(), requestSize);
  }
  // Serve the thread's messages until the reply, the time-out or an interrupt.
  while (code == 0 && m_seconds == 0 && Active()) {
    if (!DoEvents(SelectWaitMillis())) {
      const WaitEnd end = LastWaitEnd();
      code = end == WaitEnd::TimedOut ? NETCLOCKENGINE_RESULT_TIMED_OUT
                                      : NETCLOCKENGINE_RESULT_INTERRUPTED;
      SetLastErrorText(WaitEndText(end));
    }
  }
  // The reply held no time, or none to be trusted: a failure, and the
  // clock is left alone.
  if (code == 0 && m_seconds == 0) {
    code = m_refusal;
    SetLastErrorText(m_refusalReason);
  }
  // The server's time as text, and on the clock when asked for.
  if (code == 0) {
    const CalendarTime utc = SecondsToCalendar(m_seconds);
    code = RefuseTimeBeforeBuild(utc);
    if (code == 0) WriteTexts(utc);
    if (code == 0 && mode == ExchangeMode::GetAndSetTime) code = SetClock(utc);
  }
  // Closing clears the last error: what the exchange said survives it.
  m_mode = ExchangeMode::Idle;
  const std::string description = LastErrorText();
  SetActive(false);
  SetLastErrorText(description);
  return code;
}

int32_t NetClock::RefuseTimeBeforeBuild(const CalendarTime& utc) {
  // No real server answers with a time before this program was built: the
  // reply is forged (RFC 868 has no nonce) or the server broken.
  if (UtcSeconds(utc) >= CHRONALT_BUILD_EPOCH) return 0;
  SetLastErrorText("The server's time lies before this program was built: " + GmtText(utc) + ".");
  return NETCLOCKENGINE_RESULT_TIME_BEFORE_BUILD;
}

void NetClock::WriteTexts(const CalendarTime& utc) {
  char text[64];
  if (m_returnSecondsFraction) {
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%04u GMT", utc.month, utc.day,
                  utc.year, utc.hour, utc.minute, utc.second, m_fraction);
    m_serverTime = text;
  } else {
    m_serverTime = GmtText(utc);
  }

  // The server's time with the offset from UTC in force now.
  const SYSTEMTIME st = AsSystemTime(utc);
  FILETIME utcFile{};
  FILETIME localFile{};
  SYSTEMTIME shown{};
  if (!SystemTimeToFileTime(&st, &utcFile) || !FileTimeToLocalFileTime(&utcFile, &localFile) ||
      !FileTimeToSystemTime(&localFile, &shown)) {
    shown = st;
  }
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", shown.wMonth, shown.wDay,
                shown.wYear, shown.wHour, shown.wMinute, shown.wSecond);
  m_localTime = text;
}

int32_t NetClock::SetClock(const CalendarTime& utc) {
  // The whole second; the fraction is not applied.
  const SYSTEMTIME st = AsSystemTime(utc);
  if (SetSystemTime(&st)) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "Error setting system time [0x%x].",
                static_cast<unsigned>(GetLastError()));
  SetLastErrorText(text);
  return NETCLOCKENGINE_RESULT_SET_CLOCK_FAILED;
}

bool NetClock::DataIn(const uint8_t* data, size_t length, const std::string&, uint16_t) {
  const TimeReply reply = m_protocol == NETCLOCKENGINE_PROTOCOL_SNTP
                              ? ReadSntpReply(data, length, m_requestTransmit)
                              : ReadTimeProtocolReply(data, length);
  if (reply.verdict == ReplyVerdict::NotTheReply) {
    Error(VerdictCode(reply.verdict), reply.reason);
    return false;
  }
  // The server has answered: a time, or the reason it gave none.
  m_seconds = reply.seconds;
  m_fraction = reply.fraction;
  m_refusal = VerdictCode(reply.verdict);
  m_refusalReason = reply.reason;
  SetActive(false);
  return true;
}

void NetClock::ReadyToSend() {}

int32_t NetClock::ConfigHandler(const ConfigRequest& request, std::string& answer) {
  if (SameName(request.name, "ReturnSecondsFraction")) {
    if (request.change)
      m_returnSecondsFraction = ConfigFlag(request.value);
    else
      answer = m_returnSecondsFraction ? "TRUE" : "FALSE";
    return 0;
  }
  return UDPPort::ConfigHandler(request, answer);
}

}  // namespace netclockengine
