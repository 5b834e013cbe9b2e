#!/usr/bin/env bash
# Runs clang-tidy over the product's sources with the project's .clang-tidy,
# and checks that every source is laid out as .clang-format says; any
# finding fails. Needs a configured build directory (compile_commands.json).
# The Windows face (src/support/windows) is checked too when a cross build
# directory is given as the second argument (scripts/build-windows.sh makes
# one); clang then reads the mingw-w64 headers.
# Usage: scripts/tidy.sh [build-directory [windows-build-directory]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
windows=${2:-}
[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" >/dev/null
find src -name '*.cpp' -not -path 'src/support/windows/*' -print0 |
  xargs -0 -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet
if [ -n "$windows" ]; then
  # The cross compiler's own C++ and Windows headers, without its
  # intrinsics, which only GCC understands (clang brings its own).
  args=(--extra-arg-before=--target=x86_64-w64-mingw32)
  while read -r dir; do
    args+=("--extra-arg-before=-isystem$dir")
  done < <(echo | x86_64-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search/p' |
    grep '^ /' | grep -v -e '/include$' -e 'include-fixed')
  args+=("--extra-arg-before=-isystem/usr/x86_64-w64-mingw32/include")
  find src/support/windows -name '*.cpp' -print0 |
    xargs -0 -P "$(nproc)" -n 1 clang-tidy -p "$windows" --quiet "${args[@]}"
fi
echo "clang-tidy: no findings"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "clang-format: all sources formatted"
