#!/usr/bin/env bash
# The Wine session the Windows tests run in, as a test fixture:
#
#   session.sh start STATE   prefix made once (cached in STATE), Windows
#                            version set ($CHRONALT_WINE_VERSION, default
#                            win10), a private X server, the session started
#   session.sh stop STATE    the session and the X server ended
#
# The session is started with its standard streams on /dev/null: Wine's
# server and services otherwise hold the test runner's pipes open, and every
# test would wait for them. Sockets need a display (without one
# WSAAsyncSelect posts nothing), hence the X server. Nothing here has the
# right to set the clock.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:-}
[ -n "${2:-}" ] || { echo "usage: $0 start|stop STATE" >&2; exit 2; }
mkdir -p "$2"
state=$(cd "$2" && pwd)
# shellcheck source=env.sh
source "$here/env.sh" "$state"
# shellcheck source=../no-clock.sh
source "$here/../no-clock.sh"
quiet() { "${no_clock[@]}" "$@" </dev/null >/dev/null 2>&1; }
fail() { echo "session.sh: $*" >&2; exit 1; }

start() {
  # shellcheck source=../../tests/support/xvfb.sh
  source "$here/../../tests/support/xvfb.sh"
  start_xvfb "$state/xvfb.log"
  echo "$xvfb_pid" >"$state/xvfb.pid"
  echo "$display" >"$state/display"
  export DISPLAY=$display
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    quiet wineboot -i || fail "the prefix could not be made"
    quiet wineserver -w
  fi
  quiet wineserver -p || fail "the Wine server did not start"
  quiet wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "${CHRONALT_WINE_VERSION:-win10}" /f ||
    fail "the Windows version could not be set"
  # Windows are Wine's own, not a window manager's: shown at once, their
  # caption and frame drawn by Wine (there is no window manager).
  quiet wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f ||
    fail "the windows could not be made Wine's own"
  quiet wine wineboot || fail "the session did not start"
  echo "Wine session on $display reporting ${CHRONALT_WINE_VERSION:-win10}"
}

stop() {
  quiet wineserver -k || true
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/display"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
