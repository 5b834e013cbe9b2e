#!/usr/bin/env bash
# Builds dadaze-<version>-win64.zip: dadaze.exe, dadaze-suggest.exe and
# dadaze-crasm.exe (cross-built by scripts/build-windows.sh), their manual
# pages as plain text with CR LF (dadaze.txt, ...), the README and the
# licence, in a folder dadaze-<version>-win64. Prints the zip's path on
# standard output.
# Usage: scripts/package-windows.sh [build-directory [extra cmake options...]]
#        (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
shift || true
exes=$(scripts/build-windows.sh "$build" "$@")
# The version is project()'s, as the configured build recorded it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows.sh: no version in $build" >&2; exit 1; }
name="dadaze-$version-win64"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
cp README.md LICENSE "$stage/"
# The symbols stay in the build; the exes that users get are stripped.
for exe in $exes; do
  x86_64-w64-mingw32-strip -o "$stage/$(basename "$exe")" "$exe"
done
# Windows has no man: the pages as the terminal shows them, without bold or
# underlining, and with Windows' line ends.
for exe in $exes; do
  page=$(basename "$exe" .exe)
  groff -man -Tascii -P-c -P-b -P-u "$build/man/$page.1" | sed 's/$/\r/' >"$stage/$page.txt"
done
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "$build/$name.zip"
