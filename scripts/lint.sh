#!/usr/bin/env bash
# The layout every commit keeps: the C++ sources as clang-format lays them
# out (the root's .clang-format) and the shell scripts as shellcheck wants
# them. Says what is off and fails; changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
echo "== lint: clang-format, ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}" || status=1

# Every tracked shell script: by name, or by its first line.
mapfile -t scripts < <(
  git ls-files | while read -r file; do
    case $file in
      *.sh) echo "$file" ;;
      *) head -n 1 "$file" 2>/dev/null | grep -qE '^#!.*\b(ba)?sh\b' && echo "$file" ;;
    esac
  done
)
echo "== lint: shellcheck, ${#scripts[@]} scripts"
shellcheck -x -P SCRIPTDIR "${scripts[@]}" || status=1
exit "$status"
