// libFuzzer target: the uneven, rotated and curvilinear grid readers on
// arbitrary bytes, the curvilinear ones also as a text grid.
// Whatever a reader accepts is then searched, masked and averaged, so a count
// or edge array the readers failed to check shows up as an overflow, and then
// drawn into a small chart, searched by pixel and contoured as a host does
// (shading, colouring and line options from the input's last bytes).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/grids/TqIso2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/fuzz/grid_fuzz_seeds.h"
#include "TqChart/mapbase/tests/TqHostDraw.h"

namespace {

void Use(CTq2DOrthoNeqGridData& grid) {
  CTqRectangle area;
  grid.GetDataArea(&area);
  LONG J = 0, K = 0;
  grid.GetXYAxisInfo(&J, &K, nullptr, nullptr);
  CTqArray2D<float>* values = grid.GetData(nullptr, nullptr);
  if (values && values->data && J > 0 && K > 0) (void)(*values)(int(J) - 1, int(K) - 1);
  for (double t : {-0.5, 0.0, 0.3, 0.5, 0.99, 1.0, 1.5}) {
    const double x = area.x0 + t * (area.x1 - area.x0), y = area.y0 + t * (area.y1 - area.y0);
    grid.XWorld2JCell(x, 1);
    grid.XWorld2JCell(x, 0);
    grid.YWorld2KCell(y, 1);
    grid.YWorld2KCell(y, 0);
  }
  CTqPolygon polygon;
  polygon.AddPoint(CTqPoint(area.x0, area.y0));
  polygon.AddPoint(CTqPoint(area.x1, area.y0));
  polygon.AddPoint(CTqPoint((area.x0 + area.x1) / 2, area.y1));
  grid.GetMeanValue(&polygon);
  grid.AssignPointsInsidePolygon(&polygon, 1.0f);
  grid.ZMinMax();
}

// Every node and value the counts claim is read, and the boundary walked.
void Use(CTq2DCurveGridData& grid) {
  LONG J = 0, K = 0;
  grid.GetXYAxisInfo(&J, &K, nullptr, nullptr);
  CTqArray2D<float>* values = grid.GetData(nullptr, nullptr);
  CTqArray2D<CTqPoint>* nodes = grid.GetGeometry();
  double sum = 0.0;
  if (values && values->data)
    for (LONG k = 0; k < K; ++k)
      for (LONG j = 0; j < J; ++j) sum += (*values)(int(j), int(k));
  if (nodes && nodes->data)
    for (LONG k = 0; k <= K && J > 0; ++k)
      for (LONG j = 0; j <= J; ++j) sum += (*nodes)(int(j), int(k)).x;
  if (CTqPolygon* ring = grid.GetBoundary())
    for (LONG i = 0; i < ring->GetCount(); ++i) sum += (*ring)[i].y;
  grid.ZMinMax();
  grid.XYMinMax();
  (void)sum;
}

template <class Grid>
bool Holds(Grid& grid) {
  const CTqArray2D<float>* values = grid.GetData(nullptr, nullptr);
  return values && values->data;
}

// A grid that read is drawn over its data area by an overlay of its kind.
template <class Overlay, class Grid>
void Draw(Grid& grid, const tqhost::SOptions& options, typename Overlay::EWrapAroundType wrap) {
  CTqRectangle area;
  grid.GetDataArea(&area);
  auto* overlay = new Overlay;
  overlay->SetGridData(&grid);
  overlay->SetWrapAround(wrap);
  CTqPoint cell;
  tqhost::DrawLayer(area, overlay, options, [&](const CPoint& p) { overlay->FindElement(p, cell); });
}

// Uneven and rotated grids are contoured over a coarse raster (5000 x 5000 by default).
template <class Overlay, class Grid>
void Draw(Grid& grid, const tqhost::SOptions& options) {
  CTqRectangle area;
  grid.GetDataArea(&area);
  auto* overlay = new Overlay;
  overlay->SetGridData(&grid);
  CTqPoint cell;
  tqhost::DrawLayer(
      area, overlay, options, [&](const CPoint& p) { overlay->FindElement(p, cell); },
      [](CTqIsolineOverlay* isolines) {
        if (auto* uneven = dynamic_cast<CTqIso2DOrthoNeqGridOverlay*>(isolines)) uneven->SetMinimumResolution(64, 64);
      });
}

}  // namespace

// With TQ_FUZZ_SEED_DIR set, the seeds are written there first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) gridfuzz::WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("grid-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const char* p = path.c_str();
  const tqhost::SOptions options = tqhost::OptionsFromBytes(data, size);
  const int wrap = size > 2 ? data[size - 3] % 3 : 0;
  for (int reader = 0; reader < 4; ++reader) {
    CTq2DOrthoNeqGridData uneven;
    CTq2DOrthoRotatedGridData rotated;
    uneven.SetUBGConversion(reader & 1);
    rotated.EnableMapProjCoords(reader & 1);
    switch (reader) {
      case 0:
        uneven.ReadBathymetryData(p);
        rotated.ReadBathymetryData(p);
        break;
      case 1:
        uneven.ReadDynamicItem(p, 1, 0);
        rotated.ReadDynamicItem(p, 2, 1);
        break;
      default:
        uneven.ReadStaticItem(p, reader - 1);
        rotated.ReadStaticItem(p, 1);
        break;
    }
    Use(uneven);
    Use(rotated);
    if (Holds(uneven)) Draw<CTq2DOrthoNeqGridOverlay>(uneven, options);
    if (Holds(rotated)) Draw<CTq2DOrthoRotatedGridOverlay>(rotated, options);
    CTq2DCurveGridData curve;
    curve.EnableMapProjCoords(reader & 1);
    switch (reader) {
      case 0:
        curve.ReadBathymetryData(p);
        break;
      case 1:
        curve.ReadDynamicItem(p, 1, 0);
        curve.UpdateDynamicItem(p, 1, 1);
        break;
      case 2:
        curve.ReadStaticItem(p, 1);
        break;
      default:
        curve.ReadBathymetryDataFromAscii(p);
        break;
    }
    Use(curve);
    if (Holds(curve) && curve.GetGeometry() && curve.GetGeometry()->data)
      Draw<CTq2DCurveGridOverlay>(curve, options, static_cast<CTq2DCurveGridOverlay::EWrapAroundType>(wrap));
  }
  return 0;
}
