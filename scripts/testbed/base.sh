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
