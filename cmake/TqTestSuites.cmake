# Registers a test program's tests with CTest, one CTest test per test suite.
#
# tq_add_test_suites(<target> WORKING_DIRECTORY <dir> ENVIRONMENT <var=value...>)
#   Before the tests run (as gtest_discover_tests' PRE_TEST mode does), the
#   program lists its tests; every suite becomes the CTest test <suite>, which
#   runs the program with --gtest_filter=<suite>.*. A sanitised test program
#   spends about 0.3 s of CPU starting and, with leak checking, ending: one
#   process per suite rather than per test saves most of that, and a test
#   still runs alone with `bin/<target> --gtest_filter=<suite>.<test>`.
#
# In script mode (included from the CTest file) it writes that list:
#   TQ_SUITES_EXE, TQ_SUITES_FILE, TQ_SUITES_WORKDIR and TQ_SUITES_ENV are set.

if(NOT CMAKE_SCRIPT_MODE_FILE AND NOT DEFINED TQ_SUITES_EXE)
  set(TQ_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  function(tq_add_test_suites target)
    cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "ENVIRONMENT" ${ARGN})
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(suites "${base}_suites.cmake")
    string(CONCAT content
      "set(TQ_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])\n"
      "set(TQ_SUITES_FILE [==[${suites}]==])\n"
      "if(EXISTS \"\${TQ_SUITES_EXE}\")\n"
      "  if(NOT EXISTS \"\${TQ_SUITES_FILE}\" OR NOT \"\${TQ_SUITES_FILE}\" IS_NEWER_THAN \"\${TQ_SUITES_EXE}\"\n"
      "     OR NOT \"\${TQ_SUITES_FILE}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"\n"
      "     OR NOT \"\${TQ_SUITES_FILE}\" IS_NEWER_THAN [==[${TQ_TEST_SUITES_SCRIPT}]==])\n"
      "    set(TQ_SUITES_WORKDIR [==[${ARG_WORKING_DIRECTORY}]==])\n"
      "    set(TQ_SUITES_ENV [==[${ARG_ENVIRONMENT}]==])\n"
      "    include([==[${TQ_TEST_SUITES_SCRIPT}]==])\n"
      "  endif()\n"
      "  include(\"\${TQ_SUITES_FILE}\")\n"
      "else()\n"
      "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
      "endif()\n")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
  endfunction()
  return()
endif()

# Script mode: list the program's tests and write one add_test per suite.
execute_process(COMMAND "${TQ_SUITES_EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${TQ_SUITES_WORKDIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TQ_SUITES_EXE} failed (${result}):\n${listing}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite line is "Suite." or "Prefix/Suite/0.  # TypeParam = ..."; its tests follow, indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TQ_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TQ_SUITES_WORKDIR}]==]"
      " ENVIRONMENT [==[${TQ_SUITES_ENV}]==])\n")
  endif()
endforeach()
# Written aside and renamed into place: a second test run of the same build,
# starting at once, reads the whole list or lists the tests itself.
string(RANDOM LENGTH 12 aside)
file(WRITE "${TQ_SUITES_FILE}.${aside}" "${script}")
file(RENAME "${TQ_SUITES_FILE}.${aside}" "${TQ_SUITES_FILE}")
