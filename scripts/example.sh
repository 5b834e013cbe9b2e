#!/usr/bin/env bash
# Builds dadaze when needed and disassembles the bundled example to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/dadaze ] || [ -n "$(find src -newer build/dadaze -print -quit)" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)" --target dadaze >/dev/null
fi
cd examples
exec ../build/dadaze monitor.cmd
