#!/usr/bin/env bash
# Times dadaze-suggest, a whole process at a time, in CPU seconds with its
# peak resident set: on dense code that its vectors hardly reach (8 to 64
# KB), the head of such an image without vectors, 64 KB of zeros with a
# vector, 64 KB of random bytes (bench/suggest_images.cpp makes them), the
# test suite's ROM-like programs, and the real ROMs of ROM_DIR when it is
# there. A run is stopped after LIMIT CPU seconds.
#
# Usage: bench/suggest-run.sh [build-directory [limit-seconds [rom-dir]]]
#        (build-bench, 120, ../shared/roms; a relative path is taken from the project root)
# DADAZE_BENCH_CPU picks the core every run is pinned to (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
limit=${2:-120}
roms=${3:-../shared/roms}
cpu=${DADAZE_BENCH_CPU:-2}

scripts/install-deps.sh >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDADAZE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${DADAZE_BUILD_JOBS:-$(nproc)}" \
  --target dadaze-suggest suggest_images cpu_time >/dev/null

pin=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c "$cpu")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$(cd "$build" && pwd)
roms=$( (cd "$roms" 2>/dev/null && pwd) || true)
suggest="$build/dadaze-suggest"
timer="$build/bench/cpu_time"

echo "dadaze-suggest $(git describe --always --dirty 2>/dev/null || echo '?'), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), pinned to core $cpu"
echo

measure() {  # label directory command-file
  printf '%-22s %s\n' "$1" "$(cd "$2" && "${pin[@]}" "$timer" "$limit" out.cmd "$suggest" "$3")"
}

"$build/bench/suggest_images" "$work"
for name in DENSE08 DENSE16 DENSE32 DENSE48 DENSE56 DENSE64 HEAD16 ZEROS64 NOISE64; do
  measure "$name" "$work" "$name.CMD"
done

# The ROM-like programs of the test suite, assembled with crasm, each with
# its LOAD line and the lines its ";@ " comments give.
for asm in tests/fixtures/suggest/*.asm; do
  name=$(basename "$asm" .asm | tr 'a-z' 'A-Z')
  dir="$work/$name"
  mkdir -p "$dir"
  cp "$asm" "$dir/$name.ASM"
  (cd "$dir" && crasm -o "$name.S19" "$name.ASM" >"$name.PRN" 2>&1) || true
  grep -q '^ERRORS: *0$' "$dir/$name.PRN" || { echo "$asm: does not assemble" >&2; continue; }
  objcopy -I srec -O binary --gap-fill 0xff "$dir/$name.S19" "$dir/$name.BIN"
  low=$(awk '/^S1/ { a = substr($0, 5, 4); if (low == "" || a < low) low = a } END { print low }' "$dir/$name.S19")
  { printf 'LOAD %s.BIN %s\r\n' "$name" "$low"; sed -n 's/^;@ *//p' "$asm" | sed 's/$/\r/'; } >"$dir/ROM.CMD"
  measure "$name" "$dir" ROM.CMD
done

if [ -n "$roms" ]; then
  for cmd in "$roms"/*.cmd; do
    name=$(basename "$cmd" .cmd)
    mkdir -p "$work/$name"
    cp "$roms/$name.bin" "$cmd" "$work/$name/"
    measure "$name" "$work/$name" "$name.cmd"
  done
fi
