#!/usr/bin/env bash
# Usage: deb_install_test.sh BUILD_DIR PKGLIBDIR BINDIR BUILD_TYPE
# (the package's folders, and the build's type)
# Packs the build, checks the package's dependencies resolve and that lintian
# finds nothing (hardening included), unpacks it into a scratch root, checks
# the installed files, checks where `cmake --install` puts the polkit action
# for a prefix root alone may change and for one a user owns, and starts the
# installed program on a private X server to see its window.
set -euo pipefail
build=$1
libdir=${2#/}
bindir=${3#/}
build_type=$4
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/chronalt_*.deb)
echo "package: $(basename "$deb")"

dpkg-deb --field "$deb" Version | grep -qx '3.5.0.0' || fail "package version"
depends=$(dpkg-deb --field "$deb" Depends)
echo "depends: $depends"
for lib in libqt6widgets6 pkexec; do
  grep -q "$lib" <<<"$depends" || fail "missing dependency $lib"
done
# Every dependency must be satisfiable from the archive on a Debian 12 machine.
apt-get install --simulate -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "dependencies do not resolve"; }

dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx './postrm' || fail "no postrm"

# Debian's own checks: no error and no warning, and among the notes no
# missing hardening and no misspelling. Root runs it as well; the notice
# about that is not a finding. Fortified functions need the optimiser: a
# debug build has none.
lintian --tag-display-limit 0 --display-info "$deb" >"$work/lintian.log" 2>&1 || true
findings='^[EW]: |hardening-|spelling-error'
case $build_type in
  Debug | "") findings='^[EW]: |hardening-(no-(bindnow|pie|stack-protector|relro))|spelling-error' ;;
esac
grep -v '^running with root privileges' "$work/lintian.log" | grep -E "$findings" && fail "lintian"

root=$work/root
dpkg-deb -x "$deb" "$root"
expected=(
  "$bindir/chronalt"
  "$libdir/chronalt"
  "$libdir/chronalt-timesvc"
  "$libdir/chronalt-privileged"
  "$libdir/libnetclockengine.so"
  "$libdir/libchronalt_msgqueue.so"
  "$libdir/libchronalt_clocksetter.so"
  usr/share/applications/local.chronalt.Chronalt.desktop
  usr/share/metainfo/local.chronalt.Chronalt.metainfo.xml
  usr/share/polkit-1/actions/local.chronalt.Chronalt.policy
  usr/share/icons/hicolor/scalable/apps/chronalt.svg
  usr/share/doc/chronalt/copyright
  usr/share/doc/chronalt/changelog.gz
  usr/share/man/man1/chronalt.1.gz
  usr/share/man/man8/chronalt-timesvc.8.gz
)
for size in 16 32 48 64 72 96 128; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/chronalt.png")
done
for f in "${expected[@]}"; do
  [ -e "$root/$f" ] || fail "not installed: $f"
done
for size in 16 128; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/chronalt.png" | grep -q "$size x $size" || fail "icon size $size"
done
# The action is the helper's alone: pkexec runs nothing else under it.
policy=$root/usr/share/polkit-1/actions/local.chronalt.Chronalt.policy
grep -q "exec.path\">/$libdir/chronalt-privileged<" "$policy" || fail "the polkit action names another program"
[ "$(grep -c '<action ' "$policy")" = 1 ] || fail "more than the helper's action"
grep -q "<allow_active>auth_admin_keep</allow_active>" "$policy" || fail "the password is not kept for the session"
grep -q "allow_gui" "$policy" && fail "the helper needs no display"
# The launcher starts the window as the user, without elevation.
grep -qx "exec '/$libdir/chronalt' \"\$@\"" "$root/$bindir/chronalt" || fail "the launcher starts another program"
grep -q '^[^#]*pkexec' "$root/$bindir/chronalt" && fail "the launcher elevates the window"
# Installed under another prefix, the action still goes where polkit reads.
DESTDIR=$work/staged cmake --install "$build" --prefix /usr/local >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "cmake --install"; }
local_policy=$work/staged$(pkg-config --variable=policydir polkit-gobject-1)/local.chronalt.Chronalt.policy
[ -e "$local_policy" ] || fail "the polkit action is not where the system's polkit reads actions"
[ -e "$work/staged/usr/local/bin/chronalt" ] || fail "the prefix was not used"
# and the launcher and the action name the program where that install put it.
local_libdir=usr/local/${libdir#usr/}
grep -qx "exec '/$local_libdir/chronalt' \"\$@\"" "$work/staged/usr/local/bin/chronalt" \
  || fail "the local install's launcher starts another program"
grep -q "exec.path\">/$local_libdir/chronalt-privileged<" "$local_policy" \
  || fail "the local install's action names another program"
# Nothing of the build tree may be baked into the installed files' run paths,
# and the two programs that run as root have none at all.
if readelf -d "$root/$libdir/chronalt" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
  fail "build folder in the run path"
fi
for program in chronalt-privileged chronalt-timesvc; do
  readelf -d "$root/$libdir/$program" | grep -E 'R(UN)?PATH' && fail "$program has a run path"
done

# Installed for real (no DESTDIR), the action goes where polkit reads it only
# when root alone may change the installed helper: not for a prefix another
# user owns. Seen in a mount namespace of its own whose polkit folder is a
# scratch one, so the machine's stays untouched (root only).
if [ "$(id -u)" -eq 0 ]; then
  actions=$(pkg-config --variable=policydir polkit-gobject-1)
  mkdir -p "$work/actions" "$work/rootprefix" "$work/userprefix"
  chown nobody "$work/userprefix"
  install_real() {
    # shellcheck disable=SC2016  # the inner shell expands its own arguments
    unshare --mount --propagation private -- sh -c \
      'mount --bind "$1" "$2" && exec cmake --install "$3" --prefix "$4"' \
      sh "$work/actions" "$actions" "$build" "$1" >"$work/install-$2.log" 2>&1 ||
      { cat "$work/install-$2.log"; fail "cmake --install --prefix $1"; }
  }
  install_real "$work/userprefix" user
  [ -z "$(ls -A "$work/actions")" ] || fail "a prefix a user owns got a system-wide polkit action"
  [ -e "$work/userprefix/share/polkit-1/actions/local.chronalt.Chronalt.policy" ] ||
    fail "the action was not left under the user's prefix"
  tr -s ' \n' ' ' <"$work/install-user.log" | grep -q "is not installed where polkit reads actions" ||
    { cat "$work/install-user.log"; fail "the install did not say where the action went"; }
  install_real "$work/rootprefix" root
  [ -e "$work/actions/local.chronalt.Chronalt.policy" ] ||
    { cat "$work/install-root.log"; fail "a prefix only root may change got no system-wide action"; }
fi

# Start the installed program (not the build's) on its own X server and wait
# for its window. The hive folder is a scratch one: nothing is written anyway.
# Run as root, it starts without the right to set the clock, as every test does.
# shellcheck source=../../scripts/no-clock.sh
source "$(dirname "$0")/../../scripts/no-clock.sh"
# shellcheck source=../support/xvfb.sh
source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work/xvfb.log"
DISPLAY=$display CHRONALT_HIVE_DIR=$work/hive QT_QPA_PLATFORM=xcb \
  "${no_clock[@]}" "$root/$libdir/chronalt" >"$work/app.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 100); do
  window=$(xwininfo -display "$display" -name "Chronalt v3.5" 2>/dev/null || true)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; fail "the installed program exited"; }
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/app.log"; fail "no window"; }
width=$(awk '/Width:/ {print $2}' <<<"$window")
height=$(awk '/Height:/ {print $2}' <<<"$window")
echo "window: ${width}x${height}"
if [ "$width" != 436 ] || [ "$height" != 465 ]; then fail "window size ${width}x${height}"; fi
grep -q "Map State: IsViewable" <<<"$window" || fail "window not shown"
echo "PASS"
