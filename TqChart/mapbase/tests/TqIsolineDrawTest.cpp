#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqIsolineTestOverlay.h"

namespace {

// World (x, y) is drawn at pixel (40 + 20 x, 140 - 20 y).
class PixelChart : public CTqChart {
 public:
  class System : public CTqCoordinateSystem {
   public:
    void GetArea(RECT* area) const override { *area = RECT{0, 0, 200, 200}; }
    void GetArea(CTqRectangle& area) const override { area = CTqRectangle(0, 0, 200, 200); }
  };
  PixelChart() {
    auto* system = new System;
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    m_view.Set(-2, -2, 8, 7);
  }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = 40 + 20 * x;
    *py = 140 - 20 * y;
  }
  void GetPixels(double x, double y, long* px, long* py) const override {
    *px = std::lround(40 + 20 * x);
    *py = std::lround(140 - 20 * y);
  }
  void GetPixels(double x, double y, int* px, int* py) const override {
    *px = int(std::lround(40 + 20 * x));
    *py = int(std::lround(140 - 20 * y));
  }
};

class IsolineDraw : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    ASSERT_TRUE(target.CreateNewBitmap(200, 200, 24, 0));
    target.Init(255, 255, 255);
    dc.CreateCompatibleDC(nullptr);
    old = dc.SelectObject(static_cast<CBitmap*>(&target));
    overlay.SetParent(&chart);
    // A closed square (1, 1) .. (3, 3) and an open line along y = 5 from x = 0 to 4.
    overlay.SetSegments({{0, 1, 1, 3, 1},
                         {0, 3, 1, 3, 3},
                         {0, 3, 3, 1, 3},
                         {0, 1, 3, 1, 1},
                         {0, 0, 5, 2, 5},
                         {0, 2, 5, 4, 5}});
    overlay.CreateIsolines(CTqRectangle(-1, -1, 6, 6), std::vector<float>{1.0f});
    overlay.ConnectIsolines();
  }
  void TearDown() override {
    overlay.SetParent(nullptr);
    dc.SelectObject(old);
  }
  // Pixels of the colour within one pixel across (dx, dy) of world (x, y).
  int Count(double x, double y, int dx, int dy, COLORREF colour) {
    int px = 0, py = 0;
    chart.GetPixels(x, y, &px, &py);
    int n = 0;
    for (int i = -1; i <= 1; ++i) n += dc.GetPixel(px + i * dx, py + i * dy) == colour;
    return n;
  }

  CTqImage target;
  CDC dc;
  CBitmap* old = nullptr;
  PixelChart chart;
  isoline_test::LatticeIsolines overlay;
};

// Each line starts with a marker at its first vertex: (1, 1) for the square,
// (0, 5) for the open line.
TEST_F(IsolineDraw, DrawsEveryLineInBlack) {
  overlay.Draw(&dc);
  EXPECT_GE(Count(1, 1, 1, 0, RGB(0, 0, 0)), 1);
  EXPECT_GE(Count(0, 5, 1, 0, RGB(0, 0, 0)), 1);
  EXPECT_GE(Count(1.5, 1, 0, 1, RGB(0, 0, 0)), 1);  // the square's first side
  EXPECT_EQ(Count(6, -1, 1, 0, RGB(0, 0, 0)), 0);   // away from every line
  EXPECT_EQ(dc.GetGraphicsMode(), GM_COMPATIBLE);
}

TEST_F(IsolineDraw, DrawsOneLineInItsColourAndNothingForNull) {
  overlay.DrawIsoline(&dc, nullptr, 0.5f, RGB(255, 0, 0));
  overlay.DrawIsoline(&dc, overlay.GetPolyline(0, 1), 0.5f, RGB(255, 0, 0));
  EXPECT_GE(Count(0, 5, 1, 0, RGB(255, 0, 0)), 1);
  EXPECT_EQ(Count(1, 1, 1, 0, RGB(255, 0, 0)), 0);  // the square is not drawn
  EXPECT_EQ(dc.GetGraphicsMode(), GM_COMPATIBLE);
}

}  // namespace
