# Writes a text file for the Windows release archive, with CR LF line ends:
# a copy of SOURCE, or the manual page MAN_PAGE formatted by groff as plain
# ASCII text (no escape sequences; -o keeps bullets from being overstruck).
#   cmake -DSOURCE=README.md -DOUTPUT=README.txt -P windows_text.cmake
#   cmake -DMAN_PAGE=doc/tolvane.1 -DOUTPUT=tolvane.txt -P windows_text.cmake
if(DEFINED MAN_PAGE)
  find_program(GROFF groff)
  if(NOT GROFF)
    message(FATAL_ERROR "groff is missing: install Debian's groff-base")
  endif()
  execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u -P-o ${MAN_PAGE}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE text
                  ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff -man -Tascii on ${MAN_PAGE} ended with status ${status}:\n${warnings}")
  endif()
else()
  file(READ ${SOURCE} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
