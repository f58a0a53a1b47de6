# Outside libraries, all from Debian packages installed by scripts/setup.
# Each becomes an imported target named Tq::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(TQDEP_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-pdf cairo-ft)
pkg_check_modules(TQDEP_FONTS REQUIRED IMPORTED_TARGET fontconfig freetype2)
pkg_check_modules(TQDEP_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TQDEP_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(TQDEP_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(TQDEP_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(TQDEP_EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(TQDEP_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(TQDEP_PROJ REQUIRED IMPORTED_TARGET proj)
pkg_check_modules(TQDEP_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(TQDEP_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)

add_library(Tq::cairo ALIAS PkgConfig::TQDEP_CAIRO)
add_library(Tq::fonts ALIAS PkgConfig::TQDEP_FONTS)
add_library(Tq::png ALIAS PkgConfig::TQDEP_PNG)
add_library(Tq::jpeg ALIAS PkgConfig::TQDEP_JPEG)
add_library(Tq::tiff ALIAS PkgConfig::TQDEP_TIFF)
add_library(Tq::zlib ALIAS PkgConfig::TQDEP_ZLIB)
add_library(Tq::expat ALIAS PkgConfig::TQDEP_EXPAT)
add_library(Tq::sqlite ALIAS PkgConfig::TQDEP_SQLITE)
add_library(Tq::proj ALIAS PkgConfig::TQDEP_PROJ)
add_library(Tq::curl ALIAS PkgConfig::TQDEP_CURL)
add_library(Tq::crypto ALIAS PkgConfig::TQDEP_CRYPTO)

# giflib and shapelib ship no pkg-config file on every release.
find_path(TQDEP_GIF_INCLUDE gif_lib.h REQUIRED)
find_library(TQDEP_GIF_LIB gif REQUIRED)
add_library(Tq::gif INTERFACE IMPORTED)
target_include_directories(Tq::gif INTERFACE ${TQDEP_GIF_INCLUDE})
target_link_libraries(Tq::gif INTERFACE ${TQDEP_GIF_LIB})

find_path(TQDEP_SHP_INCLUDE shapefil.h PATH_SUFFIXES shapelib libshp REQUIRED)
find_library(TQDEP_SHP_LIB shp REQUIRED)
add_library(Tq::shp INTERFACE IMPORTED)
target_include_directories(Tq::shp INTERFACE ${TQDEP_SHP_INCLUDE})
target_link_libraries(Tq::shp INTERFACE ${TQDEP_SHP_LIB})

find_package(OpenMP REQUIRED COMPONENTS CXX)
