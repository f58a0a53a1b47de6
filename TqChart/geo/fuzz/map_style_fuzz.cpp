// libFuzzer target: the style sections of the map decorations. The bytes are
// a parameter file; every top-level section is read as the grid, convergence
// and north-arrow styles, which are applied to those overlays in a small UTM
// map chart that is then drawn. Seeds: sections the style writers make.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TqChart/foundation/TqConvergenceOverlayStyle.h"
#include "TqChart/foundation/TqGeoGridOverlayStyle.h"
#include "TqChart/foundation/TqTrueNorthOverlayStyle.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqConvergenceOverlay.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqChart/geo/TqTrueNorthOverlay.h"
#include "platform/core/fuzz/FuzzScratch.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"
#include "suite/pset2004/pset2004.h"

namespace {

// Set once in LLVMFuzzerInitialize and overwritten for each input. The process id in the name
// keeps fuzzers running side by side from writing to each other's file.
std::string g_file;

class Host : public CWnd {
 public:
  Host() {
    const RECT rect{0, 0, 240, 160};
    Create(nullptr, "fuzz host", WS_VISIBLE, rect, nullptr, 0);
  }
};

// Longitude 9 is the central meridian of UTM zone 32, so the origin lies in the middle of the
// zone. All three overlays get the same placement.
template <class Overlay>
void Place(Overlay* overlay) {
  overlay->SetReferenceProjection("UTM-32");
  overlay->SetGeoOrigin(9.0, 55.0);
}

// Writes the three styles side by side into one "Map" section, the name LLVMFuzzerTestOneInput
// looks up. Such a seed is visited twice there: at its top level and as the first "Map" section; a
// second one is absent and skipped.
void WriteSeeds(const std::string& dir) {
  CTqGeoGridOverlay grid;
  CTqConvergenceOverlay convergence;
  CTqTrueNorthOverlay north;
  north.SetNeedleType(CTqTrueNorthOverlay::E_NEEDLE_COMPASS_ROSE);
  CTqGeoGridOverlayStyle gridStyle(&grid);
  gridStyle.m_displayLonLat = gridStyle.m_displayProj = 1;
  CTqConvergenceOverlayStyle convergenceStyle(&convergence);
  convergenceStyle.m_x = 1000;
  convergenceStyle.m_y = -2000;
  CTqTrueNorthOverlayStyle northStyle(&north);
  void* b = psetCreateBuilder();
  psetAddSection(b, "Map");
  gridStyle.WriteToPset(b);
  convergenceStyle.WriteToPset(b);
  northStyle.WriteToPset(b);
  psetEndSection(b);
  psetWriteFile(b, (dir + "/map-styles.pfs").c_str());
  psetDeleteBuilder(b);
}

}  // namespace

// libFuzzer calls this once before the first input. The environment variable is set before any
// overlay or chart is constructed, including those in WriteSeeds.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  g_file = "/dev/shm/tq-map-style-fuzz-" + std::to_string(getpid()) + ".pfs";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tqfuzz::CScratch scratch{g_file};
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  // Closing flushes the buffered bytes; a load before this could see a truncated file.
  std::fclose(f);
  void* file = psetLoadFile(g_file.c_str(), 0);
  if (!file) return 0;
  // One window serves all inputs, created when the first input loads as a parameter file.
  static Host host;
  // The styles are read from the file's top level and from its first two "Map" sections.
  void* nodes[3] = {file, psetTargetByNameNum(file, "Map", 1), psetTargetByNameNum(file, "Map", 2)};
  // Each section gets its own chart and overlays, so no style carries over from the section
  // before.
  for (void* section : nodes) {
    if (!section) continue;
    CTqChart chart;
    chart.Create(&host, CTqChart::E_XY_PLOT, -30000, -20000, 30000, 20000, CString("x"), CString("y"), 0, 0);
    // The chart owns the overlays once they are added, so they are not deleted here; the pointers
    // stay usable for the styles below.
    auto* grid = new CTqGeoGridOverlay;
    auto* convergence = new CTqConvergenceOverlay;
    auto* north = new CTqTrueNorthOverlay;
    Place(grid);
    Place(convergence);
    Place(north);
    chart.AddOverlay(grid);
    chart.AddOverlay(convergence);
    chart.AddOverlay(north);
    CTqGeoGridOverlayStyle gridStyle;
    CTqConvergenceOverlayStyle convergenceStyle;
    CTqTrueNorthOverlayStyle northStyle;
    // An overlay whose style cannot be read from this section keeps its defaults and is still
    // drawn.
    if (gridStyle.ReadFromPset(section)) gridStyle.SetStyle(grid);
    if (convergenceStyle.ReadFromPset(section)) convergenceStyle.SetStyle(convergence);
    if (northStyle.ReadFromPset(section)) northStyle.SetStyle(north);
    grid->SetDataValid(1);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 240, 160);
    CBitmap* old = dc.SelectObject(&bitmap);
    chart.ComputeLayout();
    chart.OnSize(&dc, 0, 240, 160);
    chart.Draw(&dc);
    // The bitmap is destroyed before the DC, in reverse order of declaration, and GDI does not
    // delete a bitmap that is still selected.
    dc.SelectObject(old);
  }
  // The sections were looked up in this file, so it stays open until the loop is done with them.
  psetClose(file);
  return 0;
}
