# Formats the manual page with every groff warning switched on and fails on
# any message: cmake -DMAN_PAGE=path/tolvane.1 -P check_man_page.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "groff is missing: install Debian's groff-base")
endif()
execute_process(COMMAND ${GROFF} -ww -z -man -Tutf8 ${MAN_PAGE}
                RESULT_VARIABLE status
                ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -ww -man on ${MAN_PAGE} ended with status ${status}:\n${warnings}")
endif()
message(STATUS "groff -ww -man: no warnings on ${MAN_PAGE}")
