/*
 * Draws grids of unequal cells onto an in-memory canvas and checks the result in two ways: by the
 * colour of pixels at known map points, and by the coordinates of the lines and rectangles asked
 * for on the way. The fixture builds a fresh grid, chart, overlay and canvas for each test, so a
 * test may replace the grid, view or palette without affecting the next. Within a test the canvas
 * and the recorded shapes do persist, which is why they are cleared between passes. Grid values
 * are listed row by row from the lowest y upwards, while colour tables are written top row first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <vector>

#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/tests/TqUnevenGridScene.h"
#include "TqChart/mapbase/TqIsolineLabel.h"

namespace {

using namespace uneventest;

// Value of a cell without data. Expected() gives its cell, column 0 of row 1, a colour of its own
// instead of a class colour.
const float D = -1e-35f;

// End points in map units, in the order they were passed; for a rectangle they are two opposite
// corners.
struct Line {
  double x0, y0, x1, y1;
};

// Keeps the lines and rectangles the overlay hands to the chart, and draws them too.
class RecordingOverlay : public CTq2DOrthoNeqGridOverlay {
 public:
  using CTq2DOrthoNeqGridOverlay::AddLineExtended;
  using CTq2DOrthoNeqGridOverlay::DrawLine;
  using CTq2DOrthoNeqGridOverlay::DrawLineExtended;
  using CTq2DOrthoNeqGridOverlay::DrawRectangle;
  // Here and in the overrides below, the base call must stay qualified: without the class name the
  // function would call itself without end.
  int DrawLineExtended(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    isolines.push_back({x0, y0, x1, y1});
    return CTq2DOrthoNeqGridOverlay::DrawLineExtended(dc, x0, y0, x1, y1, clip);
  }
  int DrawLine(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    lines.push_back({x0, y0, x1, y1});
    return CTq2DOrthoNeqGridOverlay::DrawLine(dc, x0, y0, x1, y1, clip);
  }
  // Dividers are gathered into a polyline set rather than drawn one at a time, so they are caught
  // here and not in DrawLine.
  int AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    dividers.push_back({x0, y0, x1, y1});
    return CTq2DOrthoNeqGridOverlay::AddLineExtended(set, x0, y0, x1, y1, clip);
  }
  int DrawRectangle(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    rectangles.push_back({x0, y0, x1, y1});
    return CTq2DOrthoNeqGridOverlay::DrawRectangle(dc, x0, y0, x1, y1, clip);
  }
  // Recordings pile up over successive draws, so a test that counts shapes calls this before its
  // next pass.
  void Forget() { isolines.clear(), lines.clear(), dividers.clear(), rectangles.clear(); }
  std::vector<Line> isolines, lines, dividers, rectangles;
};

// Columns 1, 2, 3 and 4 wide, rows 2, 1 and 3 high, drawn 20 pixels per unit
// over (0, 0)..(10, 6).
class UnevenScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // One more edge than cells in each direction: 5 edges for 4 columns, 4 for 3 rows.
    std::vector<double> x = {0, 1, 3, 6, 10}, y = {0, 2, 3, 6};
    std::vector<float> v = {5,  15,  25, 200,  // k = 0
                            D,  5,   15, 25,   // k = 1
                            25, 200, 5,  15};  // k = 2
    data.CreateGridAndGeometry(4, 3, 1000, x.data(), y.data(), v.data());
    overlay.SetParent(&chart);
    overlay.SetGridData(&data);
    chart.SetViewDirect(0, 0, 10, 6);
    // The overlay takes over the new palette and hands back the previous one, which then belongs
    // to the caller, hence the delete.
    delete overlay.SwapCurrentPalette(ThreeClassPalette());
    overlay.EnableBorder(0);
  }
  // Leaves the overlay with neither pointer before the members are destroyed. Grid and chart are
  // plain members of the fixture, so nothing else may delete them.
  void TearDown() override {
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
  // Reads the edges from the grid itself, so it stays right after a test replaces the geometry. It
  // needs edges j + 1 and k + 1: cell (1, 1) lies between x 1 and 3 and y 2 and 3, so the pixel at
  // (2, 2.5) is read.
  COLORREF Centre(int j, int k) {
    const double* x = data.GetXCoords()->data;
    const double* y = data.GetYCoords()->data;
    return canvas.At(chart.Pixel((x[j] + x[j + 1]) / 2, (y[k] + y[k + 1]) / 2));
  }
  std::vector<std::vector<COLORREF>> Centres() {
    std::vector<std::vector<COLORREF>> rows;
    // Top row first, so that a failure prints the cells as they lie on the map and matches the
    // layout of Expected().
    for (int k = 2; k >= 0; --k) {
      rows.emplace_back();
      for (int j = 0; j < 4; ++j) rows.back().push_back(Centre(j, k));
    }
    return rows;
  }
  // The palette levels are 10, 20 and 30: 5 falls in the first class, 15 in the second, 25 in the
  // third, and 200, above them all, takes the land colour. The top row 25, 200, 5, 15 thus reads
  // b, kLand, r, g.
  static std::vector<std::vector<COLORREF>> Expected(COLORREF deleted) {
    const COLORREF r = kClass[0], g = kClass[1], b = kClass[2];
    return {{b, kLand, r, g}, {deleted, r, g, b}, {r, g, b, kLand}};
  }

  LinearChart chart{20, 0, 6};
  CTq2DOrthoNeqGridData data;
  RecordingOverlay overlay;
  // 10 x 20 and 6 x 20 pixels, plus one each way so that both outer edges of the grid have a
  // pixel.
  Canvas canvas{201, 121};
};

TEST_F(UnevenScene, EachShadingPaintsTheClassColourAtCellCentres) {
  struct Case {
    const char* label;
    CTqIMapOverlay::EShadingType shading;
    CTqIMapOverlay::EBoxContourType box;
    int smooth;
    COLORREF deleted;
  } cases[] = {
      {"shaded", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized, 1, kDelete},
      {"shaded, staircase edges", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized, 0,
       kDelete},
      {"shaded with land", CTqIMapOverlay::ShadedContourWithLand, CTqIMapOverlay::BoxContourRasterized, 1,
       kDelete},
      {"raster boxes leave delete cells unpainted", CTqIMapOverlay::BoxContour,
       CTqIMapOverlay::BoxContourRasterized, 1, kCanvas},
      {"vector boxes fill delete cells with their brush", CTqIMapOverlay::BoxContour,
       CTqIMapOverlay::BoxContourVectorized, 1, kDelete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without this, colours left by the previous case could pass for those of a shading that
    // painted nothing.
    canvas.Clear();
    overlay.SetShadingType(c.shading);
    overlay.SetBoxContourType(c.box);
    overlay.SetSmoothEdge(c.smooth);
    overlay.Draw(&canvas.dc);
    EXPECT_EQ(Centres(), Expected(c.deleted));
  }
  canvas.Clear();
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourVectorized);
  // The last case above painted the delete cell with its brush; with delete values switched off
  // the same vector boxes must leave the canvas showing there.
  overlay.SetDeleteValueDraw(0);
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.Draw(&canvas.dc);
  EXPECT_EQ(Centres(), Expected(kCanvas));
}

// Checks no pixels: it passes if each combination of shading and box type gets through Draw. The
// repeated edge 6 gives column 1 a width of zero, and border, mesh, dividers and isolines are all
// on so that each meets it.
TEST_F(UnevenScene, EdgesInAnyOrderDrawEveryLayerWithoutFault) {
  // Descending x with a repeated edge (an empty column), descending y.
  std::vector<double> x = {10, 6, 6, 1, 0}, y = {6, 3, 2, 0};
  std::vector<float> v = {5, 15, 25, 200, D, 5, 15, 25, 25, 200, 5, 15};
  data.CreateGridAndGeometry(4, 3, 1000, x.data(), y.data(), v.data());
  overlay.EnableBorder(1);
  overlay.EnableElementMesh(1);
  overlay.EnableBoxContourDivider(1);
  overlay.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  overlay.EnableIsoline(1);
  for (CTqIMapOverlay::EShadingType shading :
       {CTqIMapOverlay::BoxContour, CTqIMapOverlay::ShadedContour, CTqIMapOverlay::ShadedContourWithLand,
        CTqIMapOverlay::BoxContourTransparent}) {
    for (CTqIMapOverlay::EBoxContourType box :
         {CTqIMapOverlay::BoxContourRasterized, CTqIMapOverlay::BoxContourVectorized}) {
      // Tens give the shading and units the box type, to tell which combination failed.
      SCOPED_TRACE(int(shading) * 10 + int(box));
      canvas.Clear();
      overlay.SetShadingType(shading);
      overlay.SetBoxContourType(box);
      overlay.Draw(&canvas.dc);
    }
  }
}

TEST_F(UnevenScene, RasterCellsMeetHalfWayBetweenCentresRectanglesAtTheEdge) {
  // Columns 1 and 3 wide: centres 0.5 and 2.5, shared edge 1.
  std::vector<double> x = {0, 1, 4}, y = {0, 6};
  std::vector<float> v = {5, 25};
  data.CreateGridAndGeometry(2, 1, 1000, x.data(), y.data(), v.data());
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  // A raster pixel takes the nearest centre, so the colour changes at (0.5 + 2.5) / 2 = 1.5 and x
  // = 1.4 still shows the first column. Rectangles change at the edge 1, so there 1.4 already
  // belongs to the second.
  struct Case {
    CTqIMapOverlay::EBoxContourType box;
    double x;
    COLORREF colour;
  } cases[] = {
      {CTqIMapOverlay::BoxContourRasterized, 0.9, kClass[0]},
      {CTqIMapOverlay::BoxContourRasterized, 1.4, kClass[0]},
      {CTqIMapOverlay::BoxContourRasterized, 1.6, kClass[2]},
      {CTqIMapOverlay::BoxContourVectorized, 0.9, kClass[0]},
      {CTqIMapOverlay::BoxContourVectorized, 1.1, kClass[2]},
      {CTqIMapOverlay::BoxContourVectorized, 1.4, kClass[2]},
  };
  for (const Case& c : cases) {
    canvas.Clear();
    overlay.SetBoxContourType(c.box);
    overlay.Draw(&canvas.dc);
    EXPECT_EQ(canvas.At(chart.Pixel(c.x, 3)), c.colour) << c.box << " at " << c.x;
  }
  // The shaded contour ramps between the centres and is flat outside them.
  canvas.Clear();
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  // Discrete colours turn the ramp into class steps that can be compared exactly. The ramp rises
  // 10 per unit of x; carried on past the last centre it would reach 35 at x = 3.5, the land
  // class, so the third class there shows that the value is held at 25.
  overlay.SetColoringType(CTqIMapOverlay::DiscreteColoring);
  overlay.Draw(&canvas.dc);
  EXPECT_EQ(canvas.At(chart.Pixel(0.2, 3)), kClass[0]);
  EXPECT_EQ(canvas.At(chart.Pixel(1.5, 3)), kClass[1]);  // value 15 half way
  EXPECT_EQ(canvas.At(chart.Pixel(3.5, 3)), kClass[2]);
}

TEST_F(UnevenScene, ViewOffTheGridOrOnePixelWide) {
  chart.SetViewDirect(20, 20, 30, 30);
  for (auto shading : {CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContour}) {
    overlay.SetShadingType(shading);
    overlay.Draw(&canvas.dc);
  }
  // Compares the whole canvas, since a stray pixel anywhere would mean drawing outside the grid.
  const std::vector<COLORREF> untouched(201 * 121, kCanvas);
  EXPECT_EQ(canvas.Pixels(), untouched);
  // One pixel wide and high: a single sample, at the lower-left corner of the window.
  LinearChart narrow(0.1, 0, 6);
  overlay.SetParent(&narrow);
  narrow.SetViewDirect(0, 0, 10, 6);
  for (auto shading : {CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContour}) {
    canvas.Clear();
    overlay.SetShadingType(shading);
    // Isolines are on as well, so contouring also runs on the single sample, and the pixel must
    // still show the class colour.
    overlay.EnableIsoline(1);
    overlay.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
    overlay.Draw(&canvas.dc);
    EXPECT_EQ(canvas.At(POINT{0, 0}), kClass[0]) << shading;  // cell (0, 0), value 5
  }
  // The narrow chart is local to this test, so the overlay must let go of it before it goes out of
  // scope.
  overlay.SetParent(&chart);
}

TEST_F(UnevenScene, TransparentBoxesBlendOverWhatLiesBelow) {
  overlay.SetShadingType(CTqIMapOverlay::BoxContourTransparent);
  overlay.SetTransparencyIntensity(0.5f);
  for (auto box : {CTqIMapOverlay::BoxContourRasterized, CTqIMapOverlay::BoxContourVectorized}) {
    SCOPED_TRACE(box);
    // Each box type needs a fresh background: a second blend over the first would halve red again,
    // from 100 to about 50.
    canvas.Clear();
    overlay.SetBoxContourType(box);
    overlay.Draw(&canvas.dc);
    // The class colour has no red, so red is 200 / 2 = 100, and blue is (255 + 200) / 2 = 227.5;
    // the tolerance of 2 absorbs rounding.
    const COLORREF c = Centre(0, 2);  // blue half over grey 200
    EXPECT_NEAR(GetRValue(c), 100, 2);
    EXPECT_NEAR(GetBValue(c), 227, 2);
  }
}

TEST_F(UnevenScene, DividersFollowClassChangesOnTheCellEdges) {
  std::vector<double> x = {0, 1, 4}, y = {0, 1, 3, 6};
  // Each row goes from 5 to 25, while cells above one another are equal, so no horizontal divider
  // is due.
  std::vector<float> v = {5, 25, 5, 25, 5, 25};
  data.CreateGridAndGeometry(2, 3, 1000, x.data(), y.data(), v.data());
  overlay.DrawBoxContourDivider(&canvas.dc);
  ASSERT_EQ(overlay.dividers.size(), 3u);  // one per row, on the shared edge x = 1
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(overlay.dividers[k].x0, 1);
    EXPECT_EQ(overlay.dividers[k].x1, 1);
    EXPECT_EQ(overlay.dividers[k].y0, y[k]);
    EXPECT_EQ(overlay.dividers[k].y1, y[k + 1]);
  }
  overlay.Forget();
  // Continuous colouring has no class steps to separate, so the same grid must give no dividers.
  overlay.SetColoringType(CTqIMapOverlay::ContinuousColoring);
  overlay.DrawBoxContourDivider(&canvas.dc);
  EXPECT_TRUE(overlay.dividers.empty());

  // The grid lines run through every edge, whatever the view.
  chart.SetViewDirect(0, 0, 0.5, 0.5);
  overlay.DrawMesh(&canvas.dc);
  // The three vertical lines come first, then the four horizontal ones: index 1 is x = 1 and index
  // 5 is y = 3. Their far ends, 6 and 4, lie well beyond the view of 0.5.
  ASSERT_EQ(overlay.lines.size(), 3u + 4u);
  EXPECT_EQ(overlay.lines[1].x0, 1);
  EXPECT_EQ(overlay.lines[1].y1, 6);
  EXPECT_EQ(overlay.lines[5].y0, 3);
  EXPECT_EQ(overlay.lines[5].x1, 4);
}

TEST_F(UnevenScene, SelectionFollowsTheCells) {
  // Supplies an array shaped like the grid with no cell marked yet. The caller owns it and deletes
  // it at the end.
  CTqArray2D<bool>* marks = data.MarkPointsInsidePolygon(nullptr, true, nullptr);
  (*marks)(1, 1) = (*marks)(1, 2) = (*marks)(3, 2) = true;
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourVectorized);
  overlay.DrawSelection(&canvas.dc, marks);
  ASSERT_EQ(overlay.rectangles.size(), 2u);  // column 1 rows 1..2 in one run, then column 3 row 2
  // The run spans both cells, from the lower edge of row 1 to the upper edge of row 2.
  EXPECT_EQ(overlay.rectangles[0].y0, 2);
  EXPECT_EQ(overlay.rectangles[0].y1, 6);
  EXPECT_EQ(overlay.rectangles[1].x0, 6);

  // Nothing but the selection is drawn on the cleared canvas, so the halves below are taken from
  // its grey of 200.
  canvas.Clear();
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourRasterized);
  overlay.DrawSelection(&canvas.dc, marks);
  EXPECT_EQ(GetRValue(Centre(1, 1)), 100);  // darkened by half
  EXPECT_EQ(GetRValue(Centre(3, 2)), 100);
  EXPECT_EQ(Centre(0, 0), kCanvas);
  EXPECT_EQ(Centre(2, 1), kCanvas);
  delete marks;
}

TEST_F(UnevenScene, FindElementAndRanges) {
  struct Case {
    double x, y;
    int found, j, k;
  } cases[] = {{0, 0, 1, 0, 0}, {2, 2.5, 1, 1, 1}, {9.9, 5.9, 1, 3, 2}, {10, 3, 0, 0, 0}, {5, 6, 0, 0, 0}};
  for (const Case& c : cases) {
    CTqZPoint cell;
    const POINT p = chart.Pixel(c.x, c.y);
    ASSERT_EQ(overlay.FindElement(CPoint(p.x, p.y), cell), c.found) << c.x << "," << c.y;
    if (!c.found) continue;
    EXPECT_EQ(cell.x, c.j);
    EXPECT_EQ(cell.y, c.k);
    EXPECT_EQ(cell.z, (*data.GetData(nullptr, nullptr))(c.j, c.k));
  }
  EXPECT_EQ(overlay.GetOverlayType(), "2-D Orthogonal Non-equidistant Grid Overlay");
  EXPECT_EQ(overlay.GetZMax(), 200.0);
  CTqRectangle view;
  chart.SetViewDirect(-5, 1, 5, 20);
  // The result is the overlap of view and grid: x from -5..5 and 0..10 gives 0..5, y from 1..20
  // and 0..6 gives 1..6.
  overlay.GetView(&view);
  EXPECT_EQ(view.x0, 0);
  EXPECT_EQ(view.y0, 1);
  EXPECT_EQ(view.x1, 5);
  EXPECT_EQ(view.y1, 6);
  CTqRectangle utm(1, 2, 3, 4);
  CTq2DOrthoNeqGridOverlay empty;
  // An overlay without data must leave the caller's rectangle as it was.
  empty.GetViewInUTM(&utm);
  EXPECT_EQ(utm.x1, 3);
  // Setting a grid returns the one held before, still alive and the caller's to keep.
  EXPECT_EQ(overlay.SetGridData(nullptr), &data);
  overlay.SetGridData(&data);
}

// Isolines of a plane on uneven cells lie on the analytic lines, and level 15
// between columns of 5 and 25 lies half way between their centres.
TEST_F(UnevenScene, PlaneIsolinesLieOnTheAnalyticLines) {
  auto* p = new CTqPalette;
  p->SetPaletteType(CTqPalette::Fixed);
  // All three lie inside the range of the plane over the cell centres, from 0.5 + 2 x 1 = 2.5 to 8
  // + 2 x 4.5 = 17, so each must yield a line.
  const std::vector<float> levels = {3.5f, 7.0f, 12.25f};
  p->SetColorCount(3);
  for (int i = 0; i < 3; ++i) {
    (*p)[i] = RGB(0, 0, 0);
    p->GetValues()[i] = levels[i];
  }
  delete overlay.SwapCurrentPalette(p);
  // f = x + 2 y at the cell centres; bilinear between centres reproduces the plane.
  std::vector<double> x = {0, 1, 3, 6, 10}, y = {0, 2, 3, 6};
  std::vector<float> v;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) v.push_back(float((x[j] + x[j + 1]) / 2 + 2 * (y[k] + y[k + 1]) / 2));
  data.CreateGridAndGeometry(4, 3, 1000, x.data(), y.data(), v.data());
  // Beyond the outer centres values are held flat and no longer follow the plane, so lines there
  // would stray from the analytic ones.
  chart.SetViewDirect(0.5, 1, 8, 4.5);  // the hull of the centres
  overlay.DrawIsolines(&canvas.dc, 0);
  ASSERT_FALSE(overlay.isolines.empty());
  // Keyed by level index. A level without segments gets no entry, so the size checked at the end
  // proves that none is missing.
  std::map<int, double> length;
  for (const Line& s : overlay.isolines) {
    // The plane's value at each end. Its gradient (1, 2) has length sqrt(5), so dividing a
    // difference in value by that gives the distance to the line.
    const double f0 = s.x0 + 2 * s.y0, f1 = s.x1 + 2 * s.y1;
    int nearest = 0;
    for (int i = 1; i < 3; ++i)
      if (std::abs(f0 - levels[i]) < std::abs(f0 - levels[nearest])) nearest = i;
    // Within a tenth of the smallest cell of the analytic line.
    EXPECT_LT(std::abs(f0 - levels[nearest]) / std::sqrt(5.0), 0.1);
    // Tested against the level chosen for the first end, so a segment that jumps from one level to
    // another fails.
    EXPECT_LT(std::abs(f1 - levels[nearest]) / std::sqrt(5.0), 0.1);
    length[nearest] += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  }
  EXPECT_EQ(length.size(), 3u);

  overlay.Forget();
  std::vector<double> x2 = {0, 1, 4}, y2 = {0, 6};
  std::vector<float> v2 = {5, 25};
  data.CreateGridAndGeometry(2, 1, 1000, x2.data(), y2.data(), v2.data());
  chart.SetViewDirect(0, 0, 4, 6);
  // Values rise by 10 per unit from 5 at x = 0.5, so level 10 lies at x = 1 and level 20 at x = 2;
  // level 30 is never reached.
  delete overlay.SwapCurrentPalette(ThreeClassPalette());  // levels 10, 20, 30
  overlay.DrawIsolines(&canvas.dc, 0);
  ASSERT_FALSE(overlay.isolines.empty());
  for (const Line& s : overlay.isolines) {
    const double expected = std::abs(s.x0 - 1.0) < 0.5 ? 1.0 : 2.0;  // levels 10 and 20 between 0.5 and 2.5
    EXPECT_NEAR(s.x0, expected, 0.05);
    // Uses the position chosen from the first end, so the segment must also be vertical.
    EXPECT_NEAR(s.x1, expected, 0.05);
  }
}

TEST_F(UnevenScene, LabelsSitOnTheLinesTheyName) {
  overlay.EnableIsoline(1);
  overlay.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  overlay.EnableIsolineLabelDraw(1);
  overlay.SetShadingType(CTqIMapOverlay::NoShading);
  std::vector<double> x = {0, 1, 3, 6, 10}, y = {0, 2, 3, 6};
  std::vector<float> v;
  // The value is four times the x of the cell centre, the same in each row, so isolines run
  // vertically, with level 20 at x = 5.
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) v.push_back(float(4 * (x[j] + x[j + 1]) / 2));
  data.CreateGridAndGeometry(4, 3, 1000, x.data(), y.data(), v.data());
  std::list<CTqIsolineLabel*> labels;
  // Samples of the same slope spread over the view: column 0 is x = 0 and column 49 is x = 10,
  // hence the division by 49.
  CTqArray2D<float> samples;
  samples.Create(50, 30, 0, 0);
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 50; ++c) samples(c, r) = float(4 * (0.0 + 10.0 * c / 49));
  overlay.CreateIsolineLabels(&canvas.dc, &samples, 1, labels);
  ASSERT_FALSE(labels.empty());
  for (CTqIsolineLabel* l : labels) {
    // The text is read back as a level and compared with the value at the label's position; 0.5 in
    // value allows 0.125 in x.
    EXPECT_NEAR(4 * l->m_x, atof(l->m_text.GetString()), 0.5) << l->m_text.GetString();
    delete l;
  }
  overlay.Draw(&canvas.dc);  // labels drawn and released by the drawing pass
}

}  // namespace
