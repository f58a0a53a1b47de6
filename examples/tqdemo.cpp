// The demonstration host: renders every scene into the folder given on the
// command line, or only the scenes named after it.
//   tqdemo <output folder> [scene ...]
// Each scene is in a file of its own (SceneWave.cpp, SceneGrid.cpp, ...), so a
// user finds how to draw one kind of layer in one place.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "DemoScene.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder> [scene ...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "tqdemo: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  return tqdemo::RunScenes(folder, argc - 2, argv + 2) ? 1 : 0;
}
