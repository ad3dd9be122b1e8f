#!/usr/bin/env bash
# Installs what is needed, checks the layout (lint.sh), builds, and runs
# every test: the fuzz targets from their seeds, the Linux tests under
# AddressSanitizer and UndefinedBehaviorSanitizer and in the debug build,
# then the Windows build's tests under Wine. The tests run without the right
# to set the clock (CAP_SYS_TIME out of the bounding set), so not even a
# faulty test can touch the real clock.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/lint.sh

jobs=$(nproc)
# shellcheck source=no-clock.sh
source scripts/no-clock.sh

# The fuzz targets run briefly from their seed corpora (clang, libFuzzer).
echo "== fuzz: configure, build and run"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
"${no_clock[@]}" ctest --preset fuzz -j "$jobs"

# Whether a failed test's output shows LeakSanitizer's own tracer crashing at
# the exit of a test whose body had passed (a rare flake of the sanitizer
# under load), and nothing else: no failure of the body, no leak report.
tracer_crash_only() {
  awk '
    /\[  FAILED  \]/ || /ERROR: LeakSanitizer: detected memory leaks/ { other = 1 }
    /\[  PASSED  \]/ { passed = 1 }
    passed && /Tracer caught signal 11/ { tracer = 1 }
    tracer && /LeakSanitizer has encountered a fatal error/ { fatal = 1 }
    END { exit !(fatal && !other) }'
}

# The sanitizers' run. When it fails only through that tracer crash, the
# tests it hit run once more; any other failure fails the run.
asan_tests() {
  local junit=$PWD/build/asan/asan-tests.xml failed name
  # The end of a long output is kept: the sanitizer reports at the exit.
  "${no_clock[@]}" ctest --preset asan -j "$jobs" --timeout 300 --output-junit "$junit" \
    --test-output-truncation head && return 0
  failed=build/asan/Testing/Temporary/LastTestsFailed.log
  [ -s "$failed" ] || return 1
  while IFS= read -r name; do
    name=${name#*:}
    xmllint --xpath "string(//testcase[@name=\"$name\"]/system-out)" "$junit" | tracer_crash_only ||
      return 1
  done <"$failed"
  echo "== asan: LeakSanitizer's tracer crashed after these tests had passed; running them once more:"
  sed 's/^[0-9]*:/   /' "$failed"
  "${no_clock[@]}" ctest --preset asan --timeout 300 --rerun-failed
}

for preset in asan debug; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test"
  if [ "$preset" = asan ]; then
    asan_tests
  else
    "${no_clock[@]}" ctest --preset "$preset" -j "$jobs" --timeout 300
  fi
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
