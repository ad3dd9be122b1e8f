# Sourced by the shell tests that show a window: start_xvfb LOG [OPTION...]
# starts a private X server (OPTIONs go to Xvfb) and sets xvfb_pid and
# display. Xvfb picks a free display itself and writes its number once it
# accepts clients, so neither a busy display nor a slow start can fail the
# test. The caller ends it by xvfb_pid, and has fail() for when it does not
# start.
# shellcheck shell=bash
# shellcheck disable=SC2034  # xvfb_pid and display are the caller's
start_xvfb() {
  local log=$1 number display_fd
  shift
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp "$@" >"$log" 2>&1 &
  xvfb_pid=$!
  read -r -t 60 -u "$display_fd" number || { cat "$log"; fail "Xvfb did not start"; }
  exec {display_fd}>&-
  display=:$number
}
