#!/usr/bin/env bash
# Measures dadaze against its targets and prints each figure beside its
# target: the in-process medians of Google Benchmark for the load, the
# trace and the listing of the dense 64 KB image and the load of a 1 GiB
# image, and whole runs of the real binary on the dense image, listing to a
# file, paired run by run with `cat` copying that listing to a file (ratio
# of the medians), with the run's peak resident set.
#
# Usage: bench/whole-run.sh [build-directory [rounds]]   (build-bench, 500)
# DADAZE_BENCH_CPU picks the core that every measurement is pinned to
# (default 2); DADAZE_BUILD_JOBS the parallel jobs of the build (default: all
# cores). Builds a Release binary first. The machine should be
# otherwise quiet; on a shared one, run it more than once.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
rounds=${2:-500}
cpu=${DADAZE_BENCH_CPU:-2}

scripts/install-deps.sh >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDADAZE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${DADAZE_BUILD_JOBS:-$(nproc)}" --target dadaze dadaze_bench whole_run >/dev/null

pin=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c "$cpu")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$(pwd)

echo "dadaze $(git describe --always --dirty 2>/dev/null || echo '?'), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores," \
  "pinned to core $cpu; $(uname -sr)"
echo

# In-process: medians of 9 repetitions. The listing benchmarks report a
# counter of their own, which the CSV format wants in every row of a run.
for filter in '^BM_List/(code|data)$' \
  '^BM_(LoadImageFile|Trace|WholeRun)/(code|data)$|^BM_LoadWrappingImage'; do
  "${pin[@]}" "$build/bench/dadaze_bench" --benchmark_filter="$filter" \
    --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null >>"$work/inprocess.csv"
done
median() {  # benchmark name → "time unit bytes_per_second" of its median
  awk -F, -v name="\"$1_median\"" '$1 == name { print $4, $5, $6 }' "$work/inprocess.csv"
}

# Whole process, paired with cat.
"$build/bench/dadaze_bench" --write-images "$work"
(cd "$work" && "$root/$build/dadaze" CODE.CMD CODE.LST)
(cd "$work" && "${pin[@]}" "$root/$build/bench/whole_run" "$rounds" \
  - -- "$root/$build/dadaze" CODE.CMD OUT.LST -- CAT.LST -- cat CODE.LST) >"$work/paired.txt"
cmp -s "$work/OUT.LST" "$work/CAT.LST" || { echo "the two listings differ" >&2; exit 1; }
paired() { awk -v key="$1" '$1 == key { print $2 }' "$work/paired.txt"; }

verdict() {  # value target direction(le|ge)
  awk -v v="$1" -v t="$2" -v d="$3" 'BEGIN { ok = d == "le" ? v <= t : v >= t; print ok ? "met" : "NOT met" }'
}
row() {  # figure value target-text value-for-verdict target direction
  printf '%-44s %14s   %-12s %s\n' "$1" "$2" "$3" "$(verdict "$4" "$5" "$6")"
}
time_us() {  # benchmark → median in microseconds
  median "$1" | awk '{ f = $2 == "ms" ? 1000 : ($2 == "ns" ? 0.001 : 1); printf "%.1f", $1 * f }'
}

printf '%-44s %14s   %-12s %s\n' "figure" "measured" "target" ""
ratio=$(paired ratio_of_medians)
row "whole run, dense image: dadaze / cat" "$(printf '%.2f x' "$ratio")" "<= 1.30 x" "$ratio" 1.30 le
printf '%-44s %14s\n' "  (medians: dadaze, cat; median of ratios)" \
  "$(printf '%.3f, %.3f ms; %.2f x' "$(paired median_a_ms)" "$(paired median_b_ms)" "$(paired median_of_ratios)")"
for stage in LoadImageFile:50:load Trace:150:trace List:250:list; do
  IFS=: read -r name target label <<<"$stage"
  value=$(time_us "BM_$name/code")
  row "in-process $label, dense image" "$value us" "<= $target us" "$value" "$target" le
done
rate=$(median BM_LoadWrappingImage/real_time | awk '{ printf "%.2f", $3 / 1e9 }')
row "load of a 1 GiB image, wrapping 16,384 times" "$rate GB/s" ">= 1 GB/s" "$rate" 1 ge
peak=$(paired peak_rss_a_kb_max)
row "peak RSS of the whole run (VmHWM, max)" "$peak KiB" "<= 1536 KiB" "$peak" 1536 le
echo
printf '%-44s %14s\n' "in-process, pure-data image: load" "$(time_us BM_LoadImageFile/data) us"
printf '%-44s %14s\n' "  trace" "$(time_us BM_Trace/data) us"
printf '%-44s %14s\n' "  list" "$(time_us BM_List/data) us"
printf '%-44s %14s\n' "in-process whole run (listing to a file): dense" "$(time_us BM_WholeRun/code) us"
printf '%-44s %14s\n' "  pure data" "$(time_us BM_WholeRun/data) us"
