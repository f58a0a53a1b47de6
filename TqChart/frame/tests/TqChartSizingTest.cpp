/*
 * Exercises how a chart fits itself to a window and passes settings on to its coordinate systems.
 * The fixture creates one chart of a fixed type in a 400 by 300 host window, and the tests then
 * resize it, switch fonts, convert device units, set spatial units and add a second system. The
 * last test lays out and draws the whole chart, first to the window's DC and then through a
 * metafile, and compares where the plot frame lands. Each layout recomputes the plot area, so
 * GetArea is read after the call that is being checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqFrameTestSupport.h"
#include "platform/emf/MetaFileDC.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

using Def = CTqChartDef;

class TqChartSizingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before Create so that the variable is already in place when the chart sets itself up. It
    // stays set for the rest of the process.
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    m_chart.Create(&m_window, CTqChart::E_XY_PLOT, 0, 0, 100, 100, "x", "y", 0, 0);
  }
  // The chart is created with a pointer to this window. Members are destroyed in reverse order, so
  // declaring the window first keeps it alive until the chart is gone.
  TqHostWindow m_window{400, 300};
  CTqChart m_chart;
};

TEST_F(TqChartSizingTest, OnSizeLaysOutOnlyForANonEmptyWindowAndFreesItsFont) {
  CClientDC dc(&m_window);
  CFont* selected = dc.GetCurrentFont();
  m_chart.OnSize(&dc, 0, 400, 300);
  EXPECT_EQ(m_chart.GetPrimaryRectangle(), CRect(0, 0, 400, 300));
  EXPECT_EQ(dc.GetCurrentFont(), selected);
  // A width of 0 must leave the previous layout in place, and the DC must get its own font back on
  // this path as well as on the normal one.
  m_chart.OnSize(&dc, 0, 0, 200);
  EXPECT_EQ(m_chart.GetPrimaryRectangle(), CRect(0, 0, 400, 300)) << "nothing resized";
  EXPECT_EQ(dc.GetCurrentFont(), selected);

  // The plot area lies inside the window with room for labels on the left and below.
  RECT area;
  m_chart.GetActiveCoordinateSystem()->GetArea(&area);
  EXPECT_GT(area.left, 0);
  EXPECT_LT(area.bottom, 300);
  EXPECT_LT(area.right, 400);
  EXPECT_GT(area.top, 0);
}

TEST_F(TqChartSizingTest, CurrentFontIsSelectedOnceAndRestored) {
  CClientDC dc(&m_window);
  CFont* selected = dc.GetCurrentFont();
  m_chart.SelectCurrentFontIntoDC(&dc);
  CFont* first = dc.GetCurrentFont();
  EXPECT_NE(first, selected);
  // The chart must remember the DC's own font from the first call. If the second call saved the
  // current font again, the restore below would put back the chart's font instead.
  m_chart.SelectCurrentFontIntoDC(&dc);
  EXPECT_EQ(dc.GetCurrentFont(), first) << "a second select keeps the first font";
  m_chart.SelectCurrentFontOutOfDC(&dc);
  EXPECT_EQ(dc.GetCurrentFont(), selected);
  m_chart.SelectCurrentFontOutOfDC(&dc);

  // ScaleFont hands back the old sizes, and RescaleFont needs them to undo the change: the height
  // goes from 90 to 180 and back to 90.
  CTqChart::SFontSize* saved = m_chart.ScaleFont(2.0);
  EXPECT_EQ(m_chart.GetLogFont()->lfHeight, 180);
  m_chart.RescaleFont(saved);
  EXPECT_EQ(m_chart.GetLogFont()->lfHeight, 90);
}

TEST_F(TqChartSizingTest, DeviceMeasuresSurviveDevicesWithoutASize) {
  CDC empty;
  ASSERT_TRUE(empty.CreateCompatibleDC(nullptr));  // a 1 x 1 bitmap: VERTSIZE is 0
  // With a device height of 0 there is no ratio to convert by, so the value comes back unchanged
  // in both directions instead of being divided by zero.
  EXPECT_EQ(m_chart.LogicalInch2PhysicalInch(&empty, 1000), 1000);
  EXPECT_EQ(m_chart.PhysicalInch2LogicalInch(&empty, 2.5f, 1), 2.5f);
  CClientDC dc(&m_window);
  EXPECT_NEAR(m_chart.LogicalInch2PhysicalInch(&dc, 10000), 10000, 100);
  // HiMetric units are 0.01 mm, so 2540 of them make one inch, which is LOGPIXELSX device points.
  // A chart that was never created gives 0.
  EXPECT_EQ(m_chart.HiMetric2DevPoints(&dc, 2540), dc.GetDeviceCaps(LOGPIXELSX));
  CTqChart bare;
  EXPECT_EQ(bare.HiMetric2DevPoints(&dc, 2540), 0);
  EXPECT_EQ(bare.GetPrimaryRectangle(), CRect(0, 0, 0, 0));
}

TEST_F(TqChartSizingTest, SpatialUnitsGiveTheAxesFactorAndUnitText) {
  LONG x = 0, y = 0;
  // A second unit of 0 means "same as the first", so y also becomes 1000.
  m_chart.SetSpatialDataUnits(1000, 0);
  m_chart.GetSpatialDataUnits(x, y);
  EXPECT_EQ(y, 1000);
  m_chart.SetSpatialDisplayUnits(1001, 0);  // shown in kilometres
  EXPECT_DOUBLE_EQ(m_chart.GetAxisLengthConvFactor(Def::E_AXIS_VALUE_AXIS_X), 0.001);
  EXPECT_DOUBLE_EQ(m_chart.GetAxisLengthConvFactor(Def::E_AXIS_VALUE_AXIS_Y), 0.001);
  EXPECT_EQ(std::string(m_chart.GetUnitStr(Def::E_AXIS_VALUE_AXIS_X)), "[km]");
  EXPECT_EQ(m_chart.GetActiveCoordinateSystem()->GetQtyLengthUnit(), 1001);

  m_chart.RegisterSpatialItems(100000, 999);  // water level for both directions
  m_chart.GetSpatialItems(x, y);
  EXPECT_EQ(x, 100000);
  EXPECT_EQ(y, 100000);
  EXPECT_EQ(std::string(m_chart.GetUnitStr(Def::E_AXIS_VALUE_AXIS_Y)), "[m]");
  EXPECT_DOUBLE_EQ(m_chart.GetAxisLengthConvFactor(Def::E_AXIS_VALUE_AXIS_Y), 1.0);

  // A unit that is not a length of the item leaves the units as they were.
  m_chart.RegisterSpatialItems(100000, 1001, 100000, 2000);
  m_chart.GetSpatialDataUnits(x, y);
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 1000);
  m_chart.RegisterSpatialItems(100000, 1001, 100000, 1002);
  m_chart.GetSpatialDataUnits(x, y);
  EXPECT_EQ(x, 1001);
  EXPECT_EQ(y, 1002);
}

TEST_F(TqChartSizingTest, SettingsReachEverySystemOrOnlyTheActiveOne) {
  auto* second = new CTqCoordinateSystem();
  second->AddAxis(Def::E_AXIS_VALUE_AXIS_X, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0);
  second->AddAxis(Def::E_AXIS_VALUE_AXIS_Y, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0);
  // Adding a system does not make it the active one, so the chart's own getters still read the
  // first system. The second pointer is kept to see which settings reached the inactive system:
  // the title and the attached rectangle do, the title switch and the axis label do not.
  m_chart.AddCoordinateSystem(second);
  m_chart.SetTitle("Both");
  m_chart.SetDrawTitle(0);
  m_chart.SetAxisLabel(Def::E_AXIS_VALUE_AXIS_X, "east");
  EXPECT_EQ(std::string(second->GetTitle()), "Both");
  EXPECT_EQ(second->GetDrawTitle(), 1) << "the title switch is the active system's only";
  EXPECT_EQ(m_chart.GetDrawTitle(), 0);
  EXPECT_EQ(std::string(m_chart.GetAxisLabel(Def::E_AXIS_VALUE_AXIS_X)), "east");
  EXPECT_EQ(std::string(second->GetAxisLabel(Def::E_AXIS_VALUE_AXIS_X)), "");
  EXPECT_EQ(m_chart.GetHorizontalAxisType(), 2);
  EXPECT_EQ(m_chart.GetVerticalAxisType(), 4);

  m_chart.SetAttachedRectangle(CSize(0, 50), Def::E_RECT_ABOVE);
  EXPECT_EQ(second->GetAttachedRectangle(Def::E_RECT_ABOVE), CSize(0, 50));
  EXPECT_EQ(m_chart.GetAttachedRectangle(Def::E_RECT_ABOVE), CSize(0, 50));
}

}  // namespace

namespace {

// True when a pixel within `reach` pixels of (x, y) is black.
bool BlackNear(CDC& dc, int x, int y, int reach = 1) {
  // Scans a square of 2 * reach + 1 pixels a side: 9 pixels for a reach of 1, 49 for 3. Positions
  // outside the DC read as CLR_INVALID and so never count as black.
  for (int dx = -reach; dx <= reach; ++dx)
    for (int dy = -reach; dy <= reach; ++dy)
      if (dc.GetPixel(x + dx, y + dy) == RGB(0, 0, 0)) return true;
  return false;
}

TEST_F(TqChartSizingTest, PlotFrameLandsOnImageAndMetafileOutput) {
  const CRect whole(0, 0, 400, 300);
  CClientDC dc(&m_window);
  dc.FillSolidRect(&whole, RGB(255, 255, 255));
  m_chart.SetTitle("");
  m_chart.SizeAndDraw(&dc, whole, whole, 1);
  RECT area;
  m_chart.GetActiveCoordinateSystem()->GetArea(&area);
  const int midX = (area.left + area.right) / 2, midY = (area.top + area.bottom) / 2;
  EXPECT_TRUE(BlackNear(dc, area.left, midY));
  EXPECT_TRUE(BlackNear(dc, area.right, midY));
  EXPECT_TRUE(BlackNear(dc, midX, area.top));
  EXPECT_TRUE(BlackNear(dc, midX, area.bottom));
  EXPECT_EQ(dc.GetPixel(midX, midY), RGB(255, 255, 255)) << "the border brush is hollow";

  // The same chart recorded into a metafile plays back with the frame in place.
  CMetaFileDC recorder;
  // The picture frame of an enhanced metafile is given in 0.01 mm, so pixels are converted through
  // the DC's resolution. At 96 pixels per inch, 400 pixels become 400 * 2540 / 96, rounded to
  // 10583.
  const RECT bounds{0, 0, MulDiv(400, 2540, dc.GetDeviceCaps(LOGPIXELSX)),
                    MulDiv(300, 2540, dc.GetDeviceCaps(LOGPIXELSY))};
  ASSERT_TRUE(recorder.CreateEnhanced(&dc, nullptr, &bounds, nullptr));
  m_chart.SizeAndDraw(&recorder, whole, whole, 1);
  HENHMETAFILE picture = recorder.Close();
  ASSERT_NE(picture, nullptr);
  RECT recorded;
  m_chart.GetActiveCoordinateSystem()->GetArea(&recorded);
  EXPECT_NEAR(recorded.bottom, area.bottom, 2) << "the metafile measures with the screen's font";
  // The first drawing has to be wiped before playback, or its frame would satisfy the checks below
  // even if the metafile drew nothing.
  dc.FillSolidRect(&whole, RGB(255, 255, 255));
  PlayEnhMetaFile(dc.m_hDC, picture, &whole);
  DeleteEnhMetaFile(picture);
  // Playback scales the picture frame onto the target: allow a few pixels of rounding.
  EXPECT_TRUE(BlackNear(dc, recorded.left, midY, 3));
  EXPECT_TRUE(BlackNear(dc, midX, recorded.bottom, 3));
  EXPECT_EQ(dc.GetPixel(midX, midY), RGB(255, 255, 255));
}

}  // namespace
