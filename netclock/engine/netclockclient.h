#pragma once
// NetClock: the time client. Asks a time server for the time with the Time
// Protocol (RFC 868) or SNTP, keeps the answer as text in UTC and in local
// time, and sets the system clock when asked to.

#include <cstdint>
#include <string>

#include "netclock/engine/netclockengine.h"
#include "netclock/engine/udpport.h"

namespace netclockengine {

struct CalendarTime {
  int year, month, day, hour, minute, second;
};

// Seconds since 1900 (RFC 868 and SNTP) as a UTC calendar time, through the
// four-year cycles from 1904; values below 126,144,000 belong to the era
// that begins on 7 February 2036 06:28:16.
CalendarTime SecondsToCalendar(uint32_t seconds);

// What the exchange under way was asked to do.
enum class ExchangeMode : uint8_t { Idle, GetTime, GetAndSetTime };

class NetClock : public UDPPort {
 public:
  NetClock();

  int32_t ConfigHandler(const ConfigRequest& request, std::string& answer) override;
  // Takes the server's reply, or the reason it holds no time, and ends the
  // wait; drops (with the Error event) what is not the reply.
  bool DataIn(const uint8_t* data, size_t length, const std::string& address,
              uint16_t port) override;
  void ReadyToSend() override;

  bool Idle() const { return m_mode == ExchangeMode::Idle; }
  const std::string& LocalTime() const { return m_localTime; }
  const std::string& ServerTime() const { return m_serverTime; }
  NetClockEngine_Protocol Protocol() const { return m_protocol; }
  int32_t SetProtocol(int32_t protocol);
  int32_t TimePort() const { return RemotePort(); }
  int32_t SetTimePort(int32_t port);
  const std::string& TimeServer() const { return m_timeServer; }
  int32_t SetTimeServer(const std::string& server);

  int32_t GetTime();
  int32_t GetAndSetTime();

 private:
  int32_t Query(ExchangeMode mode);
  int32_t Exchange(ExchangeMode mode);
  // 0, or the refusal of a time before the build's day.
  int32_t RefuseTimeBeforeBuild(const CalendarTime& utc);
  void WriteTexts(const CalendarTime& utc);
  int32_t SetClock(const CalendarTime& utc);

  NetClockEngine_Protocol m_protocol = NETCLOCKENGINE_PROTOCOL_TIME;
  std::string m_timeServer;
  ExchangeMode m_mode = ExchangeMode::Idle;
  uint32_t m_seconds = 0;
  uint32_t m_fraction = 0;         // ten-thousandths of a second from 1; 0: none
  uint64_t m_requestTransmit = 0;  // the SNTP request's transmit timestamp
  int32_t m_refusal = 0;           // the exchange's code when no time was taken
  std::string m_refusalReason;
  std::string m_serverTime;
  std::string m_localTime;
  bool m_returnSecondsFraction = false;
};

}  // namespace netclockengine
