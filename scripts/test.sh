#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: in the debug
# build and under AddressSanitizer + UndefinedBehaviorSanitizer. The tests run
# without the right to set the clock (CAP_SYS_TIME out of the bounding set),
# so not even a faulty test can touch the real clock.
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
