# Renders the manual page as plain UTF-8 text with CR LF line ends, for the
# Windows zip: no overstrike, no colour, no escape sequence.
#
#   cmake -DGROFF=<groff> -DSOURCE=gridlay.1 -DOUTPUT=gridlay.txt -P manual-text.cmake
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -P-cbou ${SOURCE}
  RESULT_VARIABLE render_status OUTPUT_VARIABLE text ERROR_VARIABLE render_errors)
if(NOT render_status EQUAL 0 OR NOT render_errors STREQUAL "")
  message(FATAL_ERROR "groff could not render ${SOURCE} (${render_status}):\n${render_errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
