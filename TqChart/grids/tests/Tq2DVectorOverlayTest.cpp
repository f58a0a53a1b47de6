/*
 * Checks the arrows that vector overlays on uneven, rotated and curvilinear grids hand to the
 * chart. Recording wraps an overlay, notes the ends of an arrow in axis units with the pen
 * selected before it, and then lets the base class draw, so coordinates, drawing order and canvas
 * pixels can be compared. A test attaches chart and data, settles the scale, calls Draw and reads
 * the recorded arrows. The record grows from one Draw to the next until a test clears it, and
 * overlays are detached from their chart before the chart goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TqChart/grids/Tq2DVectorOverlay.h"
#include "TqChart/grids/tests/TqUnevenGridScene.h"

namespace {

using namespace uneventest;

// Delete value for the speed arrays: a cell with this value in either component gets no arrow.
const float D = -1e-35f;

struct Arrow {
  double x0, y0, x1, y1;
  float pen;  // thickness in mm of the selected pen
};

// Keeps every arrow the overlay hands to the chart, with the pen in force, and draws it.
template <class Base>
class Recording : public Base {
 public:
  using Base::DrawArrow;
  using Base::SelectLineStyle;
  // Records before forwarding, so the ends are the overlay's own numbers, untouched by anything
  // the base class does while drawing.
  int DrawArrow(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    arrows.push_back({x0, y0, x1, y1, pen});
    return Base::DrawArrow(dc, x0, y0, x1, y1, clip);
  }
  CTqOverlay::SLineStyle* SelectLineStyle(CDC* dc, CTqSegmentPresentation* p) override {
    // The pen is noted here because DrawArrow receives no style; an arrow is recorded with the
    // thickness from the latest selection before it.
    pen = p->GetThicknessIn_mm();
    return Base::SelectLineStyle(dc, p);
  }
  std::vector<Arrow> arrows;
  float pen = 0;
};

// The tip has a wider tolerance than the tail because it adds scaled float components to the cell
// centre.
void ExpectArrow(const Arrow& a, double x0, double y0, double x1, double y1) {
  EXPECT_NEAR(a.x0, x0, 1e-9);
  EXPECT_NEAR(a.y0, y0, 1e-9);
  EXPECT_NEAR(a.x1, x1, 1e-6);
  EXPECT_NEAR(a.y1, y1, 1e-6);
}

// Unit cells over (0, 0)..(6, 6), 20 pixels per unit.
class UnevenVectors : public ::testing::Test {
 protected:
  void SetUp() override {
    data.CreateUVandGeometry(6, 6, 0.0, 0.0, 1.0, 1.0, 0.0f, 0.0f, false);
    overlay.SetParent(&chart);
    chart.SetViewDirect(0, 0, 6, 6);
    overlay.SetVectorData(&data);
    // With automatic scaling off and a user scale of 1, an arrow's displacement in axis units
    // equals (u, v), so expected tips can be written as centre plus components.
    overlay.EnableAutomaticScaling(0);
    overlay.SetScale(CTqIVectorOverlay::UserScale, 1.0);
    overlay.SetLineColor(RGB(0, 0, 255));
  }
  // Detaches while the chart is still alive; the members are destroyed only after this, in reverse
  // order of declaration.
  void TearDown() override { overlay.SetParent(nullptr); }
  void Set(int j, int k, float u, float v) {
    (*data.GetUSpeed())(j, k) = u;
    (*data.GetVSpeed())(j, k) = v;
  }

  // 20 pixels per unit with x = 0 at the left and y = 6 at the top, so pixel y grows downwards:
  // (2.5, 3.5) lands on (50, (6 - 3.5) * 20) = (50, 50). Six units need 121 pixels to include both
  // edges.
  LinearChart chart{20, 0, 6};
  CTq2DOrthoNeqVectorDataEx data;
  Recording<CTq2DOrthoNeqVectorOverlay> overlay;
  Canvas canvas{121, 121};
};

TEST_F(UnevenVectors, ArrowDirectionAndLengthFollowTheComponents) {
  struct Case {
    const char* label;
    float u, v;
    bool drawn;
  } cases[] = {
      {"east", 2, 0, true}, {"north", 0, 2, true},      {"diagonal", 1.5f, -1.5f, true},
      {"zero", 0, 0, true}, {"deleted u", D, 1, false}, {"deleted v", 1, D, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    data.CreateUV(6, 6, 0.0f, 0.0f);
    data.SetDeleteValue(D);
    // From column 2 in steps of 10 the next column would be 12, past the last index 5; rows work
    // the same way from 3.
    overlay.SetSkipFactors(10, 2, 10, 3);  // only cell (2, 3)
    Set(2, 3, c.u, c.v);
    overlay.arrows.clear();
    canvas.Clear();
    overlay.Draw(&canvas.dc);
    // A deleted component suppresses the arrow, whereas a zero vector is still handed over, with
    // its tip on its tail.
    if (!c.drawn) {
      EXPECT_TRUE(overlay.arrows.empty());
      continue;
    }
    ASSERT_EQ(overlay.arrows.size(), 1u);
    ExpectArrow(overlay.arrows[0], 2.5, 3.5, 2.5 + c.u, 3.5 + c.v);
    // In pixels: the shaft runs from the cell centre (50, 50) towards the tip.
    if (c.u != 0 || c.v != 0) {
      const POINT start = chart.Pixel(2.5, 3.5);
      // Half way along lies on the shaft for every direction tested: for "north", (0, 2), it is
      // (2.5, 4.5), pixel (50, 30).
      const POINT middle = chart.Pixel(2.5 + c.u / 2, 3.5 + c.v / 2);
      EXPECT_EQ(start.x, 50);
      EXPECT_EQ(start.y, 50);
      EXPECT_EQ(canvas.At(middle), RGB(0, 0, 255));
    }
  }
}

TEST_F(UnevenVectors, SkipFactorsThinTheCellsAndBadFactorsAreRefused) {
  ASSERT_TRUE(overlay.SetSkipFactors(2, 1, 3, 0));
  chart.SetViewDirect(0, 0, 7, 6);  // the arrows of the last column end beyond the grid
  data.CreateUV(6, 6, 1.0f, 0.0f);
  overlay.Draw(&canvas.dc);
  std::vector<std::pair<double, double>> starts;
  // Taking half a cell off the tail turns the centre back into the cell's indices; halves are
  // exact in binary, so the lists can be compared with ==.
  for (const Arrow& a : overlay.arrows) starts.push_back({a.x0 - 0.5, a.y0 - 0.5});
  // Columns 1, 3, 5 and rows 0, 3, with the column running fastest.
  const std::vector<std::pair<double, double>> expected = {{1, 0}, {3, 0}, {5, 0}, {1, 3}, {3, 3}, {5, 3}};
  EXPECT_EQ(starts, expected);

  struct Bad {
    int jSkip, jFirst, kSkip, kFirst;
  } bad[] = {{0, 0, 1, 0}, {1, 0, -2, 0}, {1, -1, 1, 0}, {1, 0, 1, -3}};
  // A step below 1 or a negative first cell is refused, and the getter below shows that the
  // earlier factors stay in force.
  for (const Bad& b : bad) EXPECT_FALSE(overlay.SetSkipFactors(b.jSkip, b.jFirst, b.kSkip, b.kFirst));
  int js = 0, jf = 0, ks = 0, kf = 0;
  overlay.GetSkipFactors(js, jf, ks, kf);
  EXPECT_EQ(js, 2);
  EXPECT_EQ(jf, 1);
  EXPECT_EQ(ks, 3);
  EXPECT_EQ(kf, 0);

  // First cells beyond the grid draw nothing.
  overlay.SetSkipFactors(1, 6, 1, 0);
  overlay.arrows.clear();
  overlay.Draw(&canvas.dc);
  EXPECT_TRUE(overlay.arrows.empty());
}

// The limit applies to the vector before scaling: (30, 40) has length 50, is cut to 10 as (6, 8),
// and scale 2 makes it (12, 16).
TEST_F(UnevenVectors, ArrowsOverTheLimitAreCutAndDrawnLastWithTheHeavyPen) {
  data.CreateUV(6, 6, 0.0f, 0.0f);
  overlay.SetSkipFactors(1, 0, 10, 0);  // row 0 only
  Set(0, 0, 30, 40);
  Set(1, 0, 1, 0);
  overlay.SetScale(CTqIVectorOverlay::UserScale, 2.0);
  overlay.SetLimitVectorLengthOptions(1, 10.0);
  chart.SetViewDirect(0, 0, 100, 100);  // room for the long arrows
  overlay.Draw(&canvas.dc);
  ASSERT_EQ(overlay.arrows.size(), 6u);
  // The cut arrow belongs to cell 0 yet comes last, so the first recorded arrow is that of cell 1,
  // (1, 0) doubled to run from 1.5 to 3.5.
  const Arrow& cut = overlay.arrows.back();
  ExpectArrow(cut, 0.5, 0.5, 0.5 + 12, 0.5 + 16);
  EXPECT_FLOAT_EQ(cut.pen, 0.5f);
  EXPECT_FLOAT_EQ(overlay.arrows[0].pen, 0.15f);
  ExpectArrow(overlay.arrows[0], 1.5, 0.5, 3.5, 0.5);

  // Without the limit cell 0 is drawn first again at full length: 0.5 + 2 * 30 = 60.5 and 0.5 + 2
  // * 40 = 80.5.
  overlay.SetLimitVectorLengthOptions(0, 10.0);
  overlay.arrows.clear();
  overlay.Draw(&canvas.dc);
  ExpectArrow(overlay.arrows[0], 0.5, 0.5, 60.5, 80.5);
}

TEST_F(UnevenVectors, AutoscaleDrawsTheLongestDeclaredVectorOneNodeDistanceLong) {
  // Cells 10 units wide: mean node distance 10; declared bounds give LengthMax 5.
  data.CreateUVandGeometry(6, 6, 0.0, 0.0, 10.0, 10.0, 0.0f, 0.0f, false);
  // Bounds of 3 and 4 give a longest vector of hypot(3, 4) = 5, so the factor is 10 / 5 = 2.
  data.SetMinMaxUV(-3, 3, -4, 4);
  overlay.EnableAutomaticScaling(1);
  overlay.UpdateAutoscaleFactor();
  EXPECT_DOUBLE_EQ(overlay.GetScale(), 2.0);
  data.CreateUV(6, 6, 0.0f, 0.0f);
  Set(0, 0, 3, 4);
  overlay.SetSkipFactors(10, 0, 10, 0);
  chart.SetViewDirect(0, 0, 60, 60);
  overlay.Draw(&canvas.dc);
  ASSERT_EQ(overlay.arrows.size(), 1u);
  const Arrow& a = overlay.arrows[0];
  EXPECT_DOUBLE_EQ(std::hypot(a.x1 - a.x0, a.y1 - a.y0), 10.0);

  // All-zero bounds leave no length to divide by; the factor is then the node distance itself, 10.
  data.SetMinMaxUV(0, 0, 0, 0);
  overlay.UpdateAutoscaleFactor();
  EXPECT_DOUBLE_EQ(overlay.GetScale(), 10.0);
}

TEST_F(UnevenVectors, DataAreValidOnceSetAndMismatchedSizesDrawNothing) {
  auto* shortV = new CTqArray2D<float>;
  shortV->Create(5, 6, 0, 0);
  std::fill_n(shortV->data, shortV->count, 1.0f);
  data.CreateUV(6, 6, 1.0f, 1.0f);
  // The swap returns the array that was in place, which the test must delete, while shortV passes
  // to the data.
  delete data.SwapVSpeed(shortV);  // nj follows v: now the u array disagrees
  // SetVectorData returns the data attached before; SetUp already attached this same object.
  EXPECT_EQ(overlay.SetVectorData(&data), &data);
  // A host may attach the data before it fills them: drawing passes over
  // sizes that do not fit.
  EXPECT_TRUE(overlay.IsDataValid());
  overlay.UpdateAutoscaleFactor();
  EXPECT_TRUE(overlay.IsDataValid());
  overlay.Draw(&canvas.dc);
  EXPECT_TRUE(overlay.arrows.empty());

  CTq2DOrthoNeqVectorDataEx fresh;
  fresh.CreateUVandGeometry(2, 2, 0.0, 0.0, 1.0, 1.0, 1.0f, 0.0f, false);
  overlay.SetVectorData(&fresh);
  EXPECT_TRUE(overlay.IsDataValid());
  // Detaches the local data before it goes out of scope, since the fixture's overlay outlives it.
  EXPECT_EQ(overlay.SetVectorData(nullptr), &fresh);
  EXPECT_FALSE(overlay.IsDataValid());
}

TEST(RotatedVectors, UAndVLieAlongTheGridAxes) {
  LinearChart chart{20, -3, 3};
  chart.SetViewDirect(-3, -3, 3, 3);
  CTq2DOrthoRotatedVectorDataEx data;
  data.CreateUVandGeometry(1, 1, 0.0, 0.0, 2.0, 2.0, 1.0f, 0.0f, false);  // pivot (0, 0), centre (1, 1)
  Recording<CTq2DOrthoRotatedVectorOverlay> rotated;
  Recording<CTq2DOrthoNeqVectorOverlay> plain;
  Canvas canvas{121, 121};
  // Both overlays read the same rotated data through their common base; only the rotated one is
  // expected to follow the rotation set later.
  for (CTq2DOrthoNeqVectorOverlay* o : {static_cast<CTq2DOrthoNeqVectorOverlay*>(&rotated),
                                        static_cast<CTq2DOrthoNeqVectorOverlay*>(&plain)}) {
    o->SetParent(&chart);
    o->SetVectorData(&data);
    o->EnableAutomaticScaling(0);
    o->SetScale(CTqIVectorOverlay::UserScale, 1.0);
  }
  rotated.Draw(&canvas.dc);
  plain.Draw(&canvas.dc);
  ASSERT_EQ(rotated.arrows.size(), 1u);
  ExpectArrow(rotated.arrows[0], plain.arrows[0].x0, plain.arrows[0].y0, plain.arrows[0].x1,
              plain.arrows[0].y1);

  // A quarter turn counter-clockwise about (0, 0) takes the centre (1, 1) to (-1, 1) and the
  // direction (1, 0) to (0, 1).
  data.SetRotation(90, true);
  // Both modes must give the same arrow here, so the Cartesian switch has no effect on a rotated
  // grid.
  for (int cartesian : {1, 0}) {
    rotated.arrows.clear();
    rotated.EnableCartesian(cartesian);
    rotated.Draw(&canvas.dc);
    ASSERT_EQ(rotated.arrows.size(), 1u);
    ExpectArrow(rotated.arrows[0], -1, 1, -1, 2);  // (1, 0) points along +y
  }
  rotated.SetParent(nullptr);
  plain.SetParent(nullptr);
}

TEST(CurveVectors, GridDirectionsFollowTheCellOrientation) {
  LinearChart chart{20, -1, 3};
  chart.SetViewDirect(-1, -3, 3, 3);
  Canvas canvas{81, 121};
  struct Case {
    const char* label;
    std::vector<double> y;  // node rows k = 0, 1
    double dyCurvilinear;   // y displacement of (u, v) = (0, 1)
  } cases[] = {{"k along +y", {0, 0, 1, 1}, 1.0}, {"k along -y (clockwise)", {0, 0, -1, -1}, -1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTq2DCurveVectorDataEx data;
    std::vector<double> x = {0, 1, 0, 1}, y = c.y;
    data.CreateUVandGeometry(1, 1, x.data(), y.data(), 0.0f, 1.0f);
    Recording<CTq2DCurveVectorOverlay> overlay;
    overlay.SetParent(&chart);
    overlay.SetVectorData(&data);
    overlay.EnableAutomaticScaling(0);
    overlay.SetScale(CTqIVectorOverlay::UserScale, 1.0);
    overlay.Draw(&canvas.dc);
    // The record is not cleared between the two draws: arrow 0 is the Cartesian one, arrow 1 the
    // one along the grid directions.
    overlay.EnableCartesian(0);
    overlay.Draw(&canvas.dc);
    ASSERT_EQ(overlay.arrows.size(), 2u);
    // Centre height of the cell, 0.5 or -0.5. In the clockwise case the Cartesian arrow ends at
    // 0.5 and the curvilinear one at -1.5.
    const double cy = (c.y[0] + c.y[2]) / 2;
    ExpectArrow(overlay.arrows[0], 0.5, cy, 0.5, cy + 1);
    ExpectArrow(overlay.arrows[1], 0.5, cy, 0.5, cy + c.dyCurvilinear);
    overlay.SetParent(nullptr);
  }
}

}  // namespace

namespace {

// Grid directions on a sheared cell, whose j and k directions A and B are not
// perpendicular: (dx, dy) = ((u A.x - v A.y) / |A|, (v B.y - u B.x) / |B|) on a
// counter-clockwise grid and ((u A.x + v A.y) / |A|, (v B.y + u B.x) / |B|) on
// a clockwise one.
TEST(CurveVectors, GridDirectionsOnAShearedCell) {
  LinearChart chart{20, -5, 5};
  chart.SetViewDirect(-5, -5, 5, 5);
  Canvas canvas{201, 201};
  const double r5 = std::sqrt(5.0);
  struct Cell {
    const char* label;
    std::vector<double> x, y;  // nodes (0, 0), (1, 0), (0, 1), (1, 1)
    bool counterClockwise;     // A = (2, 1), B = (1, 2); mirrored: A = (2, -1), B = (1, -2)
  } cells[] = {{"counter-clockwise", {0, 2, 1, 3}, {0, 1, 2, 3}, true},
               {"clockwise", {0, 2, 1, 3}, {0, -1, -2, -3}, false}};
  // The unit vectors test each component alone; (2, -3) tests their sum and signs.
  const float uv[][2] = {{1, 0}, {0, 1}, {2, -3}};
  for (const Cell& c : cells) {
    for (const auto& w : uv) {
      SCOPED_TRACE(std::string(c.label) + " u " + std::to_string(w[0]) + " v " + std::to_string(w[1]));
      const double u = w[0], v = w[1];
      CTq2DCurveVectorDataEx data;
      std::vector<double> x = c.x, y = c.y;
      data.CreateUVandGeometry(1, 1, x.data(), y.data(), w[0], w[1]);
      Recording<CTq2DCurveVectorOverlay> overlay;
      overlay.SetParent(&chart);
      overlay.SetVectorData(&data);
      overlay.EnableAutomaticScaling(0);
      overlay.SetScale(CTqIVectorOverlay::UserScale, 1.0);
      overlay.EnableCartesian(0);
      overlay.Draw(&canvas.dc);
      ASSERT_EQ(overlay.arrows.size(), 1u);
      const double px = 1.5, py = c.counterClockwise ? 1.5 : -1.5;
      // Both sides have length sqrt(5). Mirroring flips A.y and B.y as well as the signs in the
      // formula, so dx is the same for both cells and dy changes sign: (2, -3) gives dx = 7 /
      // sqrt(5) and dy = -8 / sqrt(5), or +8 / sqrt(5) when clockwise.
      const double dx = (2 * u - v) / r5, dy = c.counterClockwise ? (2 * v - u) / r5 : (u - 2 * v) / r5;
      ExpectArrow(overlay.arrows[0], px, py, px + dx, py + dy);
      overlay.SetParent(nullptr);
    }
  }
}

}  // namespace
