# The Debian package, made by CPack (scripts/package.sh runs it). CPack
# packages what the install rules install, so every program of
# DADAZE_PROGRAMS and its manual page go in with no list of their own, and
# the version is project()'s. cmake/package_files.cmake then adds what
# Debian asks of a package beyond the install: compressed manual pages, the
# copyright file and the changelog.
set(DADAZE_PACKAGE_MAINTAINER "dadaze authors <dadaze@example.org>"
  CACHE STRING "Maintainer of the Debian package, as Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disassembler for the Motorola MC6800 that tells code from data")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "dadaze reads a command file that describes the memory of an MC6800 system:\n"
  "the binary images to load at their addresses, the hardware vectors, and\n"
  "further entry points of code and subroutines. It follows the processor's\n"
  "flow of control from every entry point to tell code from data, and writes\n"
  "an assembler-style listing of every loaded byte with generated labels.\n"
  "dadaze-suggest finds entry points that the flow trace cannot see, and\n"
  "dadaze-crasm rewrites a listing as source for the crasm assembler.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DADAZE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries that the binaries really link, whether
# the C++ runtime is linked dynamically or not.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_files.cmake)

# The copyright file in Debian's machine-readable format, from LICENSE: its
# notice line and its terms, the latter indented with "." for blank lines.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the terms")
endif()
set(notice ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${notice}
License: Expat
 ${terms}
")
# The newest entry of the changelog takes its version from project(); a
# release adds its entry on top and writes the older one's version out.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)

# For package_files.cmake, which runs inside cpack.
set(CPACK_DADAZE_COPYRIGHT ${CMAKE_BINARY_DIR}/package/copyright)
set(CPACK_DADAZE_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog)
set(CPACK_DADAZE_MANDIR ${CMAKE_INSTALL_MANDIR})
include(CPack)
