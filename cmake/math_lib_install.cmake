# math_lib for other callers, installed the same everywhere, the Windows
# cross build included, and when this project is taken in by another one:
#   include/math_lib/   the header
#   lib/                the static library
#   lib/cmake/math_lib/ the CMake package: find_package(math_lib CONFIG)
#   lib/pkgconfig/      math_lib.pc, for builds without CMake
# (lib/ is GNUInstallDirs' CMAKE_INSTALL_LIBDIR). All in the component
# development, the Debian package libmath-lib-dev.
include(CMakePackageConfigHelpers)

set(math_lib_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/math_lib)
install(TARGETS math_lib EXPORT math_lib_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/src/math_lib/include/math_lib/math_lib.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/math_lib COMPONENT development)
install(EXPORT math_lib_targets NAMESPACE math_lib:: FILE math_libTargets.cmake
        DESTINATION ${math_lib_cmake_dir} COMPONENT development)
# The build tree is a package too, with the same config file beside it:
# find_package(math_lib CONFIG) with math_lib_DIR set to the build folder.
export(EXPORT math_lib_targets NAMESPACE math_lib:: FILE ${PROJECT_BINARY_DIR}/math_libTargets.cmake)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/math_libConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/math_libConfig.cmake
                              INSTALL_DESTINATION ${math_lib_cmake_dir})
# The library follows the program's version; a new major one may change it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/math_libConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/math_libConfig.cmake
              ${PROJECT_BINARY_DIR}/math_libConfigVersion.cmake
        DESTINATION ${math_lib_cmake_dir} COMPONENT development)

# ---- pkg-config --cflags --libs math_lib ------------------------------------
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
configure_file(${PROJECT_SOURCE_DIR}/cmake/math_lib.pc.in ${PROJECT_BINARY_DIR}/math_lib.pc.in @ONLY)
install(CODE "get_filename_component(math_lib_install_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
              configure_file(\"${PROJECT_BINARY_DIR}/math_lib.pc.in\" \"${PROJECT_BINARY_DIR}/math_lib.pc\" @ONLY)"
        COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/math_lib.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
