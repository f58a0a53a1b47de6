// libFuzzer target: an XML track file opened through the C interface. The
// bytes become the file, which is read by the driver of format 0 or 1 (the
// last byte chooses; either reads both layouts) and walked as a host walks a
// track: header, classes and their variables, timesteps, particles and their
// values. Seeds: files trkC writes in both layouts, with the Source element,
// other layout flags and full precision, saved or closed as written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trk/trkC/fuzz/TrackFuzzSupport.h"
#include "trk/trkC/trkC.h"

namespace {

std::string g_file;

void WriteSeeds(const std::string& dir) {
  for (int format : {0, 1}) {
    const std::string prefix = dir + "/layout" + std::to_string(format);
    trkfuzz::WriteTrack(prefix + "_saved.xml", format, 2, 3, true, {{2, 1}});
    trkfuzz::WriteTrack(prefix + "_unsaved.xml", format, 1, 2, false);
    trkfuzz::WriteTrack(prefix + "_layout.xml", format, 1, 2, true, {{5, 17}, {8, 1}, {9, 1}, {10, 1}});
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  trkInit();
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  g_file = "/dev/shm/tq-track-xml-fuzz-" + std::to_string(getpid()) + ".xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trkfuzz::ReadAndWalk(g_file, data, size, size > 0 ? data[size - 1] & 1 : 0);
  return 0;
}
