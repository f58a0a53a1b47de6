/*
 * Checks a grid of uneven rows and columns that is turned as a whole about a pivot, first as data
 * and then as drawn. The data tests set a rotation and a geometry and compare turned points,
 * areas, polygons, file reads and reprojected edges with expected numbers. Most overlay tests
 * share a fixture that links one data object to a chart and an overlay, draws into a canvas and
 * reads colours back at turned cell centres. A recording subclass keeps the drawn segments, so
 * lines can be compared as coordinates. Edge coordinates stay in the unturned grid frame; rotation
 * and pivot are stored beside them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "TqChart/frame/tests/TqAxisTestSupport.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/grids/tests/TqGridTestFiles.h"
#include "TqChart/grids/tests/TqUnevenGridScene.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "suite/TqCart/TqDatumConverter.h"

namespace {

using namespace uneventest;

// Value of the cell without data in the scene below; Expected() gives that cell a colour of its
// own.
const float D = -1e-35f;
const double kPi = 3.14159265358979323846;

// End points of one recorded segment in chart coordinates, so already turned; RotateReverse brings
// them back to the grid frame.
struct Line {
  double x0, y0, x1, y1;
};

// ---- Data ----

TEST(Tq2DOrthoRotatedGridData, RotationIsReducedOrRefused) {
  // Whole turns are dropped and a result above 180 degrees becomes negative, but one below -180 is
  // not raised: 190 is stored as -170, while -190 stays -190. The last case shows that a million
  // extra turns still leave 30.
  struct Case {
    double angle;
    bool degrees;
    // GetRotation returns radians whatever unit was passed in, so the check converts back to
    // degrees.
    double stored;  // degrees
  } cases[] = {{190, true, -170}, {-190, true, -190},   {180, true, 180},       {270, true, -90},
               {30, true, 30},    {kPi / 6, false, 30}, {-kPi / 2, false, -90}, {1e6 * 360 + 30, true, 30}};
  for (const Case& c : cases) {
    CTq2DOrthoRotatedGridData grid;
    EXPECT_TRUE(grid.SetRotation(c.angle, c.degrees));
    EXPECT_NEAR(grid.GetRotation() * 180 / kPi, c.stored, 1e-6) << c.angle;
  }
  // A refused angle must leave the earlier one in force, hence the valid 30 degrees set before
  // infinity and NaN are tried.
  CTq2DOrthoRotatedGridData grid;
  grid.SetRotation(30, true);
  for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(grid.SetRotation(bad, true));
    EXPECT_NEAR(grid.GetRotation(), kPi / 6, 1e-12);
  }
}

TEST(Tq2DOrthoRotatedGridData, TurnsPointsRectanglesAndAreas) {
  CTq2DOrthoRotatedGridData grid;
  grid.SetRotation(90, true);
  // A quarter turn maps (x, y) to (-y, x), so the corners (0, 0) and (2, 1) go to (0, 0) and (-1,
  // 2). The result is ordered again, with x from -1 to 0 and y from 0 to 2.
  CTqRectangle r(0, 0, 2, 1);
  grid.RotateRectangle(0, 0, r, 0);
  EXPECT_NEAR(r.x0, -1, 1e-12);
  EXPECT_NEAR(r.y0, 0, 1e-12);
  EXPECT_NEAR(r.x1, 0, 1e-12);
  EXPECT_NEAR(r.y1, 2, 1e-12);
  // A last argument of 1 turns the other way, (x, y) to (y, -x), which gives x from 0 to 1 and y
  // from -2 to 0.
  r = CTqRectangle(0, 0, 2, 1);
  grid.RotateRectangle(0, 0, r, 1);
  EXPECT_NEAR(r.x0, 0, 1e-12);
  EXPECT_NEAR(r.y0, -2, 1e-12);
  EXPECT_NEAR(r.x1, 1, 1e-12);
  EXPECT_NEAR(r.y1, 0, 1e-12);

  // Turning forward and then back about the same pivot (1, 1) must return the starting points; an
  // angle of 37 degrees involves both sine and cosine.
  grid.SetRotation(37, true);
  std::vector<double> xs = {3, -1}, ys = {2, 5};
  grid.RotateVector(1, 1, xs, ys);
  for (size_t i = 0; i < 2; ++i) grid.RotateReverse(1, 1, xs[i], ys[i]);
  EXPECT_NEAR(xs[0], 3, 1e-12);
  EXPECT_NEAR(ys[1], 5, 1e-12);
  // Lists of unequal length: the call must cope with the empty x list and leave the lone y value
  // as it is.
  std::vector<double> none, some = {1};
  grid.RotateVector(0, 0, none, some);
  EXPECT_EQ(some[0], 1);

  // A grid over (0, 0)..(4, 2) turned 90 degrees about the origin.
  grid.SetRotation(90, true);
  grid.CreateGridAndGeometry(2, 1, 1000, 0.0, 0.0, 2.0, 2.0, 1.0f, false);  // edges centred: -1..3
  // Replaces the geometry just created. The rotation set before it survives, so (x, y) becomes
  // (-y, x) about the node (0, 0): the top edge y = 2 lands on x = -2 and the right edge x = 4 on
  // y = 4.
  std::vector<double> x = {0, 1, 4}, y = {0, 2};
  grid.CreateGridAndGeometry(2, 1, 1000, x.data(), y.data(), 1.0f, false);
  CTqRectangle area;
  grid.GetDataArea(&area);
  EXPECT_NEAR(area.x0, -2, 1e-12);
  EXPECT_NEAR(area.y0, 0, 1e-12);
  EXPECT_NEAR(area.x1, 0, 1e-12);
  EXPECT_NEAR(area.y1, 4, 1e-12);
  double lo = 0, hi = 0;
  grid.GetXRange(lo, hi);
  EXPECT_NEAR(lo, -2, 1e-12);
  // The unrotated area still ends at x = 4, since turning never alters the stored edges.
  grid.GetDataAreaUnrotated(&area);
  EXPECT_EQ(area.x1, 4);
}

TEST(Tq2DOrthoRotatedGridData, CreatePlacesThePivot) {
  // The pivot follows both the overload and the flag. With a fill value and the flag off, the
  // start 10 counts as the centre of a cell 2 wide, so the first edge and the pivot lie at 10 - 2
  // / 2 = 9. The other three cases keep 10.
  struct Case {
    const char* name;
    bool fill, centred;
    double pivotX;
  } cases[] = {{"values, centred", false, true, 10},
               {"values, first edge", false, false, 10},
               {"fill, centred", true, true, 10},
               {"fill, first edge", true, false, 9}};
  for (const Case& c : cases) {
    CTq2DOrthoRotatedGridData grid;
    grid.SetRotation(30, true);
    std::vector<float> v(3, 1.0f);
    if (c.fill)
      grid.CreateGridAndGeometry(3, 1, 1000, 10.0, 0.0, 2.0, 1.0, 1.0f, c.centred);
    else
      grid.CreateGridAndGeometry(3, 1, 1000, 10.0, 0.0, 2.0, 1.0, v.data(), c.centred);
    double px = 0, py = 0;
    grid.GetPivotPoint(px, py);
    EXPECT_EQ(px, c.pivotX) << c.name;
    // Creating a geometry moves the pivot but must not reset the rotation set before it.
    EXPECT_NEAR(grid.GetRotation(), kPi / 6, 1e-12) << c.name;
  }
}

TEST(Tq2DOrthoRotatedGridData, PolygonsAreTurnedIntoTheGrid) {
  CTq2DOrthoRotatedGridData grid;
  std::vector<double> x = {0, 1, 2, 3}, y = {0, 1, 2};
  grid.CreateGridAndGeometry(3, 2, 1000, x.data(), y.data(), 0.0f, false);
  grid.SetRotation(90, true);  // about the first node (0, 0): cell (j, k) lies at (-k - 0.5, j + 0.5)
  CTqPolygon world;
  for (auto p : {CTqPoint(-1.2, 1.2), CTqPoint(-0.2, 1.2), CTqPoint(-0.2, 2.8), CTqPoint(-1.2, 2.8)})
    world.AddPoint(p);
  // Seen from the grid, the polygon spans x 1.2 to 2.8 and y 0.2 to 1.2. The centres (1.5, 0.5)
  // and (2.5, 0.5) fall inside, while (1.5, 1.5) in the next row lies above it. The returned array
  // belongs to the caller, who deletes it below.
  CTqArray2D<bool>* marks = grid.MarkPointsInsidePolygon(&world, true, nullptr);
  std::vector<std::pair<int, int>> marked;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j)
      if ((*marks)(j, k)) marked.emplace_back(j, k);
  EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
  EXPECT_EQ(world[0].x, -1.2);  // the caller's polygon stays as it was
  delete marks;
}

// Gives the file tests a folder object of their own to write grid files into before reading them
// back.
class RotatedFiles : public ::testing::Test {
 protected:
  gridtest::TempFolder m_folder;
};

TEST_F(RotatedFiles, RotationAndPivotFromTheFile) {
  gridtest::GridFile file;
  file.orientation = -30;  // north 30 degrees west of the grid's y axis: the grid turns by +30
  file.dynamicItems[0].axisType = XFIO_AXIS_NEQ;
  file.dynamicItems[0].xEdges = {0, 1, 3, 7};
  const std::string path = m_folder.File("rotated.grd2");
  gridtest::Write(path, file);
  CTq2DOrthoRotatedGridData grid;
  // Items are numbered from 1 and steps from 0, so this asks for the first step of the first item;
  // 1 means success and 0 a refused read.
  ASSERT_EQ(grid.ReadDynamicItem(path.c_str(), 1, 0), 1);
  EXPECT_NEAR(grid.GetRotation(), kPi / 6, 1e-9);
  // A local projection cannot place the origin: the grid turns about its first node.
  double px = -1, py = -1;
  // The outputs start at -1, so the zeros checked next must have been written by the call.
  grid.GetPivotPoint(px, py);
  EXPECT_EQ(px, 0);
  EXPECT_EQ(py, 0);

  gridtest::GridFile utm = file;
  // Only the projection differs from the first file. With a real map projection the origin can be
  // placed, and the pivot moves from 0 to a projected position.
  utm.projection = "UTM-32";
  const std::string utmPath = m_folder.File("utm.grd2");
  gridtest::Write(utmPath, utm);
  CTq2DOrthoRotatedGridData placed;
  ASSERT_EQ(placed.ReadDynamicItem(utmPath.c_str(), 1, 0), 1);
  placed.GetPivotPoint(px, py);
  EXPECT_GT(px, 1e5);  // the origin's projected position

  // An origin that gives no finite rotation is refused and the grid kept.
  gridtest::GridFile bad = file;
  bad.orientation = std::numeric_limits<double>::quiet_NaN();
  // Edges unlike those already in the grid: edge 1 is 2 here and 1 in the first file, so the check
  // on data[1] shows which geometry survived the refused read.
  bad.dynamicItems[0].xEdges = {0, 2, 4, 6};
  const std::string badPath = m_folder.File("bad.grd2");
  gridtest::Write(badPath, bad);
  EXPECT_EQ(grid.ReadDynamicItem(badPath.c_str(), 1, 0), 0);
  EXPECT_EQ(grid.GetXCoords()->data[1], 1);
  EXPECT_NEAR(grid.GetRotation(), kPi / 6, 1e-9);
  EXPECT_EQ(grid.GetQtyItemType(), 100079);

  // A failed read after opening empties the grid, as for the uneven grid.
  EXPECT_EQ(grid.ReadDynamicItem(path.c_str(), 1, 5), 0);
  // Starts at -1 so that the 0 expected below must come from the emptied grid and not from an
  // output left alone.
  LONG J = -1;
  grid.GetXYAxisInfo(&J, nullptr, nullptr, nullptr);
  EXPECT_EQ(J, 0);
}

TEST_F(RotatedFiles, AReadRefusedAtTheItemOrStepCheckKeepsTheGridsSettings) {
  gridtest::GridFile file;
  // The file says UTM-32 and the grid is set to UTM-33 below, so a header copied into the grid
  // before the item and step checks would show.
  file.projection = "UTM-32";
  file.dynamicItems[0].axisType = XFIO_AXIS_NEQ;
  file.dynamicItems[0].xEdges = {0, 1, 3, 7};
  const std::string path = m_folder.File("kept.grd2");
  gridtest::Write(path, file);
  struct Case {
    const char* name;
    int item, step;
  } cases[] = {{"item 0", 0, 0}, {"item beyond the file", 2, 0}, {"step beyond the file", 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTq2DOrthoRotatedGridData grid;
    // Projection, position, orientation, delete value, item type and unit get distinctive values
    // first; after the refused read each is compared with what was set here.
    grid.SetGeoInfo("UTM-33", 15.0, 55.0, 12.0);
    grid.SetDeleteValue(-7.0f);
    grid.SetQtyItemType(100001);
    grid.SetQtyItemUnit(1003);
    EXPECT_EQ(grid.ReadDynamicItem(path.c_str(), c.item, c.step), 0);
    CString projection;
    double longitude = 0, latitude = 0, orientation = 0;
    grid.GetGeoInfoA(&projection, &longitude, &latitude, &orientation);
    EXPECT_EQ(projection, CString("UTM-33"));
    EXPECT_EQ(longitude, 15.0);
    EXPECT_EQ(latitude, 55.0);
    EXPECT_EQ(orientation, 12.0);
    float deleteValue = 0;
    grid.GetDeleteValue(deleteValue);
    EXPECT_EQ(deleteValue, -7.0f);
    EXPECT_EQ(grid.GetQtyItemType(), 100001);
    EXPECT_EQ(grid.GetQtyItemUnit(), 1003);
  }
}

TEST(Tq2DOrthoRotatedGridData, ReprojectionMovesTheGridAsAWhole) {
  CTq2DOrthoRotatedGridData grid;
  std::vector<double> x = {500000, 500100, 500300}, y = {6100000, 6100200, 6100300};
  grid.CreateGridAndGeometry(2, 2, 1000, x.data(), y.data(), 1.0f, true);
  grid.SetRotation(10, true);
  const CTqDatumConverter converter("UTM-32", "UTM-33");
  // The expected position comes from sending the first node alone through the same converter. The
  // other edges are not converted one by one; they keep their distance from it.
  double X = x[0], Y = y[0];
  converter.Convert(X, Y);
  grid.ConvertGeometry(&converter);
  const double* cx = grid.GetXCoords()->data;
  const double* cy = grid.GetYCoords()->data;
  EXPECT_NEAR(cx[0], X, 1e-6);
  EXPECT_NEAR(cy[0], Y, 1e-6);
  EXPECT_NEAR(cx[2] - cx[0], 300, 1e-6);  // the cells keep their sizes
  EXPECT_NEAR(cy[1] - cy[0], 200, 1e-6);
  double px = 0, py = 0;
  grid.GetPivotPoint(px, py);
  // After the conversion the pivot coincides exactly with the moved first node, the point about
  // which the new angle applies.
  EXPECT_EQ(px, cx[0]);
  EXPECT_EQ(py, cy[0]);
  // Zone 33 lies east: its meridians converge the other way, so the grid turns
  // by more than a degree and stays finite.
  EXPECT_TRUE(std::isfinite(grid.GetRotation()));
  // Easting 500000 lies on zone 32's central meridian at 9 degrees east, 6 degrees from that of
  // zone 33. At about 55 degrees north the convergence is near 6 * sin(55) = 4.9 degrees, well
  // over the limit of 1.
  EXPECT_GT(std::abs(grid.GetRotation() * 180 / kPi - 10), 1.0);
  double lo = 0, hi = 0;
  grid.GetXRange(lo, hi);
  EXPECT_LT(lo, hi);
}

// ---- Overlay ----

class RecordingRotated : public CTq2DOrthoRotatedGridOverlay {
 public:
  using CTq2DOrthoRotatedGridOverlay::AddLineExtended;
  using CTq2DOrthoRotatedGridOverlay::DrawLine;
  using CTq2DOrthoRotatedGridOverlay::DrawLineExtended;
  using CTq2DOrthoRotatedGridOverlay::PopulateWorldTransform;
  // Notes the segment and then calls the base method, so a recorded overlay paints the same
  // picture as a plain one. The same holds for the next two overrides.
  int DrawLineExtended(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    isolines.push_back({x0, y0, x1, y1});
    return CTq2DOrthoRotatedGridOverlay::DrawLineExtended(dc, x0, y0, x1, y1, clip);
  }
  int DrawLine(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    lines.push_back({x0, y0, x1, y1});
    return CTq2DOrthoRotatedGridOverlay::DrawLine(dc, x0, y0, x1, y1, clip);
  }
  // Divider lines are collected into a polyline set and not drawn one at a time, so they are
  // caught as they are added.
  int AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    dividers.push_back({x0, y0, x1, y1});
    return CTq2DOrthoRotatedGridOverlay::AddLineExtended(set, x0, y0, x1, y1, clip);
  }
  // These lists grow with every call. LinesAndPicking clears the border lines before drawing the
  // mesh, so that index 0 is the first mesh line.
  std::vector<Line> isolines, lines, dividers;
};

// The uneven grid of the overlay tests (columns 1, 2, 3, 4 wide, rows 2, 1,
// 3 high), turned about its first node (2, 1); drawn 20 pixels per unit.
class RotatedScene : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<double> x = {2, 3, 5, 8, 12}, y = {1, 3, 4, 7};
    // Values 5, 15 and 25 take the colours of classes 0, 1 and 2, 200 takes the land colour and D
    // the deleted one. Expected() repeats this table with the top row first, so the two must
    // change together.
    std::vector<float> v = {5,  15,  25, 200,  // k = 0
                            D,  5,   15, 25,   // k = 1
                            25, 200, 5,  15};  // k = 2
    data.CreateGridAndGeometry(4, 3, 1000, x.data(), y.data(), v.data(), false);
    data.SetRotation(30, true);
    for (CTq2DOrthoNeqGridOverlay* o : {static_cast<CTq2DOrthoNeqGridOverlay*>(&overlay), &plain}) {
      o->SetParent(&chart);
      // The swap hands back the palette it replaces, and the caller has to delete that one.
      delete o->SwapCurrentPalette(ThreeClassPalette());
      o->EnableBorder(0);
    }
    // Only the rotated overlay gets the data here; plain stays without a grid until
    // RotationZeroDrawsExactlyTheUnevenGrid links it.
    overlay.SetGridData(&data);
    chart.SetViewDirect(-4, -2, 16, 14);
  }
  // The overlays were given plain pointers to data and chart, so the links are cut while all of
  // these members are still alive.
  void TearDown() override {
    overlay.SetGridData(nullptr);
    plain.SetGridData(nullptr);
    overlay.SetParent(nullptr);
    plain.SetParent(nullptr);
  }
  // The pixel of the turned centre of cell (j, k).
  POINT TurnedCentre(int j, int k) {
    const double* x = data.GetXCoords()->data;
    const double* y = data.GetYCoords()->data;
    // RotateVector works on lists, hence the two lists of one element. Cell (0, 0) has its centre
    // at (2.5, 2); turned 30 degrees about (2, 1) it lies at about (1.93, 2.12), which the chart
    // then maps to a pixel.
    std::vector<double> cx = {(x[j] + x[j + 1]) / 2}, cy = {(y[k] + y[k + 1]) / 2};
    double px = 0, py = 0;
    data.GetPivotPoint(px, py);
    data.RotateVector(px, py, cx, cy);
    return chart.Pixel(cx[0], cy[0]);
  }
  std::vector<std::vector<COLORREF>> Centres() {
    std::vector<std::vector<COLORREF>> rows;
    // Rows go from k = 2 down to 0, so the result reads like the unturned picture with y pointing
    // up and lines up with Expected().
    for (int k = 2; k >= 0; --k) {
      rows.emplace_back();
      for (int j = 0; j < 4; ++j) rows.back().push_back(canvas.At(TurnedCentre(j, k)));
    }
    return rows;
  }
  // The deleted cell's colour is a parameter because the fills differ there: the box fills leave
  // the canvas showing and the shaded ones paint kDelete.
  static std::vector<std::vector<COLORREF>> Expected(COLORREF deleted) {
    const COLORREF r = kClass[0], g = kClass[1], b = kClass[2];
    return {{b, kLand, r, g}, {deleted, r, g, b}, {r, g, b, kLand}};
  }

  LinearChart chart{20, -4, 14};
  CTq2DOrthoRotatedGridData data;
  RecordingRotated overlay;
  CTq2DOrthoNeqGridOverlay plain;
  // The view is 20 units wide and 16 high. At 20 pixels per unit that makes 400 by 320, plus one
  // pixel so that both end coordinates fit.
  Canvas canvas{401, 321};
};

TEST_F(RotatedScene, EachFillPaintsTheCellColourAtItsTurnedCentre) {
  struct Case {
    const char* label;
    CTqIMapOverlay::EShadingType shading;
    CTqIMapOverlay::EBoxContourType box;
    COLORREF deleted;
  } cases[] = {
      {"raster boxes", CTqIMapOverlay::BoxContour, CTqIMapOverlay::BoxContourRasterized, kCanvas},
      // The delete brush is the image's transparent colour as well.
      {"rectangle boxes", CTqIMapOverlay::BoxContour, CTqIMapOverlay::BoxContourVectorized, kCanvas},
      {"shaded", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized, kDelete},
      {"shaded with land", CTqIMapOverlay::ShadedContourWithLand, CTqIMapOverlay::BoxContourRasterized,
       kDelete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Needed between cases: the box fills expect bare canvas at the deleted cell, where an earlier
    // picture would otherwise show through.
    canvas.Clear();
    overlay.SetShadingType(c.shading);
    overlay.SetBoxContourType(c.box);
    overlay.Draw(&canvas.dc);
    EXPECT_EQ(Centres(), Expected(c.deleted));
    // Outside the turned grid, inside its bounding box, nothing is painted.
    EXPECT_EQ(canvas.At(chart.Pixel(12, 1.5)), kCanvas);
    // The device is left as it was found.
    XFORM xf{};
    // eM12 carries the sine part of the world transform, so a 30 degree turn left on the device
    // would show as 0.5 or -0.5.
    canvas.dc.GetWorldTransform(&xf);
    EXPECT_EQ(xf.eM12, 0.0f);
  }
}

TEST_F(RotatedScene, PrinterScalingStretchesTheTurnedImage) {
  // With the printing factors set, the cells must still land on the same turned centres with the
  // same colours, for the box fill and for the shaded one.
  overlay.SetPrinting(1, 3);
  for (auto shading : {CTqIMapOverlay::BoxContour, CTqIMapOverlay::ShadedContour}) {
    SCOPED_TRACE(shading);
    canvas.Clear();
    overlay.SetShadingType(shading);
    overlay.Draw(&canvas.dc);
    EXPECT_EQ(canvas.At(TurnedCentre(2, 0)), kClass[2]);
    EXPECT_EQ(canvas.At(TurnedCentre(1, 2)), kLand);
    EXPECT_EQ(canvas.At(TurnedCentre(3, 1)), kClass[2]);
  }
}

TEST_F(RotatedScene, RotateImageTurnsAGridFramePicture) {
  // A picture of the unrotated grid: red left of x = 5, blue from there on.
  data.SetRotation(0, false);
  // The grid covers 10 by 6 units, so the picture is 200 by 120 pixels.
  const POINT topLeft = chart.Pixel(2, 7), bottomRight = chart.Pixel(12, 1);
  const int w = bottomRight.x - topLeft.x, h = bottomRight.y - topLeft.y;
  CTqImage picture;
  ASSERT_TRUE(picture.CreateNewBitmap(w, h, 24, 1));
  BYTE* bits = picture.GetBits();
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Rows are stepped by the scan line width, since bitmap rows are padded to a multiple of 4
      // bytes. The bytes of a pixel run blue, green, red. The colour depends only on the column,
      // so the order of the rows does not matter.
      BYTE* p = bits + size_t(r) * picture.GetScanLineWidth() + 3 * c;
      // The red part ends at x = 5, which is 3 units of 20 pixels from the left edge at x = 2.
      const bool left = c < 3 * 20;
      p[0] = left ? 0 : 255;
      p[1] = 0;
      p[2] = left ? 255 : 0;
    }
  const CTqRectangle area(-4, -2, 16, 14);
  overlay.RotateImage(&canvas.dc, picture, area, topLeft.x, topLeft.y);
  EXPECT_EQ(canvas.At(chart.Pixel(3.5, 4)), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(chart.Pixel(9, 4)), RGB(0, 0, 255));
  EXPECT_EQ(canvas.At(chart.Pixel(0, 4)), kCanvas);  // outside the grid: white, the transparent colour

  // Turned by 90 degrees about the first node (2, 1): the red part stands above it.
  canvas.Clear();
  data.SetRotation(90, true);
  // The picture keeps its unturned top left pixel; the turn comes from the grid data. Relative to
  // the pivot, (3.5, 4) is (1.5, 3), which turns into (-3, 1.5) and so lies at (-1, 2.5).
  overlay.RotateImage(&canvas.dc, picture, area, topLeft.x, topLeft.y);
  EXPECT_EQ(canvas.At(chart.Pixel(-1, 2.5)), RGB(255, 0, 0));  // grid point (3.5, 4)
  EXPECT_EQ(canvas.At(chart.Pixel(-1, 8)), RGB(0, 0, 255));    // grid point (9, 4)
}

TEST_F(RotatedScene, RotationZeroDrawsExactlyTheUnevenGrid) {
  data.SetRotation(0, false);
  // Both overlays read the same data object and get identical options, so a differing pixel can
  // only come from the way the rotated overlay draws.
  plain.SetGridData(&data);
  overlay.EnableIsoline(1);
  overlay.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  overlay.EnableIsolineLabelDraw(1);
  overlay.EnableElementMesh(1);
  overlay.EnableBorder(1);
  overlay.EnableBoxContourDivider(1);
  plain.EnableIsoline(1);
  plain.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  plain.EnableIsolineLabelDraw(1);
  plain.EnableElementMesh(1);
  plain.EnableBorder(1);
  plain.EnableBoxContourDivider(1);
  for (auto shading :
       {CTqIMapOverlay::BoxContour, CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourTransparent}) {
    for (auto box : {CTqIMapOverlay::BoxContourRasterized, CTqIMapOverlay::BoxContourVectorized}) {
      SCOPED_TRACE(testing::Message() << shading << "/" << box);
      overlay.SetShadingType(shading);
      overlay.SetBoxContourType(box);
      plain.SetShadingType(shading);
      plain.SetBoxContourType(box);
      canvas.Clear();
      overlay.Draw(&canvas.dc);
      // Keeps the first picture, because the canvas is cleared and used again for the plain
      // overlay.
      const std::vector<COLORREF> rotated = canvas.Pixels();
      canvas.Clear();
      plain.Draw(&canvas.dc);
      EXPECT_TRUE(rotated == canvas.Pixels());
    }
  }
  XFORM xf{};
  // At rotation 0 the world transform must be the identity, without even a shift for the pivot at
  // (2, 1).
  overlay.PopulateWorldTransform(&data, xf);
  EXPECT_EQ(xf.eM11, 1.0f);
  EXPECT_EQ(xf.eM12, 0.0f);
  EXPECT_EQ(xf.eDx, 0.0f);
  EXPECT_EQ(xf.eDy, 0.0f);
}

TEST_F(RotatedScene, PlaneIsolinesLieOnTheTurnedAnalyticLines) {
  auto* p = new CTqPalette;
  p->SetPaletteType(CTqPalette::Fixed);
  // The cell centres carry values from 2.5 + 2 * 2 = 6.5 up to 10 + 2 * 5.5 = 21, so the three
  // levels all cross the grid.
  const std::vector<float> levels = {9.5f, 13.0f, 17.25f};
  p->SetColorCount(3);
  for (int i = 0; i < 3; ++i) {
    (*p)[i] = RGB(0, 0, 0);
    p->GetValues()[i] = levels[i];
  }
  delete overlay.SwapCurrentPalette(p);
  // f = x + 2 y of the grid frame at the cell centres.
  std::vector<double> x = {2, 3, 5, 8, 12}, y = {1, 3, 4, 7};
  std::vector<float> v;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) v.push_back(float((x[j] + x[j + 1]) / 2 + 2 * (y[k] + y[k + 1]) / 2));
  // Replaces the scene's values but keeps the 30 degree turn, so the recorded segments come out
  // turned.
  data.CreateGridAndGeometry(4, 3, 1000, x.data(), y.data(), v.data(), false);
  double px = 0, py = 0;
  data.GetPivotPoint(px, py);
  overlay.DrawIsolines(&canvas.dc, 0);
  ASSERT_FALSE(overlay.isolines.empty());
  int inHull = 0;
  std::map<int, int> perLevel;
  // Each segment is taken as a copy because RotateReverse changes its arguments in place.
  for (Line s : overlay.isolines) {
    data.RotateReverse(px, py, s.x0, s.y0);
    data.RotateReverse(px, py, s.x1, s.y1);
    // Between the centres the interpolation reproduces the plane.
    if (s.x0 < 2.5 || s.x0 > 10 || s.y0 < 2 || s.y0 > 5.5 || s.x1 < 2.5 || s.x1 > 10 || s.y1 < 2 ||
        s.y1 > 5.5)
      continue;
    // Reached only when both ends lie within the outermost cell centres, x 2.5 to 10 and y 2 to
    // 5.5; beyond them the plane need not be reproduced.
    ++inHull;
    const double f0 = s.x0 + 2 * s.y0, f1 = s.x1 + 2 * s.y1;
    int nearest = 0;
    for (int i = 1; i < 3; ++i)
      if (std::abs(f0 - levels[i]) < std::abs(f0 - levels[nearest])) nearest = i;
    // The gradient of x + 2 y has length sqrt(5), so dividing a difference in f by it gives the
    // distance to the level's line. The limit of 0.1 units is 2 pixels.
    EXPECT_LT(std::abs(f0 - levels[nearest]) / std::sqrt(5.0), 0.1);
    // The second end is held against the level chosen for the first one, so a segment crossing
    // from one level to another fails.
    EXPECT_LT(std::abs(f1 - levels[nearest]) / std::sqrt(5.0), 0.1);
    ++perLevel[nearest];
  }
  // Guards against a loop that skipped nearly everything; the next check wants segments on all
  // three levels.
  EXPECT_GT(inHull, 10);
  EXPECT_EQ(perLevel.size(), 3u);
}

// The angle of a text on the device, in degrees within (-180, 180].
double DeviceTurn(const TqWrittenText& t) {
  // Escapements count tenths of a degree: 3300 is 330 degrees and becomes -30. The remainder can
  // also be exactly -180, for instance from 540, and that is folded onto 180.
  const double a = std::remainder(t.escapement / 10.0, 360.0);
  return a == -180.0 ? 180.0 : a;
}

// Covers turns on both sides of the vertical, the quarter turns themselves and the half turn.
const double kTurns[] = {30, 60, 90, 120, 150, 180, 210, 270};

// Labels keep their direction in the grid, turned with it, and read upright on
// the device: a label the grid's turn takes past the vertical is turned round,
// and one it stands near vertical leans 60 degrees from the horizontal at most.
TEST_F(RotatedScene, LabelsTurnWithTheGridAndReadUpright) {
  // The grid turned about its centre, in a view wide enough for every turn,
  // on axes of one scale.
  data.SetPivotPoint(7, 4);
  chart.SetViewDirect(-20, -20, 30, 30);
  chart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FREE_ASPECT, 1.0);
  overlay.EnableIsolineLabelDraw(1);
  CTqArray2D<float> samples;
  samples.Create(60, 40, 0, 0);
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 60; ++c) samples(c, r) = float(c);  // lines across the grid's rows
  for (double turn : kTurns) {
    SCOPED_TRACE(turn);
    data.SetRotation(turn, true);
    std::list<CTqIsolineLabel*> labels;
    // The labels are created for the current turn and handed over as raw pointers, which the loop
    // at the end deletes.
    overlay.CreateIsolineLabels(&canvas.dc, &samples, 1, labels);
    ASSERT_FALSE(labels.empty());
    TqRecordingDC dc(401, 321);
    overlay.DrawIsolineLabels(&dc, labels);
    // One text per label, in list order; the iterator below relies on this to pair each text with
    // its label.
    ASSERT_EQ(dc.m_texts.size(), labels.size());
    auto it = labels.begin();
    for (const TqWrittenText& t : dc.m_texts) {
      const double a = DeviceTurn(t);
      EXPECT_LE(std::abs(a), 60.0) << t.text;
      // Along the label's line (its angle in the grid plus the turn) either way, or as near
      // it as the lean allows; the escapement is whole tenths of a degree.
      const double line = std::remainder(turn + (*it++)->m_angle, 180.0);
      // The line angle is reduced by half turns, since a line has no direction: a label at 90
      // degrees in a grid turned by 30 gives 120, which becomes -60. A vertical line may come out
      // as 90 or -90, so only the size of the lean is compared.
      if (std::abs(line) > 89.99)  // a vertical line: the text leans either way
        EXPECT_NEAR(std::abs(a), 60.0, 0.15) << t.text;
      else
        EXPECT_NEAR(a, std::clamp(line, -60.0, 60.0), 0.15) << t.text;
    }
    for (CTqIsolineLabel* l : labels) delete l;
  }
}

// The whole drawing road with rings of isolines (labels in every direction),
// the grid turned about its centre: every label reads upright on the device.
TEST(Tq2DOrthoRotatedGridOverlay, IsolineLabelsReadUprightAtEveryTurn) {
  std::vector<double> x, y;
  for (int i = 0; i <= 12; ++i) x.push_back(i), y.push_back(i);
  std::vector<float> v;
  // Values are 5 times the distance of the cell centre from (6, 6), so isolines form rings. They
  // range from about 3.5 beside the middle to about 38.9 in the corners.
  for (int k = 0; k < 12; ++k)
    for (int j = 0; j < 12; ++j) v.push_back(float(5 * std::hypot(j + 0.5 - 6, k + 0.5 - 6)));
  CTq2DOrthoRotatedGridData data;
  data.CreateGridAndGeometry(12, 12, 1000, x.data(), y.data(), v.data(), false);
  data.SetPivotPoint(6, 6);
  LinearChart chart(10, -20, 20);
  chart.SetViewDirect(-20, -20, 20, 20);
  chart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FREE_ASPECT, 1.0);
  CTq2DOrthoRotatedGridOverlay overlay;
  overlay.SetParent(&chart);
  delete overlay.SwapCurrentPalette(ThreeClassPalette());
  overlay.SetGridData(&data);
  overlay.EnableIsolineLabelDraw(1);
  // Adds the unturned grid to the shared list of turns, as upright labels are required there too.
  std::vector<double> turns = {0};
  turns.insert(turns.end(), std::begin(kTurns), std::end(kTurns));
  for (double turn : turns) {
    SCOPED_TRACE(turn);
    data.SetRotation(turn, true);
    TqRecordingDC dc(401, 401);
    overlay.DrawIsolines(&dc, 0);
    // Without a minimum number of labels the loop below could pass with nothing to check.
    ASSERT_GE(dc.m_texts.size(), 3u);
    for (const TqWrittenText& t : dc.m_texts) EXPECT_LE(std::abs(DeviceTurn(t)), 60.0) << t.text;
  }
  // This overlay is a local and gets no TearDown from the fixture, so it is unlinked here.
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

TEST_F(RotatedScene, LinesAndPicking) {
  // A grid over (0, 0)..(4, 2), turned 90 degrees about its first node.
  std::vector<double> x = {0, 1, 4}, y = {0, 1, 2};
  std::vector<float> v = {5, 5, 25, 5};  // row 0: 5, 5; row 1: 25, 5
  data.CreateGridAndGeometry(2, 2, 1000, x.data(), y.data(), v.data(), false);
  data.SetRotation(90, true);
  chart.SetViewDirect(-4, -2, 16, 14);
  overlay.DrawBorder(&canvas.dc);
  ASSERT_EQ(overlay.lines.size(), 4u);
  // The grid corners (0, 0), (4, 0), (4, 2) and (0, 2) under (x, y) to (-y, x), in the order in
  // which the border is drawn.
  const double corners[4][2] = {{0, 0}, {0, 4}, {-2, 4}, {-2, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(overlay.lines[i].x0, corners[i][0], 1e-12);
    EXPECT_NEAR(overlay.lines[i].y0, corners[i][1], 1e-12);
  }
  overlay.lines.clear();
  overlay.DrawMesh(&canvas.dc);
  // Three column edges and three row edges, the columns first.
  ASSERT_EQ(overlay.lines.size(), 6u);
  EXPECT_NEAR(overlay.lines[0].x1, -2, 1e-12);  // column 0 runs from (0, 0) to (-2, 0)
  EXPECT_NEAR(overlay.lines[0].y1, 0, 1e-12);

  // The class change between rows 0 and 1 of column 0 turns into (-1, 0)..(-1, 1).
  overlay.DrawBoxContourDivider(&canvas.dc);
  // Column 0 holds 5 in row 0 and 25 in row 1, which are different classes, so a divider must run
  // along their shared edge.
  ASSERT_FALSE(overlay.dividers.empty());
  EXPECT_NEAR(overlay.dividers[0].x0, -1, 1e-12);
  EXPECT_NEAR(overlay.dividers[0].y0, 0, 1e-12);
  EXPECT_NEAR(overlay.dividers[0].x1, -1, 1e-12);
  EXPECT_NEAR(overlay.dividers[0].y1, 1, 1e-12);

  // Picking turns the point back first: (-0.5, 2) becomes (2, 0.5) in the grid, column 1 and row
  // 0. The last two points turn into y = 2.5 and y = -0.5, outside the rows 0 to 2.
  struct Case {
    double x, y;
    int found, j, k;
  } cases[] = {{-0.5, 2.0, 1, 1, 0}, {-1.5, 0.5, 1, 0, 1}, {-2.5, 2, 0, 0, 0}, {0.5, 2, 0, 0, 0}};
  for (const Case& c : cases) {
    CTqZPoint cell;
    const POINT p = chart.Pixel(c.x, c.y);
    ASSERT_EQ(overlay.FindElement(CPoint(p.x, p.y), cell), c.found) << c.x << "," << c.y;
    // For a miss only the return value counts; the cell is not looked at.
    if (!c.found) continue;
    EXPECT_EQ(cell.x, c.j);
    EXPECT_EQ(cell.y, c.k);
  }
  EXPECT_EQ(overlay.GetOverlayType(), "2-D Orthogonal Rotated Grid Overlay");
}

TEST_F(RotatedScene, PlainUnevenDataDrawsNothing) {
  CTq2DOrthoNeqGridData uneven;
  std::vector<double> x = {0, 1, 4}, y = {0, 1};
  std::vector<float> v = {5, 25};
  uneven.CreateGridAndGeometry(2, 1, 1000, x.data(), y.data(), v.data());
  // This data class has no rotation. The overlay accepts the pointer, yet has to draw and pick
  // nothing, even with border, mesh, isolines and shading switched on.
  overlay.SetGridData(&uneven);
  overlay.EnableBorder(1);
  overlay.EnableElementMesh(1);
  overlay.EnableIsoline(1);
  overlay.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay.Draw(&canvas.dc);
  const std::vector<COLORREF> untouched(401 * 321, kCanvas);
  EXPECT_TRUE(canvas.Pixels() == untouched);
  CTqPoint cell;
  // The point lies inside cell (0, 0) of the uneven grid, so a miss is due to the kind of data and
  // not to the position.
  const POINT p = chart.Pixel(0.5, 0.5);
  EXPECT_EQ(overlay.FindElement(CPoint(p.x, p.y), cell), 0);
  // The uneven grid is a local that dies at the end of this test, before TearDown, so the overlay
  // is pointed back at the fixture's data.
  overlay.SetGridData(&data);
}

TEST_F(RotatedScene, SelectionIsTurnedWithTheGrid) {
  // Called without a polygon to obtain a mark array of the grid's size, in which one cell is then
  // set by hand.
  CTqArray2D<bool>* marks = data.MarkPointsInsidePolygon(nullptr, true, nullptr);
  (*marks)(2, 1) = true;
  for (auto box : {CTqIMapOverlay::BoxContourRasterized, CTqIMapOverlay::BoxContourVectorized}) {
    SCOPED_TRACE(box);
    canvas.Clear();
    overlay.SetBoxContourType(box);
    overlay.DrawSelection(&canvas.dc, marks);
    // The hatch darkens some pixels around the turned centre of the selected cell, none elsewhere.
    const POINT c = TurnedCentre(2, 1);
    int dark = 0;
    // A hatch leaves gaps, so a block of 11 by 11 pixels is searched instead of one point. Cell
    // (2, 1) is 60 by 20 pixels, so the block stays inside it at any turn.
    for (int dx = -5; dx <= 5; ++dx)
      for (int dy = -5; dy <= 5; ++dy) dark += canvas.At(POINT{c.x + dx, c.y + dy}) != kCanvas;
    EXPECT_GT(dark, 0);
    EXPECT_EQ(canvas.At(TurnedCentre(0, 0)), kCanvas);
    EXPECT_EQ(canvas.At(TurnedCentre(3, 2)), kCanvas);
  }
  delete marks;
}

}  // namespace
