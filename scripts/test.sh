#!/usr/bin/env bash
# Builds dadaze and its whole test suite with warnings as errors, then runs
# every test.
# Usage: scripts/test.sh [build-directory [extra cmake options...]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDADAZE_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
