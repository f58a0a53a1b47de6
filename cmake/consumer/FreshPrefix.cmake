# For the scripts that check an installed tree: run() stops the script on a
# command that fails, with its output; tq_install_fresh(name) installs the
# build tree BUILD_DIR into a fresh prefix, setting `work` (the script's own
# folder, emptied) and `prefix` (in it).

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

macro(tq_install_fresh name)
  set(work ${BUILD_DIR}/test-tmp/${name})
  set(prefix ${work}/prefix)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endmacro()
