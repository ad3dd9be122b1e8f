#!/usr/bin/env bash
# A real systemd for tests: Debian 12 roots made with debootstrap and booted
# with systemd-nspawn, sharing the host's network (a server on the host's
# 127.0.0.1 is reachable), never with the right to set the clock. Run as root.
#
#   testbed.sh build IMAGE...              build each IMAGE if needed; print its root
#   testbed.sh boot IMAGE DIR [OPTION...]  boot a copy of IMAGE kept in DIR
#                                          (DIR/root, made once; later boots of
#                                          DIR reuse it, as a reboot would);
#                                          waits for "running", prints the PID
#                                          of systemd-nspawn. OPTIONs go to
#                                          systemd-nspawn (e.g. --bind-ro=...).
#   testbed.sh exec DIR COMMAND...         run COMMAND in the booted container
#   testbed.sh stop DIR                    halt it (by its PID) and wait
#   testbed.sh shell DIR                   an interactive shell in it
#
# Images: scripts/testbed/NAME.sh (packages and a customize step) over
# scripts/testbed/base.sh (the base root, and steps recipes share);
# files/NAME/ holds what recipe NAME copies in. An image is built once per
# recipe (a hash of those files names it) in
# ${CHRONALT_TESTBED_CACHE:-<repo>/build/testbed}, from the archive the
# machine's apt sources use (CHRONALT_TESTBED_MIRROR overrides it).
#
# With CHRONALT_TESTBED_OWNER=PID in the environment of "boot", the container
# is stopped as soon as that process ends, so a crashed test leaves none.
# Exit status 77: not run as root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
recipes=$here/testbed
cache=${CHRONALT_TESTBED_CACHE:-$(dirname "$here")/build/testbed}
# shellcheck source=no-clock.sh
source "$here/no-clock.sh"
# Every container, built or booted: never the right to set the clock, and
# no registration with a machine manager (none runs here).
nspawn=("${no_clock[@]}" systemd-nspawn --quiet --keep-unit --register=no
  --drop-capability=CAP_SYS_TIME)
boot_timeout=60

die() {
  echo "testbed: $*" >&2
  exit 1
}

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

archive_uri() {
  if [ -n "${CHRONALT_TESTBED_MIRROR:-}" ]; then
    echo "$CHRONALT_TESTBED_MIRROR"
    return
  fi
  local uri
  uri=$({
    awk '/^URIs:/ { for (i = 2; i <= NF; i++) print $i }' /etc/apt/sources.list.d/*.sources 2>/dev/null
    sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\{0,1\}\([^[:space:]]\+\).*/\2/p' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
  } | grep -v -- '-security' | head -n 1 || true)
  [ -n "$uri" ] || die "no Debian archive in the apt sources; set CHRONALT_TESTBED_MIRROR"
  echo "$uri"
}

# The hash of everything a recipe is made of.
recipe_key() {
  local name=$1
  {
    cat "$recipes/base.sh"
    [ "$name" = base ] || cat "$recipes/$name.sh"
    [ "$name" = base ] || [ ! -d "$recipes/files/$name" ] ||
      find "$recipes/files/$name" -type f -print0 | sort -z | xargs -0 -r cat
  } | sha256sum | cut -c1-16
}

# Runs a command in an image root being built (no boot), with the network.
in_root() {
  local root=$1
  shift
  "${nspawn[@]}" -D "$root" --setenv=DEBIAN_FRONTEND=noninteractive "$@" </dev/null
}

build_base() {
  local key dir suite packages
  key=$(recipe_key base)
  dir=$cache/base-$key
  if [ ! -e "$dir/done" ]; then
    # shellcheck source=testbed/base.sh
    source "$recipes/base.sh"
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "testbed: building the base root (debootstrap, a few minutes)" >&2
    local list
    list=$(IFS=,; echo "${packages[*]}")
    "${no_clock[@]}" debootstrap --variant=minbase --include="$list" "$suite" "$dir/root" \
      "$(archive_uri)" >"$dir/debootstrap.log" 2>&1 ||
      die "debootstrap failed; see $dir/debootstrap.log"
    root=$dir/root customize
    touch "$dir/done"
    find "$cache" -maxdepth 1 -name 'base-*' ! -name "base-$key" -exec rm -rf {} +
  fi
  echo "$dir/root"
}

build_image() {
  local name=$1 key dir base
  [[ $name =~ ^[a-z0-9][a-z0-9-]*$ && -f $recipes/$name.sh && $name != base ]] ||
    die "no image recipe $recipes/$name.sh"
  key=$(recipe_key "$name")
  dir=$cache/$name-$key
  if [ ! -e "$dir/done" ]; then
    base=$(build_base)
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "testbed: building image $name" >&2
    cp -a --reflink=auto "$base" "$dir/root"
    (
      # The shared steps of base.sh; the recipe brings its own packages and
      # customize step.
      # shellcheck source=testbed/base.sh
      source "$recipes/base.sh"
      packages=()
      customize() { :; }
      # shellcheck disable=SC1090
      source "$recipes/$name.sh"
      if [ ${#packages[@]} -gt 0 ]; then
        # Services are not started while their packages are installed.
        printf '#!/bin/sh\nexit 101\n' >"$dir/root/usr/sbin/policy-rc.d"
        chmod 755 "$dir/root/usr/sbin/policy-rc.d"
        in_root "$dir/root" sh -c 'apt-get update -qq &&
          apt-get install -y -qq --no-install-recommends "$@" && apt-get clean' \
          sh "${packages[@]}" >"$dir/install.log" 2>&1 ||
          die "installing ${packages[*]} failed; see $dir/install.log"
        rm -f "$dir/root/usr/sbin/policy-rc.d"
      fi
      root=$dir/root files=$recipes/files/$name customize
    )
    touch "$dir/done"
    # Exactly NAME-<key>: an image whose name starts with this one's is another.
    find "$cache" -maxdepth 1 -name "$name-????????????????" ! -name "$name-$key" -exec rm -rf {} +
  fi
  echo "$dir/root"
}

with_cache_lock() {
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  "$@"
  exec 9>&-
}

nspawn_pid() {
  local dir=$1 pid
  pid=$(cat "$dir/nspawn.pid" 2>/dev/null) || return 1
  # Only our own nspawn, not a process that later took its number.
  [[ $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) == *systemd-nspawn*"$dir/root"* ]] || return 1
  echo "$pid"
}

# The container's init: the descendant of nspawn that is PID 1 of its own
# PID namespace.
leader_pid() {
  local pending=("$1") pid children
  while [ ${#pending[@]} -gt 0 ]; do
    pid=${pending[0]}
    pending=("${pending[@]:1}")
    if grep -qE '^NSpid:[[:space:]]+[0-9]+[[:space:]]+1$' "/proc/$pid/status" 2>/dev/null; then
      echo "$pid"
      return 0
    fi
    read -ra children < <(cat /proc/"$pid"/task/*/children 2>/dev/null | tr '\n' ' ')
    pending+=("${children[@]}")
  done
  return 1
}

in_container() {
  local dir=$1 pid leader
  shift
  pid=$(nspawn_pid "$dir") || die "no container is running from $dir"
  leader=$(leader_pid "$pid") || die "the container of $dir has no init yet"
  "${no_clock[@]}" nsenter -t "$leader" -a \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" "$@"
}

boot() {
  local name=$1 dir=$2 image pid state
  shift 2
  image=$(with_cache_lock build_image "$name")
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  ! nspawn_pid "$dir" >/dev/null || die "a container is already running from $dir"
  [ -d "$dir/root" ] || cp -a --reflink=auto "$image" "$dir/root"
  # The machine's name also names its folders under /run/systemd/nspawn.
  "${nspawn[@]}" --console=pipe --machine="testbed-$(basename "$dir" | tr -c 'A-Za-z0-9\n' -)" \
    -D "$dir/root" "$@" --boot </dev/null >>"$dir/console.log" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/nspawn.pid"
  if [ -n "${CHRONALT_TESTBED_OWNER:-}" ]; then
    watch_owner "$CHRONALT_TESTBED_OWNER" "$dir" "$pid" </dev/null >/dev/null 2>&1 &
  fi
  local deadline=$((SECONDS + boot_timeout))
  until state=$(in_container "$dir" systemctl is-system-running 2>/dev/null) &&
    [[ $state == running || $state == degraded ]]; do
    if ! kill -0 "$pid" 2>/dev/null || ((SECONDS > deadline)); then
      stop "$dir"
      die "the container did not boot (state: ${state:-none}); see $dir/console.log"
    fi
    sleep 0.2
  done
  echo "$pid"
}

watch_owner() {
  local owner=$1 dir=$2 pid=$3
  while kill -0 "$owner" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 1
  done
  stop_pid "$dir" "$pid"
}

# Halts the container of nspawn `pid` started from `dir`, and waits for it.
stop_pid() {
  local dir=$1 pid=$2 i
  [ "$(nspawn_pid "$dir")" = "$pid" ] || return 0
  # nspawn halts the container on SIGTERM.
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 150; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  rm -f "$dir/nspawn.pid"
}

stop() {
  local pid
  pid=$(nspawn_pid "$1") || return 0
  stop_pid "$1" "$pid"
}

[ $# -ge 2 ] || usage
[ "$(id -u)" -eq 0 ] || { echo "testbed: run as root" >&2; exit 77; }
command=$1
shift
case $command in
  build) for name; do with_cache_lock build_image "$name"; done ;;
  boot) [ $# -ge 2 ] || usage; boot "$@" ;;
  exec) [ $# -ge 2 ] || usage; dir=$(cd "$1" && pwd); shift; in_container "$dir" "$@" ;;
  shell) in_container "$(cd "$1" && pwd)" bash -l ;;
  stop) stop "$(cd "$1" && pwd)" ;;
  *) usage ;;
esac
