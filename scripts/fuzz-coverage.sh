#!/usr/bin/env bash
# Line coverage of the product's sources under the fuzz corpora: builds the
# fuzz targets with clang's source-based coverage (no sanitizers) in
# build-coverage, runs every input of each target's corpus once (the
# checked-in seeds and what scripts/fuzz.sh found in build-fuzzers/corpus),
# and prints the coverage per file of src/ for each target and for all of
# them together. Needs llvm-profdata-14 and llvm-cov-14 (Debian's llvm-14).
# Usage: scripts/fuzz-coverage.sh [target...]      (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build-coverage
profiles=$root/$build/profiles

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzzer.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDADAZE_FUZZ=ON \
  -DDADAZE_FUZZ_COVERAGE=ON -DDADAZE_TESTS=OFF -DDADAZE_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}" >"$root/$build/build.log" 2>&1 ||
  { tail -n 30 "$root/$build/build.log" >&2; exit 1; }

# The Lines columns of llvm-cov's report, for the product's files only.
show() {
  llvm-cov-14 report "$@" "$root/src" | sed "s|^$root/src/||" |
    awk 'NR > 2 && $1 != "TOTAL" && NF > 10 { printf "  %-36s %6s lines %8s\n", $1, $8, $10 }
         $1 == "TOTAL" { printf "  %-36s %6s lines %8s\n", "all of src/", $8, $10 }'
}

rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for target in "${targets[@]}"; do
  corpora=("$root/fuzz/corpus/$target")
  [ -d "$root/build-fuzzers/corpus/$target" ] && corpora+=("$root/build-fuzzers/corpus/$target")
  inputs=$(find "${corpora[@]}" -type f | wc -l)
  LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$root/$build/fuzz/$target" -runs=0 \
    -max_len=65536 "${corpora[@]}" >"$profiles/$target.log" 2>&1
  llvm-profdata-14 merge -sparse "$profiles/$target"-*.profraw -o "$profiles/$target.profdata"
  echo "== $target ($inputs inputs)"
  show -instr-profile="$profiles/$target.profdata" "$root/$build/fuzz/$target"
  objects+=(-object "$root/$build/fuzz/$target")
done
llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
echo "== all targets together"
show -instr-profile="$profiles/all.profdata" "${objects[@]:1}"
