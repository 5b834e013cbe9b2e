#!/usr/bin/env bash
# Scores dadaze-suggest on real ROMs kept outside the project, against their
# truth maps. Each ROM NAME in the folder has NAME.bin (the image), NAME.cmd
# (a newcomer's command file: LOAD and vectors) and NAME.map (one line per
# image address, "HHHH K": I the first byte of an instruction, i a later byte
# of one, D data). The ROMs are only read from that folder.
#
# Usage: scripts/evaluate-real-roms.sh [BUILD_DIR [ROM_DIR]]
#        (defaults: build, and ../shared/roms beside the project; without
#        that folder there is nothing to score and the script says so)
#
# One row per ROM:
#   code        instruction bytes of the truth (I and i)
#   before      % of them inside instruction lines of dadaze's listing of the
#               newcomer's file (a line counts only when it starts at an I
#               address; it covers its length)
#   after       the same for the command file that dadaze-suggest wrote
#   sugg        CODE and SUBR addresses that dadaze-suggest added
#   false       of those, addresses whose truth is not I
#   ondata      instruction lines that start on D bytes, before/after; each
#               such line of the suggested file's listing that the newcomer's
#               listing does not have and that is no part of dadaze's walk
#               into the data after a call (a JSR or BSR, then the lines on
#               data that follow it) is named below the row: a suggestion
#               may add none of its own
#   skewed      instruction lines that start inside a true instruction (i), before/after
#   again       lines that a second run of dadaze-suggest on its own output adds
#   ms          the time of dadaze-suggest
# Exit status 1 when a run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
roms=${2:-../shared/roms}
if [ ! -d "$roms" ]; then
    echo "no real ROMs at $roms: nothing to score"
    exit 0
fi
roms=$(cd "$roms" && pwd)
status=0

# Hexadecimal text to a number, for awks without strtonum.
hexfn='function hex(s,  v, j) { v = 0; for (j = 1; j <= length(s); j++) v = v * 16 + index("0123456789ABCDEF", substr(s, j, 1)) - 1; return v }'

# "address length kind mnemonic" of every listing line with the address
# column: the length runs to the next listed address, or to the end of the
# image; the mnemonic is "-" for data.
lines_of() {
    tr -d '\r' <"$1" | awk -v end="$2" "$hexfn"'
        length($0) >= 19 && substr($0, 5, 3) == "   " && substr($0, 1, 4) ~ /^[0-9A-F]+$/ {
            a = hex(substr($0, 1, 4))
            kind = substr($0, 17, 3) == "FCB" ? "D" : "I"
            m = kind == "D" ? "-" : substr($0, 17, 3)
            if (n > 0) len[n] = a - addr[n]
            addr[++n] = a; k[n] = kind; mn[n] = m
        }
        END {
            if (n > 0) len[n] = end - addr[n]
            for (j = 1; j <= n; j++) printf "%04X %d %s %s\n", addr[j], len[j], k[j], mn[j]
        }'
}

# The instruction lines of a listing (ARGV[3]) that start on D bytes, are
# not on data in the other listing (ARGV[2]) and are no part of a walk into
# the data after a call: a JSR or BSR, then the lines on data that follow it.
added_on_data() {
    awk 'FILENAME == ARGV[1] { truth[$1] = $2; next }
        FILENAME == ARGV[2] { if ($3 == "I" && truth[$1] == "D") before[$1] = 1; next }
        {
            onData = $3 == "I" && truth[$1] == "D"
            if (onData && !walk && !($1 in before)) print $1, $4
            walk = ($3 == "I" && ($4 == "JSR" || $4 == "BSR")) || (walk && onData)
        }' "$1" "$2" "$3"
}

# "covered ondata skewed" of a listing's lines against the map.
score() {
    awk "$hexfn"'
        FILENAME == ARGV[1] { truth[$1] = $2; next }
        $3 == "I" {
            t = truth[$1]
            if (t == "I") {
                a = hex($1)
                for (j = 0; j < $2; j++) {
                    x = sprintf("%04X", (a + j) % 65536)
                    if (truth[x] == "I" || truth[x] == "i") covered++
                }
            } else if (t == "D") ondata++
            else if (t == "i") skewed++
        }
        END { printf "%d %d %d\n", covered, ondata, skewed }' "$1" "$2"
}

# The CODE and SUBR addresses of the lines that dadaze-suggest added.
added() {
    tail -c +"$(($(wc -c <"$2") + 1))" "$1" | tr -d '\r' |
        awk 'toupper($1) ~ /^(CODE|SUBR)$/ { for (j = 2; j <= NF; j++) print toupper($j) }'
}

printf '%-16s %6s %7s %7s %5s %5s %9s %9s %5s %6s\n' \
    rom code before after sugg false ondata skewed again ms
for map in "$roms"/*.map; do
    name=$(basename "$map" .map)
    work=$(mktemp -d)
    cp "$roms/$name.bin" "$roms/$name.cmd" "$work/"
    tr -d '\r' <"$map" | awk '{ print toupper($1), $2 }' >"$work/truth"
    first=$(head -n 1 "$work/truth" | cut -d' ' -f1)
    end=$((0x$first + $(wc -l <"$work/truth")))
    code=$(awk '$2 == "I" || $2 == "i"' "$work/truth" | wc -l)
    start=$(date +%s%N)
    if ! (cd "$work" && "$build/dadaze-suggest" "$name.cmd" >suggested.cmd 2>suggest.err); then
        echo "$name: dadaze-suggest failed (see $work/suggest.err)" >&2
        status=1
        continue
    fi
    stop=$(date +%s%N)
    (cd "$work" && "$build/dadaze-suggest" suggested.cmd >again.cmd 2>/dev/null) || true
    (cd "$work" && { "$build/dadaze" "$name.cmd" before.lst >/dev/null; "$build/dadaze" suggested.cmd after.lst >/dev/null; } ) || true
    lines_of "$work/before.lst" "$end" >"$work/before"
    lines_of "$work/after.lst" "$end" >"$work/after"
    read -r b bd bs < <(score "$work/truth" "$work/before")
    read -r a ad as < <(score "$work/truth" "$work/after")
    added "$work/suggested.cmd" "$work/$name.cmd" >"$work/added"
    again=$(added "$work/again.cmd" "$work/suggested.cmd" | wc -l)
    sugg=$(wc -l <"$work/added")
    awk 'FILENAME == ARGV[1] { truth[$1] = $2; next } truth[substr("0000" $1, length($1) + 1)] != "I"' \
        "$work/truth" "$work/added" >"$work/false"
    awk -v n="$name" -v c="$code" -v b="$b" -v a="$a" -v s="$sugg" -v f="$(wc -l <"$work/false")" \
        -v bd="$bd" -v ad="$ad" -v bs="$bs" -v as="$as" -v g="$again" \
        -v ms=$(((stop - start) / 1000000)) 'BEGIN {
        printf "%-16s %6d %6.1f%% %6.1f%% %5d %5d %4d/%-4d %4d/%-4d %5d %6d\n", n, c,
            c ? 100 * b / c : 0, c ? 100 * a / c : 0, s, f, bd, ad, bs, as, g, ms }'
    sed 's/^/    false: /' "$work/false"
    added_on_data "$work/truth" "$work/before" "$work/after" | sed 's/^/    on data: /'
    if [ -n "${KEEP:-}" ]; then
        echo "    kept in $work"
    else
        rm -rf "$work"
    fi
done
exit $status
