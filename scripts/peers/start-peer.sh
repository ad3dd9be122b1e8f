#!/usr/bin/env bash
# Runs a private time server on loopback, for the tests and by hand: the
# script becomes the server (same PID, in the foreground; add & to run it in
# the background and stop it with kill PID). Never a system service, and
# always without the right to set the clock.
#
#   start-peer.sh rfc868 PORT DIR   xinetd's built-in time service over UDP
#   start-peer.sh sntp   PORT DIR   chronyd as an SNTP server (-x: clock untouched)
#
# DIR receives the configuration, pid file and log. Exit status 3: the
# server's package is not installed.
set -euo pipefail

kind=${1:-}
port=${2:-}
dir=${3:-}
if [[ -z $dir || ! $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
  echo "usage: $0 rfc868|sntp PORT DIR" >&2
  exit 2
fi
# The folder's name goes into the servers' configuration files.
if [[ $dir == *[[:space:]\"\'\\]* ]]; then
  echo "DIR must not contain blanks, quotes or backslashes" >&2
  exit 2
fi
mkdir -p -- "$dir"
dir=$(cd -- "$dir" && pwd)

# shellcheck source=../no-clock.sh
source "$(dirname "$0")/../no-clock.sh"

case $kind in
  rfc868)
    xinetd=$(command -v xinetd || true)
    [ -n "$xinetd" ] || { echo "xinetd is not installed" >&2; exit 3; }
    # No rate limit (the default one switches the service off for a while),
    # one internal time service on the chosen loopback port.
    cat >"$dir/xinetd.conf" <<CONF
defaults
{
  instances = UNLIMITED
  cps = 0 0
}
service time
{
  type = INTERNAL UNLISTED
  id = time-dgram-127.0.0.1
  socket_type = dgram
  protocol = udp
  user = root
  wait = yes
  flags = NOLIBWRAP IPv4
  bind = 127.0.0.1
  port = $port
}
CONF
    exec "${no_clock[@]}" "$xinetd" -dontfork -f "$dir/xinetd.conf" -pidfile "$dir/xinetd.pid" \
      -filelog "$dir/xinetd.log" </dev/null >"$dir/xinetd.out" 2>&1
    ;;
  sntp)
    chronyd=$(command -v chronyd || true)
    [ -n "$chronyd" ] || { echo "chronyd is not installed" >&2; exit 3; }
    # chronyd drops root for _chrony; its own pid file keeps it apart from
    # the system's instance.
    mkdir -p "$dir/state"
    cat >"$dir/chrony.conf" <<CONF
port $port
bindaddress 127.0.0.1
allow 127.0.0.1
local stratum 8
cmdport 0
bindcmdaddress /
pidfile $dir/state/chronyd.pid
CONF
    exec "${no_clock[@]}" "$chronyd" -x -d -f "$dir/chrony.conf" </dev/null >"$dir/chronyd.log" 2>&1
    ;;
  *)
    echo "usage: $0 rfc868|sntp PORT DIR" >&2
    exit 2
    ;;
esac
