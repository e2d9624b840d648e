# Checks that the static build's program needs nothing of the system to start:
# no program interpreter and no shared library, so that it runs on any Linux
# distribution of its processor.
#
#   cmake -DPROGRAM=<program> -P static_test.cmake
find_program(readelf_program readelf)
if(NOT readelf_program)
  message(FATAL_ERROR "static_test: readelf (binutils) is not installed")
endif()
execute_process(COMMAND "${readelf_program}" --program-headers --dynamic "${PROGRAM}"
                RESULT_VARIABLE read_status OUTPUT_VARIABLE headers ERROR_VARIABLE headers)
if(NOT read_status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}:\n${headers}")
endif()
foreach(needs "INTERP" "(NEEDED)")
  string(FIND "${headers}" "${needs}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} is not static (${needs}):\n${headers}")
  endif()
endforeach()
