// What a host does with a layer it has just read: a small chart over the
// layer's data area, the overlay coloured through an automatic palette and
// drawn in the shading, colouring and line options chosen, a click searched
// and the isolines contoured. Shared by the regression tests of hostile files
// and the fuzz targets, which choose the options from an input's last bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

namespace tqhost {

constexpr int kWidth = 120;
constexpr int kHeight = 80;

struct SOptions {
  CTqIMapOverlay::EShadingType shading = CTqIMapOverlay::ShadedContour;
  CTqIMapOverlay::EColoringType coloring = CTqIMapOverlay::DiscreteColoring;
  CTqIMapOverlay::EBoxContourType boxes = CTqIMapOverlay::BoxContourRasterized;
  bool fixedAspect = true;
  bool isolines = false;
  bool labels = false;
  bool mesh = false;
  bool border = false;
  bool smooth = false;
  bool divider = false;
};

// Options from the last two bytes of an input (the defaults for a shorter one).
inline SOptions OptionsFromBytes(const uint8_t* data, size_t size) {
  SOptions o;
  if (size < 2) return o;
  const unsigned a = data[size - 1], b = data[size - 2];
  static const CTqIMapOverlay::EShadingType kShading[] = {
      CTqIMapOverlay::NoShading, CTqIMapOverlay::BoxContour, CTqIMapOverlay::ShadedContour,
      CTqIMapOverlay::ShadedContourWithLand, CTqIMapOverlay::BoxContourTransparent};
  o.shading = kShading[a % 5];
  o.coloring = (a & 8) ? CTqIMapOverlay::ContinuousColoring : CTqIMapOverlay::DiscreteColoring;
  o.boxes = (a & 16) ? CTqIMapOverlay::BoxContourVectorized : CTqIMapOverlay::BoxContourRasterized;
  o.fixedAspect = (a & 32) == 0;
  o.isolines = (a & 64) != 0;
  o.labels = (a & 128) != 0;
  o.mesh = (b & 1) != 0;
  o.border = (b & 2) != 0;
  o.smooth = (b & 4) != 0;
  o.divider = (b & 8) != 0;
  return o;
}

class CWindow : public CWnd {
 public:
  CWindow() {
    const RECT rect{0, 0, kWidth, kHeight};
    Create(nullptr, "host", WS_VISIBLE, rect, nullptr, 0);
  }
};

// Draws overlay (which the chart takes) over area into an image DC, then calls
// search with the pixels of the plot's corners and centre and contours the
// palette's levels over the area, with the isoline overlay set up by prepare
// first. The layer's data must outlive the call.
template <class Search, class Prepare = void (*)(CTqIsolineOverlay*)>
void DrawLayer(const CTqRectangle& area, CTqIMapOverlay* overlay, const SOptions& o, Search search,
               Prepare prepare = [](CTqIsolineOverlay*) {}) {
  CWindow window;
  CTqChart chart;
  chart.Create(&window, o.fixedAspect ? CTqChart::E_XY_FIXED_ASPECT_PLOT : CTqChart::E_XY_PLOT, area.x0,
               area.y0, area.x1, area.y1, CString("x"), CString("y"), 0, 0);
  if (!chart.IsCreated()) {
    delete overlay;
    return;
  }
  chart.SetTitle("layer");
  chart.SetDrawTitle(1);
  chart.AddOverlay(overlay);
  overlay->CreatePalette(CTqZOverlay::Rainbow, 6, 0, -1e-35, -1e-35);
  overlay->SetShadingType(o.shading);
  overlay->SetColoringType(o.coloring);
  overlay->SetBoxContourType(o.boxes);
  overlay->EnableIsoline(o.isolines);
  overlay->EnableIsolineLabelDraw(o.labels);
  overlay->EnableElementMesh(o.mesh);
  overlay->EnableBorder(o.border);
  overlay->SetSmoothEdge(o.smooth);
  overlay->EnableBoxContourDivider(o.divider);

  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
  chart.ComputeLayout();
  chart.OnSize(&dc, 0, kWidth, kHeight);
  chart.Draw(&dc);

  for (const CPoint& p : {CPoint(0, 0), CPoint(kWidth / 2, kHeight / 2), CPoint(kWidth - 1, kHeight - 1)})
    search(p);

  if (CTqIsolineOverlay* isolines = overlay->CreateIsolineOverlay()) {
    prepare(isolines);
    std::vector<float> levels;
    if (CTqPalette* palette = overlay->GetCurrentPalette())
      levels.assign(palette->GetValues(), palette->GetValues() + palette->GetColorCount());
    isolines->CreateIsolines(area, levels);
    isolines->ConnectIsolines();
    chart.AddOverlay(isolines);
    chart.Draw(&dc);
  }
  dc.SelectObject(old);
}

}  // namespace tqhost
