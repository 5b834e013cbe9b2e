#!/usr/bin/env bash
# Builds the Debian package dadaze_<version>_<arch>.deb: the programs, their
# manual pages (compressed), the copyright file and the changelog. Prints the
# package's path on standard output, and the build's progress on standard
# error. Release build with Debian's hardening flags.
# Usage: scripts/package.sh [build-directory [extra cmake options...]]
#        (default build-package)
#
# Made by CPack's DEB generator rather than from a debian/ folder with
# debhelper: CPack packages exactly what the install rules install, so a new
# program or manual page is packaged with no second list to keep, and it takes
# the version from project(), where debhelper would need it written again in
# debian/changelog. It needs only CMake and dpkg-dev, no debhelper tool chain
# and no source package. What debhelper would add by itself is done by CPack
# (stripping, md5sums, Depends from dpkg-shlibdeps), by
# cmake/package_files.cmake (compressed manual pages, copyright, changelog)
# and here (dpkg-buildflags).
#
# The programs carry the C++ runtime in them (DADAZE_STATIC_RUNTIME, the
# build's default, named here so that the choice shows): a run of dadaze is
# over in a few milliseconds, and loading and relocating the shared libstdc++
# would take about a quarter of that and more than half of its memory. What
# is linked in is the little that dadaze uses (strings, vectors, exceptions),
# under GCC's runtime library exception; the package then depends on libc6
# alone. The price is that a fix to libstdc++ reaches dadaze only when the
# package is rebuilt. A distribution that prefers the shared runtime builds
# with -DDADAZE_STATIC_RUNTIME=OFF; Depends then names libstdc++6 and
# libgcc-s1 by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
build=${1:-build-package}
shift || true
# The modes of the staged files and folders become those in the package.
umask 022

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDADAZE_TESTS=OFF -DDADAZE_BENCH=OFF \
  -DDADAZE_STATIC_RUNTIME=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log" >&2; exit 1; }
packages=("$build"/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  cat "$build/cpack.log" >&2
  echo "package.sh: expected one package in $build" >&2
  exit 1
fi
echo "${packages[0]}"
