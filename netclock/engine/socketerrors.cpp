#include "socketerrors.h"

#include <netdb.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "netclockengine.h"

namespace netclockengine {
namespace {

// The kernel's error numbers stay below this.
constexpr int32_t kLargestErrno = 4096;

struct CodeText {
  int32_t code;
  const char* text;
};

// The socket layer's codes and texts, kept exactly as callers have always seen them.
constexpr CodeText kSocketTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Access denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Net dropped connection or reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references, can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empt"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disc Quota Exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network subsystem is unavailable"},
    {10092, "WINSOCK DLL Version out of range"},
    {10093, "Winsock not loaded yet (WSANOTINITIALISED)"},
    {11001, "Host not found"},
    {11002, "Non-authoritative 'Host not found' (try again or check DNS setup)"},
    {11003, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP"},
    {11004, "Valid name, no data record (check DNS setup)"},
};

constexpr std::pair<int, int32_t> kErrnoCodes[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},
    {EPERM, 10013},        {EFAULT, 10014},          {EINVAL, 10022},
    {EMFILE, 10024},       {ENFILE, 10024},          {EWOULDBLOCK, 10035},
    {EINPROGRESS, 10036},  {EALREADY, 10037},        {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},   {ENOBUFS, 10055},         {ENOMEM, 10055},
    {EISCONN, 10056},      {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
    {ELOOP, 10062},        {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065}, {ENOTEMPTY, 10066},       {EUSERS, 10068},
    {EDQUOT, 10069},       {ESTALE, 10070},          {EREMOTE, 10071},
};

}  // namespace

int32_t SocketErrorFromErrno(int err) {
  for (const auto& [e, code] : kErrnoCodes) {
    if (e == err) return code;
  }
  // No socket-layer counterpart: the system's number in a range of its own,
  // so that it never reads as a socket-layer code of the table.
  return NETCLOCKENGINE_RESULT_SYSTEM_ERROR_BASE + err;
}

int32_t SocketErrorFromLookup(int eaiCode, int err) {
  switch (eaiCode) {
    case EAI_NONAME:
      return kHostNotFound;
    case EAI_AGAIN:
      return kHostNotFoundTryAgain;
    case EAI_FAIL:
      return kHostLookupNoRecovery;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return kHostHasNoAddress;
    case EAI_MEMORY:
      return kSocketNoBufferSpace;
    case EAI_FAMILY:
      return kSocketAddressFamilyNotSupported;
    case EAI_SYSTEM:
      return SocketErrorFromErrno(err);
    default:
      return kHostLookupNoRecovery;
  }
}

std::string DescribeError(int32_t code) {
  if (code == NETCLOCKENGINE_RESULT_INTERRUPTED) return "Interrupted.";
  if (code == NETCLOCKENGINE_RESULT_OUT_OF_MEMORY) return "Out of memory.";
  std::string text = "[" + std::to_string(code) + "] ";
  for (const CodeText& entry : kSocketTexts) {
    if (entry.code == code) return text + entry.text;
  }
  if (code >= NETCLOCKENGINE_RESULT_SYSTEM_ERROR_BASE &&
      code < NETCLOCKENGINE_RESULT_SYSTEM_ERROR_BASE + kLargestErrno) {
    return text + std::generic_category().message(code - NETCLOCKENGINE_RESULT_SYSTEM_ERROR_BASE);
  }
  return text + "(no description available)";
}

}  // namespace netclockengine
