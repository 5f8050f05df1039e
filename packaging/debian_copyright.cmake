# Writes the Debian copyright file in the machine-readable format from the
# project's LICENSE (MIT, which Debian names Expat):
#   cmake -DLICENSE=LICENSE -DOUTPUT=copyright -DCONTACT="Name <address>" -P debian_copyright.cmake
file(STRINGS ${LICENSE} lines)
set(holders "")
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holders "${CMAKE_MATCH_1}")
  elseif(holders STREQUAL "")
    # The title above the copyright line is not part of the license text.
  elseif(line STREQUAL "")
    string(APPEND text " .\n")
  else()
    string(APPEND text " ${line}\n")
  endif()
endforeach()
if(holders STREQUAL "" OR text STREQUAL "")
  message(FATAL_ERROR "${LICENSE} has no line \"Copyright (c) YEAR HOLDERS\" followed by the license text")
endif()
# The empty line right after the copyright line.
string(REGEX REPLACE "^ \\.\n" "" text "${text}")
file(WRITE ${OUTPUT}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: tolvane\n"
  "Upstream-Contact: ${CONTACT}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: Expat\n"
  "${text}")
