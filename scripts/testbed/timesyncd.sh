# systemd-timesyncd, asking only a time server on the host's 127.0.0.1:123.
# It never gets the right to set the clock.
packages=(systemd-timesyncd)

customize() {
  timesyncd_on_loopback
}
