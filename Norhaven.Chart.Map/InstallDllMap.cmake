# Runs at install time: writes Norhaven.Chart.Map.dll.config, which maps the
# assembly's native library to the installed file by its absolute path, and
# installs it beside the assembly. The path is that of the prefix given to
# `cmake --install` (DESTDIR, a staging root, is not part of it).
# TQ_MAP_LIBDIR: the library folder (relative to the prefix, or absolute)
# TQ_MAP_LIBRARY: the file name the loader needs (the library's soname)
# TQ_MAP_CONFIG: where to write the file before it is installed
set(libdir "${TQ_MAP_LIBDIR}")
if(NOT IS_ABSOLUTE "${libdir}")
  set(libdir "${CMAKE_INSTALL_PREFIX}/${libdir}")
endif()
set(target "${libdir}/${TQ_MAP_LIBRARY}")
# The path as an XML attribute value.
string(REPLACE "&" "&amp;" target "${target}")
string(REPLACE "<" "&lt;" target "${target}")
string(REPLACE "\"" "&quot;" target "${target}")
file(WRITE "${TQ_MAP_CONFIG}" "<configuration>\n  <dllmap dll=\"TqChartMapC\" target=\"${target}\"/>\n</configuration>\n")
file(INSTALL DESTINATION "${libdir}" TYPE FILE FILES "${TQ_MAP_CONFIG}")
