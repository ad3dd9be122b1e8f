#pragma once
// NetClock: the time client. Asks a time server for the time with the Time
// Protocol (RFC 868) or SNTP, keeps the answer as text in UTC and in local
// time, and sets the system clock when asked to.

#include <cstdint>
#include <string>

#include "udpport.h"

namespace netclockengine {

struct CalendarTime {
  int year, month, day, hour, minute, second;
};

// Seconds since 1900 (RFC 868 and SNTP) as a UTC calendar time, through the
// four-year cycles from 1904; values below 126,144,000 belong to the era
// that begins on 7 February 2036 06:28:16.
CalendarTime SecondsToCalendar(uint32_t seconds);

class NetClock : public UDPPort {
 public:
  NetClock();

  int32_t ConfigHandler(const ConfigRequest& request, std::string& answer) override;
  // Takes the server's reply, or the reason it holds no time, and ends the
  // wait; drops (with the Error event) what is not the reply.
  bool DataIn(const uint8_t* data, size_t length, const std::string& address,
              uint16_t port) override;
  void ReadyToSend() override;

  bool Idle() const { return m_mode == 0; }
  const std::string& LocalTime() const { return m_localTime; }
  const std::string& ServerTime() const { return m_serverTime; }
  int32_t Protocol() const { return m_protocol; }
  int32_t SetProtocol(int32_t protocol);
  int32_t TimePort() const { return RemotePort(); }
  int32_t SetTimePort(int32_t port);
  const std::string& TimeServer() const { return m_timeServer; }
  int32_t SetTimeServer(const std::string& server);

  int32_t GetTime();
  int32_t GetAndSetTime();

 private:
  int32_t Query(uint8_t mode);
  int32_t Exchange(uint8_t mode);
  void WriteTexts(const CalendarTime& utc);
  int32_t SetClock(const CalendarTime& utc);

  int32_t m_protocol = 0;  // 0: Time Protocol, 1: SNTP
  std::string m_timeServer;
  uint8_t m_mode = 0;  // 0 idle, 1 GetTime, 2 GetAndSetTime
  uint32_t m_seconds = 0;
  uint32_t m_fraction = 0;         // ten-thousandths of a second, plus one
  uint64_t m_requestTransmit = 0;  // the SNTP request's transmit timestamp
  int32_t m_refusal = 0;           // the exchange's code when no time was taken
  std::string m_refusalReason;
  std::string m_serverTime;
  std::string m_localTime;
  bool m_returnSecondsFraction = false;
};

}  // namespace netclockengine
