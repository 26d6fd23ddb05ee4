# The add_subdirectory consumer's test: math_lib_example prints the
# expected text, and `cmake --install` of the consumer installs math_lib
# alone: no executables, no manual pages, no documents.
#   cmake -DBUILD_DIR=... -DEXPECTED=... -P check.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${BUILD_DIR}/math_lib_example -DEXPECTED=${EXPECTED}
                        -P ${CMAKE_CURRENT_LIST_DIR}/../expect_output.cmake
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "math_lib_example: not the expected output")
endif()

set(prefix ${BUILD_DIR}/prefix)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} ended with ${status}")
endif()
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
# lib/ may be lib64/ or a multiarch folder, by GNUInstallDirs.
list(TRANSFORM installed REPLACE "^lib[^/]*(/[^/]+-linux-gnu)?/" "LIB/")
list(SORT installed)
set(want
  LIB/cmake/math_lib/math_libConfig.cmake
  LIB/cmake/math_lib/math_libConfigVersion.cmake
  LIB/cmake/math_lib/math_libTargets-noconfig.cmake
  LIB/cmake/math_lib/math_libTargets.cmake
  LIB/libmath_lib.a
  LIB/pkgconfig/math_lib.pc
  include/math_lib/math_lib.hpp)
list(SORT want)
if(NOT installed STREQUAL want)
  string(REPLACE ";" "\n  " installed "${installed}")
  message(FATAL_ERROR "cmake --install of the consumer installed\n  ${installed}")
endif()
message(STATUS "cmake --install of the consumer: math_lib alone")
