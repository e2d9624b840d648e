# The Windows zip, in place of the Debian package: gridlay.exe at the top with
# the README and the manual as plain text (gridlay.txt, rendered from
# gridlay.1 by groff when it is there), the other documents under docs/ and
# the examples under examples/.
install(TARGETS gridlay RUNTIME DESTINATION .)
find_program(GRIDLAY_GROFF groff)
if(GRIDLAY_GROFF)
  set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/gridlay.txt)
  add_custom_command(OUTPUT ${manual_text}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${GRIDLAY_GROFF} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/gridlay.1
            -DOUTPUT=${manual_text} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/manual-text.cmake
    DEPENDS gridlay.1 cmake/manual-text.cmake
    COMMENT "Rendering the manual as text")
  add_custom_target(manual_text ALL DEPENDS ${manual_text})
  install(FILES ${manual_text} DESTINATION .)
else()
  message(STATUS "groff not found: the Windows zip holds no text manual")
endif()
install(FILES README.md DESTINATION .)
install(FILES docs/user-guide.md docs/layout-files.md docs/utf8-mode.md docs/decisions.md docs/design.md
  docs/platforms.md DESTINATION docs)
install(DIRECTORY docs/images DESTINATION docs)
install(DIRECTORY examples/ DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME gridlay)
set(CPACK_PACKAGE_VENDOR "GRIDLAY developers")
set(CPACK_PACKAGE_FILE_NAME gridlay-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
