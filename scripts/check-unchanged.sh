#!/usr/bin/env bash
# Checks that two builds behave alike on every fixture: runs dadaze,
# dadaze-suggest and dadaze-crasm of BEFORE_BUILD and of AFTER_BUILD over
# the bundled example and over every tests/fixtures/suggest/*.asm (assembled
# with crasm and given a command file as tests/fixtures/suggest/evaluate.sh
# does), and compares every output byte for byte: standard output, standard
# error, the listing files, the written command files, the crasm sources and
# every exit status. For a change that must not change behaviour.
#
# Usage: scripts/check-unchanged.sh BEFORE_BUILD AFTER_BUILD
# Each build directory holds dadaze, dadaze-suggest and dadaze-crasm.
# Exit status 0 when every output is the same, 1 when any differs (the
# differing files are listed, and kept when KEEP is set).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ $# -ne 2 ]; then
  echo "usage: $0 BEFORE_BUILD AFTER_BUILD" >&2
  exit 1
fi
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
for build in "$before" "$after"; do
  for program in dadaze dadaze-suggest dadaze-crasm; do
    [ -x "$build/$program" ] || { echo "$build/$program is missing" >&2; exit 1; }
  done
done

work=$(mktemp -d)
if [ -n "${KEEP:-}" ]; then
  echo "outputs kept in $work"
else
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/fixtures"

# The fixtures: one folder each with its image(s) and command files.
mkdir -p "$work/fixtures/monitor"
cp examples/monitor.cmd examples/monitor.bin "$work/fixtures/monitor/"
# The example without its SUBR line: what dadaze-suggest is for.
grep -v '^SUBR' examples/monitor.cmd >"$work/fixtures/monitor/BARE.CMD"
for asm in tests/fixtures/suggest/*.asm; do
  name=$(basename "$asm" .asm | tr 'a-z' 'A-Z')
  dir=$work/fixtures/$name
  mkdir -p "$dir"
  cp "$asm" "$dir/$name.ASM"
  (cd "$dir" && crasm -o "$name.S19" "$name.ASM" >"$name.PRN" 2>&1) || true
  if ! grep -q '^ERRORS: *0$' "$dir/$name.PRN"; then
    echo "$asm does not assemble (see $dir/$name.PRN)" >&2
    exit 1
  fi
  objcopy -I srec -O binary --gap-fill 0xff "$dir/$name.S19" "$dir/$name.BIN"
  low=$(awk '/^S1/ { a = substr($0, 5, 4); if (low == "" || a < low) low = a }
      END { print low }' "$dir/$name.S19")
  {
    printf 'LOAD %s.BIN %s\r\n' "$name" "$low"
    sed -n 's/^;@ *//p' "$asm" | sed 's/$/\r/'
  } >"$dir/ROM.CMD"
  printf 'LOAD %s.BIN %s\r\n' "$name" "$low" >"$dir/BARE.CMD"
  rm -f "$dir/$name.ASM" "$dir/$name.S19" "$dir/$name.PRN"
done

# run OUT NAME PROGRAM ARGS...: standard output, standard error and the
# status of one run, in files named after NAME.
run() {
  local out=$1 name=$2 status=0
  shift 2
  "$@" >"$out/$name.out" 2>"$out/$name.err" || status=$?
  echo "$status" >"$out/$name.status"
}

# Every run of one build over one fixture, in OUT (a copy of the fixture).
runs_of() {
  local build=$1 out=$2 cmd base
  cd "$out"
  for cmd in *.cmd *.CMD; do
    [ -e "$cmd" ] || continue
    base=${cmd%.*}
    run . "$base.console" "$build/dadaze" "$cmd"
    run . "$base.file" "$build/dadaze" "$cmd" "$base.LST"
    run . "$base.asm" "$build/dadaze" "$cmd" "$base.ASM"
    run . "$base.suggest" "$build/dadaze-suggest" "$cmd"
    cp "$base.suggest.out" "$base.SUGGESTED.CMD"
    run . "$base.suggested.console" "$build/dadaze" "$base.SUGGESTED.CMD"
    run . "$base.suggested.file" "$build/dadaze" "$base.SUGGESTED.CMD" "$base.SUGGESTED.LST"
    local listing
    for listing in "$base.console.out" "$base.LST" "$base.ASM" "$base.suggested.console.out" \
      "$base.SUGGESTED.LST"; do
      [ -e "$listing" ] && run . "$listing.crasm" "$build/dadaze-crasm" "$listing"
    done
    run . "$base.crasm-stdin" "$build/dadaze-crasm" - <"$base.console.out"
  done
  # The programs' own texts and refusals.
  run . usage.dadaze "$build/dadaze"
  run . help.dadaze "$build/dadaze" --help
  run . missing.dadaze "$build/dadaze" NONE.CMD
  run . usage.suggest "$build/dadaze-suggest"
  run . missing.suggest "$build/dadaze-suggest" NONE.CMD
  run . usage.crasm "$build/dadaze-crasm"
  run . help.crasm "$build/dadaze-crasm" --help
  run . missing.crasm "$build/dadaze-crasm" NONE.LST
  run . folder.crasm "$build/dadaze-crasm" .
  cd "$root"
}

for fixture in "$work/fixtures"/*; do
  name=$(basename "$fixture")
  for side in before after; do
    mkdir -p "$work/$side"
    cp -r "$fixture" "$work/$side/$name"
  done
  runs_of "$before" "$work/before/$name"
  runs_of "$after" "$work/after/$name"
done

count=$(find "$work/before" -type f | wc -l)
if diff -r -q "$work/before" "$work/after" >"$work/differences"; then
  echo "check-unchanged: all $count outputs of $(ls "$work/fixtures" | wc -l) fixtures are the same"
  exit 0
fi
sed 's/^/check-unchanged: /' "$work/differences" >&2
echo "check-unchanged: the builds differ (KEEP=1 keeps the outputs to compare)" >&2
exit 1
