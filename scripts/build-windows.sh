#!/usr/bin/env bash
# Cross-builds dadaze.exe, dadaze-suggest.exe and dadaze-crasm.exe, native Windows console
# programs, with Debian's mingw-w64 compiler (installed first when it is
# missing).
# Usage: scripts/build-windows.sh [build-directory [extra cmake options...]]
# The exes are in <build-directory> (default build-windows); their paths are
# printed, dadaze.exe's last.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
shift || true
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  scripts/install-deps.sh windows >&2
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDADAZE_TESTS=OFF -DDADAZE_BENCH=OFF "$@" >/dev/null
programs=(dadaze-suggest dadaze-crasm dadaze)
# The build's own lines go to standard error: standard output is the exes' paths.
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}" >&2
# Nothing but Windows' own DLLs may be needed.
for program in "${programs[@]}"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$build/$program.exe" | sed -n 's/^\s*DLL Name: //p')
  for dll in $dlls; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll) ;;
      *) echo "$program.exe needs $dll, which Windows does not have" >&2; exit 1 ;;
    esac
  done
done
for program in "${programs[@]}"; do
  echo "$build/$program.exe"
done
