# Builds the Windows zip of the build tree with CPack and checks what a user
# finds in it: the program, which runs (under the emulator given) and shows
# its help screen, the README, the manual as text when groff made one, the
# documents and the examples.
#
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch directory> -DEMULATOR=<command> -P zip_test.cmake

foreach(variable BUILD_DIR WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "zip_test: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_CPACK_COMMAND}" -G ZIP -B "${WORK_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake"
  RESULT_VARIABLE pack_status OUTPUT_VARIABLE pack_output ERROR_VARIABLE pack_output)
file(GLOB archives "${WORK_DIR}/gridlay-*-windows-x86_64.zip")
list(LENGTH archives archive_count)
if(NOT pack_status EQUAL 0 OR NOT archive_count EQUAL 1)
  message(FATAL_ERROR "cpack made no single Windows zip (${pack_status}):\n${pack_output}")
endif()

set(unpacked "${WORK_DIR}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archives}" WORKING_DIRECTORY "${unpacked}"
                RESULT_VARIABLE unpack_status)
file(GLOB top "${unpacked}/gridlay-*-windows-x86_64")
set(expected gridlay.exe README.md docs/user-guide.md docs/utf8-mode.md examples/staff.csv examples/staff.frm
             examples/utf8/staff.csv)
if(EXISTS "${BUILD_DIR}/gridlay.txt")
  list(APPEND expected gridlay.txt)
endif()
foreach(path ${expected})
  if(NOT unpack_status EQUAL 0 OR NOT EXISTS "${top}/${path}")
    file(GLOB_RECURSE contents RELATIVE "${unpacked}" "${unpacked}/*")
    message(FATAL_ERROR "${path} is not in the zip:\n${contents}")
  endif()
endforeach()

# The program in the zip is the real one: without arguments it writes the
# help screen, which opens with a rule of 79 "=", and ends with status 0
# (execute_process gives its CR LF as LF).
execute_process(
  COMMAND ${EMULATOR} "${top}/gridlay.exe"
  RESULT_VARIABLE help_status OUTPUT_VARIABLE help_output ERROR_VARIABLE help_errors)
string(REPEAT "=" 79 help_rule)
string(FIND "${help_output}" "${help_rule}\n" rule_position)
if(NOT help_status EQUAL 0 OR NOT rule_position EQUAL 0)
  message(FATAL_ERROR "the zip's program gave no help screen (status ${help_status}):\n"
                      "${help_output}${help_errors}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
