# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB")
  # Without dpkg-shlibdeps CPack would make the programs' package with the
  # Depends it is given alone, and no libc6 or libstdc++6 in them.
  # A file found must be executable, as CPack's own search wants it.
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW)
  find_program(STDDEV_DPKG_SHLIBDEPS dpkg-shlibdeps)
  cmake_policy(POP)
  if(NOT STDDEV_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "stddev: dpkg-shlibdeps not found, so the .deb would lack its Depends: "
                        "install dpkg-dev (tools/install-deps does)")
  endif()
  # Each package's summary is the first line of its own description;
  # CPack would put the project's summary before both.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
