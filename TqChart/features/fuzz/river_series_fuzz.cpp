// libFuzzer target: the river-network readers (both parameter-file layouts)
// and the line-series reader with the map profile built from it. The bytes
// are one file that every reader tries. What a reader accepts is drawn into a
// small chart as a host draws it (display options, line location and items
// from the input's last bytes); the line series is read at several times so
// that the step bracket moves forward, back and jumps. Seeds: the network
// files of the tests and line-series files written through the data-file
// library.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../tests/TqLineSeriesTestFile.h"
#include "TqChart/features/TqMapProfileOverlay.h"
#include "TqChart/features/TqSimpleRiverOverlay.h"
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqFeatureFuzz.h"

namespace {

void WriteSeeds(const std::string& dir) {
  std::ofstream(dir + "/editor.nwk", std::ios::binary) << tqseries::NetworkEditor("UTM-32");
  std::ofstream(dir + "/basin.bm", std::ios::binary) << tqseries::kBasinmark;
  tqseries::Series series;
  series.items = {{100000, "Distance", 1000}, {100000, "Level", 1000}, {100133, "Turn", 2401}};
  series.steps = 4;
  tqseries::Write(dir + "/eq.lser", series);
  series.xyz = {0, 0, 0, 10, 5, 0, 20, 5, 0, 30, 0, 0};
  series.steps = 1;
  tqseries::Write(dir + "/neq.lser", series);
  series.steps = 0;
  tqseries::Write(dir + "/empty.lser", series);
}

using tqfuzz::Options;

void Draw(CTqSpatialData& data, std::initializer_list<CTqOverlay*> overlays) {
  CTqRectangle area;
  data.GetDataArea(area);
  tqfuzz::Draw(overlays, area);
}

void DrawRivers(CTqSimpleRiverData& data, const Options& o) {
  CTqSimpleRiverOverlay overlay;
  if (o.bytes[0] & 8) overlay.CreateAutoScaledRainbowPalette();
  overlay.SetSimpleRiverData(&data);
  overlay.SetDisplayType(static_cast<CTqSimpleRiverOverlay::ESimpleRiverDisplay>(1 + o.bytes[0] % 4));
  Draw(data, {&overlay});
}

void DrawProfile(const std::string& path, const Options& o) {
  CTqMapProfileGrdReader reader;
  reader.SetLineLocation(static_cast<CTqMapProfileGrdReader::ELineLocation>(o.bytes[1] % 3));
  reader.SetLineItems(1 + o.bytes[2] % 3, 1 + (o.bytes[2] >> 2) % 3, 1 + (o.bytes[2] >> 4) % 3);
  reader.SetPointItems(1 + o.bytes[3] % 4, 1 + (o.bytes[3] >> 2) % 4, 1 + (o.bytes[3] >> 4) % 4);
  reader.SetUBGConversion(o.bytes[1] & 4);
  if (!reader.OpenFile(path.c_str())) return;
  const CTqDateTime start = reader.GetStartTime(), end = reader.GetEndTime();
  reader.ReadItems(start);
  CTqMapProfileData data;
  data.SetDistScaleFactor(o.bytes[1] & 8 ? 2.0 : 1.0);
  data.CreateGeometry(reader);
  CTqMapProfileBaselineOverlay baseline;
  CTqMapProfileSpatialLineOverlay spatial;
  spatial.CreateAutoScaledRainbowPalette();
  baseline.GetPointStyle()->SetDisplayOn(o.bytes[0] & 1);
  baseline.SetProfileData(&data);
  spatial.SetProfileData(&data);
  spatial.SetLineType(static_cast<CTqMapProfileSpatialLineOverlay::ELineType>((o.bytes[0] >> 1) % 3));
  spatial.SetVectorStyle(static_cast<CTqMapProfileSpatialLineOverlay::EVectorStyle>((o.bytes[0] >> 3) & 1),
                         static_cast<int>(o.bytes[0] >> 4) - 2);
  spatial.EnablePalette(o.bytes[1] & 16);
  spatial.SetSizeType(static_cast<CTqMapProfileSpatialLineOverlay::EParticleSizeType>((o.bytes[1] >> 5) % 3));
  spatial.SetDrawingOrder(static_cast<CTqMapProfileOverlay::EPointDrawingOrder>(o.bytes[1] >> 7));
  spatial.SetPointFrequency(1 + o.bytes[2] % 3);
  Draw(data, {&baseline, &spatial});
  // Forward by one step, a jump back, and beyond the end.
  const double span = end - start;
  for (double f : {0.4, 0.0, 0.9, 2.0}) {
    reader.ReadItems(start + CTqDateTimeSpan(span * f));
    data.UpdateData(reader);
  }
  Draw(data, {&baseline, &spatial});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("river-series-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const Options options(data, size);
  CTqSimpleRiverData rivers;
  if (rivers.ReadRvlnwkfromFile(path.c_str())) DrawRivers(rivers, options);
  if (rivers.ReadBasinmarkfromFile(path.c_str())) DrawRivers(rivers, options);
  DrawProfile(path, options);
  return 0;
}
