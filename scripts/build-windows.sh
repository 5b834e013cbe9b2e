#!/usr/bin/env bash
# Cross-builds dadaze.exe, the native Windows console program, with Debian's
# mingw-w64 compiler (installed first when it is missing).
# Usage: scripts/build-windows.sh [build-directory [extra cmake options...]]
# The exe is <build-directory>/dadaze.exe (default build-windows/dadaze.exe).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
shift || true
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  scripts/install-deps.sh windows
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDADAZE_TESTS=OFF -DDADAZE_BENCH=OFF "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" --target dadaze
# Nothing but Windows' own DLLs may be needed.
dlls=$(x86_64-w64-mingw32-objdump -p "$build/dadaze.exe" | sed -n 's/^\s*DLL Name: //p')
for dll in $dlls; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll) ;;
    *) echo "dadaze.exe needs $dll, which Windows does not have" >&2; exit 1 ;;
  esac
done
echo "$build/dadaze.exe"
