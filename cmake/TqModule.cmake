# Helpers that turn a folder into a library part and its tests.
#
# tq_part(NAME <target> DIR <folder> [LIBS <libs...>])
#   Compiles <folder>/*.cpp into a static, position-independent library part.
#   Several parts are joined into one shared library with tq_shared_library.
#   Tests in <folder>/tests/*.cpp become the executable <target>_tests, linked
#   against the part and LIBS, and are registered with CTest.
#
# tq_shared_library(NAME <target> PARTS <parts...> [LIBS <libs...>])
#   A shared library holding every object of the given parts.

include(TqTestSuites)

function(tq_part)
  cmake_parse_arguments(ARG "" "NAME;DIR" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  # The objects are compiled once and used twice: by the static part (for tests
  # and the parts above it) and by the shared library that joins the parts.
  add_library(${ARG_NAME}_obj OBJECT ${sources})
  target_include_directories(${ARG_NAME}_obj PUBLIC ${PROJECT_SOURCE_DIR} ${ARG_DIR})
  target_link_libraries(${ARG_NAME}_obj PUBLIC ${ARG_LIBS})
  add_library(${ARG_NAME} STATIC $<TARGET_OBJECTS:${ARG_NAME}_obj>)
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${ARG_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
  tq_tests(NAME ${ARG_NAME} DIR ${ARG_DIR} LIBS ${ARG_NAME} ${ARG_TEST_LIBS})
endfunction()

# tq_test_compile_settings(<target>)
#   Test programs are most of the build. Their own code is not optimised (the
#   libraries under test keep their flags; sanitizers stay on for both), and the
#   test framework's headers are parsed once for all of them: every test program
#   uses the precompiled header of tq_test_pch, made with the same flags. The
#   compiler uses such a header only where the flags that predefine macros or
#   select position independence agree: all are executables compiled with
#   OpenMP, as most test programs are through the libraries they test.
function(tq_test_compile_settings target)
  if(TQ_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_link_libraries(${target} PRIVATE OpenMP::OpenMP_CXX)
  if(NOT TARGET tq_test_pch)
    add_executable(tq_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(tq_test_pch PRIVATE GTest::gtest GTest::gtest_main GTest::gmock OpenMP::OpenMP_CXX)
    target_precompile_headers(tq_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    if(TQ_SANITIZE)
      target_compile_options(tq_test_pch PRIVATE -O0)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM tq_test_pch)
endfunction()

# tq_tests(NAME <target> DIR <folder> LIBS <libs...>)
#   <folder>/tests/*.cpp as the test executable <target>_tests.
function(tq_tests)
  cmake_parse_arguments(ARG "" "NAME;DIR" "LIBS" ${ARGN})
  if(NOT TQ_BUILD_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/tests/*.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${ARG_NAME}_tests ${tests})
  target_include_directories(${ARG_NAME}_tests PRIVATE ${ARG_DIR}/tests)
  tq_test_compile_settings(${ARG_NAME}_tests)
  target_link_libraries(${ARG_NAME}_tests PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${ARG_NAME}_tests PRIVATE
    TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  tq_add_test_suites(${ARG_NAME}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "TQ_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()

function(tq_shared_library)
  cmake_parse_arguments(ARG "" "NAME" "PARTS;LIBS" ${ARGN})
  add_library(${ARG_NAME} SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  foreach(part IN LISTS ARG_PARTS)
    # Every object of the part goes in; linking the static part as well brings
    # its outside dependencies and pulls no object twice.
    target_sources(${ARG_NAME} PRIVATE $<TARGET_OBJECTS:${part}_obj>)
    target_link_libraries(${ARG_NAME} PRIVATE ${part})
    target_include_directories(${ARG_NAME} PUBLIC
      $<BUILD_INTERFACE:$<TARGET_PROPERTY:${part},INTERFACE_INCLUDE_DIRECTORIES>>)
  endforeach()
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
  tq_library_properties(${ARG_NAME})
endfunction()

# tq_library_properties(<target>)
#   What every deliverable shared library shares: a version in its file name,
#   no undefined symbols, every library it links recorded as needed (a library
#   whose symbols bind through another, as trkC's core does in TqChart, is not
#   dropped), and installed headers below include/tq.
function(tq_library_properties target)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--no-as-needed)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:include/tq>)
endfunction()
