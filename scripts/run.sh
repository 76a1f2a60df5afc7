#!/usr/bin/env bash
# Builds the control panel with the simulated engine and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zelk Plexa -j "$(nproc)"
exec build/default/bin/zelk "$@"
