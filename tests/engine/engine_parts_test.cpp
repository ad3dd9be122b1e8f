// The engine's classes below the flat interface: the error descriptions,
// the calendar of the time client, and the datagram port's own refusals that
// no exchange can reach.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "netclock/engine/configtext.h"
#include "netclock/engine/netclockclient.h"
#include "netclock/engine/netclockengine.h"
#include "netclock/engine/socketerrors.h"
#include "netclock/engine/textcodec.h"
#include "netclock/engine/timereply.h"
#include "netclock/engine/udpport.h"
#include "platform/api/windows.h"

namespace netclockengine {
namespace {

TEST(SocketErrors, DescriptionRule) {
  const std::pair<int32_t, const char*> cases[] = {
      {10066, "[10066] Directory not empt"},
      {12345, "[12345] (no description available)"},
      {301, "Interrupted."},
      {200, "Out of memory."},
      {10054, "[10054] Connection reset by peer"},
      {11001, "[11001] Host not found"},
      {11004, "[11004] Valid name, no data record (check DNS setup)"},
      {10093, "[10093] Winsock not loaded yet (WSANOTINITIALISED)"},
      {-1, "[-1] (no description available)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(DescribeError(code), text) << code;
}

TEST(Calendar, FromSecondsSince1900) {
  struct Case {
    uint32_t seconds;
    CalendarTime expected;
  };
  const Case cases[] = {
      {3913056000u, {2024, 1, 1, 0, 0, 0}},
      {126144000u, {1904, 1, 1, 0, 0, 0}},
      {4294967295u, {2036, 2, 7, 6, 28, 15}},
      {1u, {2036, 2, 7, 6, 28, 17}},
      {0u, {2036, 2, 7, 6, 28, 16}},
      {126143999u, {2040, 2, 6, 6, 28, 15}},
      {126144000u + 59 * 86400, {1904, 2, 29, 0, 0, 0}},
      {126144000u + 60 * 86400, {1904, 3, 1, 0, 0, 0}},
      {126144000u + 1461 * 86400 + 59 * 86400, {1908, 2, 29, 0, 0, 0}},
      {126144000u + 366 * 86400 + 58 * 86400, {1905, 2, 28, 0, 0, 0}},
      {126144000u + 366 * 86400 + 59 * 86400, {1905, 3, 1, 0, 0, 0}},
      {3913056000u - 1, {2023, 12, 31, 23, 59, 59}},
      // 2000 is a leap year and 2100 is not: the cycle stays right through the range.
      {3160771200u, {2000, 2, 29, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const CalendarTime t = SecondsToCalendar(c.seconds);
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second),
              std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                       c.expected.minute, c.expected.second))
        << c.seconds;
  }
}

TEST(Calendar, AgreesWithTheGregorianCalendarDayByDay) {
  // Every day from 1904 to 2036, at noon, against the standard library.
  using namespace std::chrono;
  for (uint64_t s = 126144000u + 43200; s <= 0xFFFFFFFFu; s += 86400) {
    const year_month_day expected{
        floor<days>(sys_seconds(seconds(static_cast<int64_t>(s) - 2208988800LL)))};
    const CalendarTime t = SecondsToCalendar(static_cast<uint32_t>(s));
    ASSERT_EQ(t.year, static_cast<int>(expected.year())) << s;
    ASSERT_EQ(t.month, static_cast<int>(static_cast<unsigned>(expected.month()))) << s;
    ASSERT_EQ(t.day, static_cast<int>(static_cast<unsigned>(expected.day()))) << s;
  }
}

TEST(TimeReply, KissOfDeathIsNamedWhateverElseItSays) {
  // As servers send it: leap indicator 3 and no transmit timestamp too.
  const uint64_t transmit = 0x0123456789ABCDEFu;
  std::array<uint8_t, kSntpPacketSize> reply = SntpRequest(0);
  reply[0] = 0xDC;  // leap indicator 3, version 3, mode 4
  reply[1] = 0;
  std::copy_n("DENY", 4, reply.begin() + 12);
  for (int i = 0; i < 8; ++i) reply[24 + i] = static_cast<uint8_t>(transmit >> (56 - 8 * i));
  const TimeReply read = ReadSntpReply(reply.data(), reply.size(), transmit);
  EXPECT_EQ(read.verdict, ReplyVerdict::TimeRefused);
  EXPECT_EQ(read.reason, "The server refused to give the time: kiss-o'-death DENY.");
  EXPECT_EQ(VerdictCode(read.verdict), NETCLOCKENGINE_RESULT_TIME_REFUSED);
  // The same from another request is not the reply at all.
  EXPECT_EQ(ReadSntpReply(reply.data(), reply.size(), transmit + 1).verdict,
            ReplyVerdict::NotTheReply);
}

TEST(TextCodec, RoundTripsAndReplacements) {
  EXPECT_EQ(ToUtf16("A\xc3\xa4\xe2\x82\xac", 65001), u"A\u00e4\u20ac");
  EXPECT_EQ(FromUtf16(u"A\u00e4\u20ac", 65001), "A\xc3\xa4\xe2\x82\xac");
  EXPECT_EQ(ToUtf16("a\xff"
                    "b",
                    65001),
            u"a\uFFFDb");
  EXPECT_EQ(FromUtf16(std::u16string(u"a") + char16_t(0xD800) + u"b", 1252), "a?b");
  EXPECT_EQ(ToUtf16("\xe4", 1252), u"\u00e4");
  EXPECT_EQ(FromUtf16(u"\u00e4", 1252), "\xe4");
  // 0 is the system's ANSI code page, and so is one the system does not know.
  const int32_t ansi = static_cast<int32_t>(GetACP());
  for (const int32_t codePage : {0, 12345}) {
    EXPECT_EQ(ToUtf16("A\xe4", codePage), ToUtf16("A\xe4", ansi)) << codePage;
    EXPECT_EQ(FromUtf16(u"A\u00e4", codePage), FromUtf16(u"A\u00e4", ansi)) << codePage;
  }
}

TEST(ConfigText, NumbersSaturate) {
  EXPECT_EQ(ConfigNumber("42abc"), 42);
  EXPECT_EQ(ConfigNumber("-7"), -7);
  EXPECT_EQ(ConfigNumber("abc"), 0);
  EXPECT_EQ(ConfigNumber("99999999999999"), 2147483647);
  EXPECT_EQ(ConfigNumber("-99999999999999"), -2147483647 - 1);
}

class PortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SocketCore::StartEngine(nullptr); }
  UDPPort port;
};

TEST_F(PortTest, OpeningTwiceAndSendingWithoutASocket) {
  const uint8_t byte = 1;
  EXPECT_EQ(port.Send(&byte, 1), 109);
  EXPECT_EQ(port.LastErrorText(), "The control must be Active for this operation.");
  EXPECT_EQ(port.SetActive(true), 0);
  EXPECT_EQ(port.SetActive(true), 104);
  EXPECT_EQ(port.LastErrorText(), "UDPPort is already Active.");
  EXPECT_EQ(port.Send(&byte, 0), 0);  // nothing to send
  EXPECT_EQ(port.Send(&byte, 1), 116);
  EXPECT_EQ(port.LastErrorText(),
            "RemotePort can't be zero. Please specify a valid service port number.");
  EXPECT_EQ(port.SetActive(false), 0);
  EXPECT_EQ(port.LastErrorText(), "");  // closing clears the last error
  EXPECT_FALSE(port.Active());
}

TEST_F(PortTest, LocalHostWhileOpenIsTheBoundAddress) {
  ASSERT_EQ(port.SetLocalHost("127.0.0.1"), 0);
  ASSERT_EQ(port.SetActive(true), 0);
  EXPECT_EQ(port.GetLocalHost(), "127.0.0.1");
  std::string answer;
  EXPECT_EQ(port.Config("LocalPort", answer), 0);
  EXPECT_NE(answer, "0");
  EXPECT_EQ(port.SetLocalHost(""), 107);
  EXPECT_EQ(port.SetActive(false), 0);
  EXPECT_EQ(port.SetLocalHost(""), 0);
}

TEST_F(PortTest, NoDatagramToTheUnspecifiedAddress) {
  // Taken as set, refused when a datagram would go there.
  EXPECT_EQ(port.SetRemoteHost(""), 0);
  EXPECT_EQ(port.SetRemotePort(37), 0);
  ASSERT_EQ(port.SetActive(true), 0);
  const uint8_t byte = 1;
  EXPECT_EQ(port.Send(&byte, 1), 10049);
  EXPECT_EQ(port.SetActive(false), 0);
  EXPECT_EQ(port.SetUseConnection(true), 0);
  EXPECT_EQ(port.SetActive(true), 10049);
  EXPECT_FALSE(port.Active());
}

TEST_F(PortTest, BroadcastAndEmptyRemoteHosts) {
  EXPECT_EQ(port.SetRemoteHost(""), 0);
  EXPECT_EQ(port.SetRemoteHost("255.255.255.255"), 0);
  EXPECT_EQ(port.SetRemoteHost("10.1.2.3"), 0);
  EXPECT_EQ(port.SetRemoteHost("unknown.invalid"), 11001);
}

}  // namespace
}  // namespace netclockengine

namespace netclockengine {
namespace {

// Outside input of any bytes: settings text and datagrams (no host names:
// random ones would go to the resolver).
TEST(RandomInput, SettingsTextAndDatagramsOfAnyBytes) {
  SocketCore::StartEngine(nullptr);
  NetClock clock;
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 80);
  const char* names[] = {
      "KerberosSPN=",          "QOSTrafficType=", "MaxPacketSize=", "TTL=", "SelectWaitMillis=", "",
      "ReturnSecondsFraction="};
  for (int round = 0; round < 3000; ++round) {
    std::string text = names[round % std::size(names)];
    for (int i = length(random); i > 0; --i) text += static_cast<char>(byte(random));
    std::string answer;
    const int32_t code = clock.Config(text, answer);
    EXPECT_TRUE(code == 0 || code == -1 || code == 200 || code >= 10000) << code;
    std::vector<uint8_t> datagram(static_cast<size_t>(length(random)));
    for (uint8_t& b : datagram) b = static_cast<uint8_t>(byte(random));
    clock.DataIn(datagram.data(), datagram.size(), "127.0.0.1", 37);
  }
  // Nothing of that touched what an exchange needs.
  EXPECT_TRUE(clock.Idle());
  EXPECT_FALSE(clock.Active());
}

}  // namespace
}  // namespace netclockengine
