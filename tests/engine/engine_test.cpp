// The time engine through its flat interface, against a fake server written
// here (what real servers will not send) and real third-party servers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cmake/buildconfig.h"
#include "platform/threads/thread.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_window.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_time_server.h"
#include "tests/support/peer_process.h"
#include "tests/support/wine.h"

namespace chronalt::test {
namespace {

// The engine's hidden window, a message-only window of its class. On
// Windows other programs of the test run (the window's tests) have the
// engine's hidden windows too; the stand-in's are this process's alone.
HWND HiddenWindow() {
  HWND window = nullptr;
  while ((window = FindWindowExA(HWND_MESSAGE, window, "__netclock_socket_wnd__", nullptr))) {
#ifdef _WIN32
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != GetCurrentProcessId()) continue;
#endif
    return window;
  }
  return nullptr;
}

// Windows reports a datagram refused by a closed port at the next read as a
// reset; Wine closes the socket instead (FD_CLOSE with 10061), which the
// engine does not ask for.
constexpr const char* kWineSaysRefusedByClosing =
    "Wine reports a refused datagram by closing the socket, not at the next read";

// A UTF-16 text as the engine's 8-bit texts carry it: in the system's ANSI
// code page (UTF-8 on Linux).
std::string InAnsiCodePage(const std::u16string& text) {
  const int size =
      WideCharToMultiByte(CP_ACP, 0, api::WideText(text), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, api::WideText(text), -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();  // the terminating zero
  return bytes;
}

// --- Creation, properties and the flat interface's rules ------------------

TEST(EngineFlat, NewInstanceHasTheCreationDefaults) {
  EngineClient engine;
  EXPECT_EQ(engine.number(kProtocol), 0);
  EXPECT_EQ(engine.number(kTimePort), 37);
  EXPECT_EQ(engine.number(kTimeout), 60);
  EXPECT_EQ(engine.number(kIdle), 1);
  EXPECT_EQ(engine.text(kTimeServer), CHRONALT_DEFAULT_TIME_SERVER);
  EXPECT_EQ(engine.text(kLocalTime), "");
  EXPECT_EQ(engine.text(kServerTime), "");
  EXPECT_EQ(engine.number(NETCLOCKENGINE_PROP_CODEPAGE), 0);
  EXPECT_NE(engine.text(NETCLOCKENGINE_PROP_VERSION), "");
  EXPECT_EQ(engine.config("SelectWaitMillis"), "20");
  EXPECT_EQ(NetClockEngine_CheckIndex(engine.handle(), kTimeout, 0), 0);
  EXPECT_EQ(NetClockEngine_CheckIndex(engine.handle(), 9999, 3), 0);
}

TEST(EngineFlat, UnknownIdentifiers) {
  EngineClient engine;
  EXPECT_EQ(engine.number(9), 0);
  EXPECT_EQ(engine.number(NETCLOCKENGINE_UTF16 + 77), 0);
  EXPECT_EQ(engine.set(9, 1), -1);
  EXPECT_EQ(engine.lastCode(), -1);
  EXPECT_EQ(engine.lastError(), "");
  EXPECT_EQ(engine.set(kIdle, 0), -1);  // not writable: Idle stays true
  EXPECT_EQ(engine.number(kIdle), 1);
  EXPECT_EQ(engine.call(42), 0);
  EXPECT_EQ(engine.lastCode(), 0);
}

TEST(EngineFlat, GetClearsTheLastErrorCodeButKeepsTheText) {
  EngineClient engine;
  EXPECT_EQ(engine.set(kProtocol, 2), 119);
  EXPECT_EQ(engine.lastCode(), 119);
  EXPECT_EQ(engine.lastError(), "Invalid protocol.");
  EXPECT_EQ(engine.number(kProtocol), 0);
  EXPECT_EQ(engine.lastCode(), 0);
  EXPECT_EQ(engine.lastError(), "Invalid protocol.");
  EXPECT_EQ(engine.set(kTimePort, 37), 0);
  EXPECT_EQ(engine.lastError(), "");
}

TEST(EngineFlat, ProtocolSetsThePort) {
  EngineClient engine;
  EXPECT_EQ(engine.set(kTimePort, 1037), 0);
  EXPECT_EQ(engine.number(kTimePort), 1037);
  EXPECT_EQ(engine.set(kProtocol, 1), 0);
  EXPECT_EQ(engine.number(kTimePort), 123);
  EXPECT_EQ(engine.set(kProtocol, 2), 119);
  EXPECT_EQ(engine.number(kProtocol), 1);
  EXPECT_EQ(engine.number(kTimePort), 123);
  EXPECT_EQ(engine.set(kProtocol, 0), 0);
  EXPECT_EQ(engine.number(kTimePort), 37);
}

TEST(EngineFlat, TimeoutUnits) {
  EngineClient engine;
  EXPECT_EQ(engine.set(kTimeout, 60), 0);
  engine.configure("TimeoutInMilliseconds=TRUE");
  EXPECT_EQ(engine.number(kTimeout), 60);  // now 60 milliseconds
  EXPECT_EQ(engine.config("TimeoutInMilliseconds"), "True");
  engine.set(kTimeout, 1500);
  engine.configure("TimeoutInMilliseconds=no");
  EXPECT_EQ(engine.number(kTimeout), 1500);  // now 1500 seconds
  engine.set(kTimeout, 3);
  engine.configure("TimeoutInMilliseconds=1");
  EXPECT_EQ(engine.number(kTimeout), 3);
}

TEST(EngineFlat, TextsInUtf16AndUtf8) {
  EngineClient engine;
  const std::u16string name = u"zeitgeber-\u00fc.invalid";
  EXPECT_EQ(engine.setWide(kTimeServer, name), 0);
  EXPECT_EQ(engine.wide(kTimeServer), name);
  EXPECT_EQ(engine.text(kTimeServer), InAnsiCodePage(name));
  // A length instead of a terminator.
  const char* longer = "127.0.0.1-and-more";
  EXPECT_EQ(NetClockEngine_Set(engine.handle(), kTimeServer, 0, const_cast<char*>(longer), 9), 0);
  EXPECT_EQ(engine.text(kTimeServer), "127.0.0.1");
  // Config in UTF-16 answers in UTF-16.
  std::u16string query = u"selectwaitmillis";
  void* params[2] = {query.data(), nullptr};
  int32_t lengths[2] = {0, 0};
  EXPECT_EQ(NetClockEngine_Do(engine.handle(), NETCLOCKENGINE_UTF16 + NETCLOCKENGINE_METHOD_CONFIG,
                              1, params, lengths),
            0);
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(params[1]), static_cast<size_t>(lengths[1])),
            u"20");
}

TEST(EngineFlat, LocalHost) {
  EngineClient engine;
  char host[256] = "";
  gethostname(host, sizeof host);
  EXPECT_EQ(engine.text(kLocalHost), host);  // none configured: the computer's name
  EXPECT_EQ(engine.setText(kLocalHost, "127.0.0.1"), 0);
  EXPECT_EQ(engine.text(kLocalHost), "127.0.0.1");
  EXPECT_EQ(engine.setText(kLocalHost, "localhost"), 0);
  EXPECT_EQ(engine.text(kLocalHost), "127.0.0.1");
  EXPECT_EQ(engine.setText(kLocalHost, "nowhere.invalid"), 11001);
  EXPECT_EQ(engine.lastError(), "[11001] Host not found");
  EXPECT_EQ(engine.text(kLocalHost), "127.0.0.1");
  EXPECT_EQ(engine.config("LocalHost"), "127.0.0.1");
  EXPECT_EQ(engine.setText(kLocalHost, ""), 0);
  EXPECT_EQ(engine.text(kLocalHost), host);
}

// --- The settings language -------------------------------------------------

TEST(EngineConfig, QueriesAnswerDefaultsInTheirKind) {
  EngineClient engine;
  // Before Windows Vista the sockets' buffers are made larger than the system's.
  const char* kSystemBufferSize = LOBYTE(LOWORD(GetVersion())) < 6 ? "65536" : "0";
  const std::pair<const char*, const char*> defaults[] = {
      {"UseConnection", "False"},
      {"LocalPort", "0"},
      {"ShareLocalPort", "False"},
      {"MaxPacketSize", "8192"},
      {"InBufferSize", kSystemBufferSize},
      {"OutBufferSize", kSystemBufferSize},
      {"TimeToLive", "0"},
      {"TTL", "0"},
      {"QOSFlags", "0"},
      {"QOSTrafficType", "0"},
      {"UseIPv6", "False"},
      {"CaptureIPPacketInfo", "False"},
      {"DestinationAddress", ""},
      {"SocketHandle", "-1"},
      {"PumpDataInDoEvents", "False"},
      {"SelectWaitMillis", "20"},
      {"AbsoluteTimeout", "False"},
      {"TimeoutInMilliseconds", "False"},
      {"IgnoreExternalEvents", "False"},
      {"WinsockStatus", "0"},
      {"WinsockVersion", "2.2"},
      {"CodePage", "0"},
      {"KerberosSPN", ""},
      {"UseSystemSSPI", "False"},
      {"RecordToFile", ""},
      {"CharsetMode", GetACP() == 932 ? "1" : "0"},
      {"ReturnSecondsFraction", "FALSE"},
  };
  for (const auto& [name, expected] : defaults) {
    int32_t code = -2;
    EXPECT_EQ(engine.config(name, &code), expected) << name;
    EXPECT_EQ(code, 0) << name;
  }
}

TEST(EngineConfig, ChangesAnswerEmptyAndNamesIgnoreCase) {
  EngineClient engine;
  int32_t code = -2;
  EXPECT_EQ(engine.config("returnsecondsfraction=\"yes\"", &code), "");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(engine.config("RETURNSECONDSFRACTION"), "TRUE");
  engine.configure("  selectWAITmillis =   35   ");
  EXPECT_EQ(engine.config("SelectWaitMillis"), "35");
  engine.configure("maxpacketsize=70000");
  EXPECT_EQ(engine.config("MaxPacketSize"), "65536");
  engine.configure("TTL=9");
  EXPECT_EQ(engine.config("TimeToLive"), "9");
}

TEST(EngineConfig, Flags) {
  EngineClient engine;
  const std::pair<const char*, const char*> values[] = {
      {"TRUE", "True"},    {"true", "True"}, {"yes", "True"}, {"YES", "True"}, {"1", "True"},
      {"\"yes\"", "True"}, {"on", "False"},  {"2", "False"},  {"", "False"},   {"no", "False"},
  };
  for (const auto& [value, expected] : values) {
    engine.configure(std::string("ShareLocalPort=") + value);
    EXPECT_EQ(engine.config("ShareLocalPort"), expected) << value;
  }
}

TEST(EngineConfig, QuotedTextsAndEscapes) {
  EngineClient engine;
  const std::pair<const char*, const char*> values[] = {
      {"  plain text  ", "plain text"},
      {"\"  kept blanks \"", "  kept blanks "},
      {R"("a\tb\nc\rd")", "a\tb\nc\rd"},
      {R"("quote \" and backslash \\ and \x")", "quote \" and backslash \\ and x"},
      {R"("unterminated)", "unterminated"},
      {R"("closed" trailing)", "closed"},
      {"a=b", "a=b"},
  };
  for (const auto& [value, expected] : values) {
    engine.configure(std::string("KerberosSPN=") + value);
    EXPECT_EQ(engine.config("KerberosSPN"), expected) << value;
  }
}

TEST(EngineConfig, TrafficTypesByNameOrNumber) {
  EngineClient engine;
  const std::pair<const char*, const char*> values[] = {
      {"BestEffort", "0"}, {"background", "1"}, {"ExcellentEffort", "2"},
      {"AudioVideo", "3"}, {"VOICE", "4"},      {"Control", "5"},
      {"6", "6"},          {"nonsense", "0"},
  };
  for (const auto& [value, expected] : values) {
    engine.configure(std::string("QOSTrafficType=") + value);
    EXPECT_EQ(engine.config("QOSTrafficType"), expected) << value;
  }
}

TEST(EngineConfig, UnknownAndReadOnlyNames) {
  EngineClient engine;
  for (const char* text : {"NoSuchSetting", "NoSuchSetting=1", "", "=5", "SocketHandle=3",
                           "DestinationAddress=1.2.3.4", "WinsockVersion=1.1"}) {
    int32_t code = 0;
    EXPECT_EQ(engine.config(text, &code), "") << text;
    EXPECT_EQ(code, -1) << text;
    EXPECT_EQ(engine.lastCode(), -1) << text;
    EXPECT_EQ(engine.lastError(), "Unknown config setting.") << text;
  }
  EXPECT_EQ(engine.config("SocketHandle"), "-1");
}

TEST(EngineConfig, MaxPacketSizeThatCannotBeHad) {
  EngineClient engine;
  int32_t code = 0;
  engine.config("MaxPacketSize=-5", &code);
  EXPECT_EQ(code, 200);
  EXPECT_EQ(engine.lastError(), "Out of memory.");
  EXPECT_EQ(engine.config("MaxPacketSize"), "8192");
}

// --- Exchanges with the fake server --------------------------------------

struct TimeCase {
  uint32_t seconds;
  const char* serverTime;
};

TEST_F(EngineTest, TimeProtocolTexts) {
  const TimeCase cases[] = {
      {k2030, "01/01/2030 00:00:00 GMT"},
      {4294967295u, "02/07/2036 06:28:15 GMT"},
      {1u, "02/07/2036 06:28:17 GMT"},
      {126143999u, "02/06/2040 06:28:15 GMT"},
      {4165516800u + 86400u * 59 + 3600 * 13 + 60 * 14 + 15, "02/29/2032 13:14:15 GMT"},
  };
  for (const TimeCase& c : cases) {
    server.answerWith({{timeReply(c.seconds)}});
    EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
    EXPECT_EQ(engine.text(kServerTime), c.serverTime);
    EXPECT_EQ(engine.number(kIdle), 1);
  }
  // Exactly the five bytes "time?" each time.
  for (const Bytes& request : server.requests()) {
    EXPECT_EQ(std::string(request.begin(), request.end()), "time?");
  }
  EXPECT_EQ(server.requests().size(), std::size(cases));
}

// A reply that ends the exchange with a failure: at once (a good reply right
// after it is not taken), with empty texts, and the clock left alone.
void ExpectRefusedAtOnce(EngineClient& engine, FakeTimeServer& server,
                         const FakeTimeServer::Responder& good,
                         const FakeTimeServer::Responder& refusal, int32_t code,
                         const std::string& description) {
  ASSERT_TRUE(fakeClockActive());
  resetFakeClock();
  for (const bool setClock : {false, true}) {
    SCOPED_TRACE(setClock ? "GetAndSetTime" : "GetTime");
    server.respondWith(good);
    ASSERT_EQ(engine.getTime(), 0) << engine.lastError();
    ASSERT_NE(engine.text(kServerTime), "");
    server.respondWith(refusal);
    EXPECT_EQ(setClock ? engine.getAndSetTime() : engine.getTime(), code);
    EXPECT_EQ(engine.lastCode(), code);
    EXPECT_EQ(engine.lastError(), description);
    EXPECT_EQ(engine.text(kServerTime), "");
    EXPECT_EQ(engine.text(kLocalTime), "");
    EXPECT_EQ(engine.number(kIdle), 1);
    EXPECT_EQ(engine.config("SocketHandle"), "-1");
  }
  EXPECT_FALSE(lastClockSet().has_value());
}

FakeTimeServer::Responder TimeAnswer(Bytes reply) {
  return [reply](const Bytes&) { return std::vector<Datagram>{{reply}}; };
}

TEST_F(EngineTest, RepliesWithoutATimeFail) {
  const struct {
    Bytes reply;
    const char* description;
  } cases[] = {
      {Bytes{1, 2, 3}, "No time in the server's reply: 3 bytes, 4 needed."},
      {Bytes{}, "No time in the server's reply: 0 bytes, 4 needed."},
      {timeReply(0), "No time in the server's reply: its seconds are 0."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // The refusal first, then a reply that would have been good.
    const auto refusal = [reply = c.reply](const Bytes&) {
      return std::vector<Datagram>{{reply}, {timeReply(k2030)}};
    };
    ExpectRefusedAtOnce(engine, server, TimeAnswer(timeReply(k2030)), refusal,
                        NETCLOCKENGINE_RESULT_NO_TIME, c.description);
  }
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(EngineTest, LongerRepliesAndOnlyTheFirstDatagramCount) {
  Bytes longer = timeReply(k2030);
  longer.insert(longer.end(), {9, 9, 9, 9, 9});
  server.answerWith({{longer}, {timeReply(126144000u)}});
  EXPECT_EQ(engine.getTime(), 0);
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
}

TEST_F(EngineTest, DatagramFromAnotherPortIsNeverTheReply) {
  server.answerWith({{timeReply(126144000u), true}, {timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0);
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
  EXPECT_EQ(engine.config("UseConnection"), "True");
  // Only a datagram from elsewhere: no reply at all.
  engine.set(kTimeout, 1);
  server.answerWith({{timeReply(126144000u), true}});
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_EQ(engine.lastError(), "Timeout.");
  EXPECT_EQ(engine.text(kServerTime), "");
}

struct SntpCase {
  size_t size;
  uint32_t fraction;
  const char* serverTime;  // with ReturnSecondsFraction
};

// Answers every SNTP request with a good reply of the given size and fraction.
FakeTimeServer::Responder SntpAnswer(uint32_t seconds, uint32_t fraction, size_t size = 48) {
  return [=](const Bytes& request) {
    return std::vector<Datagram>{{sntpReply(request, seconds, fraction, size)}};
  };
}

TEST_F(EngineTest, SntpRepliesAndFractions) {
  engine.useServer("127.0.0.1", server.port(), 1);
  engine.configure("ReturnSecondsFraction=1");
  const SntpCase cases[] = {
      {48, 0x4CCCCCCDu, "01/01/2030 00:00:00.3001 GMT"},
      {48, 0xFFFFFFFFu, "01/01/2030 00:00:00.10000 GMT"},
      {48, 0u, "01/01/2030 00:00:00.0001 GMT"},
      {48, 0x80000000u, "01/01/2030 00:00:00.5001 GMT"},
      {47, 0x80000000u, "01/01/2030 00:00:00.0000 GMT"},
      {44, 0x80000000u, "01/01/2030 00:00:00.0000 GMT"},
      {64, 0x4CCCCCCDu, "01/01/2030 00:00:00.3001 GMT"},
  };
  for (const SntpCase& c : cases) {
    server.respondWith(SntpAnswer(k2030, c.fraction, c.size));
    EXPECT_EQ(engine.getTime(), 0) << c.size << " " << engine.lastError();
    EXPECT_EQ(engine.text(kServerTime), c.serverTime) << c.size << " " << c.fraction;
  }
  engine.configure("ReturnSecondsFraction=FALSE");
  server.respondWith(SntpAnswer(k2030, 0x4CCCCCCDu));
  EXPECT_EQ(engine.getTime(), 0);
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
  // 48 bytes: 0x1B (version 3, client), zeros, and a transmit timestamp of
  // its own in every request.
  const std::vector<Bytes> requests = server.requests();
  ASSERT_EQ(requests.size(), std::size(cases) + 1);
  std::set<Bytes> transmits;
  for (const Bytes& request : requests) {
    ASSERT_EQ(request.size(), 48u);
    EXPECT_EQ(request[0], 0x1B);
    EXPECT_EQ(Bytes(request.begin() + 1, request.begin() + 40), Bytes(39, 0));
    transmits.emplace(request.begin() + 40, request.end());
  }
  EXPECT_EQ(transmits.size(), requests.size());
}

// Changes a good SNTP reply (first argument) to the request (second).
using SntpChange = std::function<void(Bytes&, const Bytes&)>;

// The changed reply; with `thenGood`, a good one after it.
FakeTimeServer::Responder SntpReplyChanged(SntpChange change, bool thenGood,
                                           uint32_t seconds = k2030) {
  return [=](const Bytes& request) {
    Bytes reply = sntpReply(request, seconds, 0);
    change(reply, request);
    std::vector<Datagram> replies{{reply}};
    if (thenGood) replies.push_back({sntpReply(request, k2030, 0)});
    return replies;
  };
}

TEST_F(EngineTest, SntpRepliesWithoutATrustworthyTimeEndTheExchange) {
  engine.useServer("127.0.0.1", server.port(), 1);
  const auto kiss = [](const char* code) {
    return [code](Bytes& r, const Bytes&) {
      r[1] = 0;
      std::copy(code, code + 4, r.begin() + 12);
    };
  };
  const struct {
    const char* what;
    SntpChange change;
    uint32_t seconds;
    int32_t code;
    const char* description;
  } cases[] = {
      {"leap indicator 3", [](Bytes& r, const Bytes&) { r[0] = 0xDC; }, k2030,
       NETCLOCKENGINE_RESULT_TIME_REFUSED,
       "The server's time is not synchronised: leap indicator 3."},
      {"kiss-o'-death RATE", kiss("RATE"), k2030, NETCLOCKENGINE_RESULT_TIME_REFUSED,
       "The server refused to give the time: kiss-o'-death RATE."},
      {"stratum 0, a reference that is not printable", kiss("D\x01\xff\x7f"), k2030,
       NETCLOCKENGINE_RESULT_TIME_REFUSED,
       "The server refused to give the time: unsynchronised (stratum 0, no reference)."},
      {"stratum 0, no reference", kiss("\0\0\0\0"), k2030, NETCLOCKENGINE_RESULT_TIME_REFUSED,
       "The server refused to give the time: unsynchronised (stratum 0, no reference)."},
      {"stratum 16", [](Bytes& r, const Bytes&) { r[1] = 16; }, k2030,
       NETCLOCKENGINE_RESULT_TIME_REFUSED, "The server's time is not synchronised: stratum 16."},
      {"zero transmit seconds", [](Bytes&, const Bytes&) {}, 0, NETCLOCKENGINE_RESULT_NO_TIME,
       "No time in the server's reply: its transmit timestamp is 0."},
      {"43 bytes", [](Bytes& r, const Bytes&) { r.resize(43); }, k2030,
       NETCLOCKENGINE_RESULT_NO_TIME, "No time in the server's reply: 43 bytes, 44 needed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefusedAtOnce(engine, server, SntpAnswer(k2030, 0),
                        SntpReplyChanged(c.change, true, c.seconds), c.code, c.description);
  }
  EXPECT_TRUE(sink.events.empty());
}

// Seconds since 1900 and ServerTime's text of moments before this build's day.
struct BeforeTheBuild {
  const char* what;
  uint32_t seconds;
  std::string text;
};

std::vector<BeforeTheBuild> TimesBeforeTheBuild() {
  constexpr int64_t k1900To1970 = 2'208'988'800;
  // The build's day starts at midnight: the second before is 23:59:59.
  using namespace std::chrono;
  const year_month_day dayBefore{sys_days(days(CHRONALT_BUILD_EPOCH / 86400 - 1))};
  char text[64];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d 23:59:59 GMT",
                static_cast<unsigned>(dayBefore.month()), static_cast<unsigned>(dayBefore.day()),
                static_cast<int>(dayBefore.year()));
  return {{"1970", static_cast<uint32_t>(k1900To1970), "01/01/1970 00:00:00 GMT"},
          {"1904", 126144000u, "01/01/1904 00:00:00 GMT"},
          {"the last second before the build's day",
           static_cast<uint32_t>(CHRONALT_BUILD_EPOCH + k1900To1970 - 1), text}};
}

TEST_F(EngineTest, ATimeBeforeTheBuildIsRefusedInBothProtocols) {
  for (const BeforeTheBuild& c : TimesBeforeTheBuild()) {
    SCOPED_TRACE(c.what);
    const std::string description =
        "The server's time lies before this program was built: " + c.text + ".";
    engine.useServer("127.0.0.1", server.port(), NETCLOCKENGINE_PROTOCOL_TIME);
    const auto old = [seconds = c.seconds](const Bytes&) {
      return std::vector<Datagram>{{timeReply(seconds)}};
    };
    ExpectRefusedAtOnce(engine, server, TimeAnswer(timeReply(k2030)), old,
                        NETCLOCKENGINE_RESULT_TIME_BEFORE_BUILD, description);
    engine.useServer("127.0.0.1", server.port(), NETCLOCKENGINE_PROTOCOL_SNTP);
    // The rest of the reply as good as a reply gets, the fraction included.
    ExpectRefusedAtOnce(
        engine, server, SntpAnswer(k2030, 0),
        [seconds = c.seconds](const Bytes& request) {
          return std::vector<Datagram>{{sntpReply(request, seconds, 0x80000000u)}};
        },
        NETCLOCKENGINE_RESULT_TIME_BEFORE_BUILD, description);
  }
  // The build's day itself is taken.
  server.answerWith({{timeReply(static_cast<uint32_t>(CHRONALT_BUILD_EPOCH + 2'208'988'800))}});
  engine.useServer("127.0.0.1", server.port(), NETCLOCKENGINE_PROTOCOL_TIME);
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
}

TEST_F(EngineTest, SntpDatagramsThatAreNotTheReplyAreDropped) {
  ASSERT_TRUE(fakeClockActive());
  resetFakeClock();
  engine.useServer("127.0.0.1", server.port(), 1);
  engine.configure("TimeoutInMilliseconds=1");
  engine.set(kTimeout, 5'000);
  const struct {
    const char* what;
    SntpChange change;
    const char* description;
  } cases[] = {
      {"mode 3, the request reflected", [](Bytes& r, const Bytes& request) { r = request; },
       "Not the reply, dropped: mode 3, not 4 (server)."},
      {"version 0", [](Bytes& r, const Bytes&) { r[0] = 0x04; },
       "Not the reply, dropped: NTP version 0."},
      {"version 5", [](Bytes& r, const Bytes&) { r[0] = 0x2C; },
       "Not the reply, dropped: NTP version 5."},
      {"another originate timestamp", [](Bytes& r, const Bytes&) { r[31] ^= 1; },
       "Not the reply, dropped: its originate timestamp is not the request's transmit "
       "timestamp."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The reply that follows is taken.
    sink.events.clear();
    server.respondWith(SntpReplyChanged(c.change, true));
    EXPECT_EQ(engine.getAndSetTime(), 0) << engine.lastError();
    EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].code, NETCLOCKENGINE_RESULT_NOT_THE_REPLY);
    EXPECT_EQ(sink.events[0].text, c.description);
    // Alone it is no reply at all.
    engine.set(kTimeout, 300);
    server.respondWith(SntpReplyChanged(c.change, false));
    resetFakeClock();
    EXPECT_EQ(engine.getAndSetTime(), 301);
    EXPECT_EQ(engine.lastError(), "Timeout.");
    EXPECT_EQ(engine.text(kServerTime), "");
    EXPECT_FALSE(lastClockSet().has_value());
    engine.set(kTimeout, 5'000);
  }
}

TEST_F(EngineTest, DroppedDatagramsDoNotProlongTheWait) {
  engine.useServer("127.0.0.1", server.port(), 1);
  engine.configure("TimeoutInMilliseconds=1");
  engine.set(kTimeout, 400);
  // Something that is not the reply every 150 ms, the reply after 600 ms: a
  // wait that each of them restarted would still be on for it.
  server.respondWith([](const Bytes& request) {
    Bytes stray = sntpReply(request, k2030, 0);
    stray[0] = 0x1B;
    const std::chrono::milliseconds gap(150);
    return std::vector<Datagram>{{stray, false, gap},
                                 {stray, false, gap},
                                 {stray, false, gap},
                                 {sntpReply(request, k2030, 0), false, gap}};
  });
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_EQ(engine.lastError(), "Timeout.");
  EXPECT_GE(sink.events.size(), 1u);
}

TEST_F(EngineTest, ThePortSettingsAreUsed) {
  const uint16_t local = unusedUdpPort();
  engine.configure("LocalPort=" + std::to_string(local));
  engine.configure("CaptureIPPacketInfo=yes");
  engine.configure("PumpDataInDoEvents=yes");
  engine.configure("InBufferSize=32768");
  engine.configure("TTL=12");
  engine.configure("QOSFlags=16");
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  EXPECT_EQ(server.lastClientPort(), local);
  EXPECT_EQ(engine.config("DestinationAddress"), "127.0.0.1");
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
}

TEST_F(EngineTest, TrafficTypeOfTheConnectedSocket) {
  engine.configure("QOSTrafficType=Background");
  server.answerWith({{timeReply(k2030)}});
  const int32_t code = engine.getTime();
#ifdef _WIN32
  // Quality-of-service flows came with Windows Vista, and Wine has none: an
  // exchange there fails with the reason before it sends anything.
  if (code == NETCLOCKENGINE_RESULT_QOS_UNAVAILABLE) {
    EXPECT_EQ(engine.lastError().rfind("Could not initialize the QOS/QWave subsystem (error 0x", 0),
              0u)
        << engine.lastError();
    EXPECT_TRUE(server.requests().empty());
    return;
  }
#endif
  EXPECT_EQ(code, 0) << engine.lastError();
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
}

TEST(EngineIPv6, ExchangeOverIPv6) {
  FakeTimeServer server(AF_INET6);
  EngineClient engine;
  engine.configure("UseIPv6=1");
  engine.useServer("::1", server.port());
  engine.set(kTimeout, 5);
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
}

// --- Failures ---------------------------------------------------------------

TEST_F(EngineTest, SilentServerTimesOut) {
  engine.set(kTimeout, 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(engine.lastCode(), 301);
  EXPECT_EQ(engine.lastError(), "Timeout.");
  EXPECT_EQ(engine.number(kIdle), 1);
  EXPECT_EQ(engine.text(kServerTime), "");
  EXPECT_EQ(engine.config("SocketHandle"), "-1");
  EXPECT_EQ(server.requests().size(), 1u);  // never repeated
}

TEST_F(EngineTest, TimeoutZeroWaitsWithoutLimit) {
  engine.configure("TimeoutInMilliseconds=yes");
  server.onRequest([] { threads::SleepMilliseconds(300); });
  server.answerWith({{timeReply(k2030)}});
  engine.set(kTimeout, 100);
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_EQ(engine.lastError(), "Timeout.");
  DrainQueue();
  engine.set(kTimeout, 0);
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
}

TEST_F(EngineTest, AStreamOfDatagramsToDropDoesNotHoldTheThread) {
  engine.useServer("127.0.0.1", server.port(), 1);
  engine.configure("TimeoutInMilliseconds=1");
  engine.set(kTimeout, 5'000);
  // Few enough for the socket's buffer. Not the 64 KB the engine asks for
  // where Windows is older than Vista: Wine counts a datagram there as the
  // host does, at ten times its bytes.
  engine.configure("InBufferSize=262144");
  constexpr size_t kStrays = 200;
  server.respondWith([](const Bytes& request) {
    Bytes stray = sntpReply(request, k2030, 0);
    stray[0] = 0x1B;  // mode 3: not the reply
    std::vector<Datagram> all(kStrays, Datagram{stray});
    all.push_back({sntpReply(request, k2030, 0)});
    return all;
  });
  // The thread is busy while they all arrive, so they wait in the socket
  // together; a message posted as the first is dropped is then served while
  // the strays are still being read, not after all of them.
  TestWindow busy;
  busy.onRun([] { threads::SleepMilliseconds(100); });
  server.onRequest([&] { busy.post(); });
  TestWindow window;
  size_t droppedWhenServed = 0;
  window.onRun([&] { droppedWhenServed = sink.events.size(); });
  sink.onEvent = [&] {
    if (sink.events.size() == 1) window.post();
  };
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  EXPECT_EQ(window.runs(), 1);
  EXPECT_LT(droppedWhenServed, kStrays);
  EXPECT_EQ(sink.events.size(), kStrays);
}

TEST_F(EngineTest, MessagesOfOtherLoopsToTheHiddenWindow) {
  HWND hidden = HiddenWindow();
  ASSERT_NE(hidden, nullptr);
  // Dispatched by the application's own loop, not by the engine's wait.
  engine.configure("IgnoreExternalEvents=yes");
  PostMessageA(hidden, WM_CLOSE, 0, 0);
  DrainQueue();
  EXPECT_TRUE(IsWindow(hidden));
  engine.configure("IgnoreExternalEvents=no");
  PostMessageA(hidden, WM_CLOSE, 0, 0);
  DrainQueue();
  EXPECT_FALSE(IsWindow(hidden));  // the default procedure closed it
}

TEST_F(EngineTest, InterruptWhileIdleEndsTheNextExchange) {
  EXPECT_EQ(engine.interrupt(), 0);
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_EQ(engine.lastError(), "Interrupted.");
  // Consumed: the next exchange runs normally.
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0);
}

TEST_F(EngineTest, InterruptFromAHandlerDuringTheWait) {
  TestWindow window;
  window.onRun([&] {
    EXPECT_EQ(engine.number(kIdle), 0);
    engine.interrupt();
  });
  server.onRequest([&] { window.post(); });  // from the server's thread
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_EQ(engine.lastError(), "Interrupted.");
  EXPECT_EQ(window.runs(), 1);
  EXPECT_EQ(engine.number(kIdle), 1);
}

TEST_F(EngineTest, InterruptFromADoEventsHandler) {
  TestWindow window;
  window.onRun([&] { engine.interrupt(); });
  window.post();
  EXPECT_EQ(engine.call(NETCLOCKENGINE_METHOD_DOEVENTS), 0);  // the handler ran, then consumed
  EXPECT_EQ(window.runs(), 1);
  EXPECT_EQ(engine.lastCode(), 0);
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0);
}

TEST_F(EngineTest, HandlersDuringTheWaitCannotTouchTheOpenSocket) {
  TestWindow window;
  std::atomic<bool> handled{false};
  std::vector<std::pair<int32_t, std::string>> refusals;
  window.onRun([&] {
    auto note = [&](int32_t code) { refusals.emplace_back(code, engine.lastError()); };
    note(engine.getTime());
    note(engine.setText(kTimeServer, "127.0.0.2"));
    note(engine.set(kTimePort, 1));
    note(engine.set(kProtocol, 1));
    note(engine.setText(kLocalHost, "127.0.0.1"));
    int32_t code = 0;
    engine.config("LocalPort=5", &code);
    note(code);
    engine.config("MaxPacketSize=100", &code);
    note(code);
    engine.config("UseConnection=0", &code);
    note(code);
    EXPECT_NE(engine.config("SocketHandle"), "-1");
    handled = true;
  });
  server.onRequest([&] {
    window.post();
    for (int waited = 0; waited < 5000 && !handled; waited += 10) threads::SleepMilliseconds(10);
  });
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {114, "Cannot change RemoteHost when UseConnection is set and the control is Active."},
      {114, "Cannot change TimeServer when the control is Active."},
      {115, "Cannot change RemotePort when UseConnection is set and the control is Active."},
      {115, "Cannot change RemotePort when UseConnection is set and the control is Active."},
      {107, "Cannot change LocalHost while the control is Active."},
      {106, "You cannot change the LocalPort while the control is Active."},
      {112, "Cannot change the MaxPacketSize while control is Active."},
      {117, "Cannot change UseConnection option while the control is Active."},
  };
  EXPECT_EQ(refusals, expected);
  EXPECT_EQ(engine.number(kProtocol), 0);
  EXPECT_EQ(engine.number(kTimePort), server.port());
  EXPECT_EQ(engine.text(kTimeServer), "127.0.0.1");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(EngineTest, QuitTakenDuringTheWaitIsPostedAgain) {
  TestWindow window;
  window.onRun([] { PostQuitMessage(7); });
  server.onRequest([&] { window.post(); });
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_EQ(engine.lastError(), "Interrupted.");
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(EngineTest, CloseOfTheHiddenWindowEndsTheWait) {
  TestWindow window;
  window.onRun([] {
    HWND hidden = HiddenWindow();
    ASSERT_NE(hidden, nullptr);
    PostMessageA(hidden, WM_CLOSE, 0, 0);
  });
  // The first request only: a later exchange may still send one (Windows
  // takes a socket registration for a window that is gone).
  bool posted = false;
  server.onRequest([&] {
    if (!std::exchange(posted, true)) window.post();
  });
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_EQ(engine.lastError(), "Interrupted.");
  EXPECT_EQ(HiddenWindow(), nullptr);
  // Without its window the instance cannot wait any more.
  EXPECT_NE(engine.getTime(), 0);
}

TEST_F(EngineTest, DestroyedFromAHandlerDuringItsOwnWait) {
  TestWindow window;
  window.onRun([&] { EXPECT_EQ(NetClockEngine_Destroy(engine.handle()), 0); });
  server.onRequest([&] { window.post(); });
  EXPECT_EQ(engine.getTime(), 301);  // the instance went when the call returned
  engine.release();
}

TEST_F(EngineTest, ClosedPortRaisesTheErrorEventAndTheWaitGoesOn) {
  if (RunsUnderWine()) GTEST_SKIP() << kWineSaysRefusedByClosing;
  engine.useServer("127.0.0.1", unusedUdpPort());
  engine.set(kTimeout, 1);
  sink.answer = NETCLOCKENGINE_WANT_UTF16;
  EXPECT_EQ(engine.getTime(), 301);
  EXPECT_EQ(engine.lastError(), "Timeout.");
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].id, NETCLOCKENGINE_EVENT_ERROR);
  EXPECT_EQ(sink.events[0].code, 10054);
  EXPECT_EQ(sink.events[0].text, "Destination unreachable (service unavailable?).");
  EXPECT_EQ(sink.events[1].id, NETCLOCKENGINE_EVENT_ERROR_UTF16);
  EXPECT_EQ(sink.events[1].code, 10054);
  EXPECT_EQ(sink.events[1].wide, u"Destination unreachable (service unavailable?).");
}

TEST_F(EngineTest, SinkThatDoesNotAskForUtf16IsCalledOnce) {
  if (RunsUnderWine()) GTEST_SKIP() << kWineSaysRefusedByClosing;
  engine.useServer("127.0.0.1", unusedUdpPort());
  engine.set(kTimeout, 1);
  EXPECT_EQ(engine.getTime(), 301);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].code, 10054);
}

TEST_F(EngineTest, NameThatCannotBeResolved) {
  engine.setText(kTimeServer, "no-such-host.invalid");
  const int32_t code = engine.getTime();
  EXPECT_TRUE(code == 11001 || code == 11002) << code;
  EXPECT_EQ(engine.lastError(), "[" + std::to_string(code) + "] " +
                                    (code == 11001 ? "Host not found"
                                                   : "Non-authoritative 'Host not found' (try "
                                                     "again or check DNS setup)"));
  EXPECT_EQ(engine.number(kIdle), 1);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(EngineTest, PortZero) {
  engine.set(kTimePort, 0);
  EXPECT_EQ(engine.getTime(), 116);
  EXPECT_EQ(engine.lastError(),
            "RemotePort can't be zero when UseConnection is set. Please specify a valid service "
            "port number.");
}

TEST_F(EngineTest, NoServerNameIsNoServer) {
  // On this system the unspecified address means the computer itself: the
  // server listening on 127.0.0.1 must hear nothing.
  ASSERT_TRUE(fakeClockActive());
  resetFakeClock();
  server.answerWith({{timeReply(k2030)}});
  for (const char* host : {"", "0.0.0.0"}) {
    SCOPED_TRACE(host);
    engine.setText(kTimeServer, host);
    EXPECT_EQ(engine.getTime(), 10049);
    EXPECT_EQ(engine.lastError(), "[10049] Can't assign requested address");
    EXPECT_EQ(engine.getAndSetTime(), 10049);
    EXPECT_EQ(engine.number(kIdle), 1);
    EXPECT_EQ(engine.text(kServerTime), "");
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(lastClockSet().has_value());
}

TEST(EngineIPv6, NoServerNameIsNoServer) {
  FakeTimeServer server(AF_INET6);
  server.answerWith({{timeReply(k2030)}});
  EngineClient engine;
  engine.configure("UseIPv6=1");
  engine.useServer("::", server.port());
  engine.set(kTimeout, 5);
  EXPECT_EQ(engine.getTime(), 10049);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(EngineTest, TimeoutsBeyondTheMillisecondsOrBelowZero) {
  // Too large: the longest time-out that fits is in force, and a reply is
  // still waited for.
  EXPECT_EQ(engine.set(kTimeout, INT32_MAX), 0);
  EXPECT_EQ(engine.number(kTimeout), INT32_MAX / 1000);
  server.answerWith({{timeReply(k2030), false, std::chrono::milliseconds(100)}});
  EXPECT_EQ(engine.getTime(), 0) << engine.lastError();
  // Switching the unit keeps the number, as far as it fits.
  engine.configure("TimeoutInMilliseconds=1");
  EXPECT_EQ(engine.set(kTimeout, INT32_MAX), 0);
  EXPECT_EQ(engine.number(kTimeout), INT32_MAX);
  engine.configure("TimeoutInMilliseconds=0");
  EXPECT_EQ(engine.number(kTimeout), INT32_MAX / 1000);
  // Negative: refused, the time-out in force stays.
  EXPECT_EQ(engine.set(kTimeout, 7), 0);
  EXPECT_EQ(engine.set(kTimeout, -1), NETCLOCKENGINE_RESULT_NEGATIVE_TIMEOUT);
  EXPECT_EQ(engine.lastError(), "Timeout can't be negative.");
  EXPECT_EQ(engine.number(kTimeout), 7);
}

TEST_F(EngineTest, SocketLayerFailureIsDescribedByTheTable) {
  engine.setText(kLocalHost, "127.0.0.1");
  const uint16_t local = unusedUdpPort();
  engine.configure("LocalPort=" + std::to_string(local));
  // Someone else holds the local port: bind fails with "address in use".
  const SOCKET holder = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(local);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(engine.getTime(), 10048);
  EXPECT_EQ(engine.lastError(), "[10048] Address already in use");
  EXPECT_EQ(engine.number(kIdle), 1);
  closesocket(holder);
}

// --- Setting the clock --------------------------------------------------------

TEST_F(EngineTest, GetAndSetTimeSetsTheWholeSecond) {
  ASSERT_TRUE(fakeClockActive());
  resetFakeClock();
  engine.useServer("127.0.0.1", server.port(), 1);
  server.respondWith(SntpAnswer(k2030 + 59, 0x80000000u));
  EXPECT_EQ(engine.getAndSetTime(), 0) << engine.lastError();
  const auto set = lastClockSet();
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->tv_sec, k2030Unix + 59);
  EXPECT_EQ(set->tv_nsec, 0);
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:59 GMT");
}

TEST_F(EngineTest, GetTimeLeavesTheClockAlone) {
  ASSERT_TRUE(fakeClockActive());
  resetFakeClock();
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getTime(), 0);
  EXPECT_FALSE(lastClockSet().has_value());
}

TEST_F(EngineTest, RefusedClockSettingKeepsTheTexts) {
  ASSERT_TRUE(fakeClockActive());
  resetFakeClock();
  failClockSetWith(EACCES);
  server.answerWith({{timeReply(k2030)}});
  EXPECT_EQ(engine.getAndSetTime(), 119);
  EXPECT_EQ(engine.lastError(), "Error setting system time [0xd].");
  EXPECT_EQ(engine.text(kServerTime), "01/01/2030 00:00:00 GMT");
  EXPECT_NE(engine.text(kLocalTime), "");
  resetFakeClock();
}

// --- Real servers from the system's packages ------------------------------------

// The text "MM/DD/YYYY HH:MM:SS GMT" as seconds since 1970.
time_t ParseServerTime(const std::string& text) {
  unsigned m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  int y = 0;
  if (std::sscanf(text.c_str(), "%u/%u/%d %u:%u:%u GMT", &m, &d, &y, &hh, &mm, &ss) != 6) return 0;
  using namespace std::chrono;
  const sys_days date = year(y) / month(m) / day(d);
  return static_cast<time_t>(date.time_since_epoch().count()) * 86400 + hh * 3600 + mm * 60 + ss;
}

class EnginePeers : public ::testing::Test {
 protected:
  // One exchange; the inetd drops a query that arrives while it drains its
  // socket, so a lost one is asked again (bounded).
  int32_t exchange(EngineClient& engine, bool setClock) {
    int32_t code = 301;
    for (int attempt = 0; attempt < 5 && code == 301; ++attempt) {
      code = setClock ? engine.getAndSetTime() : engine.getTime();
    }
    return code;
  }

  void expectNow(const std::string& serverTime) {
    const time_t shown = ParseServerTime(serverTime);
    EXPECT_LE(std::abs(static_cast<long>(shown - time(nullptr))), 5L) << serverTime;
  }
};

TEST_F(EnginePeers, TimeProtocolFromInetd) {
  PeerProcess peer;
  std::string why;
  if (!peer.start(PeerProcess::Kind::Rfc868, why)) GTEST_SKIP() << why;
  EngineClient engine;
  engine.useServer("127.0.0.1", peer.port());
  engine.configure("TimeoutInMilliseconds=1");
  engine.set(kTimeout, 500);
  ASSERT_EQ(exchange(engine, false), 0) << engine.lastError();
  expectNow(engine.text(kServerTime));
  EXPECT_NE(engine.text(kLocalTime), "");
}

TEST_F(EnginePeers, SntpFromChronyd) {
  PeerProcess peer;
  std::string why;
  if (!peer.start(PeerProcess::Kind::Sntp, why)) GTEST_SKIP() << why;
  ASSERT_TRUE(fakeClockActive());
  resetFakeClock();
  EngineClient engine;
  engine.useServer("127.0.0.1", peer.port(), 1);
  engine.configure("TimeoutInMilliseconds=1");
  engine.set(kTimeout, 500);
  engine.configure("ReturnSecondsFraction=yes");
  ASSERT_EQ(exchange(engine, true), 0) << engine.lastError();
  const std::string serverTime = engine.text(kServerTime);
  EXPECT_EQ(serverTime.size(), std::string("01/01/2030 00:00:00.0000 GMT").size()) << serverTime;
  const auto set = lastClockSet();
  ASSERT_TRUE(set.has_value());
  EXPECT_LE(std::abs(static_cast<long>(set->tv_sec - time(nullptr))), 5L);
  EXPECT_EQ(set->tv_nsec, 0);
}

}  // namespace
}  // namespace chronalt::test
