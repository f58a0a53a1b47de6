// libFuzzer target: an XML track file opened through the C interface. The
// bytes become the file, which is read by the driver of format 0 or 1 (the
// last byte chooses; either reads both layouts) and walked as a host walks a
// track: header, classes and their variables, timesteps, particles and their
// values. A track read is then exported into a track database as the guide
// does (a merge into a new file) and read back: the export must hold the
// same particle rows. Seeds: files trkC writes in both layouts, with the
// Source element, other layout flags and full precision, saved or closed as
// written, and hand-made files that list a step out of time order, a
// particle twice in a step and two classes of one number.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/fuzz/FuzzScratch.h"
#include "trk/trkC/fuzz/TrackFuzzSupport.h"
#include "trk/trkC/trkC.h"

namespace {

std::string g_file;
std::string g_database;

// Every particle row of a track as text (class, number, source, values),
// sorted: what an export keeps whatever order it gives the timesteps. Empty
// when the track is too large to compare quickly. NaN values are left out:
// the database stores them as null.
std::vector<std::string> Rows(void* track, bool& comparable) {
  std::vector<std::string> rows;
  int classes = 0, steps = 0;
  trkCountParticleClass(track, &classes);
  trkCountTimesteps(track, &steps);
  comparable = classes <= 8 && steps <= 32;
  std::vector<std::string> names;
  for (int position = 0; comparable && position < classes; ++position) {
    int number = 0, variables = 0;
    void* cls = nullptr;
    if (trkGetnthParticleClass(track, position, &number, &cls) != trkOK) continue;
    // Classes are merged by name: two of one name become one class.
    std::string name(256, '.');
    void* text = name.data();
    trkGetParticleClassDetail(cls, 0x08C00001, static_cast<int>(name.size()), &text);
    name = name.c_str();
    if (std::find(names.begin(), names.end(), name) != names.end()) comparable = false;
    names.push_back(name);
    trkCountClassVariables(cls, &variables);
    if (variables > 64) comparable = false;
    std::vector<double> values(static_cast<size_t>(variables > 0 ? variables : 0) + 1);
    for (int step = 0; comparable && step < steps; ++step) {
      int count = 0;
      trkCountParticles(track, step, number, &count);
      if (count > 64) comparable = false;
      for (int n = 0; comparable && n < count; ++n) {
        int particle = 0, source = 0, pid = 0;
        if (trkGetnthParticleInTimestep(track, number, step, n, &particle, &source) != trkOK) continue;
        if (trkGetPIDFromNumber(track, number, particle, 0, &pid) != trkOK) continue;
        double* out = values.data();
        if (trkGetParticleTimestepValues(track, number, pid, step, 0, &out) != trkOK) continue;
        std::string row =
            std::to_string(position) + " " + std::to_string(particle) + " " + std::to_string(source);
        bool nan = false;
        for (int k = 0; k < variables; ++k) {
          char text[32];
          std::snprintf(text, sizeof text, " %.17g", values[static_cast<size_t>(k)]);
          nan = nan || values[static_cast<size_t>(k)] != values[static_cast<size_t>(k)];
          row += text;
        }
        if (!nan) rows.push_back(row);
      }
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The read XML track exported into a new database and read back: the rows
// must be the same.
void ExportAndCompare(int format) {
  void* source = nullptr;
  void* sourceTrack = nullptr;
  if (trkOpenFile(g_file.c_str(), static_cast<int>(g_file.size()), format, 1, 0, &source) != trkOK) return;
  if (trkOpenTrack(source, 1, &sourceTrack) != trkOK) {
    trkReleaseFile(&source);
    return;
  }
  bool comparable = false;
  const std::vector<std::string> read = Rows(sourceTrack, comparable);
  void* target = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  bool exported = false;
  if (comparable &&
      trkCreateFile(g_database.c_str(), static_cast<int>(g_database.size()), 2, 0, &target) == trkOK &&
      trkAddTrack(target, &track, &trackNo) == trkOK)
    exported = trkMergeTracks(&track, &sourceTrack, nullptr) == trkOK && trkSaveTrack(track) == trkOK;
  if (track) trkRelaseTrack(&track);
  if (target) trkReleaseFile(&target);
  trkRelaseTrack(&sourceTrack);
  trkReleaseFile(&source);
  if (!exported) return;
  void* file = nullptr;
  void* back = nullptr;
  if (trkOpenFile(g_database.c_str(), static_cast<int>(g_database.size()), 2, 1, 0, &file) != trkOK) abort();
  if (trkOpenTrack(file, 1, &back) != trkOK) abort();
  bool again = false;
  if (Rows(back, again) != read) abort();
  trkRelaseTrack(&back);
  trkReleaseFile(&file);
}

void WriteSeeds(const std::string& dir) {
  for (int format : {0, 1}) {
    const std::string prefix = dir + "/layout" + std::to_string(format);
    trkfuzz::WriteTrack(prefix + "_saved.xml", format, 2, 3, true, {{2, 1}});
    trkfuzz::WriteTrack(prefix + "_unsaved.xml", format, 1, 2, false);
    trkfuzz::WriteTrack(prefix + "_layout.xml", format, 1, 2, true, {{5, 17}, {8, 1}, {9, 1}, {10, 1}});
  }
  const std::string dots(47, '.');
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"US-ASCII\" ?><norhavendata xmlns:NorhavenParticleTrack=\"urn:x\">\r\n"
      "<DataAttributes>\r\n<TimeStepSeconds>1800</TimeStepSeconds>\r\n<Engine>e</Engine>\r\n"
      "<StartTime>2024-03-01 00:00:00</StartTime>\r\n<ExpectedEndTime>2024-03-01 "
      "01:00:00</ExpectedEndTime>\r\n"
      "<Projection>p</Projection>\r\n";
  auto definition = [&dots](const std::string& id, const char* name) {
    return "<ParticleClassDefinition>\r\n" + id + "<Name>" + name +
           "</Name>\r\n<NrVariables>2</NrVariables>\r\n<var>\r\n<code>x</code>\r\n<Name>x</"
           "Name>\r\n<QTYType>" +
           dots + "</QTYType>\r\n<QTYUnit>" + dots +
           "</QTYUnit>\r\n</var>\r\n<var>\r\n<code>y</code>\r\n<Name>y</Name>\r\n" + "<QTYType>" + dots +
           "</QTYType>\r\n<QTYUnit>" + dots + "</QTYUnit>\r\n</var>\r\n</ParticleClassDefinition>\r\n";
  };
  auto step = [](int nr, const char* time, const std::string& particles) {
    return "<TimeStep nr=\"" + std::to_string(nr) + "\">\r\n<DateTime>2024-03-01 " + time +
           "</DateTime>\r\n<ParticleClass id=\"1\">\r\n" + particles + "</ParticleClass>\r\n</TimeStep>\r\n";
  };
  const std::string p1 = "<Particle Nr=\"1\">\r\n<![CDATA[1.5, 2.5]]>\r\n</Particle>\r\n";
  const std::string p2 = "<Particle Nr=\"2\">\r\n<x>3</x>\r\n<y>4</y>\r\n</Particle>\r\n";
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"/order.xml", head + definition("<ClassID>1</ClassID>\r\n", "A") + "</DataAttributes>\r\n" +
                         step(1, "00:30:00", p1 + p2) + step(0, "00:00:00", p2) + step(2, "01:00:00", p1) +
                         "</norhavendata>"},
      {"/twice.xml", head + definition("<ClassID>1</ClassID>\r\n", "A") + "</DataAttributes>\r\n" +
                         step(0, "00:00:00", p1 + p2 + p1) + step(1, "00:00:00", p2) + "</norhavendata>"},
      {"/classes.xml", head + definition("", "A") + definition("<ClassID>1</ClassID>\r\n", "B") +
                           "</DataAttributes>\r\n" + step(0, "00:00:00", p1) + "</norhavendata>"},
  };
  for (const auto& file : files) std::ofstream(dir + file.name, std::ios::binary) << file.text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  trkInit();
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  g_file = "/dev/shm/tq-track-xml-fuzz-" + std::to_string(getpid()) + ".xml";
  g_database = "/dev/shm/tq-track-xml-fuzz-" + std::to_string(getpid()) + ".track";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tqfuzz::CScratch scratch{g_file, g_database, g_database + "-journal"};
  const int format = size > 0 ? data[size - 1] & 1 : 0;
  trkfuzz::ReadAndWalk(g_file, data, size, format);
  ExportAndCompare(format);
  return 0;
}
