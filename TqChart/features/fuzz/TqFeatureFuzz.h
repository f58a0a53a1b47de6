// What the feature-layer fuzz targets share: option bytes from the end of an
// input, and one small chart for the whole run, as a host keeps its chart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "TqChart/frame/TqChart.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace tqfuzz {

// Option bytes from the end of the input (0 where the input is shorter).
struct Options {
  explicit Options(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < 4; ++i) bytes[i] = size > i ? data[size - 1 - i] : 0;
  }
  uint8_t bytes[4] = {0, 0, 0, 0};
};

// Each draw sets the data area (a flat one widened to one unit), adds the
// overlays in order, draws once and removes them again.
inline void Draw(std::initializer_list<CTqOverlay*> overlays, const CTqRectangle& area) {
  struct SCanvas {
    SCanvas() {
      chart.Create(nullptr, CTqChart::E_XY_PLOT, 0, 0, 1, 1, CString("x"), CString("y"), 0, 0);
      dc.CreateCompatibleDC(nullptr);
      bitmap.CreateCompatibleBitmap(&dc, 64, 48);
      dc.SelectObject(&bitmap);
    }
    CTqChart chart;
    CDC dc;
    CBitmap bitmap;
  };
  static SCanvas canvas;
  const bool flat = !(area.x1 > area.x0) || !(area.y1 > area.y0);
  canvas.chart.SetDataArea(area.x0, area.y0, flat ? area.x0 + 1 : area.x1, flat ? area.y0 + 1 : area.y1, 1);
  for (CTqOverlay* overlay : overlays) canvas.chart.AddOverlay(overlay);
  canvas.chart.OnSize(&canvas.dc, 0, 64, 48);
  canvas.chart.Draw(&canvas.dc);
  for (CTqOverlay* overlay : overlays) canvas.chart.RemoveOverlay(overlay);
}

}  // namespace tqfuzz
