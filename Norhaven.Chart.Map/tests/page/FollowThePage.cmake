# Follows the guide's page for .NET hosts (docs/managed-host.md) as a newcomer
# would, on a tree installed into a fresh prefix. The page's program (its block
# quoting examples/managed/MyMap.cs) goes into an empty folder, and every "```sh"
# block of the page runs there in turn, with the page's prefix /opt/tq replaced
# by the test's, in a shell without LD_LIBRARY_PATH or MONO_PATH. After each
# block that runs the program, the picture it saved must show the map's depth
# classes and isolines.
# With sanitised libraries, the runtime SANITIZER_RUNTIME names is loaded first
# into the processes that run the page's `mono` (and into no other), with the
# options SANITIZER_OPTIONS.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... [-DSANITIZER_RUNTIME=... -DSANITIZER_OPTIONS=...] -P FollowThePage.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/consumer/FreshPrefix.cmake)
tq_install_fresh(managed-page)
set(host ${work}/host)
file(MAKE_DIRECTORY ${host})
find_program(MCS mcs REQUIRED)
find_program(MONO mono REQUIRED)
unset(ENV{LD_LIBRARY_PATH})
unset(ENV{MONO_PATH})
set(ENV{TQ_REGISTRY_FILE} ${work}/registry.txt)

if(SANITIZER_RUNTIME)
  file(MAKE_DIRECTORY ${work}/bin)
  file(WRITE ${work}/bin/mono "#!/bin/sh\nLD_PRELOAD='${SANITIZER_RUNTIME}' ASAN_OPTIONS='${SANITIZER_OPTIONS}' exec '${MONO}' \"$@\"\n")
  file(CHMOD ${work}/bin/mono PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(ENV{PATH} "${work}/bin:$ENV{PATH}")
endif()

# The page's text, searched with string(FIND): list commands would split the
# C# code at its semicolons.
file(READ ${SOURCE_DIR}/docs/managed-host.md page)
set(fence "```csharp examples/managed/MyMap.cs\n")
string(FIND "${page}" "${fence}" at)
if(at LESS 0)
  message(FATAL_ERROR "the page does not quote examples/managed/MyMap.cs")
endif()
string(LENGTH "${fence}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${page}" ${at} -1 rest)
string(FIND "${rest}" "\n```" end)
string(SUBSTRING "${rest}" 0 ${end} program)
file(WRITE ${host}/MyMap.cs "${program}\n")

# The checker of the pictures, compiled once.
run(${MCS} -nologo -r:System.Drawing.dll -out:${work}/PictureColours.exe ${SOURCE_DIR}/Norhaven.Chart.Map/tests/page/PictureColours.cs)

# The shell blocks, in the page's order.
set(blocks 0)
set(runs 0)
set(rest "${page}")
while(TRUE)
  string(FIND "${rest}" "```sh\n" at)
  if(at LESS 0)
    break()
  endif()
  math(EXPR at "${at} + 6")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(FIND "${rest}" "\n```" end)
  string(SUBSTRING "${rest}" 0 ${end} block)
  string(SUBSTRING "${rest}" ${end} -1 rest)
  string(REPLACE "/opt/tq" "${prefix}" block "${block}")
  math(EXPR blocks "${blocks} + 1")
  file(REMOVE ${host}/MyMap.png)
  execute_process(COMMAND bash -e -c "${block}" WORKING_DIRECTORY ${host}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "block ${blocks} of the page failed (${result}):\n${block}\n${out}\n${err}")
  endif()
  if(NOT block MATCHES "(^|\n| )mono ")
    continue()
  endif()
  math(EXPR runs "${runs} + 1")
  if(NOT EXISTS ${host}/MyMap.png)
    message(FATAL_ERROR "block ${blocks} of the page wrote no MyMap.png:\n${block}\n${out}\n${err}")
  endif()
  # The map is the 400 x 300 pixels below the title. Inside its frame, each of
  # the four classes of depth covers part of it, and black isolines run round
  # the basin: three rings of more than 500 pixels each, with their labels.
  execute_process(COMMAND ${MONO} ${work}/PictureColours.exe ${host}/MyMap.png 520 330 4 34 396 326
                          C6DBEF=2000 6BAED6=2000 2171B5=2000 08306B=2000 000000=1500
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the picture of block ${blocks} lacks the map:\n${out}\n${err}")
  endif()
  file(RENAME ${host}/MyMap.png ${work}/MyMap-${runs}.png)
endwhile()
if(runs LESS 2)
  message(FATAL_ERROR "the page runs its program ${runs} times, not both ways")
endif()
tq_install_done()
