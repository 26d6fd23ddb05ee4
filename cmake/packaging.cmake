# The programs' install rules and the packages, for this project built on
# its own (math_lib's rules are cmake/math_lib_install.cmake):
#   cmake --install BUILD_DIR --prefix DIR    the GNU layout under DIR
#   cpack -G DEB (in BUILD_DIR)                two Debian packages:
#     stddev            the programs, their manual pages, copyright, changelog
#     libmath-lib-dev   math_lib (the component development)
#   cmake --build BUILD_DIR --target package  the same; on Windows the ZIP
# On Windows the programs and their documents lie side by side at the top,
# as in the ZIP, which holds only them (the component runtime).
set(CPACK_PACKAGE_NAME stddev)
set(CPACK_PACKAGE_VENDOR "The stddev developers")
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The packaged executables carry no debug information; the build tree's
# keep theirs.
set(CPACK_STRIP_FILES ON)
set(stddev_packaging_dir ${PROJECT_BINARY_DIR}/packaging)
include(cmake/notices.cmake)

if(WIN32)
  # ---- the ZIP: stddev.exe, stddev-testdata.exe, README.txt, LICENSE.txt ---
  # The documents with Windows line ends, for Notepad and the like.
  configure_file(packaging/windows/README.txt ${stddev_packaging_dir}/README.txt @ONLY NEWLINE_STYLE CRLF)
  # The project's license, then the notices of what the executables hold.
  file(READ LICENSE stddev_license)
  stddev_notices_plain(stddev_notices fast_float boost gcc ryu mingw-w64 winpthreads)
  # GCC's runtime is linked in, so its license and exception go with it,
  # at the end, rather than where a Debian system keeps them.
  string(REGEX REPLACE "On Debian systems [^.]*\\." "The texts of both follow at the end of this file."
         stddev_notices_windows "${stddev_notices}")
  if(stddev_notices_windows STREQUAL stddev_notices)
    message(FATAL_ERROR "packaging/notices/gcc.txt: no sentence \"On Debian systems ...\" to replace")
  endif()
  stddev_gcc_runtime_texts(stddev_gcc_texts)
  string(APPEND stddev_notices_windows "${stddev_gcc_texts}")
  # @ONLY: the texts are substituted already; a notice holding ${...} stays as
  # it is.
  file(CONFIGURE OUTPUT ${stddev_packaging_dir}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF CONTENT
       "${stddev_license}\nTHIRD-PARTY COMPONENTS\n\nstddev.exe and stddev-testdata.exe also hold code of the components\nbelow, each under its own license.\n${stddev_notices_windows}")
  install(TARGETS stddev stddev-testdata RUNTIME DESTINATION . COMPONENT runtime)
  install(FILES ${stddev_packaging_dir}/README.txt ${stddev_packaging_dir}/LICENSE.txt
          DESTINATION . COMPONENT runtime)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};runtime;/")
  include(CPack)
  return()
endif()

# ---- the programs, their manual pages and documents ------------------------
install(TARGETS stddev stddev-testdata RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# Manual pages and the changelog are installed compressed, as Debian has
# them: gzip -9n, no name or time stamp inside, so the same sources give
# the same bytes.
find_program(STDDEV_GZIP gzip REQUIRED)
function(stddev_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${STDDEV_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
stddev_gzip(${PROJECT_SOURCE_DIR}/man/stddev.1 ${stddev_packaging_dir}/stddev.1.gz)
stddev_gzip(${PROJECT_SOURCE_DIR}/man/stddev-testdata.1 ${stddev_packaging_dir}/stddev-testdata.1.gz)
stddev_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${stddev_packaging_dir}/changelog.gz)
add_custom_target(stddev_compressed_documents ALL DEPENDS
  ${stddev_packaging_dir}/stddev.1.gz ${stddev_packaging_dir}/stddev-testdata.1.gz
  ${stddev_packaging_dir}/changelog.gz)
install(FILES ${stddev_packaging_dir}/stddev.1.gz ${stddev_packaging_dir}/stddev-testdata.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

# The changelog's newest entry is this version's.
file(STRINGS packaging/debian/changelog stddev_changelog_top LIMIT_COUNT 1)
if(NOT stddev_changelog_top MATCHES "^stddev \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the first entry is not version ${PROJECT_VERSION}: "
                      "${stddev_changelog_top}")
endif()

set(STDDEV_PACKAGE_MAINTAINER "The stddev developers <stddev-maintainers@example.org>"
    CACHE STRING "The Maintainer field of the .deb packages, the contact in copyright")
# copyright in Debian's machine-readable format, the license text taken
# from LICENSE: its lines indented by one space, an empty one as " .".
file(READ LICENSE stddev_license)
if(NOT stddev_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) ...\" followed by the license text")
endif()
set(stddev_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" stddev_license_text)
string(REPLACE "\n\n" "\n.\n" stddev_license_text "${stddev_license_text}")
string(REPLACE "\n" "\n " stddev_license_text " ${stddev_license_text}")
stddev_notices_dep5(stddev_third_party_notices fast_float boost gcc)
configure_file(packaging/debian/copyright.in ${stddev_packaging_dir}/copyright @ONLY)

# Each package has its own copy of both, under /usr/share/doc/PACKAGE.
install(FILES ${stddev_packaging_dir}/copyright ${stddev_packaging_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(FILES ${stddev_packaging_dir}/copyright ${stddev_packaging_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libmath-lib-dev COMPONENT development)

# ---- the .deb packages: one for each component -----------------------------
# Configured with -DCMAKE_INSTALL_PREFIX=/usr, as Debian builds, the library
# lies in Debian's multiarch folder (lib/x86_64-linux-gnu/ and the like).
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STDDEV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE stddev)
# Files 0644 and folders 0755, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Checks before cpack makes a .deb (cmake/cpack_project_config.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project_config.cmake)

# The programs. Each description's first line is its package's summary
# (no ";" in them: a CMake list would lose it).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME stddev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION math)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "sample standard deviation of numbers from files or standard input\n"
    "stddev reads real numbers from the files named on its command line, or\n"
    "from standard input, and prints their sample standard deviation\n"
    "(divisor n - 1) with six decimals. Given files, or fed from a file or a\n"
    "pipe, it pools every number of the input and prints one line, in bounded\n"
    "memory however big the input. At a terminal it prompts and answers line\n"
    "by line. Every arithmetic step is a call of its small library math_lib,\n"
    "one IEEE double operation in a fixed order.\n"
    "stddev-testdata writes three files of random test values.")
string(JOIN "" CPACK_DEBIAN_RUNTIME_DESCRIPTION ${CPACK_DEBIAN_RUNTIME_DESCRIPTION})
# Depends from the shared libraries the executables link (libc6,
# libstdc++6, ...), by dpkg-shlibdeps of dpkg-dev.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# libedit is loaded with dlopen, unseen by dpkg-shlibdeps, so it is named
# here, and CPack adds the libraries found to it. A Depends, not a
# Recommends: line editing is how the program is used at a terminal; the
# plain reader there only keeps a session going when libedit is broken.
# 3.1-20140620 is the first libedit2 with el_wgets, the newest function
# the line editor calls (by the package's symbols file).
if(STDDEV_HAVE_LIBEDIT)
  if(STDDEV_LIBEDIT_SONAME STREQUAL "libedit.so.2")
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libedit2 (>= 3.1-20140620-0)")
  else()
    message(WARNING "libedit's soname is ${STDDEV_LIBEDIT_SONAME}, not libedit.so.2: "
                    "the .deb does not name the package that holds it")
  endif()
endif()

# math_lib, named as Debian names the package of a static library's
# development files.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmath-lib-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "exact integer and IEEE double arithmetic for C++20 (static library)\n"
    "math_lib is the small library that stddev is built on: stateless\n"
    "operations (sum, sub, mul, div, abs_v, power, root, factorial) on\n"
    "Number, an exact integer of unbounded width or an IEEE double, each with\n"
    "its own checks and failures.\n"
    "This package holds the header, the static library, the CMake package\n"
    "(find_package(math_lib CONFIG), target math_lib::math_lib) and the\n"
    "pkg-config file.")
string(JOIN "" CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION ${CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION})
# The header includes Boost.Multiprecision, from Boost 1.74 on, as the
# CMake package asks for (cmake/math_libConfig.cmake.in).
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libboost-dev (>= 1.74)")

find_program(STDDEV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT STDDEV_DPKG_SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps not found (Debian package dpkg-dev, which tools/install-deps installs): "
                 "cpack -G DEB will fail")
endif()

include(CPack)
