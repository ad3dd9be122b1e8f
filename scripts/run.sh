#!/usr/bin/env bash
# Installs what is needed, builds the release configuration and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec ./build/release/bin/chronalt "$@"
