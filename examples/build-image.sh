#!/usr/bin/env bash
# Assembles the example monitor (monitor.asm) into the raw ROM image
# monitor.bin that monitor.cmd loads at FE00. Needs Debian's crasm and
# binutils (apt-get install crasm binutils). The two steps are:
#
#   crasm -o monitor.s19 monitor.asm > monitor.prn
#   objcopy -I srec -O binary --gap-fill 0xff monitor.s19 monitor.bin
#
# crasm writes Motorola S-records and prints its listing; objcopy writes the
# bytes from the lowest address of the records (FE00) to the highest (FFFF)
# and fills the unused ROM between them with FF. crasm's exit status does not
# tell errors, so its listing's error and warning counts are checked.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crasm -o "$work/monitor.s19" monitor.asm >"$work/monitor.prn" 2>/dev/null
if ! grep -q '^ERRORS: *0$' "$work/monitor.prn" || ! grep -q '^WARNINGS: *0$' "$work/monitor.prn"; then
    grep -A1 -E '^>>>' "$work/monitor.prn" >&2 || true
    echo "build-image.sh: crasm reported errors or warnings" >&2
    exit 1
fi
objcopy -I srec -O binary --gap-fill 0xff "$work/monitor.s19" monitor.bin
size=$(stat -c %s monitor.bin)
if [ "$size" -ne 512 ]; then
    echo "build-image.sh: monitor.bin is $size bytes, not the 512 of FE00-FFFF" >&2
    exit 1
fi
