// A small canvas for drawing feature overlays in tests: 41 x 41 grey pixels,
// world (x, y) at pixel (x, 40 - y), and the three-class palette (red to 10,
// green to 20, blue to 30).
#pragma once

#include <gtest/gtest.h>

#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/tests/TqMeshChart.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace tqfeatures {

// The whole canvas as the pixel area that drawers clip to.
class CanvasSystem : public CTqCoordinateSystem {
 public:
  void GetArea(RECT* area) const override { *area = RECT{0, 0, 41, 41}; }
  void GetArea(CTqRectangle& area) const override { area = CTqRectangle(0, 0, 41, 41); }
};

// The canvas with one overlay of the kind under test.
template <class Overlay>
class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.RemoveAllCoordinateSystems(1);
    auto* system = new CanvasSystem;
    chart.AddCoordinateSystem(system);
    chart.SetActiveCoordinateSystem(system);
    overlay.SetParent(&chart);
    delete overlay.SwapCurrentPalette(tqmesh::ThreeClassPalette());
    chart.SetViewDirect(0, 0, 40, 40);
    ASSERT_TRUE(image.CreateNewBitmap(41, 41, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&image);
    Clear();
  }
  void TearDown() override {
    dc.SelectObject(oldBitmap);
    overlay.SetParent(nullptr);
  }
  void Clear() {
    const CRect all(0, 0, 41, 41);
    CBrush grey;
    grey.CreateSolidBrush(tqmesh::kCanvas);
    dc.FillRect(&all, &grey);
  }
  COLORREF At(double x, double y) { return dc.GetPixel(static_cast<int>(x), static_cast<int>(40 - y)); }

  tqmesh::LinearChart chart{1, 1, 0, 40};
  Overlay overlay;
  CTqImage image;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

}  // namespace tqfeatures
