# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the files installed for the Debian
# package, before it is made: the manual page and the changelog compressed
# as Debian wants them (gzip -9n: no name, no time stamp), and the lintian
# overrides put in place. A plain "cmake --install" keeps them as they are.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
find_program(gzip_program gzip REQUIRED)
file(GLOB_RECURSE to_compress "${root}/*/share/man/man1/gridlay.1" "${root}/*/share/doc/gridlay/changelog")
foreach(file ${to_compress})
  execute_process(COMMAND "${gzip_program}" -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endforeach()
file(GLOB doc_dirs LIST_DIRECTORIES true "${root}/*/share/doc/gridlay")
foreach(doc_dir ${doc_dirs})
  get_filename_component(share "${doc_dir}/../.." ABSOLUTE)
  file(MAKE_DIRECTORY "${share}/lintian/overrides")
  file(COPY_FILE "${CPACK_GRIDLAY_LINTIAN_OVERRIDES}" "${share}/lintian/overrides/gridlay")
endforeach()
