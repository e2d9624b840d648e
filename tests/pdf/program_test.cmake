# The program as built: it links none of the libraries that draw PDFs, it
# draws a PDF through the module made next to it, and copied alone into a
# folder of its own it still prints a table, while --pdf there ends with the
# places it looked in for the module and writes nothing.
#
#   cmake -DPROGRAM=<gridlay> -DEXAMPLES=<examples folder> -DWORK_DIR=<scratch directory>
#         -DMODULE_NAME=<module file name> -DFROM_PROGRAM=<installed module folder from the program's>
#         [-DREADELF=<readelf>] -P program_test.cmake

foreach(variable PROGRAM EXAMPLES WORK_DIR MODULE_NAME FROM_PROGRAM)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "program_test: ${variable} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/alone")
file(REAL_PATH "${WORK_DIR}" work)

# What the program needs to start: the C library, and nothing that draws.
if(READELF)
  execute_process(COMMAND "${READELF}" -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
  if(NOT status EQUAL 0 OR needed STREQUAL "")
    message(FATAL_ERROR "readelf read no needed libraries of ${PROGRAM} (${status}):\n${dynamic}")
  endif()
  foreach(entry ${needed})
    if(entry MATCHES "cairo|pango|fontconfig|glib|gobject|harfbuzz|freetype")
      message(FATAL_ERROR "the program links a library of the PDF output's drawing: ${entry}")
    endif()
  endforeach()
endif()

set(data "${EXAMPLES}/staff.csv")
set(layout "${EXAMPLES}/staff.frm")

# Next to its module, the program draws the PDF.
execute_process(COMMAND "${PROGRAM}" --pdf "${work}/list.pdf" "${data}" "${layout}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(EXISTS "${work}/list.pdf")
  file(READ "${work}/list.pdf" head LIMIT 5)
endif()
if(NOT status EQUAL 0 OR NOT output STREQUAL "" OR NOT errors STREQUAL "" OR NOT head MATCHES "^%PDF-")
  message(FATAL_ERROR "the build's program drew no PDF (status ${status}):\n${output}${errors}")
endif()

# Alone, it prints the same table as text ...
execute_process(COMMAND "${PROGRAM}" "${data}" "${layout}" RESULT_VARIABLE status OUTPUT_VARIABLE table)
file(COPY "${PROGRAM}" DESTINATION "${work}/alone")
get_filename_component(name "${PROGRAM}" NAME)
set(alone "${work}/alone/${name}")
execute_process(COMMAND "${alone}" "${data}" "${layout}"
                RESULT_VARIABLE alone_status OUTPUT_VARIABLE alone_table ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT alone_status EQUAL 0 OR NOT alone_table STREQUAL table OR NOT errors STREQUAL "")
  message(FATAL_ERROR "the program alone printed another table (status ${alone_status}):\n${alone_table}${errors}")
endif()

# ... and --pdf says where it looked for the module, and writes nothing.
execute_process(COMMAND "${alone}" --pdf "${work}/alone.pdf" "${data}" "${layout}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(want "gridlay: no PDF output: the module that draws PDFs is not installed (looked for "
         "${work}/alone/${MODULE_NAME}, ${work}/alone/${FROM_PROGRAM}/${MODULE_NAME})\n")
string(CONCAT want ${want})
if(NOT status EQUAL 1 OR NOT output STREQUAL "" OR NOT errors STREQUAL want OR EXISTS "${work}/alone.pdf")
  message(FATAL_ERROR "the program alone, asked for a PDF (status ${status}):\n${output}${errors}\nwanted:\n${want}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
