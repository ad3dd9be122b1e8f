#!/usr/bin/env bash
# Runs a Windows program of the build under Wine: run.sh STATE PROGRAM [ARG...]
# In the build folder's own prefix and session (session.sh), on the session's
# display, with what its fixtures left for the tests (STATE/*.env: the peers'
# ports), and never with the right to set the clock. The program's exit
# status is the script's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=env.sh
source "$here/env.sh" "$1"
shift
# shellcheck source=../no-clock.sh
source "$here/../no-clock.sh"
if [ -f "$wine_state/display" ]; then
  DISPLAY=$(cat "$wine_state/display")
  export DISPLAY
fi
for fixture_env in "$wine_state"/*.env; do
  [ -f "$fixture_env" ] || continue
  set -a
  # shellcheck source=/dev/null
  source "$fixture_env"
  set +a
done
exec "${no_clock[@]}" wine "$@"
