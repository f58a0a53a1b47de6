// libFuzzer target: the background theme file. The bytes become
// "BackgroundTheme.cfg" in a folder of their own, read by the setup and handed
// out. Seeds: theme files the parameter-file builder writes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TqChart/geo/TqBackgroundThemeSetup.h"
#include "platform/core/fuzz/FuzzScratch.h"
#include "suite/pset2004/pset2004.h"

namespace {

std::string g_folder;

void WriteSeeds(const std::string& dir) {
  void* b = psetCreateBuilder();
  psetAddSection(b, "MAP_TILER_THEMES");
  psetAddSection(b, "MAP_THEME_LIST");
  psetAddKeyword(b, "DefaultTheme");
  psetAddInt(b, 2);
  psetAddKeyword(b, "CopyRightURL");
  psetAddString(b, "https://tiles.example/copyright");
  for (const char* name : {"Streets", "Satellite"}) {
    psetAddSection(b, "THEME");
    psetAddKeyword(b, "Name");
    psetAddString(b, name);
    psetAddKeyword(b, "URLtoken");
    psetAddString(b, "token");
    psetAddKeyword(b, "Extension");
    psetAddString(b, "png");
    psetEndSection(b);
  }
  psetEndSection(b);
  psetEndSection(b);
  psetWriteFile(b, (dir + "/BackgroundTheme.cfg").c_str());
  psetDeleteBuilder(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  g_folder = "/dev/shm/tq-theme-fuzz-" + std::to_string(getpid()) + "/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tqfuzz::CScratch scratch{g_folder};
  std::filesystem::create_directories(g_folder);
  FILE* f = std::fopen((g_folder + "BackgroundTheme.cfg").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // The setup is one per process and appends what it reads: filtering on a
  // key no theme has walks the list without copying it all each time.
  CTqBackgroundThemeSetup& setup = CTqBackgroundThemeSetup::Instance();
  setup.ReadData(g_folder.c_str());
  std::vector<CTqBackgroundThemeSetup::STheme> themes;
  std::vector<CString> links;
  setup.FilterThemes("none", themes, links);
  (void)setup.GetDefaultTheme();
  return 0;
}
