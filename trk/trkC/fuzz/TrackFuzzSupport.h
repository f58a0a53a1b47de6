// What the track-file fuzz targets share: a sample track written through the
// C interface (the seeds), and the walk a host makes through a track it read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"

namespace trkfuzz {

// Writes a track of the given format: classes x 3 variables, steps timesteps
// with 2 + i particles each; saved or left as written when the file closes.
// Each option (id, value) is set on the file first.
inline void WriteTrack(const std::string& file, int format, int classes, int steps, bool save,
                       const std::vector<std::pair<int, int>>& options = {}) {
  void* driver = nullptr;
  if (trkCreateFile(file.c_str(), static_cast<int>(file.size()), format, 0, &driver) != trkOK) return;
  for (const auto& option : options) {
    int value = option.second;
    trkSetFileOption(driver, option.first, 0, &value);
  }
  void* track = nullptr;
  int trackNo = 0;
  trkAddTrack(driver, &track, &trackNo);
  int expected = steps;
  trkSetTrackDetail(track, 0x10200007, 0, &expected);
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

// Reads everything a host reads of a track: header, classes, variables,
// timesteps, particles and their values (bounded, so that a large count the
// file announces costs no time).
inline void Walk(void* track) {
  int classes = 0, steps = 0;
  trkCountParticleClass(track, &classes);
  trkCountTimesteps(track, &steps);
  int result = 0;
  trkAllClassesHaveXYCoord(track, &result);
  for (int position = 0; position < classes && position < 16; ++position) {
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

// Makes the input the file, opens it in format for reading and walks the
// track it holds.
inline void ReadAndWalk(const std::string& file, const uint8_t* data, size_t size, int format) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  void* driver = nullptr;
  if (trkOpenFile(file.c_str(), static_cast<int>(file.size()), format, 1, 0, &driver) != trkOK) return;
  void* track = nullptr;
  if (trkOpenTrack(driver, 1, &track) == trkOK) {
    Walk(track);
    trkRelaseTrack(&track);
  }
  trkReleaseFile(&driver);
}

}  // namespace trkfuzz
