# The floor-plan check finds what breaks the plan: a small tree of src/ with
# one include of each kind that it must refuse, and a floor plan it must let pass.
#
#   cmake -DSCRIPT=<tools/check-layers> -DWORK_DIR=<scratch folder> -P check_layers_test.cmake

foreach(variable SCRIPT WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_layers_test: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
# Allowed: each floor includes the one below it, layout the input's cursor
# as the code does, and the driver sits on top.
file(WRITE "${WORK_DIR}/src/text/text.hpp" "#pragma once\n")
file(WRITE "${WORK_DIR}/src/pdf/pdf.hpp" "#include \"text/text.hpp\"\n")
file(WRITE "${WORK_DIR}/src/output/report.hpp" "#include \"pdf/pdf.hpp\"\n")
file(WRITE "${WORK_DIR}/src/input/cursor.hpp" "#include \"output/report.hpp\"\n")
file(WRITE "${WORK_DIR}/src/layout/layout.hpp" "#include \"input/cursor.hpp\"\n")
file(WRITE "${WORK_DIR}/src/pages/pages.hpp" "#include \"layout/layout.hpp\"\n")
file(WRITE "${WORK_DIR}/src/cells/cells_internal.hpp" "#include \"pages/pages.hpp\"\n")
file(WRITE "${WORK_DIR}/src/cells/cells.hpp" "#include \"cells/cells_internal.hpp\"\n")
file(WRITE "${WORK_DIR}/src/invocation/invocation.hpp" "#include \"cells/cells.hpp\"\n")
file(WRITE "${WORK_DIR}/src/main.cpp" "#include \"invocation/invocation.hpp\"\n")
# Refused, one line each.
file(WRITE "${WORK_DIR}/src/input/input.hpp"
  "#include \"layout/layout.hpp\"\n"             # up one floor
  "#include \"invocation/invocation.hpp\"\n"      # up to the driver
  "#include \"cells/cells_internal.hpp\"\n"       # another subsystem's private header
  "#include \"input/missing.hpp\"\n")             # no such file
file(WRITE "${WORK_DIR}/src/pdf/pdf_drawing.hpp" "#include \"output/report.hpp\"\n")  # up one floor
file(WRITE "${WORK_DIR}/src/newfloor/thing.hpp" "#pragma once\n")  # on no floor

execute_process(COMMAND bash "${SCRIPT}" "${WORK_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "check-layers passed a tree that breaks the plan:\n${output}")
endif()
set(expected
  "src/input/input.hpp:1: includes layout/layout.hpp (layout, floor 4) from input (floor 3)"
  "src/input/input.hpp:2: includes invocation/invocation.hpp (run driver, floor 7) from input (floor 3)"
  "src/input/input.hpp:3: includes cells/cells_internal.hpp (cells, floor 6) from input (floor 3)"
  "src/input/input.hpp:3: includes cells/cells_internal.hpp, private to src/cells/"
  "src/input/input.hpp:4: includes input/missing.hpp, which is no file of src/"
  "src/pdf/pdf_drawing.hpp:1: includes output/report.hpp (reports and output stream, floor 2) from PDF output (floor 1)"
  "src/newfloor/thing.hpp: on no floor"
  # and nothing else: every include of the allowed files looks down
  "check-layers: 7 include(s) break the floor plan")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "check-layers did not report\n  ${line}\nIt wrote:\n${output}")
  endif()
endforeach()
