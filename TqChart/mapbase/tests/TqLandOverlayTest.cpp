/*
 * Checks which grid cells the land overlay counts as land and what it draws for them in the
 * standard, transcribed and average styles. Most tests turn a small text picture into a grid, hand
 * it to an overlay whose drawing calls are overridden to record shapes, run one draw method and
 * compare the recorded polygons, lines and areas in world coordinates. Cell (j, k) is centred on
 * (j, k), so its sides lie at half-integer coordinates. Recordings pile up over successive draws,
 * so a test that compares settings uses a new overlay for each. The last test paints into a bitmap
 * through a chart with a fixed world-to-pixel mapping and reads pixels back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/mapbase/TqLandOverlay.h"

namespace {

using Segment = std::tuple<double, double, double, double>;

// Records what the land overlay draws, in world coordinates, instead of drawing.
class RecordingLand : public CTqLandOverlay {
 public:
  using CTqLandOverlay::DrawLandAverage;
  using CTqLandOverlay::DrawLandTranscribed;
  using CTqLandOverlay::DrawStandardLand;
  using CTqLandOverlay::GetCrossLand;
  using CTqLandOverlay::GetSquareLand;
  using CTqLandOverlay::IsLand;
  using CTqOverlay::DrawLine;
  using CTqOverlay::DrawPolygon;
  using CTqOverlay::DrawRectangle;

  // Copies the vertices, so a recorded polygon stays valid whatever the caller does with its
  // buffer afterwards.
  int DrawPolygon(CDC*, const CTqPoint* points, int count, int) override {
    polygons.emplace_back(points, points + count);
    return 1;
  }
  // Keeps only the pointer, which lets a test check identity and order. Polygons recorded here do
  // not enter FilledArea, and they must outlive any use of the recorded pointers.
  int DrawPolygon(CDC*, const CTqPolygon* polygon, int) override {
    listed.push_back(polygon);
    return 1;
  }
  int DrawLine(CDC*, double x0, double y0, double x1, double y1, int) override {
    // Unordered ends, so that a line compares equal whichever way it was drawn.
    if (std::make_pair(x1, y1) < std::make_pair(x0, y0)) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    // Being a set, this stores a side drawn twice just once, so comparisons show where the coast
    // runs but not how often it was drawn. Ends are compared exactly, which works because the
    // expected coordinates are multiples of one half and have exact binary values.
    lines.insert({x0, y0, x1, y1});
    return 1;
  }
  int DrawRectangle(CDC*, double x0, double y0, double x1, double y1, int) override {
    rectangles.push_back(CTqRectangle(x0, y0, x1, y1));
    return 1;
  }

  // Sums the areas of the recorded polygons one by one, so ground covered by two polygons counts
  // twice.
  double FilledArea() const {
    double total = 0;
    for (const auto& p : polygons) {
      double twice = 0;
      for (size_t i = 0; i < p.size(); ++i) {
        // The shoelace formula: the modulo joins the last vertex to the first, so polygons need
        // not repeat their starting point.
        const CTqPoint &a = p[i], &b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
      }
      // The absolute value is taken per polygon; otherwise clockwise and counter-clockwise
      // polygons would cancel each other.
      total += std::fabs(twice) / 2;
    }
    return total;
  }

  std::vector<std::vector<CTqPoint>> polygons;
  std::vector<const CTqPolygon*> listed;
  std::set<Segment> lines;
  std::vector<CTqRectangle> rectangles;
};

// A grid from a picture, top row first: '#' land (20), '.' water (0), 'D' the delete value.
CTqArray2D<float> Grid(const std::vector<std::string>& rows) {
  CTqArray2D<float> grid;
  // The first row sets the column count, so the picture needs at least one row and no row may be
  // shorter than the first.
  const int columns = int(rows[0].size()), count = int(rows.size());
  grid.Create(columns, count, 0, 0);
  for (int k = 0; k < count; ++k) {
    for (int j = 0; j < columns; ++j) {
      // Row k counts from the bottom while the picture is written from the top. With two rows, k =
      // 0 reads rows[1] and k = 1 reads rows[0].
      const char c = rows[count - 1 - k][j];
      grid(j, k) = c == '#' ? 20.0f : c == 'D' ? -1e-30f : 0.0f;
    }
  }
  return grid;
}

// Orders the ends by x and then y, exactly as the recording DrawLine does; the two must agree or
// equal segments would not match. Line(1, 0.5, 0.5, 1) becomes {0.5, 1, 1, 0.5}.
Segment Line(double x0, double y0, double x1, double y1) {
  if (std::make_pair(x1, y1) < std::make_pair(x0, y0)) return {x1, y1, x0, y0};
  return {x0, y0, x1, y1};
}

class LandOverlay : public ::testing::Test {
 protected:
  void SetUp() override { dc.CreateCompatibleDC(nullptr); }
  CDC dc;
  RecordingLand land;
};

TEST_F(LandOverlay, LandRuleAgainstTheLevel) {
  CTqArray2D<float> grid;
  grid.Create(5, 1, 0, 0);
  // Covers the level itself, a value just below it, the default delete value, a value above and
  // plain water. The expected columns below follow this order.
  const float values[5] = {10.0f, 9.99f, -1e-30f, 11.0f, 0.0f};
  for (int j = 0; j < 5; ++j) grid(j, 0) = values[j];
  land.SetData(&grid);
  struct Case {
    const char* name;
    void (*configure)(RecordingLand&);
    int expected[5];
  };
  const Case cases[] = {
      {"defaults: at or above 10", [](RecordingLand&) {}, {1, 0, 1, 1, 0}},
      {"equal", [](RecordingLand& l) { l.SetEqual(1); }, {1, 0, 1, 0, 0}},
      {"below clears equal",
       [](RecordingLand& l) {
         // The later call wins: with equal still in force 9.99 and 0 would be water, but here they
         // are land. The level 10 itself stays land in this mode too.
         l.SetEqual(1);
         l.SetAbove(0);
       },
       {1, 1, 1, 0, 1}},
      {"above again clears equal",
       [](RecordingLand& l) {
         // The value 11 tells the modes apart: it is water under equal and land again once above
         // is set.
         l.SetEqual(1);
         l.SetAbove(1);
       },
       {1, 0, 1, 1, 0}},
      {"another delete value", [](RecordingLand& l) { l.SetDeleteValue(0.0f); }, {1, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new overlay per case keeps the settings of one case from reaching the next.
    RecordingLand l;
    l.SetData(&grid);
    c.configure(l);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(l.IsLand(j, 0), c.expected[j]) << j;
  }
  // Indices outside the grid are clamped into it.
  EXPECT_EQ(land.IsLand(-3, 0), land.IsLand(0, 0));
  EXPECT_EQ(land.IsLand(9, 7), land.IsLand(4, 0));
}

TEST_F(LandOverlay, NeighboursOutsideTheGridAreTheCellItself) {
  // The picture is written top row first, so the land cells are (0, 1) and (1, 0).
  CTqArray2D<float> grid = Grid({
      "#..",
      ".#.",
  });
  land.SetData(&grid);
  int n = -1, e = -1, s = -1, w = -1;
  land.GetCrossLand(0, 1, n, e, s, w);  // top-left land cell
  EXPECT_EQ(n, 1);                      // last row: itself
  EXPECT_EQ(e, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(w, 1);                      // first column: itself
  land.GetCrossLand(2, 0, n, e, s, w);  // bottom-right water cell
  EXPECT_EQ(n, 0);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(w, 1);

  int ul = -1, ur = -1, ll = -1, lr = -1;
  // The square of (j, k) has its lower left corner at that cell and its upper right at (j + 1, k +
  // 1). Here ul is (0, 1) and lr is (1, 0), the two land cells.
  land.GetSquareLand(0, 0, ul, ur, ll, lr);
  EXPECT_EQ(std::make_tuple(ul, ur, ll, lr), std::make_tuple(1, 0, 0, 1));
  land.GetSquareLand(0, 1, ul, ur, ll, lr);  // last row: the upper corners repeat the lower ones
  EXPECT_EQ(std::make_tuple(ul, ur, ll, lr), std::make_tuple(1, 0, 1, 0));
  land.GetSquareLand(1, 0, ul, ur, ll, lr);
  EXPECT_EQ(std::make_tuple(ul, ur, ll, lr), std::make_tuple(0, 0, 1, 0));
  land.GetSquareLand(-1, 0, ul, ur, ll, lr);  // left of the grid: clamped to column 0
  EXPECT_EQ(std::make_tuple(ul, ur, ll, lr), std::make_tuple(1, 1, 0, 0));
}

TEST_F(LandOverlay, StandardEdgesFollowTheCellSides) {
  CTqArray2D<float> grid = Grid({
      "...",
      ".#.",
      "...",
  });
  land.SetData(&grid);
  land.DrawStandardLand(&dc);
  ASSERT_EQ(land.polygons.size(), 1u);
  EXPECT_DOUBLE_EQ(land.FilledArea(), 1.0);
  // The land cell (1, 1) reaches from 0.5 to 1.5 both ways, and each of its four sides borders
  // water.
  const std::set<Segment> expected = {Line(1.5, 0.5, 1.5, 1.5), Line(0.5, 0.5, 0.5, 1.5),
                                      Line(0.5, 1.5, 1.5, 1.5), Line(0.5, 0.5, 1.5, 0.5)};
  EXPECT_EQ(land.lines, expected);

  RecordingLand noEdges;
  noEdges.SetData(&grid);
  // With these arguments the coast lines disappear while the cell is still filled, so filling does
  // not depend on the edges.
  noEdges.SetEdgeStyle(0, 0, 0, 1, 0);
  noEdges.DrawStandardLand(&dc);
  EXPECT_TRUE(noEdges.lines.empty());
  EXPECT_EQ(noEdges.polygons.size(), 1u);
}

TEST_F(LandOverlay, RunsOfLandAreMergedWhenOptimizing) {
  CTqArray2D<float> grid = Grid({
      ".#####.",
      "D......",
  });
  for (int optimize : {1, 0}) {
    SCOPED_TRACE(optimize);
    RecordingLand l;
    l.SetData(&grid);
    l.OptimizeRectangles(optimize);
    l.DrawStandardLand(&dc);
    // Five land cells in a row, and the delete-valued cell alone.
    EXPECT_EQ(l.polygons.size(), optimize ? 2u : 6u);
    // The area is the same in both modes: merging changes how many polygons are drawn, not what
    // they cover.
    EXPECT_DOUBLE_EQ(l.FilledArea(), 6.0);
  }
}

TEST_F(LandOverlay, TranscribedWaterCellInLandIsFilledWithoutEdges) {
  CTqArray2D<float> grid = Grid({
      "###",
      "#.#",
      "###",
  });
  land.SetData(&grid);
  land.DrawLandTranscribed(&dc);
  // Land rows (3, 1 + 1, 3 cells) and the four corner halves of the water cell.
  EXPECT_EQ(land.polygons.size(), 8u);
  // The total of 10 exceeds the 9 cells of the grid because the four halves, 0.5 each, overlap
  // inside the single water cell.
  EXPECT_DOUBLE_EQ(land.FilledArea(), 8.0 + 4 * 0.5);
  EXPECT_TRUE(land.lines.empty());
}

TEST_F(LandOverlay, TranscribedCornerIsCutDiagonally) {
  CTqArray2D<float> grid = Grid({
      "##",
      ".#",
  });
  land.SetData(&grid);
  land.DrawLandTranscribed(&dc);
  // The water cell (0, 0) has land to the north and east: its north-east half is land.
  ASSERT_EQ(land.polygons.size(), 3u);
  // The top row gives 2, the cell (1, 0) gives 1 and the half cell 0.5.
  EXPECT_DOUBLE_EQ(land.FilledArea(), 3.5);
  // The cut runs from the upper left to the lower right corner of the water cell, in two pieces
  // that meet at its centre.
  const std::set<Segment> expected = {Line(-0.5, 0.5, 0, 0), Line(0, 0, 0.5, -0.5)};
  EXPECT_EQ(land.lines, expected);
}

TEST_F(LandOverlay, AverageOutlinesALandCellWithADiamond) {
  CTqArray2D<float> grid = Grid({
      "...",
      ".#.",
      "...",
  });
  land.SetData(&grid);
  land.DrawLandAverage(&dc);
  EXPECT_EQ(land.polygons.size(), 4u);
  // Each of the four squares of cell centres around (1, 1) holds one triangle with legs of 0.5, so
  // 4 * 0.125 = 0.5.
  EXPECT_DOUBLE_EQ(land.FilledArea(), 0.5);
  const std::set<Segment> expected = {Line(1, 0.5, 0.5, 1), Line(1.5, 1, 1, 0.5), Line(0.5, 1, 1, 1.5),
                                      Line(1, 1.5, 1.5, 1)};
  EXPECT_EQ(land.lines, expected);
}

TEST_F(LandOverlay, AverageFillsHalfWayBetweenLandAndWater) {
  // Two land columns beside one water column: the coast runs half-way, at
  // x = 1.5, also through the squares of the border band above the last row.
  CTqArray2D<float> grid = Grid({
      "##.",
      "##.",
  });
  land.SetData(&grid);
  land.DrawLandAverage(&dc);
  // Starts below any coordinate in use, so the check also fails if nothing was filled.
  double right = -1e9;
  for (const auto& p : land.polygons) {
    for (const auto& q : p) right = std::max(right, q.x);
  }
  EXPECT_DOUBLE_EQ(right, 1.5);
  for (const Segment& s : land.lines) {
    EXPECT_EQ(std::get<0>(s), 1.5);
    EXPECT_EQ(std::get<2>(s), 1.5);
  }
  // Without this the loop above would pass on an empty set.
  EXPECT_FALSE(land.lines.empty());
}

TEST_F(LandOverlay, DrawWithoutDataFillsNothingButDrawsTheBorder) {
  land.EnableBorder(1);
  land.Draw(&dc);
  EXPECT_TRUE(land.polygons.empty());
  EXPECT_EQ(land.rectangles.size(), 1u);

  CTqArray2D<float> empty;
  land.SetData(&empty);
  land.Draw(&dc);
  EXPECT_TRUE(land.polygons.empty());
}

TEST_F(LandOverlay, PolygonModeDrawsTheListInOrder) {
  CTqPolygon a, b;
  // One point each is enough, since only the pointers are compared and the recorder never reads
  // the geometry.
  a.AddPoint(CTqPoint(0, 0));
  b.AddPoint(CTqPoint(1, 1));
  CPtrList list;
  list.AddTail(&a);
  list.AddTail(&b);
  land.SetData(&list);
  EXPECT_EQ(land.IsDataValid(), 1);
  land.Draw(&dc);
  ASSERT_EQ(land.listed.size(), 2u);
  EXPECT_EQ(land.listed[0], &a);
  EXPECT_EQ(land.listed[1], &b);
  land.SetData();
  EXPECT_EQ(land.IsDataValid(), 0);
}

TEST_F(LandOverlay, NestedViewIsLimitedToTheGrid) {
  CTqArray2D<float> grid;
  grid.Create(4, 3, 0, 0);
  land.SetData(&grid);
  CTqRectangle view(-5, -5, 50, 50);
  land.GetView(&view);  // no chart: the base leaves the view as it is
  EXPECT_EQ(view.x1, 50);
  land.SetNested(1);
  land.GetView(&view);
  // The limits are the first and last cell indices, 0 to 3 for four columns and 0 to 2 for three
  // rows, not the outer cell sides at -0.5 and 3.5.
  EXPECT_EQ(view.x0, 0);
  EXPECT_EQ(view.y0, 0);
  EXPECT_EQ(view.x1, 3);
  EXPECT_EQ(view.y1, 2);
  EXPECT_EQ(land.GetOverlayType(), CString("Land Overlay"));
}

// A chart of one coordinate system drawing world (x, y) at pixel
// (40 + 20 x, 140 - 20 y): grid cell (j, k) covers 20 x 20 pixels centred on
// (40 + 20 j, 140 - 20 k).
class CellChart : public CTqChart {
 public:
  class System : public CTqCoordinateSystem {
   public:
    void GetArea(RECT* area) const override { *area = RECT{0, 0, 200, 200}; }
    void GetArea(CTqRectangle& area) const override { area = CTqRectangle(0, 0, 200, 200); }
  };
  CellChart() {
    auto* system = new System;
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    // Spans the outer sides of a 3 x 3 grid, which map to pixels 30 to 90 across and 90 to 150
    // down, well inside the 200 x 200 area.
    m_view.Set(-0.5, -0.5, 2.5, 2.5);
  }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = 40 + 20 * x;
    *py = 140 - 20 * y;
  }
  // The integer overloads round to the nearest pixel and must keep the same mapping as the double
  // one, or fills and lines would drift apart. World (0.5, 0.5) gives pixel (50, 130).
  void GetPixels(double x, double y, long* px, long* py) const override {
    *px = std::lround(40 + 20 * x);
    *py = std::lround(140 - 20 * y);
  }
  void GetPixels(double x, double y, int* px, int* py) const override {
    *px = int(std::lround(40 + 20 * x));
    *py = int(std::lround(140 - 20 * y));
  }
  // Integer division drops the remainder: 30 gives 1 pixel and 24 gives 0.
  int HiMetric2DevPoints(CDC*, int hiMetric) const override { return hiMetric / 25; }
};

TEST(LandOverlayOnAChart, PaintsLandCellsAndTheCoastline) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  CTqImage target;
  ASSERT_TRUE(target.CreateNewBitmap(200, 200, 24, 0));
  // A white background makes unpainted pixels distinct from both the land and the edge colour.
  target.Init(255, 255, 255);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(static_cast<CBitmap*>(&target));

  CTqArray2D<float> grid = Grid({
      "...",
      ".#.",
      "...",
  });
  CellChart chart;
  CTqLandOverlay land;
  land.SetParent(&chart);
  land.SetData(&grid);
  land.SetLandColor(RGB(0, 200, 0));
  land.SetEdgeStyle(1, 0, 0, 1, RGB(255, 0, 0));
  land.Draw(&dc);

  EXPECT_EQ(dc.GetPixel(60, 120), RGB(0, 200, 0));      // inside the land cell (1, 1)
  EXPECT_EQ(dc.GetPixel(40, 120), RGB(255, 255, 255));  // the water cell (0, 1)
  EXPECT_EQ(dc.GetPixel(60, 140), RGB(255, 255, 255));  // the water cell (1, 0)
  EXPECT_EQ(dc.GetPixel(60, 100), RGB(255, 255, 255));  // the water cell (1, 2)
  // The coast on the cell's left side runs down pixel column 50, the one
  // below it along pixel row 130; none runs between water cells.
  auto red = [&](int x0, int y0, int dx, int dy) {
    int n = 0;
    // Counts edge-coloured pixels among five along (dx, dy) centred on the given point, so a line
    // up to two pixels off is still found.
    for (int i = -2; i <= 2; ++i) n += dc.GetPixel(x0 + i * dx, y0 + i * dy) == RGB(255, 0, 0);
    return n;
  };
  EXPECT_GE(red(50, 120, 1, 0), 1);
  EXPECT_GE(red(60, 130, 0, 1), 1);
  // Pixel (50, 140) lies on the side shared by the water cells (0, 0) and (1, 0).
  EXPECT_EQ(red(50, 140, 1, 0), 0);
  land.SetParent(nullptr);
  // Takes the image out of the device context before either is destroyed, since a bitmap must not
  // be deleted while selected.
  dc.SelectObject(old);
}

}  // namespace
