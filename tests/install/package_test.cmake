# Builds the Debian package of the build tree with CPack and checks its
# control data, its contents and, where lintian is installed, that lintian
# finds no error in it: the program and the manual page under /usr,
# no dependency beyond the C and C++ runtime libraries and (in a build with
# PDF output) the libraries that draw PDFs, and the recommended fonts. In a
# build with PDF output the package holds the module that draws PDFs, and
# depends on the libraries the module needs.
#
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch directory> [-DPDF_OUTPUT=TRUE]
#         [-DPDF_MODULE=<the module's path under the prefix>] -P package_test.cmake

find_program(dpkg_deb_program dpkg-deb)
if(NOT dpkg_deb_program)
  message("package test skipped: dpkg-deb is not installed")
  return()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB -B "${WORK_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake"
  RESULT_VARIABLE pack_status OUTPUT_VARIABLE pack_output ERROR_VARIABLE pack_output)
file(GLOB packages "${WORK_DIR}/gridlay_*.deb")
list(LENGTH packages package_count)
if(NOT pack_status EQUAL 0 OR NOT package_count EQUAL 1)
  message(FATAL_ERROR "cpack made no single gridlay package (${pack_status}):\n${pack_output}")
endif()

foreach(field Package Maintainer Depends Recommends)
  execute_process(COMMAND "${dpkg_deb_program}" --field "${packages}" ${field}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(control_${field} "${value}")
endforeach()
# The maintainer with an address, as a distribution asks for one.
if(NOT control_Package STREQUAL "gridlay" OR NOT control_Maintainer MATCHES "^GRIDLAY developers <[^ <>]+@[^ <>]+>$")
  message(FATAL_ERROR "wrong control data: Package '${control_Package}', Maintainer '${control_Maintainer}'")
endif()
# Every dependency is one of the runtime libraries (the sanitizer build adds
# its own runtime libraries) or one of the PDF output's.
string(REPLACE "," ";" dependencies "${control_Depends}")
foreach(dependency ${dependencies})
  string(REGEX REPLACE "^ *([^ (]+).*$" "\\1" name "${dependency}")
  if(NOT name MATCHES "^(libc6|libgcc-s1|libstdc\\+\\+6|libasan[0-9]*|libubsan[0-9]*)$" AND
     NOT name MATCHES "^(libcairo2|libpango-1\\.0-0|libpangocairo-1\\.0-0|libfontconfig1|libglib2\\.0-0|libgobject-2\\.0-0|libfreetype6|libharfbuzz0b)$")
    message(FATAL_ERROR "unexpected dependency '${name}' in: ${control_Depends}")
  endif()
endforeach()
# A build with PDF output recommends the PDF's default fonts; the module
# brings the dependencies on the libraries that draw.
if(PDF_OUTPUT AND NOT control_Recommends MATCHES "fonts-ipafont-gothic")
  message(FATAL_ERROR "the package does not recommend fonts-ipafont-gothic: '${control_Recommends}'")
endif()
if(PDF_MODULE AND NOT (control_Depends MATCHES "(^|, )libcairo2( |,|$)" AND control_Depends MATCHES "(^|, )libpango-1\\.0-0( |,|$)"))
  message(FATAL_ERROR "the package does not depend on cairo and pango, which its PDF module needs: ${control_Depends}")
endif()

execute_process(COMMAND "${dpkg_deb_program}" --contents "${packages}" OUTPUT_VARIABLE contents)
# The manual page and the changelog compressed; the copyright file beside
# the documents, which keep the places they have in the source tree.
set(packaged_module "")
if(PDF_MODULE)
  set(packaged_module "./usr/${PDF_MODULE}")
endif()
foreach(path "./usr/bin/gridlay" "./usr/share/man/man1/gridlay.1.gz" "./usr/share/doc/gridlay/docs/user-guide.md"
        "./usr/share/doc/gridlay/copyright" "./usr/share/doc/gridlay/changelog.gz" ${packaged_module})
  string(FIND "${contents}" " ${path}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${path} is not in the package:\n${contents}")
  endif()
endforeach()

# lintian, where it is installed, finds no error in the package (the
# national-encoding warnings on the Shift-JIS examples are overridden in the
# package itself).
find_program(lintian_program lintian)
if(lintian_program)
  execute_process(
    COMMAND "${lintian_program}" --fail-on error "${packages}"
    RESULT_VARIABLE lintian_status OUTPUT_VARIABLE lintian_output ERROR_VARIABLE lintian_errors)
  if(NOT lintian_status EQUAL 0)
    message(FATAL_ERROR "lintian finds fault with the package (${lintian_status}):\n${lintian_output}${lintian_errors}")
  endif()
  message(STATUS "lintian: no error. ${lintian_output}")
else()
  message(STATUS "lintian is not installed: the package was not checked by it")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
