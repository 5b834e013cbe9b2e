# One static library per folder of src/, each linking only the layers below
# it. dadaze_layer(NAME SOURCES ... LINKS ...) declares one; every layer also
# gets a link check, NAME_layer_check: all of its objects linked whole with
# nothing but the layers it declares, so that a call into a layer it may not
# use (an include against the layers) fails the build, not a review.
# DADAZE_LAYERS (a global property) lists them all, for the fuzz build's
# instrumentation.
function(dadaze_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${LAYER_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(LAYER_LINKS)
    target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
    # One section per function and object, so that the programs' link can
    # leave out what they do not use.
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
  endif()
  add_executable(${name}_layer_check ${CMAKE_SOURCE_DIR}/cmake/layer_check.cpp)
  target_link_libraries(${name}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_property(GLOBAL APPEND PROPERTY DADAZE_LAYERS ${name})
endfunction()
