# The managed runner's watchdog (RunWatched.sh) on a stand-in runner
# (HangAtExit.exe), mostly with a grace of a second: a run that hangs after its
# results are complete leaves the native and managed stacks of its threads, and
# the stacks of the process it started, in the log, is ended with it and fails,
# also where gdb cannot attach; a run that ends by itself keeps its status, and
# one that lasts longer than the grace with a result file that is not complete,
# or with one of an earlier run, is left to end.
# cmake -DWATCHDOG=... -DMONO=... -DPROGRAM=... -DWORK=... -P WatchdogEndsAHang.cmake
cmake_minimum_required(VERSION 3.25)
# A folder of this process's own (the shell's parent), so that two test runs of
# one build stay apart; removed once every run went right.
execute_process(COMMAND sh -c "echo $PPID" OUTPUT_VARIABLE pid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(WORK ${WORK}-${pid})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# A gdb that may not attach, as where ptrace is refused.
file(WRITE ${WORK}/refused/gdb "#!/bin/sh\necho 'ptrace: Operation not permitted.' >&2\nexit 1\n")
file(CHMOD ${WORK}/refused/gdb PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(failures 0)

# watched(<name> STATUS <status> [GRACE <seconds>] [STALE] [REFUSED] [SHOWS <regex>...]
#         STEPS <step>...)
# A run of the stand-in with STEPS under a grace of GRACE seconds (1 unless
# told) must end with STATUS and print every regex of SHOWS; a run that ends by
# itself must print nothing of the watchdog's. Runs that end right after their
# results have a long grace, so that a slow exit on a loaded machine is no hang.
# STALE leaves a complete result file in place before the run; REFUSED gives
# the watchdog the gdb that may not attach.
function(watched name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STALE;REFUSED" "STATUS;GRACE" "SHOWS;STEPS")
  if(NOT DEFINED arg_GRACE)
    set(arg_GRACE 1)
  endif()
  set(result ${WORK}/${name}.xml)
  if(arg_STALE)
    file(WRITE ${result} "<test-results>\n</test-results>\n")
  endif()
  set(path $ENV{PATH})
  if(arg_REFUSED)
    set(ENV{PATH} "${WORK}/refused:${path}")
  endif()
  # The bound finds a runner the watchdog left alive: its output stays open.
  execute_process(COMMAND ${WATCHDOG} --grace ${arg_GRACE} ${result} -- ${MONO} ${PROGRAM} ${result} ${arg_STEPS}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status TIMEOUT 120)
  set(ENV{PATH} "${path}")
  set(faults)
  if(NOT status STREQUAL arg_STATUS)
    list(APPEND faults "ended with ${status}, not ${arg_STATUS}")
  endif()
  foreach(shown IN LISTS arg_SHOWS)
    if(NOT output MATCHES "${shown}")
      list(APPEND faults "shows nothing that matches ${shown}")
    endif()
  endforeach()
  if(NOT arg_SHOWS AND output MATCHES "watchdog:")
    list(APPEND faults "the watchdog spoke")
  endif()
  if(faults)
    list(JOIN faults "; " faults)
    message(SEND_ERROR "${name}: ${faults}\n${output}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

watched(HangAfterResults STATUS 124 STEPS child:600 complete unload-blocked
        SHOWS "ended the runner"
              "Thread [0-9]+ [^\n]*\n#0 [^\n]*pause"
              "in mono_domain_finalize \\("
              "at BlockedFinalizer\\.Finalize \\("
              "at HangAtExit\\.Main \\("
              "native stacks of process [0-9]+: [^\n]*sleep 600"
              "Thread 1 [^\n]*\n#0 [^\n]*nanosleep")
watched(HangWhereGdbMayNotAttach STATUS 124 REFUSED STEPS complete thread-blocked
        SHOWS "ended the runner" "Operation not permitted" "at HangAtExit\\.BlockInNative \\(")
watched(EndsAfterResults STATUS 0 GRACE 30 STEPS complete)
watched(FailsAfterResults STATUS 3 GRACE 30 STEPS complete exit:3)
watched(ResultsIncompleteForLong STATUS 0 STEPS partial wait:3000)
watched(StaleResults STATUS 0 STALE STEPS wait:3000)
if(failures)
  message(FATAL_ERROR "${failures} watched runs went wrong")
endif()
file(REMOVE_RECURSE ${WORK})
