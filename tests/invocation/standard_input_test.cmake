# The data file alone on standard input: the program reads it twice, the
# second time from its copy in a temporary file, and prints the table that
# the layout --make-layout makes of the same bytes gives.
#
#   cmake -DPROGRAM=gridlay -DWORK_DIR=dir -P standard_input_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(data ${WORK_DIR}/data.csv)
# Lines of several blocks of 64 KiB, and a quoted line break.
string(REPEAT "1234,abcdefghij,\"x\ny\",9999\n" 8000 lines)
file(WRITE ${data} "id,name,memo,amount\n${lines}")

execute_process(COMMAND ${PROGRAM} --header --csv --make-layout - INPUT_FILE ${data}
                OUTPUT_FILE ${WORK_DIR}/layout.frm RESULT_VARIABLE made)
execute_process(COMMAND ${PROGRAM} --header --csv - ${WORK_DIR}/layout.frm INPUT_FILE ${data}
                OUTPUT_FILE ${WORK_DIR}/want RESULT_VARIABLE want)
execute_process(COMMAND ${PROGRAM} --header - INPUT_FILE ${data}
                OUTPUT_FILE ${WORK_DIR}/got ERROR_VARIABLE errors RESULT_VARIABLE got)
if(NOT made EQUAL 0 OR NOT want EQUAL 0 OR NOT got EQUAL 0)
  message(FATAL_ERROR "exit statuses ${made}, ${want}, ${got}: ${errors}")
endif()
file(SIZE ${WORK_DIR}/want want_size)
if(want_size LESS 100000)
  message(FATAL_ERROR "the table is ${want_size} bytes, too short")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/want ${WORK_DIR}/got RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the table from standard input is not the made layout's")
endif()
if(NOT errors STREQUAL "gridlay: laid out as --make-layout would; the layout to edit: gridlay --make-layout --header --csv - > layout.frm\n")
  message(FATAL_ERROR "standard error: ${errors}")
endif()
