# Installs the build tree into a fresh prefix, then builds and runs the outside
# program against it twice: through find_package and through pkg-config.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DCXX_FLAGS=... -DGENERATOR=... -P InstallAndBuild.cmake
include(${SOURCE_DIR}/cmake/consumer/FreshPrefix.cmake)
tq_install_fresh(install-consumer)
foreach(header IN ITEMS TqChart/frame/TqChart.h platform/gdi/DC.h trk/trkC/trkC.h)
  if(NOT EXISTS ${prefix}/include/tq/${header})
    message(FATAL_ERROR "not installed: include/tq/${header}")
  endif()
endforeach()
if(EXISTS ${prefix}/include/platform OR EXISTS ${prefix}/include/suite)
  message(FATAL_ERROR "headers installed outside include/tq")
endif()

# Through find_package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/consumer -B ${work}/cmake-build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${work}/cmake-build)
run(${work}/cmake-build/consumer ${work}/cmake.png)

# Through pkg-config.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs TqChart RESULT_VARIABLE result OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know TqChart")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
# The .pc files carry the library folder's run path: the program runs as built,
# without LD_LIBRARY_PATH.
run(c++ -std=c++20 ${extra} ${SOURCE_DIR}/cmake/consumer/main.cpp -o ${work}/consumer-pc ${flags})
unset(ENV{LD_LIBRARY_PATH})
run(${work}/consumer-pc ${work}/pc.png)

# The user's guide quotes the demonstration's files, their #include lines among
# them: each file it quotes compiles against the installed headers alone (its
# own folder gives only DemoScene.h), two at a time.
execute_process(COMMAND ${PKG_CONFIG} --cflags TqChart trkC TqEncrypt TqCart xfio RESULT_VARIABLE result
                OUTPUT_VARIABLE guideFlags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know the libraries the guide uses")
endif()
separate_arguments(guideFlags UNIX_COMMAND "${guideFlags}")
file(GLOB pages ${SOURCE_DIR}/docs/*.md)
set(guideSources)
foreach(page IN LISTS pages)
  file(STRINGS ${page} fences REGEX "^```cpp examples/.*[.]cpp *$")
  foreach(fence IN LISTS fences)
    string(REGEX REPLACE "^```cpp (examples/.*[.]cpp) *$" "\\1" quoted "${fence}")
    list(APPEND guideSources ${SOURCE_DIR}/${quoted})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES guideSources)
list(LENGTH guideSources count)
if(count EQUAL 0)
  message(FATAL_ERROR "the guide quotes no file of examples/")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  set(commands)
  list(GET guideSources ${i} first)
  set(batch ${first})
  math(EXPR next "${i} + 1")
  if(next LESS count)
    list(GET guideSources ${next} second)
    list(APPEND batch ${second})
  endif()
  foreach(source IN LISTS batch)
    list(APPEND commands COMMAND c++ -std=c++20 -fsyntax-only ${guideFlags} ${source})
  endforeach()
  execute_process(${commands} RESULTS_VARIABLE results ERROR_VARIABLE err)
  foreach(code IN LISTS results)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "a file the guide quotes does not compile against the installed headers: "
                          "${batch}\n${err}")
    endif()
  endforeach()
endforeach()

# A page that tells its reader to copy a demonstration helper names the headers
# the helper needs: the helpers its code calls, after the #include lines the
# page names, compile against the installed headers alone. So do the pages
# whose blocks a reader pastes in order into one file (guide-copies lists
# them), with the #include lines they name.
run(${BUILD_DIR}/bin/guide-copies ${SOURCE_DIR} ${work}/guide-copies)
file(GLOB copies ${work}/guide-copies/*.cpp)
foreach(copy IN LISTS copies)
  execute_process(COMMAND c++ -std=c++20 -fsyntax-only ${guideFlags} ${copy} RESULT_VARIABLE code
                  ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the helpers a guide page tells its reader to copy, or its blocks pasted in "
                        "order, do not compile with the headers it names: ${copy}\n${err}")
  endif()
endforeach()

foreach(png IN ITEMS cmake.png pc.png)
  file(SIZE ${work}/${png} size)
  if(size LESS 1000)
    message(FATAL_ERROR "${png} is only ${size} bytes")
  endif()
endforeach()
tq_install_done()
