// libFuzzer target: the scatter and XYZ point-file readers, plain and
// encrypted. The bytes are read as a file as they are, and encrypted with the
// point-file password so that the encrypted readers parse them too. Whatever
// was read is drawn into a small chart as a host draws it, with the display
// options taken from the input's last bytes. Seeds: point files as the tests
// and the demonstration write them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TqChart/features/TqPointFileText.h"
#include "TqChart/features/TqScatterOverlay.h"
#include "TqChart/features/TqXYZOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "TqEncrypt/TqEncrypt.h"
#include "TqFeatureFuzz.h"
#include "platform/core/fuzz/FuzzScratch.h"

namespace {

// Between them the seeds cover trailing labels, a heading line, a fourth column, exponents,
// repeated points, CRLF line ends and a last line without an end. The folder must exist, since
// ofstream does not create it and a failed open is not reported.
void WriteSeeds(const std::string& dir) {
  const char* seeds[] = {
      "500100.5 6100200.25 -12.5\n500300 6100250 -8.75 Station A\n500200 6100400 -3 Pier 2\n",
      "x y z c\n1 2 3 1\n2 3 4 1\n3 3 5 0\n4 4 6 1\n5 5 7 0\n",
      "10 20 30\r\n10 20 30\r\n11 21 31\r\n12 22 32",
      "/*TESQ*/ header\n1.5e3 -2.25e-1 7 45\n1600 -0.3 8 90\n",
  };
  int n = 0;
  for (const char* seed : seeds) {
    std::ofstream(dir + "/seed" + std::to_string(n++) + ".xyz", std::ios::binary) << seed;
  }
}

using tqfuzz::Options;

void Draw(CTqOverlay& overlay, const CTqRectangle& area) { tqfuzz::Draw({&overlay}, area); }

void DrawScatter(CTqScatterData& data, const Options& o) {
  CTqScatterOverlay overlay;
  overlay.CreateAutoScaledRainbowPalette();
  overlay.SetScatterData(&data);
  // Maps the input's last byte to display types 1 to 4; a byte of 6 gives 3.
  overlay.SetDisplayType(static_cast<CTqScatterOverlay::EScatterDisplay>(1 + o.bytes[0] % 4));
  CTqRectangle area;
  data.GetDataArea(area);
  Draw(overlay, area);
}

void DrawXYZ(CTqXYZData& data, const Options& o) {
  CTqXYZOverlay overlay;
  overlay.CreateAutoScaledRainbowPalette();
  overlay.SetData(&data);
  // Bits 0 and 1 of this byte give the column order, and bits 2 to 6 one switch each. For example,
  // 0x53 means order 3, polygon and line off, palette off, fixed size on and drawing order 1.
  overlay.SetFileColumnOrder(static_cast<CTqXYZOverlay::EFileColumnOrder>(o.bytes[0] % 4));
  overlay.SetPolygonMode(o.bytes[0] & 4);
  overlay.GetLineStyle()->SetDisplayOn(o.bytes[0] & 8);
  overlay.EnablePalette(!(o.bytes[0] & 16));
  overlay.EnableFixedSize(!(o.bytes[0] & 32));
  overlay.SetDrawingOrder(static_cast<CTqXYZOverlay::EPointDrawingOrder>((o.bytes[0] >> 6) & 1));
  // Thresholds of 0 to 7 let even a tiny file exceed them, and 0 turns thinning off.
  overlay.SetVisiblePointsThreshold(o.bytes[1] % 8);
  // The range is 1 to 3, never 0, because CountPointsInsideView advances by this number.
  overlay.SetPointFrequency(1 + o.bytes[2] % 3);
  overlay.SetAnnotationParameters(static_cast<CTqXYZOverlay::EAnnotationType>(o.bytes[3] % 3), o.bytes[3] & 4,
                                  static_cast<CTqXYZOverlay::EAnnotationStyle>((o.bytes[3] >> 3) & 1),
                                  static_cast<CTqChart::ETextListVAlignType>((o.bytes[3] >> 4) % 3), 0);
  // Comes after SetData and SetFileColumnOrder because the unit texts are chosen from both.
  overlay.SetAnnotations({CTqXYZOverlay::CAnnotation("", "z", 2), CTqXYZOverlay::CAnnotation("", "c", 3)});
  CTqRectangle area;
  data.GetDataArea(area);
  Draw(overlay, area);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("point-file-fuzz", 0);
  // Emptying the file first matters when inputs shrink: 10 bytes written over 100 would leave 90
  // old ones for the readers.
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string plain = "/proc/self/fd/" + std::to_string(fd);
  // The process id keeps fuzzing processes that run side by side from sharing a file.
  static const std::string encrypted = "/dev/shm/point_file_fuzz_" + std::to_string(getpid()) + ".exyz";
  const tqfuzz::CScratch scratch{encrypted};
  CTqEncrypt encrypt;
  const bool haveEncrypted =
      encrypt.EncryptText(encrypted.c_str(), CTqPointFilePassword::Get(), reinterpret_cast<const char*>(data),
                          static_cast<int>(size)) == 0;
  // The option bytes are not cut off, so the readers parse them as file content too.
  const Options options(data, size);
  for (const std::string& path : {plain, encrypted}) {
    // A failed encryption costs only this pass; the plain file is still read.
    if (path == encrypted && !haveEncrypted) continue;
    CTqScatterData scatter;
    if (scatter.ReadXYZfromTextFile(path.c_str())) DrawScatter(scatter, options);
    CTqXYZData xyz;
    if (xyz.ReadXYZfromTextFile(path.c_str())) DrawXYZ(xyz, options);
  }
  return 0;
}
