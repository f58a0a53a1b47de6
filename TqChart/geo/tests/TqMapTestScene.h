// Fixtures of the map decoration tests: a chart in a headless window whose
// world coordinates are local metres of a grid placed in UTM zone 32 at 9 E,
// 55 N (on the zone's central meridian, so the grid is the projection's grid
// shifted), drawn into a bitmap; and PROJ itself, to check the conversions.
#pragma once

#include <gtest/gtest.h>
#include <proj.h>

#include <cstdlib>

#include "TqChart/frame/TqChart.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

namespace tqmaptest {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kOriginLon = 9.0;
constexpr double kOriginLat = 55.0;

class HostWindow : public CWnd {
 public:
  HostWindow() {
    const RECT rect{0, 0, kWidth, kHeight};
    Create(nullptr, "map host", WS_VISIBLE, rect, nullptr, 0);
  }
};

// WGS 84 longitude/latitude to UTM zone 32 north and back, straight from PROJ.
class ProjUtm32 {
 public:
  ProjUtm32() {
    m_context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(m_context, "EPSG:4326", "EPSG:32632", nullptr);
    m_pj = proj_normalize_for_visualization(m_context, raw);  // longitude first
    proj_destroy(raw);
  }
  ~ProjUtm32() {
    proj_destroy(m_pj);
    proj_context_destroy(m_context);
  }
  ProjUtm32(const ProjUtm32&) = delete;
  ProjUtm32& operator=(const ProjUtm32&) = delete;
  bool Valid() const { return m_pj != nullptr; }
  void Forward(double lon, double lat, double* e, double* n) const {
    const PJ_COORD c = proj_trans(m_pj, PJ_FWD, proj_coord(lon, lat, 0, 0));
    *e = c.xy.x;
    *n = c.xy.y;
  }
  void Inverse(double e, double n, double* lon, double* lat) const {
    const PJ_COORD c = proj_trans(m_pj, PJ_INV, proj_coord(e, n, 0, 0));
    *lon = c.lp.lam;
    *lat = c.lp.phi;
  }
  // Local metres of the test grid (origin at 9 E, 55 N) and back.
  void GeoToLocal(double lon, double lat, double* x, double* y) const {
    double e0 = 0, n0 = 0, e = 0, n = 0;
    Forward(kOriginLon, kOriginLat, &e0, &n0);
    Forward(lon, lat, &e, &n);
    *x = e - e0;
    *y = n - n0;
  }
  void LocalToGeo(double x, double y, double* lon, double* lat) const {
    double e0 = 0, n0 = 0;
    Forward(kOriginLon, kOriginLat, &e0, &n0);
    Inverse(x + e0, y + n0, lon, lat);
  }

 private:
  PJ_CONTEXT* m_context = nullptr;
  PJ* m_pj = nullptr;
};

// A chart showing local metres x0..x1, y0..y1, rendered into a bitmap.
class MapScene {
 public:
  MapScene(double x0, double y0, double x1, double y1) {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    m_chart.Create(&m_window, CTqChart::E_XY_PLOT, x0, y0, x1, y1, CString("x"), CString("y"), 0, 0);
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&m_dc, kWidth, kHeight);
    m_old = m_dc.SelectObject(&m_bitmap);
  }
  ~MapScene() { m_dc.SelectObject(m_old); }
  MapScene(const MapScene&) = delete;
  MapScene& operator=(const MapScene&) = delete;

  bool Created() { return m_chart.IsCreated() != 0; }
  CTqChart& Chart() { return m_chart; }
  CDC* DC() { return &m_dc; }
  // Lays the chart out for the bitmap and draws it on a background.
  void Render(COLORREF background = RGB(255, 255, 255)) {
    m_dc.FillSolidRect(0, 0, kWidth, kHeight, background);
    m_chart.ComputeLayout();
    m_chart.OnSize(&m_dc, 0, kWidth, kHeight);
    m_chart.Draw(&m_dc);
  }

 private:
  HostWindow m_window;
  CTqChart m_chart;
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

}  // namespace tqmaptest
