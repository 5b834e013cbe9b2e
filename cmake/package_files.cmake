# Run by cpack after the install into its staging folder, before the
# package is made: the manual pages compressed as Debian ships them, and
# the copyright file and the changelog where Debian looks for them. gzip -n
# keeps the name and time out of the archives, so a rebuild gives the same
# bytes.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB_RECURSE pages "${root}/${CPACK_DADAZE_MANDIR}/*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_DADAZE_COPYRIGHT} DESTINATION ${doc})
# A package whose version has no Debian revision is a native one: its
# changelog is changelog.gz.
execute_process(COMMAND gzip -9nc ${CPACK_DADAZE_CHANGELOG} OUTPUT_FILE ${doc}/changelog.gz
  COMMAND_ERROR_IS_FATAL ANY)
