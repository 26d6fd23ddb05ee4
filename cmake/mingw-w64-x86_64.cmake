# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
# The posix thread model, which GoogleTest needs; the executables link
# statically (see CMakeLists.txt), winpthread too, so they still import
# only system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STDDEV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STDDEV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STDDEV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${STDDEV_MINGW_TRIPLET}-windres)

# Libraries and headers come from the mingw-w64 tree only, never the host's;
# the host's Boost and fast_float headers are let in on their own
# (cmake/cross-boost.cmake, cmake/cross-fast-float.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${STDDEV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
