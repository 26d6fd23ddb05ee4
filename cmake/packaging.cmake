# Install rules, the CMake package of math_lib and the CPack packages.
#   cmake --install BUILD_DIR --prefix DIR     the GNU layout under DIR
#   cpack -G DEB (in BUILD_DIR)                 stddev_VERSION_ARCH.deb
# On Windows only the ZIP of CMakeLists.txt is made, with its own flat layout.
include(CMakePackageConfigHelpers)

set(CPACK_PACKAGE_NAME stddev)
set(CPACK_PACKAGE_VENDOR "The stddev developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)

if(NOT WIN32)
  # ---- the programs, their manual pages and documents --------------------
  install(TARGETS stddev stddev-testdata
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(FILES man/stddev.1 man/stddev-testdata.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  install(FILES README.md LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

  # ---- math_lib for other callers: find_package(math_lib CONFIG) ---------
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
  set(math_lib_pc_prefix "@CMAKE_INSTALL_PREFIX@")
  configure_file(cmake/math_lib.pc.in ${CMAKE_CURRENT_BINARY_DIR}/math_lib.pc.in @ONLY)
  install(CODE "configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/math_lib.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/math_lib.pc\" @ONLY)"
          COMPONENT development)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/math_lib.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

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
  # (libstdc++, libedit, ...), by dpkg-shlibdeps of dpkg-dev.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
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
