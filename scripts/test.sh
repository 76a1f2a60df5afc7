#!/usr/bin/env bash
# Builds everything and runs every test, headless.
#   scripts/test.sh [default|asan|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Two cores, 24 GiB is the smallest machine we build on; Qt test objects
# are light, so one job per core is enough.
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
