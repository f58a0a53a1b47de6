// libFuzzer target: a track database opened through the C interface. The
// bytes become the file, which is opened for reading and walked: header,
// classes and their variables, timesteps, particles and their values. Seeds:
// files trkC writes (saved, and cut short before saving) and, through
// scripts/fuzz, the track files the tests leave behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/fuzz/FuzzScratch.h"
#include "trk/trkC/fuzz/TrackFuzzSupport.h"
#include "trk/trkC/trkC.h"

namespace {

const int kDatabase = 2;
std::string g_file;

void WriteSeeds(const std::string& dir) {
  trkfuzz::WriteTrack(dir + "/saved.track", kDatabase, 2, 3, true);
  trkfuzz::WriteTrack(dir + "/unsaved.track", kDatabase, 1, 2, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  trkInit();
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  g_file = "/dev/shm/tq-track-fuzz-" + std::to_string(getpid()) + ".track";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tqfuzz::CScratch scratch{g_file, g_file + "-journal"};
  trkfuzz::ReadAndWalk(g_file, data, size, kDatabase);
  return 0;
}
