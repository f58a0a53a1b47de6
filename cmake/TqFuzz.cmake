# The libFuzzer targets (cmake -DTQ_FUZZ=ON with clang; scripts/fuzz builds and
# runs them). The whole build then carries AddressSanitizer, UndefinedBehavior-
# Sanitizer and the fuzzer's coverage; each target lives in the fuzz/ folder of
# the module whose reader it drives.
function(tq_fuzz name source)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/${source})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

tq_fuzz(emf_player_fuzz platform/emf/fuzz/emf_player_fuzz.cpp TqPlatform)
tq_fuzz(image_decoder_fuzz platform/image/fuzz/image_decoder_fuzz.cpp TqPlatform)
tq_fuzz(xml_reader_fuzz platform/xml/fuzz/xml_reader_fuzz.cpp TqPlatform)
tq_fuzz(registry_fuzz platform/core/fuzz/registry_fuzz.cpp TqPlatform)
tq_fuzz(pset_fuzz suite/pset2004/fuzz/pset_fuzz.cpp pset2004 TqPlatform)
tq_fuzz(xml_socket_fuzz TqChart/foundation/fuzz/xml_socket_fuzz.cpp TqChart)
tq_fuzz(theme_fuzz TqChart/geo/fuzz/theme_fuzz.cpp TqChart pset2004)
tq_fuzz(tile_body_fuzz TqChart/geo/fuzz/tile_body_fuzz.cpp TqChart TqPlatform)
tq_fuzz(map_style_fuzz TqChart/geo/fuzz/map_style_fuzz.cpp TqChart pset2004 TqPlatform)
tq_fuzz(text_legend_style_fuzz TqChart/geo/fuzz/text_legend_style_fuzz.cpp TqChart pset2004)
tq_fuzz(grid_file_fuzz TqChart/grids/fuzz/grid_file_fuzz.cpp TqChart xfio)
tq_fuzz(track_db_fuzz trk/trkC/fuzz/track_db_fuzz.cpp trkC)
tq_fuzz(track_xml_fuzz trk/trkFileDriverXML/fuzz/track_xml_fuzz.cpp trkC)
tq_fuzz(kml_merge_fuzz trk/trkFileDriverKML/fuzz/kml_merge_fuzz.cpp trkC TqCart)
