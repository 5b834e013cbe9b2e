# Every docs/*.1 is copied into <build>/man with the project's version put
# into the source field of its .TH line ("dadaze" becomes "dadaze 1.0.0")
# and the release's date into its date field, so that both are written only
# in the top CMakeLists.txt and the pages in docs/ still read as they are
# with `man -l`. The page of each program in
# DADAZE_PROGRAMS is installed; DADAZE_MAN_PAGES lists all of them for the
# tests.
file(GLOB DADAZE_MAN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.1)
set(DADAZE_MAN_PAGES)
foreach(source ${DADAZE_MAN_SOURCES})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  get_filename_component(name ${source} NAME)
  file(READ ${source} text)
  # .TH NAME SECTION "date" "source" ...
  set(th "(^|\n)(\\.TH [^ \n]+ [^ \n]+ )\"[^\"\n]*\" \"${PROJECT_NAME}\"")
  string(REGEX REPLACE "${th}"
    "\\1\\2\"${DADAZE_RELEASE_DATE}\" \"${PROJECT_NAME} ${PROJECT_VERSION}\"" versioned "${text}")
  if(versioned STREQUAL text)
    message(FATAL_ERROR "${source}: the .TH line needs a quoted date and \"${PROJECT_NAME}\" as "
      "its source field, where the release's date and version go")
  endif()
  # Written only when changed, so that a reconfigure leaves installed pages'
  # times alone.
  set(page ${CMAKE_BINARY_DIR}/man/${name})
  set(old "")
  if(EXISTS ${page})
    file(READ ${page} old)
  endif()
  if(NOT old STREQUAL versioned)
    file(WRITE ${page} "${versioned}")
  endif()
  list(APPEND DADAZE_MAN_PAGES ${page})
endforeach()

foreach(program ${DADAZE_PROGRAMS})
  if(EXISTS ${CMAKE_BINARY_DIR}/man/${program}.1)
    install(FILES ${CMAKE_BINARY_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
