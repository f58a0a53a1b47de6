/*
 * Draws CTqVectorOverlay onto a small canvas and checks what reaches its virtual drawing calls.
 * Probe notes arrows, labels and the selected pen thickness, then forwards to the base, so the
 * real drawing path still runs. IndexVectors supplies a 10 x 5 pair of zero arrays in a 10 x 10
 * view. Tests change a few elements, hand the arrays over, choose a scale and draw. Order matters
 * for fixed scales, because SetDataXY without arguments resets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/grids/TqVectorOverlay.h"
#include "TqChart/grids/tests/TqUnevenGridScene.h"

namespace {

using namespace uneventest;

// Marks a deleted element. One component with this value is enough to drop the vector from both
// the scale maximum and the drawing.
const float D = -1e-35f;

struct Arrow {
  double x0, y0, x1, y1;
  bool cropped;
  float pen;
};

class Probe : public CTqVectorOverlay {
 public:
  using CTqVectorOverlay::DrawArrow;
  using CTqVectorOverlay::DrawCroppedArrow;
  using CTqVectorOverlay::DrawTextA;
  using CTqVectorOverlay::GetNiceValue;
  using CTqVectorOverlay::SelectLineStyle;
  // The entry takes the thickness of the latest SelectLineStyle call, so a pen shows up here only
  // if it was selected before the arrow call.
  int DrawArrow(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    arrows.push_back({x0, y0, x1, y1, false, pen});
    return CTqVectorOverlay::DrawArrow(dc, x0, y0, x1, y1, clip);
  }
  int DrawCroppedArrow(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    arrows.push_back({x0, y0, x1, y1, true, pen});
    return CTqVectorOverlay::DrawCroppedArrow(dc, x0, y0, x1, y1, clip);
  }
  int DrawTextA(CDC* dc, double x, double y, const CString& text, int clip) override {
    texts.push_back(text);
    return CTqVectorOverlay::DrawTextA(dc, x, y, text, clip);
  }
  // Both DrawTextA overloads feed the same list, so a label is caught whether its position comes
  // as double or int.
  int DrawTextA(CDC* dc, int x, int y, const CString& text, int clip) override {
    texts.push_back(text);
    return CTqVectorOverlay::DrawTextA(dc, x, y, text, clip);
  }
  SLineStyle* SelectLineStyle(CDC* dc, CTqSegmentPresentation* p) override {
    pen = p->GetThicknessIn_mm();
    return CTqVectorOverlay::SelectLineStyle(dc, p);
  }
  void GetDataArea(CTqRectangle* area) override { area->Set(-100, -100, 100, 100); }
  std::vector<Arrow> arrows;
  std::vector<CString> texts;
  float pen = 0;
};

// Values go up to the next 1, 2 or 5 times a power of ten, and factor is the result divided by the
// magnitude: 42 gives 50 and 50/42. The sign is dropped, so -3 gives 5, and zero stays 0 with
// factor 1.
TEST(VectorOverlay, NiceValues) {
  struct Case {
    double x, nice, factor;
  } cases[] = {{0.3, 0.5, 0.5 / 0.3}, {0.2, 0.2, 1},       {1, 1, 1}, {1.5, 2, 2 / 1.5},
               {7, 10, 10 / 7.0},     {42, 50, 50 / 42.0}, {0, 0, 1}, {-3, 5, 5 / 3.0}};
  for (const Case& c : cases) {
    // Preset to a value no case expects, so a factor left unwritten fails the check.
    double factor = -1;
    EXPECT_NEAR(Probe::GetNiceValue(c.x, factor), c.nice, 1e-12) << c.x;
    EXPECT_NEAR(factor, c.factor, 1e-12) << c.x;
  }
}

class IndexVectors : public ::testing::Test {
 protected:
  void SetUp() override {
    u.Create(10, 5, 0, 0);
    v.Create(10, 5, 0, 0);
    std::fill_n(u.data, u.count, 0.0f);
    std::fill_n(v.data, v.count, 0.0f);
    overlay.SetParent(&chart);
    chart.SetViewDirect(0, 0, 10, 10);
    // Keeps the reference arrow out of the recorded list, so that arrow counts are element counts.
    // SetReferenceVectorInfo(1, ...) brings it back in the tests that need it.
    overlay.EnableReferenceDraw(0);
  }
  void TearDown() override { overlay.SetParent(nullptr); }

  LinearChart chart{10, 0, 10};  // square pixels: aspect ratio 1
  CTqArray2D<float> u, v;
  // Declared after the chart and the arrays whose addresses it receives, so it is destroyed before
  // them.
  Probe overlay;
  Canvas canvas{101, 101};
};

TEST_F(IndexVectors, AutomaticScaleGivesTheLongestVectorItsLength) {
  u(3, 2) = 3;
  v(3, 2) = 4;
  u(4, 2) = D;
  v(4, 2) = 100;  // deleted: ignored for the maximum
  // The longest valid vector (3, 4) has length 5 and shall be drawn 2 long, which gives 2 / 5 =
  // 0.4. Counting the deleted element's 100 would give 0.02.
  overlay.SetAutoScaleInfo(2, 3);
  overlay.SetDataXY(&u, &v);
  EXPECT_TRUE(overlay.IsDataValid());
  double sx = 0, sy = 0;
  overlay.GetScaleFactors(&sx, &sy);
  EXPECT_DOUBLE_EQ(overlay.GetAspectRatio(), 1.0);
  EXPECT_DOUBLE_EQ(sx, 0.4);
  EXPECT_DOUBLE_EQ(sy, 0.4);
  overlay.Draw(&canvas.dc);
  // Zero vectors reach DrawArrow too: 10 x 5 elements less one make 49.
  ASSERT_EQ(overlay.arrows.size(), 49u);  // all but the deleted element
  for (const Arrow& a : overlay.arrows) {
    if (a.x0 == 3 && a.y0 == 2) {
      EXPECT_DOUBLE_EQ(std::hypot(a.x1 - a.x0, a.y1 - a.y0), 2.0);
    }
  }

  // With no valid vector left there is no maximum to divide by, and both scales become 0.
  std::fill_n(u.data, u.count, D);
  overlay.SetDataXY(&u, &v);
  overlay.GetScaleFactors(&sx, &sy);
  EXPECT_EQ(sx, 0.0);
  EXPECT_EQ(sy, 0.0);
}

TEST_F(IndexVectors, IntervalsAndOffsetsThinTheArrowsButNotTheScale) {
  u(0, 0) = 10;
  overlay.SetDataXY(&u, &v);
  overlay.SetAutoScaleInfo(1, 1);
  // Intervals of zero or below are refused through the return value.
  EXPECT_FALSE(overlay.SetIntervalJK(0, 1));
  EXPECT_FALSE(overlay.SetIntervalJK(2, -1));
  EXPECT_TRUE(overlay.SetIntervalJK(3, 2));
  overlay.SetOffsetJK(1, 0);
  overlay.Draw(&canvas.dc);
  std::vector<std::pair<double, double>> starts;
  for (const Arrow& a : overlay.arrows) starts.push_back({a.x0, a.y0});
  // From offset 1 in steps of 3, j takes 1, 4 and 7, as 10 lies past the last index 9; k takes 0,
  // 2 and 4. The comparison also fixes the drawing order, with j running fastest.
  const std::vector<std::pair<double, double>> expected = {{1, 0}, {4, 0}, {7, 0}, {1, 2}, {4, 2},
                                                           {7, 2}, {1, 4}, {4, 4}, {7, 4}};
  EXPECT_EQ(starts, expected);
  double sx = 0, sy = 0;
  overlay.GetScaleFactors(&sx, &sy);
  EXPECT_DOUBLE_EQ(sx, 0.1);  // element (0, 0) still sets the maximum
}

TEST_F(IndexVectors, LongVectorsAreCroppedInASecondPass) {
  u(2, 1) = 3;
  v(2, 1) = 4;
  overlay.SetDataXY(&u, &v);
  overlay.SetFixedScaleInfo(1, 2);
  overlay.SetLengthLimit(1, 0);  // a length of 0 leaves the limit off
  overlay.Draw(&canvas.dc);
  EXPECT_EQ(overlay.arrows.size(), 50u);
  EXPECT_EQ(
      std::count_if(overlay.arrows.begin(), overlay.arrows.end(), [](const Arrow& a) { return a.cropped; }),
      0);

  for (float thickness : {0.15f, 0.4f}) {
    overlay.arrows.clear();
    overlay.SetThickness(thickness);
    overlay.SetLengthLimit(1, 2);
    overlay.Draw(&canvas.dc);
    ASSERT_EQ(overlay.arrows.size(), 50u);
    // Element (2, 1) would be the 13th in drawing order. Finding it last, with the total still 50,
    // shows that the first pass skips it and the second draws it once.
    const Arrow& last = overlay.arrows.back();
    EXPECT_TRUE(last.cropped);
    EXPECT_DOUBLE_EQ(last.x0, 2);
    EXPECT_DOUBLE_EQ(last.y0, 1);
    // The limit applies to the length in data units, before scaling: 5 is cut to 2, so (3, 4)
    // becomes (1.2, 1.6), and only then does the y scale 2 make 3.2 of 1.6.
    EXPECT_NEAR(last.x1, 2 + 1.2, 1e-6);
    EXPECT_NEAR(last.y1, 1 + 1.6 * 2, 1e-6);
    // Cropped arrows get twice the thickness but at least 0.5: 0.15 gives 0.5, and 0.4 gives 0.8.
    EXPECT_FLOAT_EQ(last.pen, std::max(2 * thickness, 0.5f));
  }
}

TEST_F(IndexVectors, MismatchedArraysAreRefusedAndOnlyTheReferenceIsDrawn) {
  CTqArray2D<float> shifted;
  shifted.Create(10, 5, 0, 1);  // k 1..5 against u's 0..4
  std::fill_n(shifted.data, shifted.count, 1.0f);
  overlay.SetReferenceVectorInfo(1, "m/s", 2.0, 2.0);
  overlay.SetReferenceVectorPos(20, 80);
  overlay.SetFixedScaleInfo(0.5, 0.25);
  // The cast gives both list entries one type; a bare nullptr would keep the loop's list from
  // being deduced.
  for (CTqArray2D<float>* second : {&shifted, static_cast<CTqArray2D<float>*>(nullptr)}) {
    // Each pass starts from an accepted pair, so the single arrow below proves that the refused
    // call also drops the earlier data.
    overlay.SetDataXY(&u, &v);
    overlay.SetDataXY(&u, second);
    // The data stay valid, so that the chart draws the reference vector.
    EXPECT_TRUE(overlay.IsDataValid());
    overlay.arrows.clear();
    overlay.texts.clear();
    overlay.Draw(&canvas.dc);
    ASSERT_EQ(overlay.arrows.size(), 1u);
    EXPECT_EQ(overlay.arrows[0].y1, overlay.arrows[0].y0);
    EXPECT_EQ(overlay.texts, std::vector<CString>{"2 m/s"});
  }
  overlay.SetDataXY();
  EXPECT_FALSE(overlay.IsDataValid());
}

TEST_F(IndexVectors, ReferenceVectorTextAndLength) {
  overlay.SetDataXY(&u, &v);
  overlay.SetReferenceVectorInfo(1, "m/s", 2.0, 2.0);
  overlay.SetReferenceVectorPos(20, 80);
  // Fixed scale, equal references: one horizontal arrow and one label.
  overlay.SetFixedScaleInfo(0.5, 0.25);
  overlay.SetDataXY();  // only the reference vector is drawn
  // Draw is called directly, so the reference appears although the data count as invalid after
  // SetDataXY().
  overlay.Draw(&canvas.dc);
  ASSERT_EQ(overlay.arrows.size(), 1u);
  EXPECT_EQ(overlay.texts, std::vector<CString>{"2 m/s"});
  EXPECT_DOUBLE_EQ(overlay.arrows[0].x1 - overlay.arrows[0].x0,
                   2 * 1.0);  // SetDataXY () resets the scales to 1
  EXPECT_EQ(overlay.arrows[0].y1, overlay.arrows[0].y0);

  // Two references: a second, vertical arrow.
  overlay.arrows.clear();
  overlay.texts.clear();
  // Set again because SetDataXY() above put the scales back to 1. Each reference is multiplied by
  // its own axis scale: 2 x 0.5 and 4 x 0.25 both give a length of 1.
  overlay.SetFixedScaleInfo(0.5, 0.25);
  overlay.SetReferenceVectorInfo(1, "m/s", 2.0, 4.0);
  overlay.Draw(&canvas.dc);
  ASSERT_EQ(overlay.arrows.size(), 2u);
  EXPECT_DOUBLE_EQ(overlay.arrows[0].x1 - overlay.arrows[0].x0, 1.0);
  EXPECT_DOUBLE_EQ(overlay.arrows[1].y1 - overlay.arrows[1].y0, 1.0);

  // Automatic scale: a nice value about a twentieth of the view wide.
  overlay.arrows.clear();
  overlay.texts.clear();
  u(0, 0) = 4;
  overlay.SetDataXY(&u, &v);
  overlay.SetAutoScaleInfo(1, 1);  // scale 0.25; 0.05 of the view is 0.5 world, 2 in data units
  overlay.Draw(&canvas.dc);
  EXPECT_EQ(overlay.texts, std::vector<CString>{"2 m/s"});
  // The reference is drawn after the 50 element arrows, hence the last entry.
  const Arrow& reference = overlay.arrows.back();
  EXPECT_DOUBLE_EQ(reference.x1 - reference.x0, 0.5);
}

TEST_F(IndexVectors, ReferenceDrawingWidensTheRightBandOnly) {
  chart.SetAttachedRectangle(CSize(100, 50), CTqChartDef::E_RECT_RIGHT_OF);
  overlay.EnableReferenceDraw(1);
  EXPECT_EQ(chart.GetAttachedRectangle(CTqChartDef::E_RECT_RIGHT_OF), CSize(300, 300));
  // Switching the drawing off does not give the band its former 100 x 50 back.
  overlay.EnableReferenceDraw(0);
  EXPECT_EQ(chart.GetAttachedRectangle(CTqChartDef::E_RECT_RIGHT_OF), CSize(300, 300));
}

}  // namespace
