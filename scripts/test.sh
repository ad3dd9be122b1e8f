#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the fuzz targets from
# their seeds, the Linux tests under AddressSanitizer and
# UndefinedBehaviorSanitizer and in the debug build, then the Windows build's
# tests under Wine. The tests run without the right to set the clock
# (CAP_SYS_TIME out of the bounding set), so not even a faulty test can touch
# the real clock.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)
# shellcheck source=no-clock.sh
source scripts/no-clock.sh

# The fuzz targets run briefly from their seed corpora (clang, libFuzzer).
echo "== fuzz: configure, build and run"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
"${no_clock[@]}" ctest --preset fuzz -j "$jobs"

for preset in asan debug; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test"
  "${no_clock[@]}" ctest --preset "$preset" -j "$jobs" --timeout 300
done

# The Windows program, cross-compiled, its tests run under Wine: once with
# Wine reporting Windows XP, the oldest the program's imports allow, once
# Windows 10.
echo "== windows: configure and build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
for version in winxp win10; do
  echo "== windows: test (Wine reporting $version)"
  CHRONALT_WINE_VERSION=$version "${no_clock[@]}" ctest --preset windows -j "$jobs" --timeout 300
done
