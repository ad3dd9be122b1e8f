# Sourced by every script that runs the program, its tests or their servers:
# `no_clock` is the prefix that runs a command without the right to set the
# system clock (CAP_SYS_TIME out of the bounding and inheritable sets), so
# that nothing it starts can gain the right either. Only root holds the
# right; for anyone else the prefix is empty.
# shellcheck shell=bash
# shellcheck disable=SC2034  # read by the scripts that source this
no_clock=(setpriv --bounding-set -sys_time --inh-caps -sys_time --)
[ "$(id -u)" -eq 0 ] || no_clock=()
