#!/usr/bin/env bash
# Usage: window_manager_test.sh PROGRAM
# The window on a desktop with a real window manager (openbox on a private X
# server): a window of its own that the taskbar lists (a normal window, no
# dialog standing for another, not kept off the taskbar), which asks for
# neither a minimise nor a maximise button, and which the window manager
# lets nobody resize or maximise.
#
# openbox grants minimising and full screen to every normal window whatever
# the window asks (its policy: the hints may remove neither), so those two
# are checked in what the window asks for (_MOTIF_WM_HINTS), the rest in what
# openbox allows (_NET_WM_ALLOWED_ACTIONS).
set -euo pipefail
program=$1
work=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
  local pid
  for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the check (a command) every tenth of a second, for at most 10 s.
wait_for() {
  local _
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# shellcheck source=../../scripts/no-clock.sh
source "$(dirname "$0")/../../scripts/no-clock.sh"
# shellcheck source=../support/xvfb.sh
source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work/xvfb.log"

# openbox with its packaged configuration, running once it names itself on
# the root window.
DISPLAY=$display HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q '#'; }
wait_for wm_running || { cat "$work/openbox.log"; fail "openbox did not start"; }

DISPLAY=$display CHRONALT_HIVE_DIR=$work/hive QT_QPA_PLATFORM=xcb \
  "${no_clock[@]}" "$program" >"$work/app.log" 2>&1 &
app_pid=$!
window=
managed() {
  window=$(xwininfo -display "$display" -name "Chronalt v3.5" 2>/dev/null |
    awk '/Window id:/ {print $4}')
  [ -n "$window" ] && xprop -display "$display" -id "$window" _NET_WM_ALLOWED_ACTIONS |
    grep -q ACTION_CLOSE
}
wait_for managed || { cat "$work/app.log"; fail "openbox did not manage the window"; }
property() { xprop -display "$display" -id "$window" "$1"; }

# A window of its own, listed by the taskbar.
type=$(property _NET_WM_WINDOW_TYPE)
echo "$type"
[ "$type" = "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL" ] || fail "not a normal window"
property WM_TRANSIENT_FOR | grep -q "not found" || fail "transient for another window"
state=$(property _NET_WM_STATE)
echo "$state"
grep -q SKIP_TASKBAR <<<"$state" && fail "kept off the taskbar"
xprop -display "$display" -root _NET_CLIENT_LIST | grep -q "$window" || fail "not a client of openbox"

# Neither resized nor maximised.
actions=$(property _NET_WM_ALLOWED_ACTIONS)
echo "$actions"
grep -qE 'ACTION_(RESIZE|MAXIMIZE_HORZ|MAXIMIZE_VERT)' <<<"$actions" && fail "resizable or maximisable"
grep -q ACTION_MOVE <<<"$actions" || fail "cannot be moved"

# Asks for no minimise or maximise: the Motif hints' functions and
# decorations.
hints=$(property _MOTIF_WM_HINTS)
echo "$hints"
read -r flags functions decorations _ < <(sed 's/.*= //; s/,/ /g' <<<"$hints")
(((flags & 3) == 3)) || fail "no functions and decorations in the hints"
(((functions & 1) == 0 && (functions & 0x18) == 0)) || fail "asks to be minimised or maximised"
(((decorations & 1) == 0 && (decorations & 0x60) == 0)) || fail "asks for a minimise or maximise button"
echo "PASS"
