#pragma once
// Winsock 2.2 as the program uses it, over BSD sockets: the socket handle
// type, closesocket, the start-up and shut-down of the socket layer, and the
// calling thread's last socket error as a Winsock code. The calls the two
// share (socket, bind, connect, send, recv, setsockopt, gethostname...) are
// the system's own.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/msgqueue/msgqueue.h"
#include "platform/win/wintypes.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
};

// The socket layer needs no start-up here: it always succeeds with the
// version asked for, up to 2.2.
int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData);
int WSACleanup();
int closesocket(SOCKET s);

// The Winsock codes the program names.
enum : int {
  WSAEINTR = 10004,
  WSAEBADF = 10009,
  WSAEACCES = 10013,
  WSAEINVAL = 10022,
  WSAEWOULDBLOCK = 10035,
  WSAEINPROGRESS = 10036,
  WSAENOTSOCK = 10038,
  WSAEAFNOSUPPORT = 10047,
  WSAEADDRNOTAVAIL = 10049,
  WSAECONNRESET = 10054,
  WSAENOBUFS = 10055,
  WSAECONNREFUSED = 10061,
  WSAHOST_NOT_FOUND = 11001,
  WSATRY_AGAIN = 11002,
  WSANO_RECOVERY = 11003,
  WSANO_DATA = 11004,
};

// An errno without a Winsock counterpart comes back as this base plus the
// errno, so that it never reads as one of the table's codes.
constexpr int kErrnoWithoutWinsockCode = 20000;

// The errno of the calling thread's last failed socket call as its Winsock
// code (EWOULDBLOCK: WSAEWOULDBLOCK, ECONNREFUSED: WSAECONNREFUSED...).
int WSAGetLastError();

namespace chronalt::win {

// errno as its Winsock code, as WSAGetLastError() gives it.
int winsockCodeOf(int err);
// A getaddrinfo() failure (with the errno of EAI_SYSTEM) as the Winsock code
// Windows' resolver gives for it.
int winsockCodeOfLookup(int eaiCode, int err);

}  // namespace chronalt::win
