# Install rules, the CMake package of math_lib and the CPack packages.
#   cmake --install BUILD_DIR --prefix DIR     the GNU layout under DIR
#   cpack -G DEB (in BUILD_DIR)                 stddev_VERSION_ARCH.deb
# math_lib installs the same everywhere, the Windows cross build included
# (include/math_lib/, lib/, lib/cmake/math_lib/, lib/pkgconfig/). The
# programs install in the GNU layout, except on Windows, where they and
# their documents lie side by side at the top, as in the ZIP, which holds
# only them (the component runtime).
include(CMakePackageConfigHelpers)

set(CPACK_PACKAGE_NAME stddev)
set(CPACK_PACKAGE_VENDOR "The stddev developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)

# ---- the programs, their manual pages and documents ------------------------
if(WIN32)
  install(TARGETS stddev stddev-testdata RUNTIME DESTINATION . COMPONENT runtime)
  install(FILES README.md LICENSE DESTINATION . COMPONENT runtime)
else()
  install(TARGETS stddev stddev-testdata
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(FILES man/stddev.1 man/stddev-testdata.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  install(FILES README.md LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
endif()

# ---- math_lib for other callers: find_package(math_lib CONFIG) -------------
set(math_lib_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/math_lib)
install(TARGETS math_lib EXPORT math_lib_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES src/math_lib/include/math_lib/math_lib.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/math_lib COMPONENT development)
install(EXPORT math_lib_targets NAMESPACE math_lib:: FILE math_libTargets.cmake
        DESTINATION ${math_lib_cmake_dir} COMPONENT development)
# The build tree is a package too, with the same config file beside it:
# find_package(math_lib CONFIG) with math_lib_DIR set to the build folder.
export(EXPORT math_lib_targets NAMESPACE math_lib:: FILE ${CMAKE_CURRENT_BINARY_DIR}/math_libTargets.cmake)
configure_package_config_file(cmake/math_libConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/math_libConfig.cmake
                              INSTALL_DESTINATION ${math_lib_cmake_dir})
# The library follows the program's version; a new major one may change it.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/math_libConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/math_libConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/math_libConfigVersion.cmake
        DESTINATION ${math_lib_cmake_dir} COMPONENT development)

# ---- math_lib for builds without CMake: pkg-config --cflags --libs math_lib
# The prefix is the one installed into (cmake --install --prefix, or the
# .deb's /usr), so the file is made at install time. The header needs
# C++20, which the caller asks for: -std=... is no flag for a .pc file.
set(math_lib_pc_cflags "-I\${includedir}")
# Boost's headers, where the compiler would not look by itself.
foreach(dir IN LISTS Boost_INCLUDE_DIRS)
  if(NOT dir IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND math_lib_pc_cflags " -I${dir}")
  endif()
endforeach()
# The prefix made absolute: --prefix may be given relative to the folder
# cmake --install runs in.
set(math_lib_pc_prefix "@math_lib_install_prefix@")
configure_file(cmake/math_lib.pc.in ${CMAKE_CURRENT_BINARY_DIR}/math_lib.pc.in @ONLY)
install(CODE "get_filename_component(math_lib_install_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
              configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/math_lib.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/math_lib.pc\" @ONLY)"
        COMPONENT development)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/math_lib.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

if(WIN32)
  # The ZIP: the programs and their documents, not the library.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};runtime;/")
else()
  # ---- the .deb: one package "stddev" holding all of the above ----------
  set(STDDEV_PACKAGE_MAINTAINER "The stddev developers <stddev-maintainers@example.org>"
      CACHE STRING "The Maintainer field of the .deb")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STDDEV_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "stddev reads real numbers from standard input and prints their sample\n"
      "standard deviation (divisor n - 1) with six decimals: interactively at a\n"
      "terminal, one answer per line, or over a whole file or pipe. Every\n"
      "arithmetic step is a call of its small library math_lib, one IEEE double\n"
      "operation in a fixed order. stddev-testdata writes random test data.\n"
      "The static library math_lib, its header, its CMake package and its pkg-config\n"
      "file are included.")
  string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Depends from the shared libraries the executables really link
  # (libc, libstdc++, ...), by dpkg-shlibdeps of dpkg-dev.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # libedit is loaded with dlopen, unseen by dpkg-shlibdeps, so it is named
  # here, and CPack adds the libraries found to it. A Depends, not a
  # Recommends: line editing is how the program is used at a terminal; the
  # plain reader there only keeps a session going when libedit is broken.
  # 3.1-20140620 is the first libedit2 with el_wgets, the newest function
  # the line editor calls (by the package's symbols file).
  if(STDDEV_HAVE_LIBEDIT)
    if(STDDEV_LIBEDIT_SONAME STREQUAL "libedit.so.2")
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "libedit2 (>= 3.1-20140620-0)")
    else()
      message(WARNING "libedit's soname is ${STDDEV_LIBEDIT_SONAME}, not libedit.so.2: "
                      "the .deb does not name the package that holds it")
    endif()
  endif()
  # Only a caller of math_lib needs Boost's headers.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libboost-dev (>= 1.74)")
  set(CPACK_STRIP_FILES ON)

  find_program(STDDEV_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(STDDEV_DPKG_SHLIBDEPS)
    list(APPEND CPACK_GENERATOR DEB)
  else()
    message(STATUS "dpkg-shlibdeps not found (Debian package dpkg-dev): the package target makes no .deb")
  endif()
endif()

include(CPack)
