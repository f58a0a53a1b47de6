#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "TqChart/grids/Tq2DOrthoRotatedFlowPathOverlay.h"
#include "TqChart/grids/tests/TqUnevenGridScene.h"

namespace {

using namespace uneventest;

ULONG Code(int direction, ULONG count) { return (ULONG(direction) << 28) | count; }

struct Line {
  double x0, y0, x1, y1;
};
struct Symbol {
  double x, y, angle;
  CTqChartDef::EPointType type;
};

class Probe : public CTq2DOrthoRotatedFlowPathOverlay {
 public:
  using CTq2DOrthoRotatedFlowPathOverlay::AddLine;
  using CTq2DOrthoRotatedFlowPathOverlay::DrawPoint;
  int AddLine(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    lines.push_back({x0, y0, x1, y1});
    return CTq2DOrthoRotatedFlowPathOverlay::AddLine(set, x0, y0, x1, y1, clip);
  }
  int DrawPoint(CDC* dc, double x, double y, float sizeMm, double angle, EPointType type, int clip) override {
    symbols.push_back({x, y, angle, type});
    return CTq2DOrthoRotatedFlowPathOverlay::DrawPoint(dc, x, y, sizeMm, angle, type, clip);
  }
  int DrawPoint(CDC* dc, double x, double y, float sizeMm, EPointType type, int clip) override {
    symbols.push_back({x, y, 0, type});
    return CTq2DOrthoRotatedFlowPathOverlay::DrawPoint(dc, x, y, sizeMm, type, clip);
  }
  std::vector<Line> lines;
  std::vector<Symbol> symbols;
};

// A 3 x 3 grid of unit cells over (0, 0)..(3, 3), 20 pixels per unit.
class FlowPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<double> x = {0, 1, 2, 3}, y = {0, 1, 2, 3};
    grid.CreateGridAndGeometry(3, 3, 1000, x.data(), y.data(), 0.0f, false);
    data = new CTq2DOrthoRotatedFlowPathData(&grid);
    overlay.SetParent(&chart);
    chart.SetViewDirect(0, 0, 3, 3);
    overlay.SetGridData(data);
  }
  void TearDown() override {
    overlay.SetParent(nullptr);
    delete data;
  }
  // Only the centre cell carries the code.
  void CentreOnly(ULONG code) {
    std::vector<ULONG> codes(9, 0);
    codes[4] = code;
    data->SetGridValues(codes.data());
  }

  LinearChart chart{20, 0, 3};
  CTq2DOrthoRotatedGridData grid;
  CTq2DOrthoRotatedFlowPathData* data = nullptr;
  Probe overlay;
  Canvas canvas{61, 61};
};

TEST_F(FlowPaths, EachDirectionDrainsIntoItsNeighbourWithItsArrowAngle) {
  overlay.EnableDirection(1);
  overlay.EnableDownstreamIndicator(1);
  for (int direction = 0; direction <= 15; ++direction) {
    SCOPED_TRACE(direction);
    overlay.lines.clear();
    overlay.symbols.clear();
    CentreOnly(Code(direction, 7));
    overlay.Draw(&canvas.dc);
    int dj = 0, dk = 0;
    if (CTq2DOrthoRotatedFlowPathData::Step(direction, dj, dk)) {
      ASSERT_EQ(overlay.lines.size(), 1u);
      EXPECT_DOUBLE_EQ(overlay.lines[0].x0, 1.5);
      EXPECT_DOUBLE_EQ(overlay.lines[0].y0, 1.5);
      EXPECT_DOUBLE_EQ(overlay.lines[0].x1, 1.5 + dj);
      EXPECT_DOUBLE_EQ(overlay.lines[0].y1, 1.5 + dk);
      ASSERT_EQ(overlay.symbols.size(), 1u);
      EXPECT_EQ(overlay.symbols[0].type, CTqChartDef::E_UP_TRIANGLE);
      // The triangle points along the flow: its angle from "up" is that of (dj, dk) minus 90 degrees.
      EXPECT_NEAR(std::remainder(overlay.symbols[0].angle - (std::atan2(dk, dj) * 180 / M_PI - 90), 360), 0,
                  1e-9);
      EXPECT_DOUBLE_EQ(overlay.symbols[0].x, 1.5 + dj / 2.0);
    } else if (direction == 9) {
      EXPECT_TRUE(overlay.lines.empty());
      ASSERT_EQ(overlay.symbols.size(), 1u);
      EXPECT_EQ(overlay.symbols[0].type, CTqChartDef::E_DIAMOND);
      EXPECT_DOUBLE_EQ(overlay.symbols[0].x, 1.5);
    } else {
      EXPECT_TRUE(overlay.lines.empty());
      EXPECT_TRUE(overlay.symbols.empty());
    }
  }
  // Without the downstream indicator an outlet draws nothing.
  overlay.EnableDownstreamIndicator(0);
  overlay.symbols.clear();
  CentreOnly(Code(9, 7));
  overlay.Draw(&canvas.dc);
  EXPECT_TRUE(overlay.symbols.empty());
}

TEST_F(FlowPaths, ThresholdsEdgesAndRotation) {
  // Count 0 never draws; counts below the threshold neither.
  CentreOnly(Code(1, 0));
  overlay.Draw(&canvas.dc);
  EXPECT_TRUE(overlay.lines.empty());
  CentreOnly(Code(1, 4));
  overlay.SetThreshold(5);
  overlay.Draw(&canvas.dc);
  EXPECT_TRUE(overlay.lines.empty());
  overlay.SetThreshold(4);
  overlay.Draw(&canvas.dc);
  EXPECT_EQ(overlay.lines.size(), 1u);

  // A cell on the edge draining out of the grid draws towards its own centre.
  std::vector<ULONG> codes(9, 0);
  codes[2] = Code(1, 4);  // cell (2, 0)
  data->SetGridValues(codes.data());
  overlay.lines.clear();
  overlay.Draw(&canvas.dc);
  ASSERT_EQ(overlay.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(overlay.lines[0].x1, 2.5);

  // A grid turned by 90 degrees: direction 1 points up the map with angle 0.
  grid.SetRotation(90, true);
  chart.SetViewDirect(-3, 0, 3, 3);
  overlay.EnableDirection(1);
  CentreOnly(Code(1, 4));
  overlay.lines.clear();
  overlay.symbols.clear();
  overlay.Draw(&canvas.dc);
  ASSERT_EQ(overlay.symbols.size(), 1u);
  EXPECT_NEAR(overlay.symbols[0].angle, 0.0, 1e-9);
  EXPECT_NEAR(overlay.lines[0].x0, -1.5, 1e-9);
  EXPECT_NEAR(overlay.lines[0].y1 - overlay.lines[0].y0, 1.0, 1e-9);
}

TEST_F(FlowPaths, OneArrowPerArrowCell) {
  // One row of cells: with 25 arrows across, 100 columns make blocks of 4 cells, 101 of 5, 10 of 1.
  // With blocks of 1 the last two cells point at each other: their arrows meet on their common
  // side, and the second is left out.
  struct Case {
    int columns, arrowsAcross, expected;
  } cases[] = {{100, 25, 25}, {101, 25, 21}, {10, 25, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    CTq2DOrthoRotatedGridData wide;
    std::vector<double> x(c.columns + 1), y = {0, 1};
    for (int i = 0; i <= c.columns; ++i) x[i] = i;
    wide.CreateGridAndGeometry(c.columns, 1, 1000, x.data(), y.data(), 0.0f, false);
    CTq2DOrthoRotatedFlowPathData flow(&wide);
    // East, and back west in the last column so that every line has a length.
    std::vector<ULONG> codes(c.columns, Code(1, 1));
    codes.back() = Code(5, 1);
    flow.SetGridValues(codes.data());
    Probe probe;
    LinearChart view{40, 0, 1};  // arrows wide apart: none closer than three arrow sizes
    view.SetViewDirect(0, 0, c.columns, 1);
    probe.SetParent(&view);
    probe.SetGridData(&flow);
    probe.EnableDirection(1);
    probe.SetMaxNumberOfDirectionArrows(c.arrowsAcross, 25);
    probe.Draw(&canvas.dc);
    EXPECT_EQ(int(probe.symbols.size()), c.expected);
    probe.SetParent(nullptr);
  }
  // Maxima below 1 are refused.
  overlay.SetMaxNumberOfDirectionArrows(0, 5);
  int nx = 0, ny = 0;
  overlay.GetMaxNumberOfDirectionArrows(nx, ny);
  EXPECT_EQ(nx, 25);
  EXPECT_EQ(ny, 25);
}

// Paths gathering into a pit: the eight cells around the centre drain into it, each line with an
// arrow cell of its own. Arrows closer than three arrow sizes to one already placed are left out,
// so that their heads do not pile up around the pit; far apart, every cell keeps its arrow.
TEST_F(FlowPaths, ArrowsAroundAPitDoNotPileUp) {
  const int towardsCentre[9] = {2, 3, 4, 1, 0, 5, 8, 7, 6};
  std::vector<ULONG> codes(9);
  for (int c = 0; c < 9; ++c) codes[c] = Code(towardsCentre[c], 1);
  data->SetGridValues(codes.data());
  overlay.EnableDirection(1);
  for (const auto& [sizeMm, fewest, most] : {std::tuple{3.0f, 1, 3}, std::tuple{0.5f, 8, 8}}) {
    SCOPED_TRACE(sizeMm);
    overlay.SetIndicatorSize(CTq2DOrthoRotatedFlowPathOverlay::E_DIRECTION_ARROW, sizeMm);
    overlay.symbols.clear();
    overlay.Draw(&canvas.dc);
    EXPECT_GE(int(overlay.symbols.size()), fewest);
    EXPECT_LE(int(overlay.symbols.size()), most);
    const double least = 3.0 * overlay.HiMetric2DevPoints(&canvas.dc, int(sizeMm * 100 + 0.5f)) / 20.0;
    for (size_t i = 0; i < overlay.symbols.size(); ++i)
      for (size_t j = i + 1; j < overlay.symbols.size(); ++j)
        EXPECT_GE(std::hypot(overlay.symbols[i].x - overlay.symbols[j].x,
                             overlay.symbols[i].y - overlay.symbols[j].y),
                  least - 0.1);
  }
}

TEST_F(FlowPaths, RangeCopiesAndSettings) {
  ULONG lo = 9, hi = 9;
  data->GetZRange(lo, hi);
  EXPECT_EQ(lo, 0u);  // codes all 1 until the host sets them
  EXPECT_EQ(hi, 0u);
  std::vector<ULONG> codes = {Code(1, 5), Code(9, 5), Code(3, 0), Code(2, 12), 0, 0, 0, 0, Code(15, 2)};
  data->SetGridValues(codes.data());
  data->GetZRange(lo, hi);
  EXPECT_EQ(lo, 2u);
  EXPECT_EQ(hi, 12u);

  CTq2DOrthoRotatedFlowPathData copy(*data);
  codes[0] = Code(1, 99);
  data->SetGridValues(codes.data());
  EXPECT_EQ((*copy.GetData(nullptr, nullptr))(0, 0), Code(1, 5));
  EXPECT_EQ(copy.GetGrid(), &grid);

  std::vector<ULONG> zero(9, Code(4, 0));
  data->SetGridValues(zero.data());
  data->GetZRange(lo, hi);
  EXPECT_EQ(lo, 0u);
  EXPECT_EQ(hi, 0u);

  overlay.SetIndicatorSize(CTq2DOrthoRotatedFlowPathOverlay::EFlowPathIndicator(2), 9.0f);
  EXPECT_EQ(overlay.GetIndicatorSize(CTq2DOrthoRotatedFlowPathOverlay::EFlowPathIndicator(2)), 0.0f);
  EXPECT_EQ(overlay.GetIndicatorSize(CTq2DOrthoRotatedFlowPathOverlay::E_DIRECTION_ARROW), 0.8f);
  EXPECT_EQ(overlay.EnableDirection(1), 0);
  EXPECT_EQ(overlay.EnableDirection(0), 1);
  EXPECT_EQ(overlay.SetGridData(nullptr), data);
  EXPECT_FALSE(overlay.IsDataValid());
}

}  // namespace
