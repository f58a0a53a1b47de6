// Writes the seed files of grid_fuzz into a folder (default: the current one).
#include "TqChart/grids/fuzz/grid_fuzz_seeds.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  gridfuzz::WriteSeeds(dir);
  std::printf("seeds in %s\n", dir.c_str());
  return 0;
}
