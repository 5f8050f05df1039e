# Formats each manual page with every groff warning switched on and fails on
# any message:
#   cmake -DMAN_PAGES=path/tolvane.1,path/tolvane-archiver.1 -P check_man_page.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "groff is missing: install Debian's groff-base")
endif()
string(REPLACE "," ";" pages "${MAN_PAGES}")
if(pages STREQUAL "")
  message(FATAL_ERROR "no manual page given: -DMAN_PAGES=page.1,page.1")
endif()
foreach(page ${pages})
  execute_process(COMMAND ${GROFF} -ww -z -man -Tutf8 ${page}
                  RESULT_VARIABLE status
                  ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff -ww -man on ${page} ended with status ${status}:\n${warnings}")
  endif()
  message(STATUS "groff -ww -man: no warnings on ${page}")
endforeach()
