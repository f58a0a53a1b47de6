// The file-backed line, point and mesh layers: what they hand to the chart,
// their titles, and the value range a host fixes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/TqVpeGrd1Overlay.h"
#include "TqChart/meshes/TqVpeMeshOverlay.h"
#include "TqChart/meshes/TqVpePointOverlay.h"
#include "TqMeshChart.h"
#include "TqMeshFixtures.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "suite/TqCart/TqDatumConverter.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"

namespace {

// A host's one-dimensional file: items of points, and the item shown.
class HostLineFile : public CGrd1File {
 public:
  int GetCurrentItem() const override { return current; }
  void SetCurrentItem(int item) override { current = item; }
  // Names and points are looked up with at(), which throws for an item that was not entered, so a
  // test must fill in whatever it makes the overlay ask for.
  CString GetItemName(int item) const override { return names.at(item).c_str(); }
  void GetItemPoints(int item, std::vector<CTqPoint>& out) const override { out = points.at(item); }

  int current = 1;
  std::map<int, std::string> names;
  std::map<int, std::vector<CTqPoint>> points;
};

// Keeps what the overlay draws, in order: "P" a symbol, "L" a segment.
class RecordingGrd1 : public CTqVpeGrd1Overlay {
 public:
  using CTqVpeGrd1Overlay::DrawLine;
  using CTqVpeGrd1Overlay::DrawPoint;
  // Stands in for the real drawing and puts nothing on the device context. The letters in calls
  // keep the order across symbols and lines, which the two position lists alone would lose.
  int DrawPoint(CDC*, double x, double y, float, EPointType, int) override {
    calls += "P";
    symbols.emplace_back(x, y);
    return 1;
  }
  // Only the end of a segment is kept, so the first entry of lineEnds is the item's second point.
  int DrawLine(CDC*, double, double, double x1, double y1, int) override {
    calls += "L";
    lineEnds.emplace_back(x1, y1);
    return 1;
  }
  std::string calls;
  std::vector<CTqPoint> symbols, lineEnds;
};

// A point's symbol is drawn before the segment that leads to it, so three points give P, then PL
// twice: "PPLPL". There is always one segment fewer than points, which is why item 2 with its
// single point draws no line.
TEST(TqVpeGrd1Overlay, DrawsTheCurrentItemAsSymbolsJoinedByLines) {
  HostLineFile file;
  file.names = {{1, "Water level"}, {2, "Discharge"}};
  file.points[1] = {CTqPoint(0, 0), CTqPoint(1, 2), CTqPoint(2, 1)};
  file.points[2] = {CTqPoint(5, 5)};
  struct Case {
    int item;
    int symbolsOn, linesOn;
    std::string calls;
  } cases[] = {
      {1, 1, 1, "PPLPL"}, {1, 1, 0, "PPP"}, {1, 0, 1, "LL"}, {2, 1, 1, "P"}, {2, 0, 1, ""},
  };
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  for (const Case& c : cases) {
    CTqPointPresentation symbol(CTqChartDef::E_SQUARE, 2.0f, CTqPointPresentation::E_POINT_COLOR_FILLED, "",
                                "", RGB(0, 0, 255), c.symbolsOn);
    CTqSegmentPresentation line(0.5f, 0, "", "", RGB(0, 0, 0), c.linesOn);
    RecordingGrd1 overlay;
    overlay.SetData(&file);
    overlay.SetStyle(&symbol, &line);
    overlay.SetCurrentItem(c.item);
    // The overlay hands the choice on to the host's file, which is where the current item is kept.
    EXPECT_EQ(file.current, c.item);
    overlay.Draw(&dc);
    EXPECT_EQ(overlay.calls, c.calls) << "item " << c.item;
    if (c.item == 1 && c.symbolsOn) {
      ASSERT_EQ(overlay.symbols.size(), 3u);
      EXPECT_EQ(overlay.symbols[2].x, 2.0);
    }
    if (c.item == 1 && c.linesOn) {
      // Three points make two segments, ending at (1, 2) and (2, 1); hence the y values 2 and 1.
      ASSERT_EQ(overlay.lineEnds.size(), 2u);
      EXPECT_EQ(overlay.lineEnds[0].y, 2.0);
      EXPECT_EQ(overlay.lineEnds[1].y, 1.0);
    }
  }
}

TEST(TqVpeGrd1Overlay, TitleIsTheCurrentItemsNameAndNothingIsDrawnWithoutData) {
  HostLineFile file;
  file.names = {{1, "Water level"}, {2, "Discharge"}};
  file.points[1] = {CTqPoint(0, 0), CTqPoint(1, 1)};
  RecordingGrd1 overlay;
  EXPECT_EQ(overlay.GetOverlayTitle(), "Unknown");
  EXPECT_EQ(overlay.GetOverlayType(), "Grd1 Overlay");
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  overlay.SetData(&file);
  overlay.Draw(&dc);  // no styles yet
  EXPECT_EQ(overlay.calls, "");
  // Item 2 has a name but no points. That is enough here, as only the title is asked for from now
  // on.
  overlay.SetCurrentItem(2);
  EXPECT_EQ(overlay.GetOverlayTitle(), "Discharge");

  RecordingGrd1 copy(overlay);
  EXPECT_EQ(copy.GetOverlayTitle(), "Discharge");
}

// A point drawn on a 41 x 41 grey canvas, world (x, y) at pixel (x, 40 - y).
class PointScene : public ::testing::Test {
 protected:
  void SetUp() override {
    overlay.SetParent(&chart);
    // The view from 0 to 40 covers 41 pixels, both ends included, so one world unit is exactly one
    // pixel and the tests can name pixels directly.
    chart.SetViewDirect(0, 0, 40, 40);
    ASSERT_TRUE(image.CreateNewBitmap(41, 41, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&image);
    const CRect all(0, 0, 41, 41);
    CBrush grey;
    grey.CreateSolidBrush(tqmesh::kCanvas);
    dc.FillRect(&all, &grey);
  }
  void TearDown() override {
    // The image must not be selected in a device context when it is destroyed, so the bitmap found
    // in SetUp goes back first.
    dc.SelectObject(oldBitmap);
    overlay.SetParent(nullptr);
  }

  tqmesh::LinearChart chart{1, 1, 0, 40};
  CTqVpePointOverlay overlay;
  CTqImage image;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

TEST_F(PointScene, ANewPointIsARedCrossAtTheOrigin) {
  CTqVpePoint point;
  EXPECT_EQ(point.m_color, RGB(255, 0, 0));
  EXPECT_EQ(point.m_size, 4);
  EXPECT_EQ(point.m_pointType, CTqChartDef::E_CROSS);
  EXPECT_EQ(point.m_thickness, 1.0f);
  overlay.SetData(&point);
  overlay.SetX(20);
  overlay.SetY(20);
  overlay.Draw(&dc);
  // World y = 20 lands on pixel row 40 - 20 = 20, so the centre is the same in both systems. The
  // corner pixel, far outside a symbol of size 4, must keep the canvas colour.
  EXPECT_EQ(dc.GetPixel(20, 20), RGB(255, 0, 0));  // where the cross's strokes meet
  EXPECT_EQ(dc.GetPixel(0, 0), tqmesh::kCanvas);
  EXPECT_EQ(overlay.GetOverlayType(), "Point Overlay");
}

TEST_F(PointScene, AFilledSymbolIsFilledByItsPointStyleNotByTheBrushTheDcHeld) {
  struct Case {
    CTqPointPresentation::EPointStyle style;
    COLORREF inside;
  } cases[] = {{CTqPointPresentation::E_POINT_COLOR_FILLED, RGB(0, 128, 0)},
               {CTqPointPresentation::E_POINT_WHITE_FILLED, RGB(255, 255, 255)}};
  // Black is neither of the expected colours, so a symbol filled with the brush already in the
  // device context would show up as a black centre.
  CBrush black;
  black.CreateSolidBrush(RGB(0, 0, 0));
  CBrush* held = dc.SelectObject(&black);
  for (const Case& c : cases) {
    CTqVpePoint point;
    point.m_x = 20;
    point.m_y = 20;
    point.m_color = RGB(0, 128, 0);
    point.m_pointType = CTqChartDef::E_SQUARE;
    point.m_pointStyle = c.style;
    point.m_thickness = 0.1f;
    overlay.SetData(&point);
    overlay.Draw(&dc);
    EXPECT_EQ(dc.GetPixel(20, 20), c.inside) << c.style;
    EXPECT_EQ(dc.GetCurrentBrush(), &black) << "the held brush is put back";
  }
  // The device context belongs to the fixture and outlives this local brush, so the brush it held
  // before has to be selected again before the black one is destroyed.
  dc.SelectObject(held);
}

TEST(TqVpePointOverlay, ConvertsThePositionAndDerivesTheLabelFromTheName) {
  CTqVpePointOverlay overlay;
  // The target is geographic: the converted x is compared with 9 degrees further down.
  CTqDatumConverter converter("UTM-32", CTqMapProjection::IDtoProjectionString(4));
  overlay.ConvertGeometry(&converter);  // no point: nothing happens

  CTqVpePoint point;
  point.m_x = 500000;
  point.m_y = 6000000;
  point.m_name = "/data/stations/Gauge 7.pnt";
  overlay.SetData(&point);
  // The expected position is worked out on copies, before the overlay converts the point, since
  // converting a point twice would give a wrong result.
  double x = point.m_x, y = point.m_y;
  converter.Convert(x, y);
  overlay.ConvertGeometry(&converter);
  EXPECT_DOUBLE_EQ(overlay.GetX(), x);
  EXPECT_DOUBLE_EQ(overlay.GetY(), y);
  EXPECT_NEAR(overlay.GetX(), 9.0, 1e-6);  // the zone's central meridian
  // The label is the file name without its directories and extension; the space inside the name
  // stays.
  EXPECT_EQ(overlay.GetLabel(), "Gauge 7");
}

TEST(TqVpeMeshLayers, TitlesComeFromTheItemTypeAndUnit) {
  CTqVpeMeshData mesh;
  tqmesh::TwoTriangles().Build(mesh);
  // A mesh whose item type was not set reports 999, and its name is that type's key in brackets
  // after a blank.
  EXPECT_EQ(mesh.GetItemName(), CString(" [") + qtyGetItemTypeKey(999) + "]");
  EXPECT_EQ(mesh.GetCurrentItemTitle(), mesh.GetItemName());  // no unit
  mesh.SetQtyItemType(100079);
  mesh.SetQtyItemUnit(1000);
  EXPECT_EQ(mesh.GetItemUnit(), " [m]");
  // The title is the name followed by the unit text, which brings its own leading blank and is
  // empty while no unit is set.
  EXPECT_EQ(mesh.GetCurrentItemTitle(), mesh.GetItemName() + " [m]");
  EXPECT_EQ(mesh.GetXMax(), 1.0);
  double lo = 0, hi = 0;
  mesh.GetZMinMax(&lo, &hi);
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(hi, 4.0);
}

TEST(TqVpeMeshLayers, TheHostsRangeStandsInForTheDatasUntilCleared) {
  CTqVpeMeshData mesh;
  tqmesh::TwoTriangles().Build(mesh);
  CTqVpeMeshOverlay overlay;
  EXPECT_EQ(overlay.GetCurrentItem(), 1);
  overlay.SetGridData(&mesh);
  overlay.SetCurrentItem(3);
  EXPECT_EQ(mesh.GetCurrentItem(), 3);
  // No range has been fixed yet, so this is the largest value of the mesh itself.
  EXPECT_EQ(overlay.GetZMax(), 4.0);
  overlay.SetMinMax(-2.0, 10.0);
  EXPECT_EQ(overlay.ZMin(), -2.0);
  EXPECT_EQ(overlay.ZMax(), 10.0);
  // Passing -1e-155 for both ends is the signal to clear the fixed range; the mesh's own 1 to 4
  // then count again.
  overlay.SetMinMax(-1e-155, -1e-155);
  EXPECT_EQ(overlay.GetZMin(), 1.0);
  EXPECT_EQ(overlay.GetZMax(), 4.0);
  // This mesh was built in memory and has no file, yet the update still answers 1.
  EXPECT_EQ(overlay.UpdateData("LONG/LAT", 0, 2), 1);
  overlay.SetGridData(nullptr);
}

}  // namespace
