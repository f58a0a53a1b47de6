# For the scripts that check an installed tree: run() stops the script on a
# command that fails, with its output; tq_install_fresh(name) installs the
# build tree BUILD_DIR into a fresh prefix, setting `work` (the script's own
# folder, named for its process so that two test runs of one build stay apart)
# and `prefix` (in it); tq_install_done() removes the folder once the script
# passed (a failed run leaves it to be looked at).

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

macro(tq_install_fresh name)
  # The shell's parent is this cmake process.
  execute_process(COMMAND sh -c "echo $PPID" OUTPUT_VARIABLE tq_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(work ${BUILD_DIR}/test-tmp/${name}-${tq_pid})
  set(prefix ${work}/prefix)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endmacro()

macro(tq_install_done)
  file(REMOVE_RECURSE ${work})
endmacro()
