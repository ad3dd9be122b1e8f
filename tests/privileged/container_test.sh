#!/usr/bin/env bash
# Usage: container_test.sh BUILD_DIR PKGLIBDIR POLKIT_ACTIONS_DIR DEFAULT_TIME_SERVER
# The window and its privileged helper under a real polkit, in one booted
# Debian 12 container of the test bed (scripts/testbed.sh, image
# "elevation"): the program as installed from BUILD_DIR is bound in with its
# polkit action, and started as a desktop user on a private X server of the
# host whose socket the container sees. Driven by the mouse (xdotool) and read
# through the clipboard (xclip):
#   "allowed" (a rule lets it start the helper without a password): the
#   window runs as the user and one helper as root, its child; Sync Now
#   against a time server on the host's loopback reaches the helper's clock
#   setting, which the container refuses (119 [0x1]: no CAP_SYS_TIME), and
#   the system log (the container's journal) records it with the user; Apply
#   writes the root-owned hive; a repair step stops the time service and its
#   output arrives in the memo; the helper ends with the window.
#   "denied" (a rule refuses it): no helper, and each act fails with its own
#   message.
# Exit status 77: skipped (not root).
set -euo pipefail
build=$1
pkglibdir=$2
actions=$3
server_name=$4
here=$(cd "$(dirname "$0")" && pwd)
testbed=$here/../../scripts/testbed.sh
peer=$here/../../scripts/peers/start-peer.sh
# shellcheck source=../support/xvfb.sh
source "$here/../support/xvfb.sh"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: the test bed needs root"; exit 77; }

work=$(mktemp -d /tmp/chronalt-elevation-XXXXXX)
bed=$work/bed
xvfb_pid=
server_pid=
cleanup() {
  "$testbed" stop "$bed" 2>/dev/null || true
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
in_bed() { "$testbed" exec "$bed" "$@"; }

# Waits (up to 10 s) for a command to succeed.
await() {
  local i
  for ((i = 0; i < 100; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The program as the package installs it, bound in where the action names it.
DESTDIR=$work/stage cmake --install "$build" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
policy=$(cd "$work/stage$actions" && ls ./*.policy)
policy=${policy#./}

# The container's copy of the image: the default time server's name leads to
# the host's loopback, where the test's server answers on the Time Protocol's port.
image=$("$testbed" build elevation)
mkdir -p "$bed"
cp -a --reflink=auto "$image" "$bed/root"
echo "127.0.0.1 $server_name" >>"$bed/root/etc/hosts"
"$peer" rfc868 37 "$work/server" >/dev/null 2>&1 &
server_pid=$!
await grep -q "Started working" "$work/server/xinetd.log" || fail "no time server on port 37"

# Without access control: the window runs as another user.
start_xvfb "$work/xvfb.log" -ac
export DISPLAY=$display

step "boot"
start=$SECONDS
CHRONALT_TESTBED_OWNER=$$ "$testbed" boot elevation "$bed" \
  --bind-ro="$work/stage$pkglibdir:$pkglibdir" \
  --bind-ro="$work/stage$actions/$policy:$actions/$policy" \
  --bind-ro=/tmp/.X11-unix >/dev/null
echo "booted in $((SECONDS - start)) s"

# Starts the window as USER in the container, its output in /tmp/USER.log
# there; waits for it on the screen and gives it the keyboard.
start_window() {
  local user=$1
  in_bed sh -c "setpriv --reuid=$user --regid=$user --init-groups env -i DISPLAY=$display \
    HOME=/home/$user USER=$user PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
    $pkglibdir/chronalt >/tmp/$user.log 2>&1 </dev/null &"
  await xdotool search --name "^Chronalt v3.5$" || { log_of "$user"; fail "no window"; }
  window=$(xdotool search --name "^Chronalt v3.5$" | head -n 1)
  xdotool windowfocus --sync "$window"
  sleep 0.3
}

# The text of the focused memo, through the clipboard.
copy_focused() {
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null || true
}

processes() { in_bed ps -eo user:12,pid,ppid,args; }
helper_line() { processes | grep "[c]hronalt-privileged" || true; }
helper_running() { [ -n "$(helper_line)" ]; }
helper_gone() { ! in_bed kill -0 "$1" 2>/dev/null; }
time_service_stopped() { ! in_bed systemctl is-active --quiet systemd-timesyncd; }
log_of() { in_bed cat "/tmp/$1.log"; }
journal_has() { in_bed journalctl -q --no-pager -o cat -t chronalt-privileged | grep -q -- "$1"; }
log_has() { log_of "$1" | grep -qF -- "$2"; }

# True once the focused memo holds this text (the text read is in $memo).
memo_holds() {
  memo=$(copy_focused)
  grep -qF -- "$1" <<<"$memo"
}

# Clicks a control at its centre within the window (its fixed layout in its
# own font, which the image has).
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.2
}
synchronization_tab=(181 67)
repair_tab=(298 67)
sync_now_button=(365 262)
apply_button=(365 213)
memo1=(174 290)
stop_service_button=(76 161)
memo2=(270 227)

# Sync Now, then Memo1 until it shows the outcome.
sync_now() {
  click "${synchronization_tab[@]}"
  click "${sync_now_button[@]}"
  click "${memo1[@]}"
  await memo_holds "$failure" || fail "Sync Now: $memo"
}

# Apply: stores the held interval (one week).
apply() {
  click "${apply_button[@]}"
  sleep 0.5
}

# "Stop Service", then Memo2 until it shows TEXT.
stop_service() {
  click "${repair_tab[@]}"
  click "${stop_service_button[@]}"
  click "${memo2[@]}"
  await memo_holds "$1" || fail "Stop Service: $memo"
  echo "$memo"
}

hive=/var/lib/chronalt/registry/HKEY_LOCAL_MACHINE.reg
failure="There was an error that prevented a successful connection to the time server"

step "allowed: the window as the user, one helper as root"
in_bed systemctl is-active --quiet systemd-timesyncd || fail "the time service does not run"
start_window allowed
await helper_running || { processes; log_of allowed; fail "no helper"; }
window_line=$(processes | grep "[ ]$pkglibdir/chronalt$")
echo "$window_line"
helper=$(helper_line)
echo "$helper"
[ "$(awk '{print $1}' <<<"$window_line")" = allowed ] || fail "the window does not run as the user"
[ "$(wc -l <<<"$helper")" = 1 ] || fail "not exactly one helper"
[ "$(awk '{print $1}' <<<"$helper")" = root ] || fail "the helper does not run as root"
[ "$(awk '{print $3}' <<<"$helper")" = "$(awk '{print $2}' <<<"$window_line")" ] ||
  fail "the helper is not the window's child"
helper_pid=$(awk '{print $2}' <<<"$helper")

step "allowed: Sync Now reaches the helper's clock setting, and the system log has it"
sync_now
log_has allowed "chronalt-privileged: refused clock (1: Operation not permitted)" ||
  { log_of allowed; fail "the clock setting did not reach the helper"; }
allowed_uid=$(in_bed id -u allowed)
await journal_has "Clock not set from .* UTC to .* UTC, asked by uid $allowed_uid: Operation not permitted." ||
  { in_bed journalctl -q --no-pager -n 20; fail "the clock setting is not in the system log"; }
in_bed journalctl -q --no-pager -o short -t chronalt-privileged | tail -n 1

step "allowed: Apply writes the root-owned hive"
apply
[ "$(stat -c %U:%a "$bed/root$hive")" = root:644 ] || fail "the hive is not root's"
grep -q '"SpecialPollInterval"=dword:00093a80' "$bed/root$hive" || fail "the interval was not stored"
[ -z "$(xdotool search --onlyvisible --name '^chronalt$' 2>/dev/null)" ] || fail "a message box appeared"

step "allowed: a repair step runs through the helper"
stop_service "Done."
await time_service_stopped || fail "the time service still runs"

step "allowed: the helper ends with the window"
# Without a window manager nothing sends the window a close; it is ended instead.
in_bed kill -TERM "$(awk '{print $2}' <<<"$window_line")"
await helper_gone "$helper_pid" || fail "the helper outlived the window"
[ -z "$(helper_line)" ] || fail "a helper is left"

step "denied: no helper, and each act fails with its own message"
in_bed systemctl start systemd-timesyncd
rm -f "$bed/root$hive"
start_window denied
await log_has denied "running without administrator rights" ||
  { log_of denied; fail "the refusal was not seen"; }
[ -z "$(helper_line)" ] || fail "a helper runs for the denied user"
sync_now
! log_has denied "chronalt-privileged" || fail "a helper answered"
apply
await xdotool search --onlyvisible --name '^chronalt$' || fail "no message box"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^chronalt$' | head -n 1)" key Return
[ ! -e "$bed/root$hive" ] || fail "the hive was written"
stop_service "failed with exit status"
in_bed systemctl is-active --quiet systemd-timesyncd || fail "the time service was stopped"
echo "PASS"
