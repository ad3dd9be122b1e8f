#!/usr/bin/env bash
# Runs a command with its error output in a file: with_error_output.sh FILE
# COMMAND... (a Wine trace for a test that reads it back).
set -euo pipefail
file=$1
shift
exec "$@" 2>"$file"
