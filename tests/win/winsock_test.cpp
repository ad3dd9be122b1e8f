// The Winsock stand-in's error codes: errno and resolver failures as the
// codes Windows gives, and what has no Winsock counterpart in a range of its
// own that the engine describes with the system's text.

#include "platform/win/winsock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "netclock/engine/netclockengine.h"
#include "netclock/engine/socketerrors.h"

namespace {

using chronalt::win::winsockCodeOf;
using chronalt::win::winsockCodeOfLookup;

static_assert(kErrnoWithoutWinsockCode == NETCLOCKENGINE_RESULT_SYSTEM_ERROR_BASE,
              "the engine documents the stand-in's range of errno values");

TEST(Winsock, SystemCodesMapOntoTheSocketLayer) {
  EXPECT_EQ(winsockCodeOf(EADDRINUSE), 10048);
  EXPECT_EQ(winsockCodeOf(ECONNRESET), 10054);
  EXPECT_EQ(winsockCodeOf(EWOULDBLOCK), 10035);
  EXPECT_EQ(winsockCodeOf(ENETUNREACH), 10051);
  EXPECT_EQ(winsockCodeOf(EACCES), 10013);
  EXPECT_EQ(winsockCodeOfLookup(EAI_NONAME, 0), 11001);
  EXPECT_EQ(winsockCodeOfLookup(EAI_AGAIN, 0), 11002);
  EXPECT_EQ(winsockCodeOfLookup(EAI_FAIL, 0), 11003);
  EXPECT_EQ(winsockCodeOfLookup(EAI_NODATA, 0), 11004);
  EXPECT_EQ(winsockCodeOfLookup(EAI_SYSTEM, EMFILE), 10024);
  errno = ECONNREFUSED;
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST(Winsock, SystemCodesWithoutACounterpartKeepTheirOwnText) {
  // Their numbers once fell on table entries: 10035, 10038, 10071.
  for (const int err : {EDEADLK, ENOSYS, EPROTO, ENOENT}) {
    const int32_t code = winsockCodeOf(err);
    EXPECT_EQ(code, kErrnoWithoutWinsockCode + err);
    EXPECT_EQ(netclockengine::DescribeError(code),
              "[" + std::to_string(code) + "] " + std::generic_category().message(err));
  }
  // Every other error number lands on the table.
  for (int err = 1; err < 134; ++err) {
    const int32_t code = winsockCodeOf(err);
    if (code == kErrnoWithoutWinsockCode + err) continue;
    EXPECT_EQ(netclockengine::DescribeError(code).find("(no description available)"),
              std::string::npos)
        << err;
  }
}

}  // namespace
