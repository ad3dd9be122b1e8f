#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need on Debian 12.
# Idempotent: packages already present are left alone, locales already
# generated are not generated again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-wine fonts-dejavu-core
  libcanberra-dev sound-theme-freedesktop
  locales tzdata util-linux libcap2-bin iproute2
  systemd-container debootstrap
  xinetd chrony
  xvfb xauth x11-utils xdotool xclip openbox libxcb1-dev
  dpkg-dev file appstream desktop-file-utils libxml2-utils pkexec libpolkit-gobject-1-dev lintian
  g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 mingw-w64-i686-dev nsis imagemagick librsvg2-bin
  clang-format shellcheck
)
# Wine runs the Windows tests. Installed with what it recommends, as it was
# measured; it upgrades host packages to their multiarch versions, which
# happens here, before anything of the run is built.
wine_packages=(wine wine32:i386 wine64)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_wine < <(missing_of "${wine_packages[@]}")
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_wine[@]} -gt 0 ]; then
  # Services from these packages are never started by the install: the tests
  # run their own private instances.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee /usr/sbin/policy-rc.d >/dev/null
    "${as_root[@]}" chmod 755 /usr/sbin/policy-rc.d
    trap '"${as_root[@]}" rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || "${as_root[@]}" dpkg --add-architecture i386
  "${as_root[@]}" apt-get update -qq
  if [ ${#missing_wine[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing_wine[@]}"
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"
  fi
fi

# The locales the tests format dates in.
wanted_locales=(en_US.UTF-8 en_GB.UTF-8 de_DE.UTF-8)
need_gen=0
for l in "${wanted_locales[@]}"; do
  norm=${l/UTF-8/utf8}
  locale -a 2>/dev/null | grep -qx "$norm" || need_gen=1
done
if [ $need_gen -eq 1 ]; then
  for l in "${wanted_locales[@]}"; do
    grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${as_root[@]}" locale-gen >/dev/null
fi
