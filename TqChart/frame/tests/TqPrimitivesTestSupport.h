// A chart for the primitive tests: one coordinate system whose pixel area is
// (50, 50)-(150, 150) on a 200 x 200 host window, mapping the world view
// (0, 0)-(100, 100) onto it one pixel per unit with y up; 1 mm is 4 pixels.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqFrameTestSupport.h"
#include "platform/gdi/DC.h"

// A coordinate system whose pixel area is fixed.
class TqFixedAreaSystem : public CTqCoordinateSystem {
 public:
  explicit TqFixedAreaSystem(RECT area) : m_area(area) {}
  void GetArea(RECT* area) const override { *area = m_area; }
  void GetArea(CTqRectangle& area) const override {
    area = CTqRectangle(m_area.left, m_area.top, m_area.right, m_area.bottom);
  }

 private:
  RECT m_area;
};

class TqMappedChart : public CTqChart {
 public:
  explicit TqMappedChart(bool withSystem = true) {
    if (!withSystem) return;
    auto* system = new TqFixedAreaSystem(RECT{50, 50, 150, 150});
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    m_view.Set(0, 0, 100, 100);
  }
  void SetViewDirect(double x0, double y0, double x1, double y1) { m_view.Set(x0, y0, x1, y1); }

  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = 50.0 + x;
    *py = 150.0 - y;
  }
  void GetPixels(double x, double y, long* px, long* py) const override {
    *px = std::lround(50.0 + x);
    *py = std::lround(150.0 - y);
  }
  void GetPixels(double x, double y, int* px, int* py) const override {
    *px = static_cast<int>(std::lround(50.0 + x));
    *py = static_cast<int>(std::lround(150.0 - y));
  }
  void GetWorldCoords(double px, double py, double* x, double* y) const override {
    *x = px - 50.0;
    *y = 150.0 - py;
  }
  void GetWorldCoords(int px, int py, double* x, double* y) const override {
    GetWorldCoords(static_cast<double>(px), static_cast<double>(py), x, y);
  }
  int HiMetric2DevPoints(CDC*, int hiMetric) const override { return hiMetric / 25; }
  double PixelsToWorld(double d, int) const override { return d; }
};

// A white 200 x 200 surface with a black 1-pixel pen and a black brush.
class TqPrimitiveCanvas {
 public:
  TqPrimitiveCanvas() : m_window(200, 200), m_dc(&m_window) {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    Clear();
    m_pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_brush.CreateSolidBrush(RGB(0, 0, 0));
    m_oldPen = m_dc.SelectObject(&m_pen);
    m_oldBrush = m_dc.SelectObject(&m_brush);
  }
  ~TqPrimitiveCanvas() {
    m_dc.SelectObject(m_oldPen);
    m_dc.SelectObject(m_oldBrush);
  }
  void Clear() { m_dc.FillSolidRect(0, 0, 200, 200, RGB(255, 255, 255)); }
  CDC* Dc() { return &m_dc; }
  bool Black(int x, int y) const { return m_dc.GetPixel(x, y) == RGB(0, 0, 0); }
  bool White(int x, int y) const { return m_dc.GetPixel(x, y) == RGB(255, 255, 255); }
  int CountBlack(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y) n += Black(x, y) ? 1 : 0;
    return n;
  }
  // The bounding box of all non-white pixels; empty when there is none.
  RECT InkBox() const {
    RECT box{200, 200, -1, -1};
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 200; ++y)
        if (!White(x, y)) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x);
          box.bottom = std::max<LONG>(box.bottom, y);
        }
    return box;
  }

 private:
  TqHostWindow m_window;
  CClientDC m_dc;
  CPen m_pen;
  CBrush m_brush;
  CPen* m_oldPen = nullptr;
  CBrush* m_oldBrush = nullptr;
};
