#!/usr/bin/env bash
# A fuzzing campaign: builds the fuzz targets and runs them one after another,
# one worker each, for a set number of runs or minutes. Each target keeps its
# corpus between campaigns (seeded from fuzz/corpus/<target>); what it finds
# (crash-, leak-, timeout-, oom- files) lands beside the corpus.
#
#   scripts/fuzz.sh [--runs N | --minutes M] [--dir DIR] [--no-build] [target...]
#
# Defaults: 10,000,000 runs per target, every target in fuzz/, corpora and
# logs under build/fuzz-campaign/. At the end a table gives each target's
# runs, executions per second (wall clock, and per second of CPU time),
# corpus size and findings (also in DIR/summary.tsv); the script fails when
# anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10000000
minutes=""
dir=build/fuzz-campaign
build=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; minutes=""; shift 2 ;;
    --minutes) minutes="$2"; runs=""; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

if [ "$build" -eq 1 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
fi

# Never with the right to set the clock, as every test runs.
# shellcheck source=no-clock.sh
source scripts/no-clock.sh

if [ -n "$minutes" ]; then
  limit=(-max_total_time=$((minutes * 60)))
else
  limit=(-runs="$runs")
fi

TIMEFORMAT='%R %U %S'
mkdir -p "$dir"
summary="$dir/summary.tsv"
printf 'target\truns\texec_per_sec\texec_per_cpu_sec\tcorpus_files\tfindings\n' >"$summary"
found_any=0
for target in "${targets[@]}"; do
  binary=build/fuzz/bin/$target
  [ -x "$binary" ] || { echo "no such fuzz target: $binary" >&2; exit 2; }
  corpus="$dir/$target/corpus"
  findings="$dir/$target/findings"
  mkdir -p "$corpus" "$findings"
  log="$dir/$target.log"
  # The flags of every target, then the target's own, as the CI run uses them.
  mapfile -t options < <(grep -h '^-' fuzz/common.options "fuzz/$target.options" 2>/dev/null)
  echo "== $target: ${limit[*]} (log: $log)"
  # A finding ends the target's run with a non-zero status; the campaign goes
  # on. The CPU time it took says how fast it ran on a machine shared with
  # other work, where the wall-clock rate says less.
  { time "${no_clock[@]}" env ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" "$binary" \
      "${limit[@]}" "${options[@]}" -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || true; } \
    2>"$dir/$target.time"
  executed=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  speed=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  per_cpu=$(awk -v n="${executed:-0}" '{ cpu = $2 + $3; if (cpu > 0) printf "%d", n / cpu }' \
    "$dir/$target.time")
  files=$(find "$corpus" -type f | wc -l)
  crashes=$(find "$findings" -type f | wc -l)
  [ "$crashes" -eq 0 ] || found_any=1
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$target" "${executed:-?}" "${speed:-?}" "${per_cpu:-?}" \
    "$files" "$crashes" >>"$summary"
done

column -t -s $'\t' "$summary"
if [ "$found_any" -ne 0 ]; then
  echo "Findings are in $dir/<target>/findings: add each as a seed in fuzz/corpus/<target>." >&2
  exit 1
fi
