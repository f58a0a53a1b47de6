// libFuzzer target: the KML merger reading two part files. The bytes up to the
// first zero byte become the destination document, the rest the source; the
// two are merged through the driver as the C interface's file merge does, and
// a merged result is merged once more with the source. Seeds: documents the
// KML driver writes (saved pairs that merge, including a particle in both).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "suite/TqCart/TqMapProjection.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriverKML/FileDriverKML.h"

namespace {

// Paths of the two input files, set once in LLVMFuzzerInitialize and rewritten for each input.
std::string g_destination;
std::string g_source;

// Saves a small track through the KML driver and returns the bytes of the file. Particles are
// numbered from first to first + particles - 1, and first is also the start minute. With first 1
// and 2 and two particles each, the two documents share particle 2 and start a minute apart.
std::string Document(const std::string& file, int first, int particles, int timesteps, int classes) {
  {
    CFileDriverKML driver;
    driver.Create(file);
    TRK::CTrack track;
    track.SetFileDriver(&driver);
    driver.AttachTrack(track);
    track.m_Projection = static_cast<const char*>(CTqMapProjection::IDtoProjectionString(4));
    track.m_StartTime = tq::CDateTime(2020, 5, 1, 12, first, 0, 0);
    track.m_ExpectedTimestepCount = timesteps;
    for (int c = 0; c < classes; ++c) {
      unsigned number = 0;
      TRK::CParticleClass& cls = track.AddParticleClass(&number);
      cls.m_Name = "class " + std::to_string(c);
      for (const char* code : {"x", "y", "z", "t"}) cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = code;
      cls.PrepareDataAccess();
    }
    track.PrepareDataAccess();
    for (int i = 0; i < timesteps; ++i) {
      tq::CDateTime time(0.0);
      const size_t index = track.AddTimestep(time, 0);
      for (int c = 0; c < classes; ++c) {
        TRK::CParticleClass& cls = track.GetnthParticleClass(static_cast<size_t>(c));
        for (int p = first; p < first + particles; ++p) {
          // Four values, in the order in which the codes x, y, z and t were added above.
          const double values[] = {p * 0.5, i * 0.25, -1.0 * c, p + i * 1e-3};
          cls.SetTimestepValues(index, cls.m_Particles.Insert(static_cast<uint64_t>(p), 0), values);
        }
      }
    }
    track.SaveTrack(nullptr);
    track.CloseTrack();
  }
  // The driver and the track have left their scope by now, so the file is read after both are
  // destroyed.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteSeeds(const std::string& dir) {
  const std::string scratch = dir + "/scratch.kml";
  // The first pair shares particle 2, the second has two classes and no particle in common, the
  // third has no classes. The calls can reuse one scratch file because each returns its text
  // before the next begins.
  const std::pair<std::string, std::string> pairs[] = {
      {Document(scratch, 1, 2, 2, 1), Document(scratch, 2, 2, 3, 1)},
      {Document(scratch, 1, 3, 1, 2), Document(scratch, 5, 1, 2, 2)},
      {Document(scratch, 1, 1, 2, 0), Document(scratch, 1, 1, 2, 0)},
  };
  int n = 0;
  for (const auto& [a, b] : pairs) {
    std::ofstream out(dir + "/seed" + std::to_string(n++) + ".kmlpair", std::ios::binary);
    // The zero byte is the separator at which LLVMFuzzerTestOneInput splits.
    out << a << '\0' << b;
  }
  std::remove(scratch.c_str());
}

void Put(const std::string& file, const uint8_t* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  // The process id keeps fuzzers that run side by side from writing to the same files.
  const std::string base = "/dev/shm/tq-kml-fuzz-" + std::to_string(getpid());
  g_destination = base + "-a.kml";
  g_source = base + "-b.kml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  Put(g_destination, data, split);
  // For the five bytes "ab", zero, "cd", split is 2 and the source is the 2 bytes from offset 3.
  // Without a zero byte split equals size, and the source is an empty file.
  Put(g_source, data + (split < size ? split + 1 : size), split < size ? size - split - 1 : 0);
  CFileDriverKML driver;
  if (driver.MergeFiles(g_destination, g_source, 1, nullptr)) driver.MergeFiles(g_destination, g_source, 3, nullptr);
  // Removes a temporary file that may remain, so that one input cannot affect the next.
  std::remove((g_destination + "_temp").c_str());
  return 0;
}
