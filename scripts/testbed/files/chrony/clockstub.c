/* Preloaded into a test image's time daemon so that it runs as if it
 * controlled the clock while the real clock stays untouched: the calls that
 * set or discipline the clock act on a private copy of the kernel's
 * timekeeping state and succeed; reading calls see that copy. The container
 * has no CAP_SYS_TIME anyway; without this the daemon would stop at start.
 *
 * Also says CAP_SYS_TIME is in the bounding set when asked, and drops
 * cap_sys_time from a capability text the daemon asks to keep when it gives
 * up root: the bounding set does not hold it, and the daemon would otherwise
 * leave the clock alone or stop.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <time.h>
#include <unistd.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct timex state;
static int loaded;

static int (*real_clock_adjtime(void))(clockid_t, struct timex*) {
  return (int (*)(clockid_t, struct timex*))dlsym(RTLD_NEXT, "clock_adjtime");
}

/* Applies the writing modes of `tx` to the private state, then answers
 * with it, as the kernel does. */
static int private_adjtime(struct timex* tx) {
  if (tx == NULL) {
    errno = EFAULT;
    return -1;
  }
  pthread_mutex_lock(&lock);
  if (!loaded) {
    memset(&state, 0, sizeof state);
    /* The container's seccomp filter may refuse even reading: then the
     * state of a kernel whose clock nobody disciplines yet. */
    if (real_clock_adjtime()(CLOCK_REALTIME, &state) < 0) {
      memset(&state, 0, sizeof state);
      state.tick = 1000000 / sysconf(_SC_CLK_TCK);
      state.status = STA_UNSYNC;
      state.maxerror = state.esterror = 16000000;
      state.constant = 2;
      state.precision = 1;
      state.tolerance = 500L << 16;
    }
    loaded = 1;
  }
  unsigned modes = tx->modes;
  if (modes == ADJ_OFFSET_SINGLESHOT || modes == ADJ_OFFSET_SS_READ) {
    long left = state.offset;
    if (modes == ADJ_OFFSET_SINGLESHOT) state.offset = tx->offset;
    *tx = state;
    tx->offset = left;
  } else {
    if (modes & ADJ_NANO) state.status |= STA_NANO;
    if (modes & ADJ_MICRO) state.status &= ~STA_NANO;
    if (modes & ADJ_STATUS) state.status = (tx->status & ~(STA_NANO)) | (state.status & STA_NANO);
    if (modes & ADJ_OFFSET) state.offset = tx->offset;
    if (modes & ADJ_FREQUENCY) state.freq = tx->freq;
    if (modes & ADJ_MAXERROR) state.maxerror = tx->maxerror;
    if (modes & ADJ_ESTERROR) state.esterror = tx->esterror;
    if (modes & ADJ_TIMECONST) state.constant = tx->constant;
    if (modes & ADJ_TICK) state.tick = tx->tick;
    /* Setting the clock resets the error estimate, as in the kernel. */
    if (modes & ADJ_SETOFFSET) state.maxerror = 16000000;
    *tx = state;
  }
  pthread_mutex_unlock(&lock);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tx->time.tv_sec = now.tv_sec;
  tx->time.tv_usec = (tx->status & STA_NANO) ? now.tv_nsec : now.tv_nsec / 1000;
  return (tx->status & STA_UNSYNC) ? TIME_ERROR : TIME_OK;
}

int adjtimex(struct timex* tx) { return private_adjtime(tx); }

int ntp_adjtime(struct timex* tx) { return private_adjtime(tx); }

int clock_adjtime(clockid_t clock, struct timex* tx) {
  if (clock != CLOCK_REALTIME) return real_clock_adjtime()(clock, tx);
  return private_adjtime(tx);
}

int clock_settime(clockid_t clock, const struct timespec* ts) {
  (void)clock;
  (void)ts;
  return 0;
}

int settimeofday(const struct timeval* tv, const struct timezone* tz) {
  (void)tv;
  (void)tz;
  pthread_mutex_lock(&lock);
  state.maxerror = 16000000;
  pthread_mutex_unlock(&lock);
  return 0;
}

typedef void* cap_t;
typedef int cap_value_t;
enum { kCapSysTime = 25 };

int cap_get_bound(cap_value_t cap) {
  if (cap == kCapSysTime) return 1;
  int (*real)(cap_value_t) = (int (*)(cap_value_t))dlsym(RTLD_NEXT, "cap_get_bound");
  if (real == NULL) {
    errno = ENOSYS;
    return -1;
  }
  return real(cap);
}

cap_t cap_from_text(const char* text) {
  cap_t (*real)(const char*) = (cap_t(*)(const char*))dlsym(RTLD_NEXT, "cap_from_text");
  char* copy = strdup(text ? text : "");
  if (copy == NULL || real == NULL) {
    free(copy);
    errno = ENOMEM;
    return NULL;
  }
  char* at;
  while ((at = strstr(copy, "cap_sys_time=ep")) != NULL) memset(at, ' ', strlen("cap_sys_time=ep"));
  cap_t caps = real(copy);
  free(copy);
  return caps;
}
