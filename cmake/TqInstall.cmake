# Installation: the deliverable libraries with what they need at run time, their
# headers below include/tq, a CMake package (find_package(TqChart CONFIG) with
# imported targets Tq::TqChart, Tq::trkC ...) and pkg-config files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TQ_INSTALL_LIBRARIES)
foreach(lib IN ITEMS TqPlatform qty pset2004 Norhavenfl xfio TqCart Helpkit TqLanguage TqEncrypt trkC TqChart)
  if(TARGET ${lib})
    list(APPEND TQ_INSTALL_LIBRARIES ${lib})
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN" EXPORT_NAME ${lib})
  endif()
endforeach()

install(TARGETS ${TQ_INSTALL_LIBRARIES} EXPORT TqTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Headers keep their folders (they include each other as "TqChart/frame/TqChart.h"),
# all below one prefix folder.
foreach(dir IN ITEMS platform suite Helpkit TqLanguage TqEncrypt trk TqChart)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tq
            FILES_MATCHING PATTERN "*.h"
            PATTERN "tests" EXCLUDE PATTERN "fuzz" EXCLUDE)
  endif()
endforeach()

# The item and unit code tables of the units library, beside its header
# (include/tq/suite/qty/README.md): the guide and the scenes point there.
install(FILES ${PROJECT_SOURCE_DIR}/suite/qty/README.md DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tq/suite/qty)

# Run-time files that live beside the libraries when the project has them.
foreach(file IN ITEMS TqChart/BackgroundTheme.cfg trk/trk.cfg)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${file})
    install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()

set(TQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TqChart)
install(EXPORT TqTargets NAMESPACE Tq:: FILE TqChartTargets.cmake DESTINATION ${TQ_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TqChartConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/TqChartConfig.cmake INSTALL_DESTINATION ${TQ_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TqChartConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TqChartConfig.cmake ${PROJECT_BINARY_DIR}/TqChartConfigVersion.cmake
        DESTINATION ${TQ_CMAKE_DIR})

# One pkg-config file per library; each names the libraries of the suite it
# builds on, so "pkg-config --libs TqChart" links everything a host calls.
set(TQ_PC_REQUIRES_TqPlatform "")
set(TQ_PC_REQUIRES_qty "TqPlatform")
set(TQ_PC_REQUIRES_pset2004 "TqPlatform")
set(TQ_PC_REQUIRES_Norhavenfl "TqPlatform")
set(TQ_PC_REQUIRES_xfio "TqPlatform qty")
set(TQ_PC_REQUIRES_TqCart "TqPlatform")
set(TQ_PC_REQUIRES_Helpkit "TqPlatform qty")
set(TQ_PC_REQUIRES_TqLanguage "TqPlatform")
set(TQ_PC_REQUIRES_TqEncrypt "TqPlatform")
set(TQ_PC_REQUIRES_trkC "TqPlatform Helpkit qty Norhavenfl")
set(TQ_PC_REQUIRES_TqChart "")
foreach(lib IN ITEMS qty pset2004 Norhavenfl xfio TqCart Helpkit TqLanguage TqEncrypt trkC)
  if(TARGET ${lib})
    string(APPEND TQ_PC_REQUIRES_TqChart " ${lib}")
  endif()
endforeach()
# The files name their prefix relative to their own folder, so the tree can move.
file(RELATIVE_PATH TQ_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(lib IN LISTS TQ_INSTALL_LIBRARIES)
  set(TQ_PC_NAME ${lib})
  set(TQ_PC_REQUIRES "${TQ_PC_REQUIRES_${lib}}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/tq.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
