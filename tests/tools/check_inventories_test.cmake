# The inventory check finds what no header lists: a small tree of src/ with
# objects that an inventory names, objects the program cannot change, and one
# of each kind that no inventory names.
#
#   cmake -DPYTHON=<python3> -DSCRIPT=<tools/check-inventories> -DWORK_DIR=<scratch folder> -P check_inventories_test.cmake

foreach(variable PYTHON SCRIPT WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_inventories_test: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/src/pages/pages.hpp"
  "// Run state: page_state (pages_page.cpp).\n"
  "// Process caches: laid_out_rules.\n"
  "#pragma once\n"
  "// shown_later: named below the opening comment, so in no inventory\n")
file(WRITE "${WORK_DIR}/src/pages/pages_page.cpp"
  "namespace gridlay {\n"
  "page_state_record page_state;\n"                                     # named
  "std::array<laid_out_rule, rule_count + 1> laid_out_rules{};\n"       # named
  "constexpr std::size_t copy_chunk_size = 16;\n"                       # cannot change
  "const std::array<char, 2> marks{};\n"                                # cannot change
  "const char* const mark_names[] = {\"a\"};\n"                         # cannot change
  "void close_row();\n"                                                 # a function
  "std::array<char, group_value_size> group_value_shown;\n"             # line 8: unnamed
  "const break_lookup_record* run_lookup = nullptr;\n"                  # line 9: unnamed pointer to const
  "std::string_view words_of()\n"
  "{\n"
  "  static bounded_text<16> words;\n"                                  # line 12: unnamed static of a function
  "  return words.view();\n"
  "}\n"
  "std::size_t shown_later = 0;\n"                                      # line 15: unnamed
  "}\n")

execute_process(COMMAND "${PYTHON}" "${SCRIPT}" "${WORK_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "check-inventories passed a tree with objects in no inventory:\n${output}")
endif()
set(expected
  "src/pages/pages_page.cpp:8: group_value_shown is in no inventory of src/pages/"
  "src/pages/pages_page.cpp:9: run_lookup is in no inventory of src/pages/"
  "src/pages/pages_page.cpp:12: words is in no inventory of src/pages/"
  "src/pages/pages_page.cpp:15: shown_later is in no inventory of src/pages/"
  # and nothing else: the named objects and those that cannot change pass
  "check-inventories: 4 process-wide object(s) in no header's inventory")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "check-inventories did not report\n  ${line}\nIt wrote:\n${output}")
  endif()
endforeach()
