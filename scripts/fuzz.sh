#!/usr/bin/env bash
# Builds the libFuzzer targets (every fuzz/*_fuzzer.cpp) with clang and runs
# each for a while, one after the other; fails when a target finds a crash, a
# hang, a leak or a wrong answer, and says so separately when the harness
# itself failed (its scratch medium full, say), which is not a finding.
# Usage: scripts/fuzz.sh [seconds-per-target [target...]]   (default 60, every target)
# Found inputs stay in build-fuzzers/corpus/<target>, failures in
# build-fuzzers/artifacts/; rerun one with build-fuzzers/fuzz/<target> <file>.
# A target with a dictionary, fuzz/<target>.dict, is given it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build-fuzzers
root=$(pwd)

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzzer.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

. "$root/fuzz/max-len.sh"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDADAZE_FUZZ=ON -DDADAZE_WERROR=ON -DDADAZE_TESTS=OFF -DDADAZE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
  corpus="$root/$build/corpus/$target"
  artifacts="$root/$build/artifacts"
  mkdir -p "$corpus" "$artifacts" "$root/fuzz/corpus/$target"
  echo "== $target: $seconds s"
  # New inputs go to the first folder; the checked-in seeds are only read.
  # The fuzzer's running commentary goes to a log; its end is shown.
  log="$root/$build/$target.log"
  result=0
  dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  "$root/$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "${dict[@]}" \
    "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 || result=$?
  if [ "$result" -eq 0 ]; then
    grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" ||
      tail -n 3 "$log"
  elif [ "$result" -eq 86 ]; then
    grep -m1 'HARNESS FAILURE' "$log" >&2 || tail -n 5 "$log" >&2
    echo "== $target: HARNESS FAILURE, not a finding; see $log" >&2
    status=1
  else
    tail -n 60 "$log" >&2
    echo "== $target FAILED; see $artifacts and $log" >&2
    status=1
  fi
done
exit $status
