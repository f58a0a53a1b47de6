// A chart and canvas for drawing uneven and rotated grids in tests: world
// (x, y) maps linearly to pixels, the same scale along both axes, y down.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/tests/TqLinearChart.h"
#include "TqChart/mapbase/TqImage.h"
#include "platform/gdi/DC.h"

namespace uneventest {

class LinearChart : public tqtest::LinearChart {
 public:
  // The plot area: the canvas.
  class System : public CTqCoordinateSystem {
   public:
    void GetArea(RECT* area) const override { *area = RECT{0, 0, 1000, 1000}; }
    void GetArea(CTqRectangle& area) const override { area = CTqRectangle(0, 0, 1000, 1000); }
  };
  // World (xLeft, yTop) at pixel (0, 0); scale pixels per world unit.
  LinearChart(double scale, double xLeft, double yTop)
      : tqtest::LinearChart(scale, scale, xLeft, yTop, new System) {}
  // The pixel of a world point.
  POINT Pixel(double x, double y) const {
    long px = 0, py = 0;
    GetPixels(x, y, &px, &py);
    return POINT{LONG(px), LONG(py)};
  }
};

const COLORREF kClass[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
const COLORREF kLand = RGB(128, 64, 0);
const COLORREF kDelete = RGB(255, 255, 0);
const COLORREF kCanvas = RGB(200, 200, 200);

// Classes up to 10, 20 and 30; land from 100 up.
inline CTqPalette* ThreeClassPalette() {
  auto* p = new CTqPalette;
  p->SetColorCount(3);
  for (int i = 0; i < 3; ++i) {
    (*p)[i] = kClass[i];
    p->GetValues()[i] = 10.0f * (i + 1);
  }
  p->SetPaletteType(CTqPalette::LandWaterFixed);
  p->SetLandValue(100);
  p->SetLandAbove(1);
  p->SetLandColor(kLand);
  p->SetDeleteColor(kDelete);
  return p;
}

// A canvas image selected into a memory DC, filled with kCanvas.
class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height) {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    image.CreateNewBitmap(width, height, 24, 0);
    dc.CreateCompatibleDC(nullptr);
    m_old = dc.SelectObject(&image);
    Clear();
  }
  ~Canvas() { dc.SelectObject(m_old); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void Clear() {
    const CRect all(0, 0, m_width, m_height);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
  }
  COLORREF At(POINT p) { return dc.GetPixel(p.x, p.y); }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> all;
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) all.push_back(dc.GetPixel(x, y));
    return all;
  }

  CTqImage image;
  CDC dc;

 private:
  int m_width, m_height;
  CBitmap* m_old = nullptr;
};

}  // namespace uneventest
