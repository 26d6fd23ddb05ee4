# The notices the packaged programs owe, from packaging/notices/: each
# file there is paragraphs of Debian's copyright format (a Comment naming
# what is covered, a License and its text), "#" lines aside.
#   stddev_notices_dep5(VAR NAME...)   the paragraphs as they are, for copyright
#   stddev_notices_plain(VAR NAME...)  as plain text, for LICENSE.txt
# tools/check-notices checks that every library linked in, and every
# header compiled in, is named in what they make.

function(stddev_notice_paragraphs var name)
  set(file ${PROJECT_SOURCE_DIR}/packaging/notices/${name}.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(REGEX REPLACE "(^|\n)#[^\n]*" "" text "${text}")
  string(STRIP "${text}" text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(stddev_notices_dep5 var)
  set(out "")
  foreach(name ${ARGN})
    stddev_notice_paragraphs(text ${name})
    string(APPEND out "\n${text}\n")
  endforeach()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

# A paragraph as plain text: the comment, a line naming the license, a
# blank line, the license text; continuation lines lose their leading
# space and " ." lines become blank.
function(stddev_notices_plain var)
  set(out "")
  foreach(name ${ARGN})
    stddev_notice_paragraphs(text ${name})
    string(REGEX REPLACE "\nLicense: ([^\n]*)" "\n\nLicense: \\1\n" text "${text}")
    string(REGEX REPLACE "(^|\n)Comment: " "\\1" text "${text}")
    string(REGEX REPLACE "\n \\.(\n|$)" "\n\\1" text "${text}")
    string(REGEX REPLACE "\n \\.(\n|$)" "\n\\1" text "${text}")
    string(REGEX REPLACE "\n " "\n" text "${text}")
    string(REPLACE "\n\n\n" "\n\n" text "${text}")
    string(APPEND out "\n------------------------------------------------------------------------\n\n${text}\n")
  endforeach()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

# The texts GCC's runtime libraries are under, for a package that links
# them in: the GCC Runtime Library Exception, version 3.1, and the GNU
# General Public License, version 3, as Debian installs them (the
# exception inside the copyright file of the cross compiler's
# gcc-mingw-w64-base, the license in base-files' common-licenses), each
# after a rule as stddev_notices_plain puts one.
set(STDDEV_GCC_RUNTIME_COPYRIGHT /usr/share/doc/gcc-mingw-w64-base/copyright CACHE FILEPATH
    "the copyright file that holds the GCC Runtime Library Exception")
set(STDDEV_GPL3_TEXT /usr/share/common-licenses/GPL-3 CACHE FILEPATH "the GNU General Public License, version 3")
function(stddev_gcc_runtime_texts var)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${STDDEV_GCC_RUNTIME_COPYRIGHT} ${STDDEV_GPL3_TEXT})
  file(READ ${STDDEV_GCC_RUNTIME_COPYRIGHT} copyright)
  set(first "GCC RUNTIME LIBRARY EXCEPTION\n")
  set(last "requirements of the license of GCC.\n")
  string(FIND "${copyright}" "${first}" begin)
  if(begin EQUAL -1)
    message(FATAL_ERROR "${STDDEV_GCC_RUNTIME_COPYRIGHT} holds no GCC Runtime Library Exception")
  endif()
  string(SUBSTRING "${copyright}" ${begin} -1 exception)
  string(FIND "${exception}" "${last}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${STDDEV_GCC_RUNTIME_COPYRIGHT}: the GCC Runtime Library Exception does not end as version 3.1")
  endif()
  string(LENGTH "${last}" last_length)
  math(EXPR end "${end} + ${last_length}")
  string(SUBSTRING "${exception}" 0 ${end} exception)
  file(READ ${STDDEV_GPL3_TEXT} gpl)
  if(NOT gpl MATCHES "^[ \t]*GNU GENERAL PUBLIC LICENSE\n[ \t]*Version 3,")
    message(FATAL_ERROR "${STDDEV_GPL3_TEXT} is not the GNU General Public License, version 3")
  endif()
  set(rule "\n------------------------------------------------------------------------\n\n")
  set(${var} "${rule}${exception}${rule}${gpl}" PARENT_SCOPE)
endfunction()
