# The generated CP932 data is what its script makes: tools/make-cp932-tables
# runs again into the build tree, and its output must be the bytes of
# src/text/text_cp932_data.hpp. Skipped (with the reason) where there is no
# python3 or the C library's iconv has no CP932 converter.
#
#   cmake -DPYTHON=<python3 or empty> -DSCRIPT=<tools/make-cp932-tables>
#         -DDATA=<src/text/text_cp932_data.hpp> -DOUTPUT=<file in the build tree>
#         -P cp932_tables_test.cmake

foreach(variable SCRIPT DATA OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "cp932_tables_test: ${variable} is not set")
  endif()
endforeach()
if(NOT PYTHON)
  message("cp932 tables test skipped: no python3 to run ${SCRIPT}")
  return()
endif()

file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" "${OUTPUT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 77)
  message("cp932 tables test skipped: ${output}")
  return()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-cp932-tables failed (status ${status}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${DATA}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${DATA} is not what tools/make-cp932-tables makes now; "
    "compare it with ${OUTPUT}, and if the change is meant, run the script and commit its output")
endif()
