# Installs the build tree into a fresh prefix and checks what a user finds
# there: the program, which runs and shows its help screen, the bash
# completion, the manual page, which renders without a single warning when a
# roff renderer is at hand, the documents, whose links work there, and with
# PDF output the module that draws the PDFs.
#
#   cmake -DBUILD_DIR=<build tree> -DPREFIX=<scratch prefix> [-DEMULATOR=<command>] [-DPDF_OUTPUT=TRUE]
#         -P install_test.cmake
#
# EMULATOR (a list) runs the program of a cross build.

foreach(variable BUILD_DIR PREFIX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install_test: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE install_status OUTPUT_VARIABLE install_output ERROR_VARIABLE install_output)
if(NOT install_status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${install_status}):\n${install_output}")
endif()

set(program "${PREFIX}/bin/gridlay")
set(manual_page "${PREFIX}/share/man/man1/gridlay.1")
set(completion "${PREFIX}/share/bash-completion/completions/gridlay")
foreach(installed "${program}" "${manual_page}" "${completion}")
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "not installed: ${installed}\n${install_output}")
  endif()
endforeach()

# The installed program is the real one: without arguments it writes the help
# screen, which opens with a rule of 79 "=", and ends with status 0.
execute_process(
  COMMAND ${EMULATOR} "${program}"
  RESULT_VARIABLE help_status OUTPUT_VARIABLE help_output ERROR_VARIABLE help_errors)
string(REPEAT "=" 79 help_rule)
string(FIND "${help_output}" "${help_rule}\n" rule_position)
if(NOT help_status EQUAL 0 OR NOT rule_position EQUAL 0 OR NOT help_errors STREQUAL "")
  message(FATAL_ERROR "the installed program gave no help screen (status ${help_status}):\n"
                      "${help_output}${help_errors}")
endif()

# With PDF output the installed program finds its drawing module where it was
# installed, relative to itself, and draws a PDF with it.
if(PDF_OUTPUT)
  file(WRITE "${PREFIX}/pdf_test.csv" "1,2\n")
  execute_process(
    COMMAND ${EMULATOR} "${program}" --pdf=- pdf_test.csv 3 4 WORKING_DIRECTORY "${PREFIX}"
    RESULT_VARIABLE pdf_status OUTPUT_VARIABLE pdf_output ERROR_VARIABLE pdf_errors)
  string(FIND "${pdf_output}" "%PDF-" pdf_position)
  if(NOT pdf_status EQUAL 0 OR NOT pdf_position EQUAL 0)
    message(FATAL_ERROR "the installed program drew no PDF (status ${pdf_status}):\n${pdf_errors}")
  endif()
endif()

# The manual page renders cleanly: every warning counts as a failure.
set(renderers 0)
find_program(groff_program groff)
if(groff_program)
  math(EXPR renderers "${renderers} + 1")
  execute_process(
    COMMAND "${groff_program}" -man -Tutf8 -ww -z "${manual_page}"
    RESULT_VARIABLE render_status OUTPUT_VARIABLE render_output ERROR_VARIABLE render_output)
  if(NOT render_status EQUAL 0 OR NOT render_output STREQUAL "")
    message(FATAL_ERROR "groff finds fault with gridlay.1 (${render_status}):\n${render_output}")
  endif()
endif()
find_program(mandoc_program mandoc)
if(mandoc_program)
  math(EXPR renderers "${renderers} + 1")
  execute_process(
    COMMAND "${mandoc_program}" -Tlint -W warning "${manual_page}"
    RESULT_VARIABLE render_status OUTPUT_VARIABLE render_output ERROR_VARIABLE render_output)
  if(NOT render_status EQUAL 0 OR NOT render_output STREQUAL "")
    message(FATAL_ERROR "mandoc finds fault with gridlay.1 (${render_status}):\n${render_output}")
  endif()
endif()
if(renderers EQUAL 0)
  message(STATUS "no roff renderer found: the manual page was not rendered")
endif()

# The documents: every relative link of an installed Markdown document leads
# to an installed file, and the manual page names the documents' place
# and the completion's under this prefix.
set(doc_dir "${PREFIX}/share/doc/gridlay")
file(GLOB_RECURSE documents "${doc_dir}/*.md")
if(NOT documents)
  message(FATAL_ERROR "no documents installed in ${doc_dir}")
endif()
set(broken "")
foreach(document ${documents})
  file(READ "${document}" text)
  get_filename_component(folder "${document}" DIRECTORY)
  # Square brackets would hold a list together: a link's "](" becomes "<(".
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" "<" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REGEX MATCHALL "<\\([^)]+\\)" links "${text}")
  foreach(link ${links})
    string(REGEX REPLACE "^<\\(([^)#]*).*$" "\\1" target "${link}")
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue()  # an anchor in the same document, or a web address
    endif()
    if(NOT EXISTS "${folder}/${target}")
      file(RELATIVE_PATH shown "${doc_dir}" "${document}")
      string(APPEND broken "  ${shown}: ${target}\n")
    endif()
  endforeach()
endforeach()
if(NOT broken STREQUAL "")
  message(FATAL_ERROR "links that lead nowhere where the documents are installed:\n${broken}")
endif()

file(READ "${PREFIX}/share/man/man1/gridlay.1" page)
string(FIND "${page}" "${doc_dir}/" named)
if(named EQUAL -1)
  message(FATAL_ERROR "the manual page does not name ${doc_dir}/")
endif()
# The same for the bash completion's place, whose "-" roff spells "\-".
string(FIND "${page}" "${PREFIX}/share/bash\\-completion/completions/gridlay" named)
string(FIND "${page}" "/usr/share/bash\\-completion/" usr_named)
if(named EQUAL -1 OR NOT usr_named EQUAL -1)
  message(FATAL_ERROR "the manual page does not name ${completion} (or still names /usr's)")
endif()

file(REMOVE_RECURSE "${PREFIX}")
