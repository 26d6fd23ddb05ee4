# The version resource and the manifest of each Windows executable, from
# the project's version (packaging/windows/resources.rc.in and
# manifest.xml.in); windres compiles them in.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE stddev_rc_copyright REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" stddev_rc_copyright "${stddev_rc_copyright}")
# The company: the holders without the years.
string(REGEX REPLACE "^[-0-9, ]+" "" stddev_rc_company "${stddev_rc_copyright}")
function(stddev_windows_resources target description)
  set(stddev_rc_name ${target})
  set(stddev_rc_description "${description}")
  set(stddev_rc_manifest ${PROJECT_BINARY_DIR}/windows/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/manifest.xml.in ${stddev_rc_manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/resources.rc.in ${PROJECT_BINARY_DIR}/windows/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/windows/${target}.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/windows/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${stddev_rc_manifest})
endfunction()
