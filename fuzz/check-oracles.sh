#!/usr/bin/env bash
# Proves that the fuzz oracles catch wrong answers. Builds the fuzz targets in
# a scratch copy of the sources, checks that the unchanged product passes,
# then puts in deliberate one-line faults, one at a time, fuzzes each from the
# checked-in seeds for a short while and reports which target caught it and
# how fast. Every fault must be caught; a harness failure counts as none.
# Last, it fills a tiny scratch medium on purpose: the target must report a
# harness failure, not a finding.
#
# Usage: fuzz/check-oracles.sh [--all-targets] [seconds] [fault-name...]
#   seconds        how long one target may try one fault (default 120)
#   --all-targets  every target tries every fault (a full table) instead of
#                  stopping at the first that catches it
#   fault-name     only these faults
# Run it when the oracles or the fault list change; it is not part of CI.
# When a product rewrite moves a line that a fault changes, the fault no
# longer applies and the script says so: give it the new line.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

all_targets=0
seconds=120
only=()
for arg in "$@"; do
  case "$arg" in
    --all-targets) all_targets=1 ;;
    [0-9]*) seconds=$arg ;;
    *) only+=("$arg") ;;
  esac
done

faults=()     # names, in order
declare -A fault_file fault_old fault_new fault_targets

# fault NAME FILE "TARGETS TO TRY FIRST" OLD NEW
fault() {
  faults+=("$1")
  fault_file[$1]=$2
  fault_targets[$1]=$3
  fault_old[$1]=$4
  fault_new[$1]=$5
}

fault line-numbers-off-by-one src/commandfile/directives.cpp "command_file_fuzzer" \
  'PutLine(*ws.console, std::to_string(lineNumber));' \
  'PutLine(*ws.console, std::to_string(lineNumber + 1));'
fault data-overlap-never-reported src/commandfile/image_loader.cpp "command_file_fuzzer prompt_fuzzer" \
  'overlap = overlap || AnyLoaded(states.first(bytes.size()));' \
  'overlap = overlap && AnyLoaded(states.first(bytes.size()));'
fault lookup-takes-last-match src/support/posix/dos_names.cpp "command_file_fuzzer" \
  '(!best || entryName < *best)' \
  '(!best || entryName > *best)'
fault bsr-traced-as-branch src/analysis/opcode_flow.h "image_fuzzer command_file_fuzzer" \
  'case Flow::CallRelative:' \
  'case Flow::CallRelative: entry.naming = Naming::Jump; entry.marks = true; break;'
fault stray-blank-in-asm-only src/lister/line_assembly.h "image_fuzzer command_file_fuzzer" \
  'char* const label = at + (showAddresses ? kLabelColumnAt : 0);' \
  'char* const label = at + (showAddresses ? kLabelColumnAt : 1);'
fault data-block-one-byte-late src/lister/listing.cpp "image_fuzzer command_file_fuzzer" \
  'if (!IsData(state)) {' \
  'if (!IsData(state) && !IsData(StateAt(ws, static_cast<std::uint16_t>(address - 1)))) {'
fault warning-without-cr src/analysis/tracer.cpp "image_fuzzer command_file_fuzzer" \
  'EndLine(*ws.console);' \
  'Put(*ws.console, "\n");'
fault five-digit-addresses src/commandfile/directives.cpp "command_file_fuzzer" \
  'if (token.empty() || token.size() > 4) {' \
  'if (token.empty() || token.size() > 5) {'
fault subroutine-labels-with-l src/lister/line_assembly.h "image_fuzzer command_file_fuzzer" \
  '{WordOf(kSubroutinePrefix), ~TextWord{0}},' \
  '{WordOf(kJumpPrefix), ~TextWord{0}},'
fault ignored-block-511-zeros src/support/bin_file.cpp "prompt_fuzzer" \
  'file.blockLength = static_cast<std::int16_t>(kBinBlockSize);' \
  'file.blockLength = static_cast<std::int16_t>(kBinBlockSize - 1);'
fault seek-511-forward src/support/bin_file.cpp "prompt_fuzzer" \
  'if (!file.platform->skip(file.handle, static_cast<long>(kBinBlockSize))) {' \
  'if (!file.platform->skip(file.handle, static_cast<long>(kBinBlockSize - 1))) {'
fault answer-echoed-lower-case src/support/bin_file.cpp "prompt_fuzzer" \
  'PutChar(console, answer);' \
  'PutChar(console, static_cast<char>(answer | 0x20));'
fault typed-ahead-keys-kept src/support/bin_file.cpp "prompt_fuzzer" \
  'while (platform.keyWaiting()) {' \
  'while (false && platform.keyWaiting()) {'
fault lower-case-answers-ignored src/support/bin_file.cpp "prompt_fuzzer" \
  "return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : static_cast<char>(key);" \
  'return static_cast<char>(key);'
fault overflow-at-exact-end src/commandfile/image_loader.cpp "command_file_fuzzer prompt_fuzzer" \
  'if (wrapped && address != 0) {' \
  'if (wrapped) {'
fault key-sequence-eats-next-byte src/support/key_scan.cpp "key_fuzzer" \
  'return {IsFinal(bytes[at]) ? at + 1 : at, 0};' \
  'return {IsFinal(bytes[at]) ? at + 1 : at + 1, 0};'
fault conditional-branch-ends-path src/analysis/opcode_flow.h "image_fuzzer command_file_fuzzer" \
  'case Flow::Branch:' \
  'case Flow::Branch: entry.ends = true;'
fault data-reference-over-code src/analysis/opcode_flow.h "image_fuzzer command_file_fuzzer" \
  'at(S::Loaded).state = S::DataRef;' \
  'at(S::Loaded).state = S::DataRef; at(S::Code).state = S::DataRef;'
fault subroutine-mark-keeps-jump-label src/analysis/opcode_flow.h "image_fuzzer command_file_fuzzer" \
  'at(S::JumpTarget).state = S::SubrEntry;' \
  ''
fault any-order-walk-drops-targets src/analysis/any_order_trace.cpp "image_fuzzer command_file_fuzzer" \
  'depth += outcome.toTrace;' \
  'depth += 0 * outcome.toTrace;'
fault undo-keeps-traced-states src/analysis/any_order_trace.cpp "image_fuzzer command_file_fuzzer" \
  'state = std::min(state, AddressState::Loaded);' \
  'state = std::min(state, AddressState::Code);'
fault nmi-vector-read-at-fffa src/analysis/tracer.cpp "image_fuzzer command_file_fuzzer" \
  'ResolveVectorsFromImage(ws, SlotOf(ws, vector), FactsOf(vector).location);' \
  'ResolveVectorsFromImage(ws, SlotOf(ws, vector), vector == Vector::Nmi ? 0xFFFA : FactsOf(vector).location);'
fault vector-named-by-any-slot src/lister/vector_field.cpp "image_fuzzer command_file_fuzzer" \
  'if (slot.state == VectorState::Defined && slot.address == address) {' \
  'if (slot.address == address) {'
fault fcb-lines-of-seven src/lister/listing.cpp "image_fuzzer command_file_fuzzer" \
  'onLine % kBytesPerLine == 0' \
  'onLine % (kBytesPerLine - 1) == 0'
fault code-list-holds-999 src/commandfile/directives.cpp "command_file_fuzzer" \
  'while (!operand.empty() && static_cast<std::size_t>(count) < Limit) {' \
  'while (!operand.empty() && static_cast<std::size_t>(count) < Limit - 1) {'
fault lines-cut-at-127 src/commandfile/command_reader.cpp "command_file_fuzzer" \
  'if (line.size() < kLineTextLimit) {' \
  'if (line.size() < kLineTextLimit - 1) {'
fault lf-after-cr-kept src/commandfile/command_reader.cpp "command_file_fuzzer" \
  'if (PeekChar(in) == kLineFeed) {' \
  'if (false && PeekChar(in) == kLineFeed) {'
fault lone-lf-ends-no-line src/commandfile/command_reader.cpp "command_file_fuzzer" \
  'while (c != kEndOfText && c != kCarriageReturn && c != kLineFeed && c != kCtrlZ) {' \
  'while (c != kEndOfText && c != kCarriageReturn && c != kCtrlZ) {'
fault lf-cr-one-line-end src/commandfile/command_reader.cpp "command_file_fuzzer" \
  '    } else if (c == kLineFeed) {
        SkipChar(in);
    }' \
  '    } else if (c == kLineFeed) {
        SkipChar(in);
        if (PeekChar(in) == kCarriageReturn) {
            SkipChar(in);
        }
    }'
fault four-character-asm-name src/app/driver.cpp "command_file_fuzzer" \
  'if (outputName.size() < 5) {' \
  'if (outputName.size() < 4) {'
fault hex-f-misvalued src/support/hex.h "command_file_fuzzer" \
  "return c - 'A' + 10;" \
  "return c == 'F' ? 14 : c - 'A' + 10;"
fault name-z-not-folded src/support/posix/dos_names.cpp "command_file_fuzzer" \
  "if (x >= 'a' && x <= 'z') {" \
  "if (x >= 'a' && x < 'z') {"
fault name-brace-folded src/support/posix/dos_names.cpp "command_file_fuzzer" \
  "if (x >= 'a' && x <= 'z') {" \
  "if (x >= 'a' && x <= '{') {"
fault name-backquote-folded src/support/posix/dos_names.cpp "command_file_fuzzer" \
  "if (x >= 'a' && x <= 'z') {" \
  "if (x >= '\`' && x <= 'z') {"
fault at-sign-is-a-drive src/support/posix/dos_names.cpp "command_file_fuzzer" \
  "((name[0] >= 'A' && name[0] <= 'Z') ||" \
  "((name[0] >= '@' && name[0] <= 'Z') ||"
fault crasm-hex-takes-g src/crasm/listing_reader.cpp "crasm_fuzzer" \
  'text.find_first_not_of(kHexDigits)' \
  'text.find_first_not_of("0123456789ABCDEFG")'
fault crasm-fcb-lines-of-seven src/crasm/listing_reader.cpp "crasm_fuzzer" \
  'line.byteCount < static_cast<int>(kDataBytesPerLine)' \
  'line.byteCount < static_cast<int>(kDataBytesPerLine) - 1'
fault crasm-prompt-not-a-message src/crasm/listing_reader.cpp "crasm_fuzzer" \
  'kReadErrorMessage,  kReadErrorPrompt,' \
  'kReadErrorMessage,  kReadErrorMessage,'
fault crasm-extended-at-two-bytes src/crasm/source_plan.cpp "crasm_fuzzer" \
  'next->address == line.address + 3;' \
  'next->address == line.address + 2;'
fault crasm-branch-reach-126 src/crasm/source_plan.cpp "crasm_fuzzer" \
  'if (wrapped < -128 || wrapped > 127) {' \
  'if (wrapped < -128 || wrapped > 126) {'
fault crasm-wrap-moved-the-wrong-way src/crasm/source_plan.cpp "crasm_fuzzer" \
  'plan.operandTail = "-$10000";' \
  'plan.operandTail = "+$10000";'
fault crasm-early-label-one-line-late src/crasm/source_names.cpp "crasm_fuzzer" \
  'placed != c.placedAt.end() && placed->second > i &&' \
  'placed != c.placedAt.end() && placed->second > i + 1 &&'
fault crasm-origin-after-a-gap-of-two src/crasm/source_text.cpp "crasm_fuzzer" \
  'if (statement.address != expected) {' \
  'if (statement.address > expected + 1) {'
fault crasm-message-not-a-comment src/crasm/source_text.cpp "crasm_fuzzer" \
  "std::string comment = text[0] == ' ' ? \";\" : \"; \";" \
  "std::string comment = text[0] == ' ' ? \"\" : \"; \";"
fault crasm-text-cr-as-lf src/crasm/source_text.cpp "crasm_fuzzer" \
  'text += "\\r";' \
  'text += "\\n";'
fault crasm-words-low-byte-first src/crasm/source_names.cpp "crasm_fuzzer" \
  'statement.bytes[k] << 8 | statement.bytes[k + 1]' \
  'statement.bytes[k + 1] << 8 | statement.bytes[k]'
fault crasm-named-operand-keeps-label src/crasm/source_names.cpp "crasm_fuzzer" \
  'return {name->name};' \
  'return {line.operand};'
fault crasm-vectors-over-an-odd-note src/crasm/source_layout.cpp "crasm_fuzzer" \
  '((a - vectors.first) % 2 != 0 && asked.notes.count(at) != 0)' \
  '((a - vectors.first) % 2 != 0 && asked.notes.count(at) > 1)'
fault crasm-mnemonic-taken-for-a-name src/crasm/crasm_names.cpp "crasm_fuzzer" \
  'return entry.addrClass != AddrClass::Undefined && CrasmMnemonic(entry.mnemonic) == key;' \
  'return entry.addrClass == AddrClass::Undefined && CrasmMnemonic(entry.mnemonic) == key;'
fault crasm-text-over-an-instruction src/crasm/source_layout.cpp "crasm_fuzzer" \
  'if (map.held[at] == Held::Instruction) {' \
  'if (map.held[at] == Held::Instruction && at == 0) {'

fault suggest-stx-names-the-use src/suggest/finders/find_x_loads.cpp "suggest_fuzzer" \
  'words += "STX " + HexText(use.at->data, 4);' \
  'words += "STX " + HexText(use.at->address, 4);'
fault suggest-flow-end-named-after-it src/suggest/finders/find_flow_ends.cpp "suggest_fuzzer" \
  'HexText(ins.address, 4),' \
  'HexText(next, 4),'
fault suggest-table-entries-from-0 src/suggest/finders/table_runs.cpp "suggest_fuzzer" \
  'evidence.member = "entry " + std::to_string(index + 1);' \
  'evidence.member = "entry " + std::to_string(index);'
fault suggest-total-without-the-trial src/suggest/weigh/weigh.cpp "suggest_fuzzer" \
  'suggestion.total = suggestion.strength + piece.points;' \
  'suggestion.total = suggestion.strength + piece.points / 2;'
fault suggest-resumes-at-the-terminator src/suggest/finders/find_inline_data.cpp "suggest_fuzzer" \
  'end + 1), kKnownEndPoints' \
  'end), kKnownEndPoints'
fault suggest-entry-line-of-129 src/suggest/write_command_file.cpp "suggest_fuzzer" \
  'line.size() + 5 > kLineTextLimit' \
  'line.size() + 4 > kLineTextLimit'
fault suggest-block-miscounted src/suggest/write_command_file.cpp "suggest_fuzzer" \
  'PutComment(out, "* " + std::to_string(block.size()),' \
  'PutComment(out, "* " + std::to_string(block.size() + 1),'
fault suggest-count-of-the-input src/suggest/trace_report.cpp "suggest_fuzzer" \
  'text += ": " + WithCommas(after.code) + " of "' \
  'text += ": " + WithCommas(before.code) + " of "'
fault suggest-commas-every-four src/suggest/trace_report.cpp "suggest_fuzzer" \
  '(digits.size() - i) % 3 == 0' \
  '(digits.size() - i) % 4 == 0'
fault suggest-vector-word-for-its-place src/suggest/write_command_file.cpp "suggest_fuzzer" \
  '"the word at " + HexText(WordAddressOf(vectors, vector), 4)' \
  '"the word at " + HexText(vectors.words[slot], 4)'
fault suggest-reference-at-itself src/suggest/facts/references.cpp "suggest_fuzzer" \
  'HexText(ref.value, 4) + " at " + HexText(ref.at, 4);' \
  'HexText(ref.at, 4) + " at " + HexText(ref.at, 4);'
fault suggest-dispatch-offset-misread src/suggest/finders/table_runs.cpp "suggest_fuzzer" \
  'dispatch->address + 1));' \
  'dispatch->address + 2));'

targets=()
for source in fuzz/*_fuzzer.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

. "$root/fuzz/max-len.sh"

parent=/dev/shm
[ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$parent/dadaze-oracles.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src" "$scratch/runs"
git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$scratch/src"
started=$(date +%s)

build() {
  cmake --build "$scratch/build" -j 2 >"$scratch/build.log" 2>&1 || {
    tail -n 30 "$scratch/build.log" >&2
    return 1
  }
}

echo "== building the fuzz targets in $scratch"
CC=clang CXX=clang++ cmake -S "$scratch/src" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDADAZE_FUZZ=ON -DDADAZE_WERROR=ON -DDADAZE_TESTS=OFF -DDADAZE_BENCH=OFF >/dev/null
build

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# fuzz TARGET SECONDS LOG: 0 nothing found, 1 a finding, 2 a harness failure
fuzz() {
  local target=$1 time=$2 log=$3 corpus
  corpus=$(mktemp -d "$scratch/runs/corpus.XXXXXX")
  local status=0 dict=()
  [ -f "$scratch/src/fuzz/$target.dict" ] && dict=(-dict="$scratch/src/fuzz/$target.dict")
  (cd "$scratch/runs" && "$scratch/build/fuzz/$target" -max_total_time="$time" -timeout=10 \
    -rss_limit_mb=2048 -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="$scratch/runs/$target-" "${dict[@]}" "$corpus" \
    "$scratch/src/fuzz/corpus/$target") >"$log" 2>&1 || status=$?
  rm -rf "$corpus"
  if [ "$status" -eq 0 ]; then
    return 0
  elif [ "$status" -eq 86 ] || grep -q "HARNESS FAILURE" "$log"; then
    return 2
  fi
  return 1
}

baseline=$((seconds < 30 ? seconds : 30))
echo "== the unchanged product, $baseline s per target"
for target in "${targets[@]}"; do
  outcome=0
  fuzz "$target" "$baseline" "$scratch/baseline-$target.log" || outcome=$?
  if [ "$outcome" -ne 0 ]; then
    tail -n 40 "$scratch/baseline-$target.log" >&2
    echo "== $target fails on the unchanged product: the oracles are wrong" >&2
    exit 1
  fi
  echo "   $target: nothing found"
done

apply() {
  local file=$scratch/src/${fault_file[$1]}
  OLD=${fault_old[$1]} NEW=${fault_new[$1]} perl -0 -i -pe '
    BEGIN { $count = 0 }
    $count = () = /\Q$ENV{OLD}\E/g;
    die "found $count times\n" if $count != 1;
    s/\Q$ENV{OLD}\E/$ENV{NEW}/;
  ' "$file"
}

missed=()
report=()
for name in "${faults[@]}"; do
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " =~ " $name " ]]; then
    continue
  fi
  file=${fault_file[$name]}
  cp "$scratch/src/$file" "$scratch/pristine"
  if ! apply "$name" 2>"$scratch/apply.log"; then
    cp "$scratch/pristine" "$scratch/src/$file"
    echo "== $name: does not apply to $file ($(cat "$scratch/apply.log")); give it the new line" >&2
    missed+=("$name (does not apply)")
    continue
  fi
  if ! build; then
    cp "$scratch/pristine" "$scratch/src/$file"
    echo "== $name: the faulty product does not build" >&2
    missed+=("$name (does not build)")
    continue
  fi
  order=(${fault_targets[$name]})
  for target in "${targets[@]}"; do
    [[ " ${order[*]} " =~ " $target " ]] || order+=("$target")
  done
  caught=""
  for target in "${order[@]}"; do
    log=$scratch/runs/$name-$target.log
    begin=$(date +%s%N)
    outcome=0
    fuzz "$target" "$seconds" "$log" || outcome=$?
    tenths=$((($(date +%s%N) - begin) / 100000000))
    took=$((tenths / 10)).$((tenths % 10))
    case $outcome in
      0) line=$(printf '%-28s %-20s not caught in %s s' "$name" "$target" "$seconds") ;;
      1)
        why=$(grep -m1 -E 'property violated|ERROR: (AddressSanitizer|libFuzzer)|runtime error' "$log" |
          sed -E 's/^.*(property violated: |ERROR: )//' | cut -c1-60)
        line=$(printf '%-28s %-20s caught in %5s s: %s' "$name" "$target" "$took" "$why")
        caught=${caught:-$target}
        ;;
      2)
        line=$(printf '%-28s %-20s HARNESS FAILURE: %s' "$name" "$target" \
          "$(grep -m1 'HARNESS FAILURE' "$log" | cut -c1-80)")
        ;;
    esac
    echo "$line"
    report+=("$line")
    if [ -n "$caught" ] && [ "$all_targets" -eq 0 ]; then
      break
    fi
  done
  [ -n "$caught" ] || missed+=("$name")
  cp "$scratch/pristine" "$scratch/src/$file"
done

echo "== a full scratch medium is a harness failure, not a finding"
build
# 700 KB hold the scratch tree but not the listing of the deep seed.
log=$scratch/runs/medium.log
status=0
(cd "$scratch/runs" && DADAZE_FUZZ_SCRATCH_KB=700 "$scratch/build/fuzz/command_file_fuzzer" \
  -runs=0 -max_len="$(max_len command_file_fuzzer)" -artifact_prefix="$scratch/runs/full-" \
  "$scratch/src/fuzz/corpus/command_file_fuzzer") >"$log" 2>&1 || status=$?
if grep -q "no private mount namespace" "$log"; then
  echo "   skipped: no private mount of a chosen size (needs root)"
elif [ "$status" -eq 86 ] && grep -q "HARNESS FAILURE" "$log" &&
  ! ls "$scratch/runs"/full-* >/dev/null 2>&1; then
  echo "   reported as: $(grep -m1 'HARNESS FAILURE' "$log" | sed 's/^== //')"
else
  tail -n 20 "$log" >&2
  echo "== a full scratch medium was not reported as a harness failure (status $status)" >&2
  missed+=("full scratch medium")
fi

echo "== $(( $(date +%s) - started )) s in all"
if [ ${#missed[@]} -gt 0 ]; then
  echo "== NOT CAUGHT: ${missed[*]}" >&2
  exit 1
fi
echo "== every fault was caught"
