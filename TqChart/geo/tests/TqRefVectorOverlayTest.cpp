/*
 * Checks how a reference vector overlay picks the length of its sample arrow, draws and labels it,
 * and takes its style from a vector overlay. A subclass fixes the unit conversions and records
 * arrows and texts instead of painting them, so results compare exactly. The records pile up over
 * successive draws until a test clears them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TqChart/geo/TqRefVectorOverlay.h"
#include "TqChart/mapbase/TqIVectorOverlay.h"
#include "platform/gdi/DC.h"

namespace {

// 10 device pixels per millimetre; world lengths map by a set factor.
class Probe : public CTqRefVectorOverlay {
 public:
  using CTqRefVectorOverlay::DrawArrow;
  using CTqRefVectorOverlay::DrawTextA;
  double WorldToPixels(double d, int) const override { return d * pixelsPerUnit; }
  int HiMetric2DevPoints(CDC*, int hiMetric) const override { return hiMetric / 10; }
  int DrawArrow(CDC*, int x0, int y0, int x1, int y1) override {
    arrows.push_back({x0, y0, x1, y1});
    return 1;
  }
  int DrawTextA(CDC*, int, int, const CString& text) override {
    texts.push_back(text);
    return 1;
  }
  double pixelsPerUnit = 1;
  // Holds start point in left/top and end point in right/bottom, not a sorted box.
  std::vector<RECT> arrows;
  std::vector<CString> texts;
};

// Minimal source for SynchronizeDisplayStyle; its quantity must reappear in the probe.
class Vectors : public CTqIVectorOverlay {
 public:
  void Draw(CDC*) override {}
  LONG GetQtyItem() override { return 100002; }
};

TEST(RefVectorOverlay, ChoosesTheLargestSimpleValueBetween4And20Millimetres) {
  struct Case {
    double mmPerUnit;
    double value;
  } cases[] = {{3, 5}, {100, 0.2}, {20, 1}, {0.01, 2000}, {1, 20}, {4, 5}};
  for (const Case& c : cases) {
    Probe probe;
    probe.pixelsPerUnit = c.mmPerUnit * 10;
    // The limits are pixels: 4 and 20 mm. At 3 mm per unit, 5 gives 15 mm while 10 would give 30;
    // at 100, 0.2 gives exactly 20, so the upper limit is included.
    EXPECT_DOUBLE_EQ(probe.GetReferenceValue(40, 200), c.value) << c.mmPerUnit;
  }
  Probe user;
  user.EnableUserDefinedLength(1);
  user.SetUserDefinedLength(3);
  user.pixelsPerUnit = 1000;
  // Three units span 3000 pixels here, yet the user's length is not fitted to the limits.
  EXPECT_DOUBLE_EQ(user.GetReferenceValue(40, 200), 3.0);
}

TEST(RefVectorOverlay, DrawsTheArrowAndItsValue) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  Probe probe;
  probe.pixelsPerUnit = 30;  // 3 mm per unit: the value 5, 150 pixels long
  probe.Draw(&dc);
  ASSERT_EQ(probe.arrows.size(), 1u);
  EXPECT_EQ(probe.arrows[0].left, 0);
  EXPECT_EQ(probe.arrows[0].right, 150);
  EXPECT_EQ(probe.arrows[0].top, 20);  // 2 mm down
  EXPECT_EQ(probe.texts, std::vector<CString>{"5"});

  Vectors vectors;
  vectors.SetScale(CTqIVectorOverlay::AutomaticScale, 2.0);
  vectors.SetLineColor(RGB(1, 2, 3));
  probe.SynchronizeDisplayStyle(&vectors);
  EXPECT_EQ(probe.GetScale(), 2.0);
  EXPECT_EQ(probe.GetLineColor(), RGB(1, 2, 3));
  EXPECT_EQ(probe.GetQtyItem(), 100002);
  probe.texts.clear();
  probe.Draw(&dc);
  ASSERT_EQ(probe.texts.size(), 1u);
  // The scale doubles 3 mm per unit, so 5 units would need 30 mm.
  EXPECT_EQ(probe.texts[0].Left(3), "2 [");  // 2 units at 6 mm, with the speed unit

  probe.SetScale(0);
  // Arrows of both earlier draws are still recorded and would fail the emptiness check.
  probe.arrows.clear();
  probe.texts.clear();
  probe.Draw(&dc);
  EXPECT_TRUE(probe.arrows.empty());
  EXPECT_EQ(probe.texts, std::vector<CString>{"Illegal scale"});
  EXPECT_EQ(probe.GetOverlayType(), "Reference Vector Overlay");
}

}  // namespace
