# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154  # a recipe: scripts/testbed.sh sets and reads its variables
# The root every test image starts from: Debian 12 with systemd as init,
# booting to "running" in about a second under systemd-nspawn.
suite=bookworm
packages=(systemd systemd-sysv dbus)

customize() {
  echo testbed >"$root/etc/hostname"
  # Nothing the tests need: timers, log-ins, network set-up.
  local unit
  for unit in apt-daily.timer apt-daily-upgrade.timer dpkg-db-backup.timer e2scrub_all.timer \
    fstrim.timer systemd-tmpfiles-clean.timer console-getty.service container-getty@.service \
    getty@.service getty.target systemd-networkd.service systemd-networkd.socket \
    systemd-network-generator.service systemd-resolved.service; do
    ln -sf /dev/null "$root/etc/systemd/system/$unit"
  done
}

# For an image with systemd-timesyncd: its unit, which skips containers and
# machines without CAP_SYS_TIME, runs here, and it asks only a time server on
# the host's 127.0.0.1:123 (it talks to port 123 only).
timesyncd_on_loopback() {
  mkdir -p "$root/etc/systemd/system/systemd-timesyncd.service.d"
  printf '[Unit]\nConditionVirtualization=\nConditionCapability=\n' \
    >"$root/etc/systemd/system/systemd-timesyncd.service.d/testbed.conf"
  # An empty FallbackNTP= would leave Debian's public pool in place.
  printf '[Time]\nNTP=127.0.0.1\nFallbackNTP=127.0.0.1\n' >"$root/etc/systemd/timesyncd.conf"
}
