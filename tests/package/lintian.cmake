# Runs lintian on the package in DEB_DIR; an error or a warning fails.
file(GLOB debs ${DEB_DIR}/orvanel_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${DEB_DIR}, found: ${debs}")
endif()
# lintian leaves scratch files in TMPDIR; these go with the run.
set(scratch ${DEB_DIR}/lintian-scratch)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${scratch}
                        ${LINTIAN} --fail-on error,warning ${debs}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${scratch})
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian finds errors or warnings in ${debs}")
endif()
