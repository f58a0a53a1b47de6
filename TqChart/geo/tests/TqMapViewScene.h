// A chart of a world rectangle over a whole square view, for the interactive
// overlays: the view is painted with stripes so that an inversion shows on
// every pixel, and its pixels can be read back.
#pragma once

#include <cstdlib>
#include <vector>

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqOverlay.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

namespace tqmaptest {

class MapView : public CView {
 public:
  explicit MapView(int size) {
    const RECT rect{0, 0, size, size};
    Create(nullptr, "map", WS_VISIBLE, rect, nullptr, 0);
  }
  void OnDraw(CDC*) override {}
};

class MapViewScene {
 public:
  // The chart owns the overlay.
  MapViewScene(CTqOverlay* overlay, int size, double x0, double y0, double x1, double y1)
      : m_size(size), m_view(size) {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    m_chart.Create(&m_view, CTqChart::E_XY_PLOT, x0, y0, x1, y1, CString("x"), CString("y"), 0, 0);
    m_chart.AddOverlay(overlay);
    CClientDC dc(&m_view);
    m_chart.ComputeLayout();
    m_chart.OnSize(&dc, 0, size, size);
    for (int y = 0; y < size; ++y)
      dc.FillSolidRect(0, y, size, 1, y % 2 ? RGB(200, 30, 90) : RGB(10, 220, 60));
  }
  std::vector<COLORREF> Pixels() {
    CClientDC dc(&m_view);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < m_size; ++y)
      for (int x = 0; x < m_size; ++x) pixels.push_back(dc.GetPixel(x, y));
    return pixels;
  }
  CView* View() { return &m_view; }
  CTqChart& Chart() { return m_chart; }

 private:
  int m_size;
  MapView m_view;
  CTqChart m_chart;
};

inline CTqPoint World(const CTqOverlay& overlay, CPoint p) {
  double x = 0, y = 0;
  overlay.GetWorldCoords(static_cast<int>(p.x), static_cast<int>(p.y), &x, &y);
  return CTqPoint(x, y);
}

}  // namespace tqmaptest
