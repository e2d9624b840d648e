# The generated data of UTF-8 mode is what its script makes: the script
# (tools/make-cp932-tables, tools/make-unicode-tables) runs again into the
# build tree, and its output must be the bytes of the file in src/text/.
# Skipped (with the reason) where there is no python3, or where the script
# finds nothing to make it from (the C library's iconv has no CP932
# converter; Debian's unicode-data is not installed).
#
#   cmake -DPYTHON=<python3 or empty> -DSCRIPT=<tools/make-cp932-tables>
#         -DDATA=<src/text/text_cp932_data.hpp> -DOUTPUT=<file in the build tree>
#         [-DWHAT=<cp932 or unicode>] -P cp932_tables_test.cmake

if(NOT DEFINED WHAT)
  set(WHAT cp932)
endif()
get_filename_component(script_name "${SCRIPT}" NAME)
foreach(variable SCRIPT DATA OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "cp932_tables_test: ${variable} is not set")
  endif()
endforeach()
if(NOT PYTHON)
  message("${WHAT} tables test skipped: no python3 to run ${SCRIPT}")
  return()
endif()

file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" "${OUTPUT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 77)
  message("${WHAT} tables test skipped: ${output}")
  return()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${script_name} failed (status ${status}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${DATA}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${DATA} is not what tools/${script_name} makes now; "
    "compare it with ${OUTPUT}, and if the change is meant, run the script and commit its output")
endif()
