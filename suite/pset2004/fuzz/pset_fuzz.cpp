// libFuzzer target: the parameter-file reader. The bytes become a file that is
// loaded and walked completely: every section, keyword and parameter with
// every getter. Seeds: files the builder writes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/fuzz/FuzzScratch.h"
#include "suite/pset2004/pset2004.h"

namespace {

// Set once at start-up and reused for each input. The process id in the name keeps parallel
// fuzzing processes from overwriting each other's file.
std::string g_file;

// Takes a file or a section handle and recurses into the sections it finds. Numbers passed to the
// getters start at 1.
void Walk(void* node, int depth) {
  if (depth > 64) return;
  const int keywords = psetGetNoKeywords(node);
  for (int k = 1; k <= keywords; ++k) {
    void* keyword = psetKeywordByNum(node, k);
    const char* name = psetGetName(keyword);
    psetGetNoInstances(keyword);
    // Asks for a second instance, which exists only if the name is repeated, so the failing lookup
    // is exercised as well.
    psetKeywordByNameNum(node, name, 2);
    const int params = psetGetNoParams(keyword);
    // Runs one past the last parameter: with three parameters p reaches 4, so the getters also
    // meet a number that does not exist.
    for (int p = 1; p <= params + 1; ++p) {
      void* param = psetParamByNum(keyword, p);
      psetGetString(param);
      psetGetFilename(param);
      psetGetInt(param);
      psetGetBool(param);
      psetGetFloat(param);
      psetGetDouble(param);
      int i;
      float f;
      double d;
      // These look up instance 1 of the name, so for a repeated keyword they read the first one
      // and not necessarily keyword k.
      psetGetParamInt(node, name, &i, 1, p);
      psetGetParamBool(node, name, &i, 1, p);
      psetGetParamFloat(node, name, &f, 1, p);
      psetGetParamDouble(node, name, &d, 1, p);
      psetGetParamString(node, name, 1, p);
    }
  }
  // Sections are reached by name: the first of each name, then its instances.
  const int sections = psetGetNoSections(node);
  // s is the instance number tried for each name. The cap of 16 bounds the work, which multiplies
  // at every level of nesting.
  for (int s = 1; s <= sections && s <= 16; ++s) {
    for (const char* name : {"A", "B", "SECTION", "MAP_TILER_THEMES", "MAP_THEME_LIST", "THEME"}) {
      void* section = psetSectionByNameNum(node, name, s);
      if (!section) continue;
      psetGetNoInstances(section);
      Walk(section, depth + 1);
    }
  }
}

void WriteSeeds(const std::string& dir) {
  void* b = psetCreateBuilder();
  psetAddSection(b, "A");
  psetAddKeyword(b, "Name");
  psetAddString(b, "text with \"quotes\" and spaces");
  psetAddKeyword(b, "Numbers");
  psetAddInt(b, -42);
  psetAddFloat(b, 1.5f);
  psetAddDouble(b, -2.25e-300);
  psetAddBool(b, 1);
  psetAddKeyword(b, "File");
  psetAddFilename(b, "|..\\data\\x.grd2|");
  psetAddSection(b, "B");
  psetAddKeyword(b, "Name");
  psetAddString(b, "");
  psetEndSection(b);
  // A second, empty B beside the first gives the seed a repeated name and a section without
  // content.
  psetAddSection(b, "B");
  psetEndSection(b);
  psetEndSection(b);
  psetWriteFile(b, (dir + "/seed.pfs").c_str());
  psetDeleteBuilder(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Seeds are written only when the variable names a directory; a normal run skips this.
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  g_file = "/dev/shm/tq-pset-fuzz-" + std::to_string(getpid()) + ".pfs";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tqfuzz::CScratch scratch{g_file};
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  void* file = psetLoadFile(g_file.c_str(), 1);
  if (file) {
    Walk(file, 0);
    for (const char* name : {"A", "B", "MAP_TILER_THEMES"})
      if (void* target = psetTargetByNameNum(file, name, 1)) Walk(target, 1);
  }
  // Errors queue up per thread and outlast the call that raised them, so the queue is drained
  // before the next input.
  char message[256];
  while (psetPeekErrorGlb()) psetGetErrorGlb(message, sizeof message);
  psetClose(file);
  return 0;
}
