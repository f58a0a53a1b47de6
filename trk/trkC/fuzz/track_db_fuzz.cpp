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
#include <vector>

#include "trk/trkC/trkC.h"

namespace {

const int kDatabase = 2;
std::string g_file;

void WriteTrack(const std::string& file, int classes, int steps, bool save) {
  void* driver = nullptr;
  if (trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver) != trkOK) return;
  void* track = nullptr;
  int trackNo = 0;
  trkAddTrack(driver, &track, &trackNo);
  for (int c = 0; c < classes; ++c) {
    void* cls = nullptr;
    int classNo = 0;
    trkAddParticleClass(track, &cls, &classNo);
    for (int k = 0; k < 3; ++k) {
      void* variable = nullptr;
      int index = 0;
      trkAddClassVariable(cls, &variable, &index);
    }
  }
  trkPrepareDataAccess(track);
  for (int i = 0; i < steps; ++i) {
    int index = -1;
    trkAddNextTimestep(track, &index);
    for (int c = 1; c <= classes; ++c)
      for (int p = 1; p <= 2 + i; ++p) {
        int pid = 0;
        trkAddParticle(track, c, static_cast<unsigned>(100 * c + p), p % 2, &pid);
        const double values[] = {p * 1.5, -i * 0.25, c + 0.125};
        trkSetParticleTimestepValues(track, c, pid, i, 0, values);
      }
    trkFinaliseTimestep(track);
  }
  if (save) trkSaveTrack(track);
  trkRelaseTrack(&track);
  trkReleaseFile(&driver);
}

void WriteSeeds(const std::string& dir) {
  WriteTrack(dir + "/saved.track", 2, 3, true);
  WriteTrack(dir + "/unsaved.track", 1, 2, false);
}

void Walk(void* track) {
  int classes = 0, steps = 0;
  trkCountParticleClass(track, &classes);
  trkCountTimesteps(track, &steps);
  int result = 0;
  trkAllClassesHaveXYCoord(track, &result);
  for (int position = 1; position <= classes && position <= 16; ++position) {
    int number = 0;
    void* cls = nullptr;
    if (trkGetnthParticleClass(track, position, &number, &cls) != trkOK) continue;
    int variables = 0, smallest = 0, largest = 0;
    trkCountClassVariables(cls, &variables);
    trkGetParticelClassMinMaxParticleNumber(cls, &smallest, &largest);
    std::vector<double> values(static_cast<size_t>(variables > 0 && variables < 4096 ? variables : 1) + 1);
    for (int step = 0; step < steps && step < 64; ++step) {
      int count = 0;
      trkCountParticles(track, step, number, &count);
      for (int n = 0; n < count && n < 256; ++n) {
        int particle = 0, source = 0, pid = 0;
        if (trkGetnthParticleInTimestep(track, number, step, n, &particle, &source) != trkOK) continue;
        if (trkGetPIDFromNumber(track, number, particle, 0, &pid) != trkOK) continue;
        double* out = values.data();
        trkGetParticleTimestepValues(track, number, pid, step, 0, &out);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  trkInit();
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  g_file = "/dev/shm/tq-track-fuzz-" + std::to_string(getpid()) + ".track";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::remove((g_file + "-journal").c_str());
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  void* driver = nullptr;
  if (trkOpenFile(g_file.c_str(), static_cast<int>(g_file.size()), kDatabase, 1, 0, &driver) != trkOK)
    return 0;
  void* track = nullptr;
  if (trkOpenTrack(driver, 1, &track) == trkOK) {
    Walk(track);
    trkRelaseTrack(&track);
  }
  trkReleaseFile(&driver);
  return 0;
}
