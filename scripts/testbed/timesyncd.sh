# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154  # a recipe: scripts/testbed.sh sets and reads its variables
# systemd-timesyncd, asking only a time server on the host's 127.0.0.1:123.
# It never gets the right to set the clock.
packages=(systemd-timesyncd)

customize() {
  timesyncd_on_loopback
}
