#!/usr/bin/env bash
# Runs clang-tidy over the product's sources with the project's .clang-tidy,
# and checks that every source is laid out as .clang-format says; any
# finding fails. Needs a configured build directory (compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" >/dev/null
find src -name '*.cpp' -print0 | xargs -0 -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet
echo "clang-tidy: no findings"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "clang-format: all sources formatted"
