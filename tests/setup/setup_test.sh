#!/usr/bin/env bash
# The setup program under Wine, in the build folder's prefix and session:
#   setup_test.sh STATE SETUP CLOSE_WINDOW
# installs silently (/S), finds exactly the program, its engine and the
# uninstaller under Program Files and the two Start-menu entries, and nothing
# of it in the registry; starts the installed program, sees its window and
# closes it; uninstalls silently and sees all of it gone. Never with the
# right to set the clock (scripts/wine/run.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
state=$1
setup=$2
close_window=$3
run() { "$here/../../scripts/wine/run.sh" "$state" "$@"; }
fail() { echo "setup_test: $*" >&2; exit 1; }

drive_c=$state/prefix/drive_c
installed=$drive_c/Program\ Files/Chronalt
menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Chronalt

# Gone within 20 seconds: the uninstaller runs on from a copy of itself
# after the one started has returned.
gone() {
  for _ in $(seq 200); do
    [ ! -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# The names in a folder, sorted, each followed by the separator given.
names() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' "$2"; }

# A run before this one may have left an installation behind.
if [ -e "$installed/uninstall.exe" ]; then
  run "C:\\Program Files\\Chronalt\\uninstall.exe" /S
  gone "$installed" || fail "an earlier installation could not be removed"
fi

echo "== install"
run "$setup" /S
[ "$(names "$installed" ' ')" = "chronalt.exe netclockengine.dll uninstall.exe " ] ||
  fail "installed: $(names "$installed" ' ')"
[ "$(names "$menu" '|')" = "Chronalt.lnk|Uninstall Chronalt.lnk|" ] ||
  fail "Start menu: $(names "$menu" '|')"
# The whole registry as the session holds it (its files are written later).
registry=$state/setup-registry.reg
run regedit /E "Z:${registry//\//\\}"
written=$(iconv -f UTF-16 -t UTF-8 "$registry" | grep -i chronalt || true)
[ -z "$written" ] || fail "the setup wrote to the registry: $written"
rm -f "$registry"

echo "== the installed program"
run "C:\\Program Files\\Chronalt\\chronalt.exe" &
program=$!
if ! run "$close_window" TForm1 "Chronalt v3.5" 20000; then
  kill "$program" 2>/dev/null || true
  fail "the installed program's window did not appear and close"
fi
wait "$program" || fail "the installed program ended with status $?"

echo "== uninstall"
run "C:\\Program Files\\Chronalt\\uninstall.exe" /S
gone "$installed" || fail "left installed: $(names "$installed" ' ')"
gone "$menu" || fail "left in the Start menu: $(names "$menu" ' ')"
echo "installed, started, closed and removed"
