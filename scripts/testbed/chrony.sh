# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154  # a recipe: scripts/testbed.sh sets and reads its variables
# chrony, with the clock calls kept private (files/chrony/clockstub.c), no NTP or
# command port on the network it shares with the host, and its sources taken
# from /etc/chrony/sources.d, which a test fills before it boots the image.
packages=(chrony)

customize() {
  mkdir -p "$root/usr/local/lib/testbed"
  cc -shared -fPIC -O2 -o "$root/usr/local/lib/testbed/clockstub.so" "$files/clockstub.c" -ldl
  mkdir -p "$root/etc/systemd/system/chrony.service.d"
  printf '%s\n' '[Unit]' 'ConditionCapability=' '[Service]' \
    'Environment=LD_PRELOAD=/usr/local/lib/testbed/clockstub.so' \
    >"$root/etc/systemd/system/chrony.service.d/testbed.conf"
  sed -i '/^pool /d' "$root/etc/chrony/chrony.conf"
  printf 'port 0\ncmdport 0\n' >"$root/etc/chrony/conf.d/testbed.conf"
}
