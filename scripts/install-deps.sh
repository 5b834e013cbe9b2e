#!/usr/bin/env bash
# Installs the Debian packages that building and testing dadaze need, when
# some are missing: the compilers, CMake, GoogleTest, Google Benchmark, the
# clang tools for the static checks and fuzzing, crasm for the round trip of
# the listing through an assembler, strace for the tests that make system
# calls fail, dpkg-dev and lintian to build and check the Debian package, and
# man-db to render its manual pages. With the argument "windows" also the
# mingw-w64 cross compiler that builds dadaze.exe and wine, which runs it for
# the end-to-end tests.
set -euo pipefail
packages=(cmake g++ clang clang-tidy clang-format libclang-rt-14-dev libgtest-dev libbenchmark-dev crasm strace
  dpkg-dev lintian man-db)
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64)
fi
need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
echo "installing: ${need[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
else
  echo "install these packages first: ${need[*]}" >&2
  exit 1
fi
