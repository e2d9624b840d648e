# The floor-plan check finds what breaks the plan: a small tree of src/ with
# one include of each kind that it must refuse, and one it must let pass.
#
#   cmake -DSCRIPT=<tools/check-layers> -DWORK_DIR=<scratch folder> -P check_layers_test.cmake

foreach(variable SCRIPT WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_layers_test: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
# Allowed: the driver includes every floor; layout includes the reports.
file(WRITE "${WORK_DIR}/src/text/text.hpp" "#pragma once\n")
file(WRITE "${WORK_DIR}/src/output/report.hpp" "#include \"text/text.hpp\"\n")
file(WRITE "${WORK_DIR}/src/layout/layout.hpp" "#include \"output/report.hpp\"\n")
file(WRITE "${WORK_DIR}/src/cells/cells_internal.hpp" "#include \"layout/layout.hpp\"\n")
file(WRITE "${WORK_DIR}/src/cells/cells.hpp" "#include \"cells/cells_internal.hpp\"\n")
file(WRITE "${WORK_DIR}/src/invocation/invocation.hpp" "#include \"cells/cells.hpp\"\n")
file(WRITE "${WORK_DIR}/src/main.cpp" "#include \"invocation/invocation.hpp\"\n")
# Refused, one line each.
file(WRITE "${WORK_DIR}/src/input/input.hpp"
  "#include \"layout/layout.hpp\"\n"
  "#include \"invocation/invocation.hpp\"\n"      # up to the driver
  "#include \"cells/cells_internal.hpp\"\n"       # another subsystem's private header
  "#include \"input/missing.hpp\"\n")             # no such file
file(WRITE "${WORK_DIR}/src/newfloor/thing.hpp" "#pragma once\n")  # on no floor

execute_process(COMMAND bash "${SCRIPT}" "${WORK_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "check-layers passed a tree that breaks the plan:\n${output}")
endif()
set(expected
  "src/input/input.hpp:2: includes invocation/invocation.hpp (run driver, floor 6) from input (floor 3)"
  "src/input/input.hpp:3: includes cells/cells_internal.hpp (cells, floor 5) from input (floor 3)"
  "src/input/input.hpp:3: includes cells/cells_internal.hpp, private to src/cells/"
  "src/input/input.hpp:4: includes input/missing.hpp, which is no file of src/"
  "src/newfloor/thing.hpp: on no floor"
  "check-layers: 5 include(s) break the floor plan")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "check-layers did not report\n  ${line}\nIt wrote:\n${output}")
  endif()
endforeach()
string(FIND "${output}" "src/input/input.hpp:1:" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "check-layers refused an include that looks down:\n${output}")
endif()
