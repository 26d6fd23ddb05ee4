# fast_float's headers for a cross build, brought in as Boost's are (see
# cross-boost.cmake): a folder in the build tree holding only a link
# `fast_float` to the host's headers becomes the system include of an
# imported FastFloat::fast_float.
set(STDDEV_HOST_FAST_FLOAT_DIR /usr/include/fast_float CACHE PATH "The host's fast_float header folder, for cross builds")

if(NOT EXISTS ${STDDEV_HOST_FAST_FLOAT_DIR}/fast_float.h)
  message(FATAL_ERROR "No fast_float headers at ${STDDEV_HOST_FAST_FLOAT_DIR} (install libfast-float-dev or set STDDEV_HOST_FAST_FLOAT_DIR)")
endif()

set(_include_dir ${CMAKE_BINARY_DIR}/host-fast-float)
file(MAKE_DIRECTORY ${_include_dir})
file(CREATE_LINK ${STDDEV_HOST_FAST_FLOAT_DIR} ${_include_dir}/fast_float SYMBOLIC)

add_library(FastFloat::fast_float INTERFACE IMPORTED)
set_target_properties(FastFloat::fast_float PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_include_dir})
message(STATUS "fast_float headers for the cross build: ${_include_dir}/fast_float -> ${STDDEV_HOST_FAST_FLOAT_DIR}")
