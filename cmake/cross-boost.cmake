# Boost's headers for a cross build. They are plain headers, the same for any
# target, but the host's /usr/include as a whole must not reach the cross
# compiler: its C library headers would shadow the target's. So the build
# tree gets a folder holding only a link `boost` to them, and that folder
# becomes the system include of an imported Boost::headers.
set(STDDEV_HOST_BOOST_DIR /usr/include/boost CACHE PATH "The host's Boost header folder, for cross builds")

set(_version_file ${STDDEV_HOST_BOOST_DIR}/version.hpp)
if(NOT EXISTS ${_version_file})
  message(FATAL_ERROR "No Boost headers at ${STDDEV_HOST_BOOST_DIR} (install libboost-dev or set STDDEV_HOST_BOOST_DIR)")
endif()
file(STRINGS ${_version_file} _version_line REGEX "^#define BOOST_VERSION [0-9]+")
string(REGEX MATCH "[0-9]+" _version "${_version_line}")
if(_version LESS 107400)
  message(FATAL_ERROR "Boost at ${STDDEV_HOST_BOOST_DIR} is ${_version}, 1.74 or newer is needed")
endif()

set(_include_dir ${CMAKE_BINARY_DIR}/host-boost)
file(MAKE_DIRECTORY ${_include_dir})
file(CREATE_LINK ${STDDEV_HOST_BOOST_DIR} ${_include_dir}/boost SYMBOLIC)

add_library(Boost::headers INTERFACE IMPORTED)
# An imported target's include folders are system includes for its users.
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_include_dir})
message(STATUS "Boost ${_version} headers for the cross build: ${_include_dir}/boost -> ${STDDEV_HOST_BOOST_DIR}")
