#!/usr/bin/env bash
# The real time servers as a test fixture, for test programs that cannot
# start them themselves (the Windows ones, under Wine):
#
#   fixture.sh start DIR ENVFILE   both servers on free loopback ports of
#                                  their own; ENVFILE receives their ports
#                                  (CHRONALT_PEER_RFC868_PORT=...,
#                                  CHRONALT_PEER_SNTP_PORT=...)
#   fixture.sh stop DIR ENVFILE    both stopped by their PIDs, ENVFILE gone
#
# The servers run without the right to set the clock (start-peer.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:-}
dir=${2:-}
envfile=${3:-}
if [ -z "$dir" ] || [ -z "$envfile" ]; then
  echo "usage: $0 start|stop DIR ENVFILE" >&2
  exit 2
fi

# A loopback UDP port nothing holds (both servers would share a busy one
# silently).
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    if ! ss -Hlun "sport = :$port" | grep -q .; then
      echo "$port"
      return
    fi
  done
  echo "no free UDP port" >&2
  exit 1
}

start() {
  mkdir -p "$dir"
  local rfc868 sntp
  rfc868=$(free_port)
  sntp=$(free_port)
  "$here/start-peer.sh" rfc868 "$rfc868" "$dir/rfc868" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/rfc868.pid"
  "$here/start-peer.sh" sntp "$sntp" "$dir/sntp" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/sntp.pid"
  printf 'CHRONALT_PEER_RFC868_PORT=%s\nCHRONALT_PEER_SNTP_PORT=%s\n' "$rfc868" "$sntp" >"$envfile"
  echo "time servers on 127.0.0.1: RFC 868 port $rfc868, SNTP port $sntp"
}

stop() {
  local pidfile
  for pidfile in "$dir/rfc868.pid" "$dir/sntp.pid"; do
    [ -f "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
  rm -f "$envfile"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR ENVFILE" >&2; exit 2 ;;
esac
