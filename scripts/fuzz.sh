#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while; fails
# when a target finds a crash, a hang, a leak or a broken property.
# Usage: scripts/fuzz.sh [seconds-per-target]      (default 60)
# Found inputs stay in build-fuzzers/corpus/<target>, failures in
# build-fuzzers/artifacts/; rerun one with build-fuzzers/fuzz/<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzzers
root=$(pwd)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDADAZE_FUZZ=ON -DDADAZE_WERROR=ON -DDADAZE_TESTS=OFF -DDADAZE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target command_file_fuzzer image_fuzzer suggest_fuzzer

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in command_file_fuzzer image_fuzzer suggest_fuzzer; do
  corpus="$root/$build/corpus/$target"
  artifacts="$root/$build/artifacts"
  mkdir -p "$corpus" "$artifacts"
  echo "== $target: $seconds s"
  # New inputs go to the first folder; the checked-in seeds are only read.
  # The fuzzer's running commentary goes to a log; its end is shown.
  log="$root/$build/$target.log"
  if "$root/$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" \
      "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" || tail -n 3 "$log"
  else
    tail -n 60 "$log" >&2
    echo "== $target FAILED; see $artifacts and $log" >&2
    status=1
  fi
done
exit $status
