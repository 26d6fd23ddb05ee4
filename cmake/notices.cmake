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
