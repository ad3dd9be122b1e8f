# systemd-timesyncd, asking only a time server on the host's 127.0.0.1:123
# (it talks to port 123 only). It never gets the right to set the clock.
packages=(systemd-timesyncd)

customize() {
  # Its unit skips containers and machines without CAP_SYS_TIME; here it runs.
  mkdir -p "$root/etc/systemd/system/systemd-timesyncd.service.d"
  printf '[Unit]\nConditionVirtualization=\nConditionCapability=\n' \
    >"$root/etc/systemd/system/systemd-timesyncd.service.d/testbed.conf"
  # An empty FallbackNTP= would leave Debian's public pool in place.
  printf '[Time]\nNTP=127.0.0.1\nFallbackNTP=127.0.0.1\n' >"$root/etc/systemd/timesyncd.conf"
}
