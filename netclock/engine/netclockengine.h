#ifndef NETCLOCKENGINE_H
#define NETCLOCKENGINE_H
/* The flat interface of the time engine (libnetclockengine.so on Linux,
   netclockengine.dll on Windows).

   Every function takes the instance handle first. Numbers are 32-bit signed;
   a number passed where a pointer-sized slot is expected (a Set value, a Do
   or event parameter, a Get result) travels as (void*)(intptr_t)n. Texts are
   zero-terminated: 8-bit text (UTF-8) for an identifier below 10000, UTF-16
   (char16_t) for the same identifier plus 10000.

   The caller binds the functions by name (GetProcAddress on Windows, where
   they are exported undecorated; dlsym on Linux); the *_fn types below are
   their exact signatures. Every function, and the event sink, uses the
   platform's standard calling convention for exported functions:
   NETCLOCKENGINE_CALL, __stdcall on 32-bit Windows. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
/* The module definition file names the exports. */
#define NETCLOCKENGINE_API
#define NETCLOCKENGINE_CALL __stdcall
#elif defined(__GNUC__)
#define NETCLOCKENGINE_API __attribute__((visibility("default")))
#define NETCLOCKENGINE_CALL
#else
#define NETCLOCKENGINE_API
#define NETCLOCKENGINE_CALL
#endif

/* One enumeration, so that identifiers combine without casts. */
enum {
  /* Property identifiers (plus NETCLOCKENGINE_UTF16 for UTF-16 texts). */
  NETCLOCKENGINE_PROP_VERSION = 0,
  NETCLOCKENGINE_PROP_IDLE = 1,
  NETCLOCKENGINE_PROP_LOCALHOST = 2,
  NETCLOCKENGINE_PROP_LOCALTIME = 3,
  NETCLOCKENGINE_PROP_PROTOCOL = 4,
  NETCLOCKENGINE_PROP_SERVERTIME = 5,
  NETCLOCKENGINE_PROP_TIMEOUT = 6,
  NETCLOCKENGINE_PROP_TIMEPORT = 7,
  NETCLOCKENGINE_PROP_TIMESERVER = 8,
  NETCLOCKENGINE_PROP_CODEPAGE = 2010,

  /* Method identifiers (plus NETCLOCKENGINE_UTF16 for UTF-16 texts). */
  NETCLOCKENGINE_METHOD_CONFIG = 2,
  NETCLOCKENGINE_METHOD_DOEVENTS = 3,
  NETCLOCKENGINE_METHOD_GETANDSETTIME = 4,
  NETCLOCKENGINE_METHOD_GETTIME = 5,
  NETCLOCKENGINE_METHOD_INTERRUPT = 6,

  NETCLOCKENGINE_UTF16 = 10000,

  /* Events: 1 = Error (params: code, 8-bit description). A sink that answers
     NETCLOCKENGINE_WANT_UTF16 to event 1 is called again at once with event
     10001 and the description in UTF-16. */
  NETCLOCKENGINE_EVENT_ERROR = 1,
  NETCLOCKENGINE_EVENT_ERROR_UTF16 = 10001,
  NETCLOCKENGINE_WANT_UTF16 = -10000
};

/* Result codes: 0 is success, and every failure leaves a description. Each
   meaning has one name; two meanings that have always been reported with one
   number keep it, under a name each. Beyond these come the socket layer's
   codes (10004 to 11004, described from its table) and system errors
   (NETCLOCKENGINE_RESULT_SYSTEM_ERROR_BASE + errno); the README lists all. */
enum {
  NETCLOCKENGINE_RESULT_OK = 0,
  /* A property, method or setting this engine does not have. */
  NETCLOCKENGINE_RESULT_UNKNOWN = -1,
  /* "UDPPort is already Active.": the socket was opened twice. */
  NETCLOCKENGINE_RESULT_ALREADY_ACTIVE = 104,
  /* LocalPort, LocalHost or MaxPacketSize set while the socket is open. */
  NETCLOCKENGINE_RESULT_LOCALPORT_WHILE_ACTIVE = 106,
  NETCLOCKENGINE_RESULT_LOCALHOST_WHILE_ACTIVE = 107,
  /* "The control must be Active for this operation.": sent without a socket. */
  NETCLOCKENGINE_RESULT_NOT_ACTIVE = 109,
  NETCLOCKENGINE_RESULT_MAXPACKETSIZE_WHILE_ACTIVE = 112,
  /* The server's name set, or an exchange asked for, during an exchange. */
  NETCLOCKENGINE_RESULT_REMOTEHOST_WHILE_ACTIVE = 114,
  NETCLOCKENGINE_RESULT_TIMESERVER_WHILE_ACTIVE = 114,
  /* The server's port (TimePort, Protocol) set during an exchange. */
  NETCLOCKENGINE_RESULT_REMOTEPORT_WHILE_ACTIVE = 115,
  /* An exchange or a datagram to port 0. */
  NETCLOCKENGINE_RESULT_REMOTEPORT_ZERO = 116,
  NETCLOCKENGINE_RESULT_USECONNECTION_WHILE_ACTIVE = 117,
  /* Protocol set to another value than those of NetClockEngine_Protocol. */
  NETCLOCKENGINE_RESULT_INVALID_PROTOCOL = 119,
  /* GetAndSetTime had a time but the system refused to set the clock;
     the description carries the system's error number. */
  NETCLOCKENGINE_RESULT_SET_CLOCK_FAILED = 119,
  /* "Out of memory.": the receive buffer could not be had, or an operation
     failed for want of memory. */
  NETCLOCKENGINE_RESULT_OUT_OF_MEMORY = 200,
  /* The wait for the reply ended: "Timeout." when no reply came in time,
     "Interrupted." when it was interrupted, the application quit or the
     engine's window went away. */
  NETCLOCKENGINE_RESULT_TIMED_OUT = 301,
  NETCLOCKENGINE_RESULT_INTERRUPTED = 301,
  /* The server's reply holds no time: a Time Protocol reply shorter than 4
     bytes or with seconds 0, an SNTP reply shorter than 44 bytes or with
     transmit seconds 0. Ends the exchange; the clock is not touched. */
  NETCLOCKENGINE_RESULT_NO_TIME = 302,
  /* The SNTP server gives no time that can be trusted: stratum 0 (a
     kiss-o'-death with its code in the description, or no reference at all:
     not synchronised yet), leap indicator 3 (not synchronised) or stratum 16
     and above. Ends the exchange. */
  NETCLOCKENGINE_RESULT_TIME_REFUSED = 303,
  /* A datagram that is not the reply to the request: from another end point
     than the server, or an SNTP datagram of another version (not 1 to 4),
     another mode than 4 (server) or another originate timestamp than the
     request's transmit timestamp. Only raised as the Error event: the
     datagram is dropped and the wait goes on. */
  NETCLOCKENGINE_RESULT_NOT_THE_REPLY = 304,
  /* Timeout set to a negative number; the time-out in force stays. */
  NETCLOCKENGINE_RESULT_NEGATIVE_TIMEOUT = 305,
  /* The server's time lies before the day this engine was built: no real
     server answers so, only a forged or broken one. Ends the exchange before
     ServerTime, LocalTime or the clock are touched; the description carries
     the time in ServerTime's form. */
  NETCLOCKENGINE_RESULT_TIME_BEFORE_BUILD = 306,
  /* QOSTrafficType: the system's quality-of-service interface cannot be had
     (307), or it refused the socket's traffic type (308); the description
     carries the system's error number. */
  NETCLOCKENGINE_RESULT_QOS_UNAVAILABLE = 307,
  NETCLOCKENGINE_RESULT_QOS_FAILED = 308,
  /* Linux: a system error without a socket-layer counterpart, this base plus
     its errno, described with the system's text. */
  NETCLOCKENGINE_RESULT_SYSTEM_ERROR_BASE = 20000
};

/* The Timeout (seconds) of a new instance, and the component's default. */
enum { NETCLOCKENGINE_DEFAULT_TIMEOUT = 60 };

/* The value of the Protocol property. */
typedef enum NetClockEngine_Protocol {
  NETCLOCKENGINE_PROTOCOL_TIME = 0, /* the Time Protocol (RFC 868), port 37 */
  NETCLOCKENGINE_PROTOCOL_SNTP = 1  /* SNTP (RFC 4330), port 123 */
} NetClockEngine_Protocol;

typedef int32_t(NETCLOCKENGINE_CALL* NetClockEngine_EventSink)(void* user, int32_t event_id,
                                                               int32_t param_count, void** params,
                                                               int32_t* lengths);

/* A new instance, or null. Creations are serialised by a process-wide lock. */
NETCLOCKENGINE_API void* NETCLOCKENGINE_CALL NetClockEngine_Create(NetClockEngine_EventSink sink,
                                                                   void* user);
/* Always 0; the instance is gone. */
NETCLOCKENGINE_API int32_t NETCLOCKENGINE_CALL NetClockEngine_Destroy(void* ctl);
/* value: a number, or a pointer to text; value_len: 0 for zero-terminated
   text, else the number of bytes (8-bit) or UTF-16 units. Result code. */
NETCLOCKENGINE_API int32_t NETCLOCKENGINE_CALL NetClockEngine_Set(void* ctl, int32_t prop_id,
                                                                  int32_t index, void* value,
                                                                  int32_t value_len);
/* A number, or a pointer to text owned by the engine, valid until the next
   Get of the same property or the next operation that changes it. *len (may
   be null) receives the text's length in bytes or UTF-16 units, 0 for a
   number. Never fails; clears the last error code. */
NETCLOCKENGINE_API void* NETCLOCKENGINE_CALL NetClockEngine_Get(void* ctl, int32_t prop_id,
                                                                int32_t index, int32_t* len);
/* Config: params[0] the text (lengths[0] as value_len of Set); the answer
   comes back in params[1] (a pointer valid until the next call) and
   lengths[1], so both arrays need room for two entries even when
   param_count is 1. Result code. */
NETCLOCKENGINE_API int32_t NETCLOCKENGINE_CALL NetClockEngine_Do(void* ctl, int32_t method_id,
                                                                 int32_t param_count, void** params,
                                                                 int32_t* lengths);
/* The last error text, 8-bit. */
NETCLOCKENGINE_API char* NETCLOCKENGINE_CALL NetClockEngine_GetLastError(void* ctl);
NETCLOCKENGINE_API int32_t NETCLOCKENGINE_CALL NetClockEngine_GetLastErrorCode(void* ctl);
/* Always 0: no property is indexed. */
NETCLOCKENGINE_API int32_t NETCLOCKENGINE_CALL NetClockEngine_CheckIndex(void* ctl, int32_t prop_id,
                                                                         int32_t index);
/* Engine-wide start and stop, called by the library's own load and unload. */
NETCLOCKENGINE_API int32_t NETCLOCKENGINE_CALL NetClockEngine_StaticInit(void* module);
NETCLOCKENGINE_API void NETCLOCKENGINE_CALL NetClockEngine_StaticDestroy(void);

typedef void*(NETCLOCKENGINE_CALL* NetClockEngine_Create_fn)(NetClockEngine_EventSink, void*);
typedef int32_t(NETCLOCKENGINE_CALL* NetClockEngine_Destroy_fn)(void*);
typedef int32_t(NETCLOCKENGINE_CALL* NetClockEngine_Set_fn)(void*, int32_t, int32_t, void*,
                                                            int32_t);
typedef void*(NETCLOCKENGINE_CALL* NetClockEngine_Get_fn)(void*, int32_t, int32_t, int32_t*);
typedef int32_t(NETCLOCKENGINE_CALL* NetClockEngine_Do_fn)(void*, int32_t, int32_t, void**,
                                                           int32_t*);
typedef char*(NETCLOCKENGINE_CALL* NetClockEngine_GetLastError_fn)(void*);
typedef int32_t(NETCLOCKENGINE_CALL* NetClockEngine_GetLastErrorCode_fn)(void*);
typedef int32_t(NETCLOCKENGINE_CALL* NetClockEngine_CheckIndex_fn)(void*, int32_t, int32_t);
typedef int32_t(NETCLOCKENGINE_CALL* NetClockEngine_StaticInit_fn)(void*);
typedef void(NETCLOCKENGINE_CALL* NetClockEngine_StaticDestroy_fn)(void);

#ifdef __cplusplus
}
#endif

#endif /* NETCLOCKENGINE_H */
