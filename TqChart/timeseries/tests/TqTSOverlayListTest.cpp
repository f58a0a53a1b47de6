// The overlay list loading series files into a chart: times against a
// calendar axis, values and their pixels, two vertical axes, shared reads of
// one item, time units, unit conversion, the extent and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TqChart/frame/TqManualAxis.h"
#include "TqChart/timeseries/TqTSDirOverlayList.h"
#include "TqChart/timeseries/TqTSOverlay.h"
#include "TqChart/timeseries/TqTSOverlayList.h"
#include "TqTSTestSupport.h"
#include "platform/core/MessageBox.h"

namespace {

// Writes small series files, loads them into a chart through an overlay list, and compares the
// resulting times, values, units, axes and extents with what was written, in places down to the
// drawn pixels. A definition names a file, an item and a vertical axis; a successful load gives
// the chart an overlay for each definition, while the combined extents stay in the list for later
// queries. The load also sets up the coordinate systems, so those are inspected only afterwards.
// Tests that repeat a load with other settings use a local chart, which keeps earlier overlays out
// of the result. Refused loads report through a message handler that is replaced by a recorder.
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
// Seconds from the calendar origin (1899-12-30) to 2020-01-01 00:00:00.
const double kJan2020 = 43831.0 * 86400.0;

// Item numbers count from 1; a load with item 0 is refused.
CTqTSItemDef Item(const std::string& file, int itemNo, int secondary = 0) {
  CTqTSItemDef def;
  def.m_fileName = file.c_str();
  def.m_itemNo = itemNo;
  def.m_secondaryYAxis = secondary;
  return def;
}

// Shared setup for the loading tests. The members are destroyed in reverse order, so the chart
// goes before the canvas whose window it was created with. The two axis definitions start with
// their defaults and are passed to the loads, where a test can change them first.
class TqTSLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The range 0 to 1 is a placeholder that a load replaces with the extent of its series.
    chart.Create(canvas.Window(), CTqChart::E_TIME_PLOT, 0, 0, 1, 1, CString("t"), CString("y"), 0, 0);
  }
  // Gives null when the overlay is not a time-series overlay, so check the overlay count or the
  // pointer before using the result. Direction overlays also pass the cast.
  CTqTSOverlay* Overlay(int64_t i) { return dynamic_cast<CTqTSOverlay*>(chart.GetOverlayByNum(i)); }

  TqTSFolder folder{"tq_ts_list"};
  TqTSCanvas canvas;
  CTqChart chart;
  CTqTimeAxisDef primary, secondary;
};

// The handler is a plain function without a context argument, so the list it writes to has to be
// reachable globally. While this is null, messages are dropped.
std::vector<std::string>* g_messages = nullptr;
int RecordMessage(const char* text, const char*, UINT, UINT) {
  if (g_messages) g_messages->push_back(text);
  // Answers as if OK had been pressed, so a refused load continues without waiting for a user.
  return IDOK;
}

}  // namespace

TEST_F(TqTSLoad, CalendarSeriesVerticesLandAtTheirPixels) {
  const std::string path = folder.File("level.grd0");
  // Step 3 holds the delete value of a single-precision item, which splits the series into the
  // steps 0 to 2 and 4 to 5.
  const std::vector<double> values = {1.0, 3.0, 2.0, -1e-35, 4.0, 0.5};
  ASSERT_TRUE(TqWriteSeriesFile(path, TqScalarSeries(values)));
  CTqTSItemDef def = Item(path, 1);
  def.m_linePresentation.SetColor(kRed);
  def.m_pointPresentation.SetDisplayOn(1);
  def.m_pointPresentation.SetColor(kBlue);
  def.m_pointPresentation.SetPointStyle(CTqPointPresentation::E_POINT_COLOR_FILLED);
  def.m_pointPresentation.SetSizeIn_mm(1.0f);
  // With no spacing between markers, no symbol is thinned out, so each valid step can be probed.
  def.m_horizontalSpacing = 0.0;
  CTqTSOverlayList list;
  // The result 1 means success, not the number of overlays; loads of two or three definitions
  // return 1 as well.
  ASSERT_EQ(list.AddItemsToChart(&chart, &def, 1, &primary, &secondary), 1);
  ASSERT_EQ(chart.GetOverlayCount(), 1);
  CTqTSOverlay* overlay = Overlay(0);
  ASSERT_NE(overlay, nullptr);
  ASSERT_EQ(overlay->GetNoOfTimeSteps(), 6);
  for (int s = 0; s < 6; ++s) {
    EXPECT_DOUBLE_EQ(overlay->GetTimePtr()[s], kJan2020 + 3600.0 * s) << s;
    // Compared in single precision, because a value such as 0.1 would not survive the file's float
    // storage unchanged as a double.
    EXPECT_FLOAT_EQ(static_cast<float>(overlay->GetDataPtr()[s]), static_cast<float>(values[s])) << s;
  }
  // The delete value is the float widened to double, which differs from the double literal -1e-35,
  // hence the f suffix in the expectation.
  EXPECT_EQ(overlay->GetDeleteValue(), static_cast<double>(-1e-35f));
  EXPECT_EQ(overlay->IsDataValid(), 1);
  EXPECT_EQ(list.IsCalendar(), 1);
  EXPECT_DOUBLE_EQ(list.GetTMin(), kJan2020);
  // Six hourly steps cover five intervals: 5 * 3600 = 18000 seconds after the start.
  EXPECT_DOUBLE_EQ(list.GetTMax(), kJan2020 + 5 * 3600.0);
  CTqBaseAxis* horizontal =
      chart.GetActiveCoordinateSystem()->GetAxisEquivalent(CTqChartDef::E_AXIS_TIME_AXIS);
  EXPECT_EQ(horizontal->GetAxisType(), CTqChartDef::E_AXIS_TIME_AXIS);
  // The item's statistics decide the vertical extent and the chart's view.
  double y0 = 0, y1 = 0;
  list.GetPrimaryYExtent(y0, y1);
  // The missing step must stay out of the statistics: -1e-35 is less than 0.5 and would otherwise
  // become the minimum.
  EXPECT_FLOAT_EQ(static_cast<float>(y0), 0.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(y1), 4.0f);
  CTqRectangle view;
  chart.GetView(&view);
  EXPECT_DOUBLE_EQ(view.x0, kJan2020);
  EXPECT_FLOAT_EQ(static_cast<float>(view.y1), 4.0f);

  canvas.Render(chart);
  for (int s = 0; s < 6; ++s) {
    if (s == 3) continue;  // missing
    const POINT p = TqTSPixel(chart, kJan2020 + 3600.0 * s, values[s]);
    EXPECT_TRUE(canvas.Near(p.x, p.y, kBlue)) << "symbol of step " << s;
  }
  // A line between steps 0 and 1, none across the missing step 3.
  const POINT mid = TqTSPixel(chart, kJan2020 + 1800.0, 2.0);
  // Halfway between step 0 with value 1 and step 1 with value 3, a straight line passes through
  // value 2 after 1800 seconds.
  EXPECT_TRUE(canvas.Near(mid.x, mid.y, kRed, 2));
  const POINT gap = TqTSPixel(chart, kJan2020 + 3.5 * 3600.0, 3.0);
  EXPECT_FALSE(canvas.Near(gap.x, gap.y, kRed, 2));

  CTqTimeAxisDef extent;
  list.GetAxisExtreme(&extent);
  EXPECT_EQ(extent.IsCalendarAxis(), 1);
  EXPECT_EQ(extent.GetDateTimeMin().GetYear(), 2020);
  // The last of the six steps starts at 05:00 on the same day.
  EXPECT_EQ(extent.GetDateTimeMax().GetHour(), 5);
}

TEST_F(TqTSLoad, TwoItemsOnTwoVerticalAxes) {
  const std::string path = folder.File("two.grd0");
  TqTSFileSpec spec;
  spec.items = {TqTSItemSpec{"level", 100000, 1000}, TqTSItemSpec{"flow", 100004, 1800}};
  // Ordered by step, then item, then element: the level runs 1, 2, 3 and the flow 100, 400, 250.
  spec.values = {{{1.0}, {100.0}}, {{2.0}, {400.0}}, {{3.0}, {250.0}}};
  ASSERT_TRUE(TqWriteSeriesFile(path, spec));
  CTqTSItemDef defs[2] = {Item(path, 1, 0), Item(path, 2, 1)};
  defs[0].m_linePresentation.SetColor(kRed);
  defs[1].m_linePresentation.SetColor(kBlue);
  // Asks for a manual vertical axis on the secondary side, so its type and interval must reach the
  // second coordinate system through the load.
  secondary.m_yAxisType = CTqChartDef::E_YAXIS_VALUE_AXIS_MANUAL_Y;
  secondary.m_primaryInterval = 50.0;
  CTqTSOverlayList list;
  ASSERT_EQ(list.AddItemsToChart(&chart, defs, 2, &primary, &secondary), 1);
  ASSERT_EQ(chart.GetCoordinateSystemCount(), 2);
  EXPECT_EQ(Overlay(0)->GetCoordinateSystemNumber(), 0);
  EXPECT_EQ(Overlay(1)->GetCoordinateSystemNumber(), 1);
  CTqCoordinateSystem* second = chart.GetCoordinateSystemByNum(1);
  // The search by the ordinary value axis type also finds the manual axis that stands in its
  // place; the cast confirms which one it is.
  auto* manual = dynamic_cast<CTqManualAxis*>(second->GetAxisEquivalent(CTqChartDef::E_AXIS_VALUE_AXIS_Y));
  ASSERT_NE(manual, nullptr);
  double interval = 0;
  int minor = 0;
  manual->GetIntervals(interval, minor);
  EXPECT_EQ(interval, 50.0);
  double y0 = 0, y1 = 0;
  list.GetSecondaryYExtent(y0, y1);
  // A range that is not empty is taken as it is, so the bounds are exactly the smallest and
  // largest flow.
  EXPECT_EQ(y0, 100.0);
  EXPECT_EQ(y1, 400.0);
  double min = 0, max = 0;
  second->GetAxisInfo(CTqChartDef::E_AXIS_VALUE_AXIS_MANUAL_Y, &min, &max, nullptr, nullptr, nullptr);
  EXPECT_EQ(min, 100.0);
  EXPECT_EQ(max, 400.0);
  int drawH = 0, drawV = 0;
  second->GetDrawAxis(&drawH, &drawV);
  // The second system draws its vertical axis only, because both series share the horizontal axis
  // of the first.
  EXPECT_EQ(drawH, 0);
  EXPECT_EQ(drawV, 1);
  // Each series' vertices through its own system.
  canvas.Render(chart);
  // The last argument selects the coordinate system for the conversion. At one hour, level 2 lies
  // halfway up its range of 1 to 3, while flow 400 lies at the top of 100 to 400, so the two
  // probes are at different heights.
  const POINT p1 = TqTSPixel(chart, kJan2020 + 3600.0, 2.0, 0);
  EXPECT_TRUE(canvas.Near(p1.x, p1.y, kRed));
  const POINT p2 = TqTSPixel(chart, kJan2020 + 3600.0, 400.0, 1);
  EXPECT_TRUE(canvas.Near(p2.x, p2.y, kBlue));
  // Drawing and converting through the second system must leave the first one active.
  EXPECT_EQ(chart.GetActiveCoordinateSystem(), chart.GetCoordinateSystemByNum(0));

  // Loaded again with primary items only, the second system goes.
  defs[1].m_secondaryYAxis = 0;
  // The old overlays are removed first, since the load adds to what the chart already holds. The
  // same list object is used again, so its state from the first load must not keep the second
  // system alive.
  chart.RemoveAllOverlays(true);
  ASSERT_EQ(list.AddItemsToChart(&chart, defs, 2, &primary, &secondary), 1);
  EXPECT_EQ(chart.GetCoordinateSystemCount(), 1);
}

TEST_F(TqTSLoad, OnlySecondaryItemsShowInTheSecondSystem) {
  const std::string path = folder.File("sec.grd0");
  ASSERT_TRUE(TqWriteSeriesFile(path, TqScalarSeries({10.0, 30.0, 20.0})));
  CTqTSItemDef def = Item(path, 1, 1);
  CTqTSOverlayList list;
  CTqRectangle before;
  chart.GetView(&before);
  // The primary axis definition may be null when no item uses the primary axis.
  ASSERT_EQ(list.AddItemsToChart(&chart, &def, 1, nullptr, &secondary), 1);
  double y0 = 0, y1 = 0;
  list.GetPrimaryYExtent(y0, y1);
  // Both bounds at 1e-35 mark a range to which no series has contributed. Equal bounds make it
  // empty, which is why it cannot serve as a view.
  EXPECT_EQ(y0, 1e-35);
  EXPECT_EQ(y1, 1e-35);
  // The chart refuses the empty primary range; the second system holds the series' range.
  CTqRectangle view;
  chart.GetView(&view);
  EXPECT_EQ(view.y0, before.y0);
  EXPECT_EQ(view.y1, before.y1);
  ASSERT_EQ(chart.GetCoordinateSystemCount(), 2);
  double min = 0, max = 0;
  chart.GetCoordinateSystemByNum(1)->GetAxisInfo(CTqChartDef::E_AXIS_VALUE_AXIS_Y, &min, &max, nullptr, nullptr,
                                                 nullptr);
  list.GetSecondaryYExtent(y0, y1);
  EXPECT_EQ(min, y0);
  EXPECT_EQ(max, y1);
  // The bounds are tested as enclosing 10 to 30, so a somewhat wider range is accepted too.
  EXPECT_LE(min, 10.0);
  EXPECT_GE(max, 30.0);
  int drawH = 0, drawV = 0;
  chart.GetCoordinateSystemByNum(0)->GetDrawAxis(&drawH, &drawV);
  // The first system stays in the chart but draws neither of its axes, as no series belongs to it.
  EXPECT_EQ(drawH + drawV, 0);
}

TEST_F(TqTSLoad, ItemReadOnceAndSharedByItsElements) {
  const std::string path = folder.File("line.grd0");
  TqTSFileSpec spec;
  TqTSItemSpec line{"profile", 100000, 1000, XFIO_DOUBLE, 0, 3};
  spec.items = {TqTSItemSpec{"other", 100000, 1000}, line};
  // The second item has three elements at each step: 1, 2, 3 and then 4, 5, 6. At step 1, index 0
  // selects 4 and index 2 selects 6.
  spec.values = {{{9.0}, {1.0, 2.0, 3.0}}, {{9.0}, {4.0, 5.0, 6.0}}};
  ASSERT_TRUE(TqWriteSeriesFile(path, spec));
  CTqTSItemDef defs[3] = {Item(path, 2), Item(path, 2), Item(path, 2)};
  defs[0].m_j = 0;
  defs[1].m_j = 2;
  defs[2].m_j = 5;  // beyond the item's elements: values missing
  for (auto& d : defs) d.m_jExtreme = 2;
  CTqTSOverlayList list;
  ASSERT_EQ(list.AddItemsToChart(&chart, defs, 3, &primary, &secondary), 1);
  ASSERT_EQ(chart.GetOverlayCount(), 3);
  EXPECT_EQ(Overlay(0)->GetDataPtr()[1], 4.0);
  EXPECT_EQ(Overlay(1)->GetDataPtr()[1], 6.0);
  // An index past the last element gives missing values instead of failing the load or reading a
  // neighbouring value.
  EXPECT_EQ(Overlay(2)->GetDataPtr()[1], Overlay(2)->GetDeleteValue());
  EXPECT_EQ(Overlay(0)->GetTimePtr()[1], Overlay(1)->GetTimePtr()[1]);
  // The delete value follows the item's value type: -1e-255 for double, where a float item has
  // -1e-35.
  EXPECT_EQ(Overlay(1)->GetDeleteValue(), -1e-255);
  // The load writes the value type found in the file back into the caller's definition.
  EXPECT_EQ(defs[0].m_dataType, XFIO_DOUBLE);
}

TEST_F(TqTSLoad, TimeUnitsOfRelativeAxes) {
  struct Case {
    int axisType;
    int timeUnit;
    double start, step;
    std::vector<double> stepTimes;
    int wantAxisType;
    std::vector<double> wantTimes;
  };
  // Times become seconds when the unit allows it. Start 1 and step 2 in unit 1402 give 1, 3, 5,
  // each times 3600; the listed times 0, 1, 5 in unit 1401 are multiplied by 60. In the last case
  // the numbers pass through unchanged.
  const Case cases[] = {
      {XFIO_TIME_EQ, 1402, 1.0, 2.0, {}, CTqChartDef::E_AXIS_TIME_AXIS, {3600, 10800, 18000}},
      {XFIO_TIME_NEQ, 1401, 0.0, 0.0, {0.0, 1.0, 5.0}, CTqChartDef::E_AXIS_TIME_AXIS, {0, 60, 300}},
      // A time unit not equivalent to seconds: a plain value axis.
      {XFIO_TIME_EQ, 1000, 0.0, 1.0, {}, CTqChartDef::E_AXIS_VALUE_AXIS_X, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    // The file name is the same for each case, so every case overwrites the previous file before
    // loading it.
    const std::string path = folder.File("rel.grd0");
    TqTSFileSpec spec = TqScalarSeries({1.0, 2.0, 3.0});
    spec.axisType = c.axisType;
    spec.timeUnit = c.timeUnit;
    spec.start = c.start;
    spec.step = c.step;
    spec.stepTimes = c.stepTimes;
    ASSERT_TRUE(TqWriteSeriesFile(path, spec));
    CTqChart local;
    local.Create(canvas.Window(), CTqChart::E_TIME_PLOT, 0, 0, 1, 1, CString("t"), CString("y"), 0, 0);
    CTqTSItemDef def = Item(path, 1);
    CTqTSOverlayList list;
    ASSERT_EQ(list.AddItemsToChart(&local, &def, 1, &primary, &secondary), 1);
    auto* overlay = dynamic_cast<CTqTSOverlay*>(local.GetOverlayByNum(0));
    ASSERT_NE(overlay, nullptr);
    for (int s = 0; s < 3; ++s) EXPECT_DOUBLE_EQ(overlay->GetTimePtr()[s], c.wantTimes[s]) << c.timeUnit;
    EXPECT_EQ(local.GetActiveCoordinateSystem()->GetAxisEquivalent(1)->GetAxisType(), c.wantAxisType)
        << c.timeUnit;
    // A relative axis has no date to start from, so even a proper time axis does not count as a
    // calendar.
    EXPECT_EQ(list.IsCalendar(), 0);
  }
}

TEST_F(TqTSLoad, UnitConversionAndTheUnitShown) {
  const std::string path = folder.File("cm.grd0");
  // Water level stored in centimetres.
  ASSERT_TRUE(TqWriteSeriesFile(path, TqScalarSeries({150.0, 250.0}, TqTSItemSpec{"level", 100000, 1004})));
  struct Case {
    int conversion;
    int unit;
    double want;
    int wantUnit;     // shown by the overlay
    int wantDefUnit;  // left in the host's definition
  };
  const Case cases[] = {
      {1, 0, 2.5, 1000, 1000},        // the user unit of water level: metres
      {2, 1002, 2500.0, 1002, 1002},  // to millimetres
      {0, 1001, 250.0, 1004, 1001},   // as stored; the unit shown is the file's, the host keeps its own
  };
  for (const Case& c : cases) {
    CTqChart local;
    local.Create(canvas.Window(), CTqChart::E_TIME_PLOT, 0, 0, 1, 1, CString("t"), CString("y"), 0, 0);
    CTqTSItemDef def = Item(path, 1);
    def.m_unitConvType = c.conversion;
    def.m_unit = c.unit;
    CTqTSOverlayList list;
    ASSERT_EQ(list.AddItemsToChart(&local, &def, 1, &primary, &secondary), 1);
    auto* overlay = dynamic_cast<CTqTSOverlay*>(local.GetOverlayByNum(0));
    ASSERT_NE(overlay, nullptr);
    // Step 1 is stored as 250 centimetres: divided by 100 it is 2.5 metres, times 10 it is 2500
    // millimetres, and without conversion it stays 250.
    EXPECT_DOUBLE_EQ(overlay->GetDataPtr()[1], c.want) << c.conversion;
    LONG unit = 0;
    overlay->GetItemInfo(nullptr, nullptr, &unit, nullptr);
    EXPECT_EQ(unit, c.wantUnit) << c.conversion;
    // A conversion to the user unit also fills in the definition, here from 0 to 1000. Without
    // conversion the definition keeps 1001 even though the overlay reports the file's 1004, so the
    // two must not be taken as equal.
    EXPECT_EQ(def.m_unit, c.wantDefUnit) << c.conversion;
  }
}

TEST_F(TqTSLoad, DirectionItemsContributeMinusOneToZero) {
  const std::string path = folder.File("dir.grd0");
  ASSERT_TRUE(TqWriteSeriesFile(path, TqScalarSeries({90.0, 180.0}, TqTSItemSpec{"dir", 100099, 2401})));
  CTqTSItemDef def = Item(path, 1);
  CTqTSDirOverlayList list;
  ASSERT_EQ(list.AddItemsToChart(&chart, &def, 1, &primary, &secondary), 1);
  EXPECT_EQ(std::string(Overlay(0)->GetOverlayType()), "Time Series Direction Overlay");
  double y0 = 0, y1 = 0;
  list.GetPrimaryYExtent(y0, y1);
  // The angles 90 and 180 do not enter the extent. Directions are not plotted by height, so they
  // contribute a fixed range instead of stretching the axis.
  EXPECT_EQ(y0, -1.0);
  EXPECT_EQ(y1, 0.0);
}

// A definition that cannot be drawn (a file that does not open, an item the
// file lacks, a file of the wrong type) fails the whole call with its reason,
// before any overlay reaches the chart.
TEST_F(TqTSLoad, RefusedAndMissingFiles) {
  const std::string good = folder.File("good.grd0");
  const std::string grid = folder.File("grid.grd0");
  ASSERT_TRUE(TqWriteSeriesFile(good, TqScalarSeries({1.0, 2.0})));
  TqTSFileSpec refused = TqScalarSeries({1.0, 2.0});
  // This file type stands for data that is not fixed in space. The values are valid, so the type
  // alone causes the refusal.
  refused.fileType = 2;
  ASSERT_TRUE(TqWriteSeriesFile(grid, refused));
  struct Case {
    const char* name;
    std::string file;
    int item;
    const char* messageStart;
  };
  const Case cases[] = {
      {"missing file", folder.File("missing.grd0"), 1, "Could not read the time series file "},
      {"item beyond the file", good, 2, "The time series file "},
      {"item 0", good, 0, "The time series file "},
      {"not fixed in space", grid, 1, "Error, not all items in file are fixed in space"},
  };
  std::vector<std::string> messages;
  g_messages = &messages;
  // The previous handler is kept so that it can be put back after the cases.
  TqMessageBoxHandler previous = TqSetMessageBoxHandler(RecordMessage);
  for (const Case& c : cases) {
    messages.clear();
    CTqChart local;
    local.Create(canvas.Window(), CTqChart::E_TIME_PLOT, 0, 0, 1, 1, CString("t"), CString("y"), 0, 0);
    // The good definition comes first, so the empty chart checked below shows that a later failure
    // also keeps earlier items out.
    CTqTSItemDef defs[2] = {Item(good, 1), Item(c.file, c.item)};
    CTqTSOverlayList list;
    EXPECT_EQ(list.AddItemsToChart(&local, defs, 2, &primary, &secondary), 0) << c.name;
    EXPECT_EQ(local.GetOverlayCount(), 0) << c.name;
    // One refusal gives exactly one message, even though two definitions were passed.
    ASSERT_EQ(messages.size(), 1u) << c.name;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the rest of the text, such as a path, may vary.
    EXPECT_EQ(messages[0].rfind(c.messageStart, 0), 0u) << c.name << ": " << messages[0];
  }
  TqSetMessageBoxHandler(previous);
  // The pointer refers to a vector local to this test, so it must not be kept once the cases are
  // done.
  g_messages = nullptr;
  CTqTSOverlayList list;
  EXPECT_EQ(list.AddItemsToChart(nullptr, nullptr, 0, nullptr, nullptr), 0);
}

TEST(TqTSOverlayList, WidenAndRescaleViews) {
  struct Widen {
    double min, max, wantMin, wantMax;
  };
  // Equal bounds are spread by at least 1, and by about a tenth for larger values. At 50 the upper
  // bound rises by 5 to 55, while the lower falls by 5.5, a tenth of 55, to 44.5, so the result is
  // not symmetric. The range 1 to 2 is not empty and stays as it is.
  const Widen widen[] = {{5, 5, 4, 6}, {50, 50, 44.5, 55}, {0, 0, -1, 1}, {1, 2, 1, 2}};
  for (const Widen& w : widen) {
    // Copies are passed because the range is changed in place.
    double a = w.min, b = w.max;
    CTqTSOverlayList::WidenRange(a, b);
    EXPECT_DOUBLE_EQ(a, w.wantMin) << w.min;
    EXPECT_DOUBLE_EQ(b, w.wantMax) << w.min;
  }
  // An old extent 0-10 with a zoom 2-4 becomes 4-8 in a new extent 0-20; the
  // secondary view follows the primary zoom in its own extent.
  class CLoaded : public CTqTSOverlayList {
   public:
    // Sets the loaded extents directly through the protected members, so rescaling is tested
    // without a file.
    CLoaded() {
      m_yMin = 0;
      m_yMax = 20;
      m_y2Min = 100;
      m_y2Max = 200;
    }
  } list;
  CTqTimeAxisDef extent, view, view2, manual;
  extent.m_yMin = 0;
  extent.m_yMax = 10;
  view.m_yMin = 2;
  view.m_yMax = 4;
  view2.m_yMin = 0;
  view2.m_yMax = 1;
  // The zoom 2 to 4 covers 20 to 40 percent of the old extent. In 0 to 20 that is 4 to 8, and in
  // 100 to 200 it is 120 to 140. The secondary view's own 0 to 1 plays no part in the result.
  list.UpdateViewAndExtent(&extent, &view, &view2);
  EXPECT_DOUBLE_EQ(view.m_yMin, 4.0);
  EXPECT_DOUBLE_EQ(view.m_yMax, 8.0);
  EXPECT_DOUBLE_EQ(view2.m_yMin, 120.0);
  EXPECT_DOUBLE_EQ(view2.m_yMax, 140.0);
  // The caller's extent is replaced as well, so it serves as the old extent of the next call.
  EXPECT_EQ(extent.m_yMax, 20.0);
  // Manual views keep their range; an unchanged extent changes nothing.
  manual.m_yAxisType = CTqChartDef::E_YAXIS_VALUE_AXIS_MANUAL_Y;
  manual.m_yMin = 2;
  manual.m_yMax = 4;
  // Set back to the old extent, because the first call left 20 here and an unchanged extent would
  // not put the manual view to the test.
  extent.m_yMax = 10;
  list.UpdateViewAndExtent(&extent, &manual, nullptr);
  EXPECT_EQ(manual.m_yMax, 4.0);
  list.UpdateViewAndExtent(&extent, &view, nullptr);
  // The preceding call brought the extent up to 20 even though its view was manual. Scaling from
  // 10 once more would have turned 4 to 8 into 8 to 16.
  EXPECT_DOUBLE_EQ(view.m_yMax, 8.0);
}

TEST(TqTSOverlayList, RawVectorsByValueType) {
  // Create returns a heap object that belongs to the caller, hence the smart pointers.
  std::unique_ptr<CTqTSOverlayList::CRawVector> f(CTqTSOverlayList::CRawVector::Create(XFIO_FLOAT));
  std::unique_ptr<CTqTSOverlayList::CRawVector> d(CTqTSOverlayList::CRawVector::Create(XFIO_DOUBLE));
  ASSERT_NE(dynamic_cast<CTqTSOverlayList::CFloatVector*>(f.get()), nullptr);
  ASSERT_NE(dynamic_cast<CTqTSOverlayList::CDoubleVector*>(d.get()), nullptr);
  // There is no buffer class for integers, so callers must be ready for null.
  EXPECT_EQ(CTqTSOverlayList::CRawVector::Create(XFIO_INT32), nullptr);
  f->Resize(2);
  // GetData is untyped: the cast has to match the type given to Create, whereas GetValue returns a
  // double for either type.
  static_cast<float*>(f->GetData())[1] = 1.5f;
  EXPECT_EQ(f->GetValue(1), 1.5);
  // Resize leaves new elements at zero, so an element that was not written reads as 0.
  EXPECT_EQ(f->GetValue(0), 0.0);
}

TEST_F(TqTSLoad, BuffersFollowTheFileValueTypeNotTheDefinition) {
  const std::string path = folder.File("types.grd0");
  TqTSFileSpec spec;
  spec.items = {TqTSItemSpec{"double", 100000, 1000, XFIO_DOUBLE, 0, 4},
                TqTSItemSpec{"ints", 100370, 99000, XFIO_INT32}};
  spec.values = {{{1.0, 2.0, 3.0, 4.0}, {7.0}}, {{5.0, 6.0, 7.0, 8.0}, {7.0}}};
  ASSERT_TRUE(TqWriteSeriesFile(path, spec));
  // A definition that says single precision and keeps its own settings
  // (no conversion): the read must still fit the file's double values.
  CTqTSItemDef defs[2] = {Item(path, 1), Item(path, 2)};
  defs[0].m_unitConvType = 0;
  // Four doubles take 32 bytes, but a buffer sized for four floats has just 16, so the read must
  // go by the file's type.
  defs[0].m_dataType = XFIO_FLOAT;
  defs[0].m_j = 3;
  defs[0].m_jExtreme = 3;
  CTqTSOverlayList list;
  ASSERT_EQ(list.AddItemsToChart(&chart, defs, 2, &primary, &secondary), 1);
  // Index 3 counts from 0 and selects the last of the four elements: 4 at step 0 and 8 at step 1.
  EXPECT_EQ(Overlay(0)->GetDataPtr()[0], 4.0);
  EXPECT_EQ(Overlay(0)->GetDataPtr()[1], 8.0);
  EXPECT_EQ(Overlay(0)->GetDeleteValue(), -1e-255);
  // Integer items have no value buffer: their values are missing.
  EXPECT_EQ(Overlay(1)->GetDataPtr()[1], Overlay(1)->GetDeleteValue());
}

TEST_F(TqTSLoad, FilesOfDifferentStartsShareOneCalendarExtent) {
  const std::string a = folder.File("a.grd0"), b = folder.File("b.grd0");
  std::vector<double> day(25);
  for (int i = 0; i < 25; ++i) day[i] = i;
  // Thirteen hourly steps run from 00:00 to 12:00 on 1 January; the second file's 25 steps run
  // from 00:00 on 2 January to 00:00 on 3 January.
  TqTSFileSpec first = TqScalarSeries(std::vector<double>(day.begin(), day.begin() + 13));
  TqTSFileSpec second = TqScalarSeries(day);
  second.date = "2020-01-02";
  ASSERT_TRUE(TqWriteSeriesFile(a, first));
  ASSERT_TRUE(TqWriteSeriesFile(b, second));
  // The first file appears again after the second, so loading file by file departs from the order
  // of the definitions, and the overlays must be put back in order.
  CTqTSItemDef defs[3] = {Item(a, 1), Item(b, 1), Item(a, 1)};
  CTqTSOverlayList list;
  ASSERT_EQ(list.AddItemsToChart(&chart, defs, 3, &primary, &secondary), 1);
  ASSERT_EQ(chart.GetOverlayCount(), 3);
  // Sorted back into the order of the definitions.
  EXPECT_DOUBLE_EQ(Overlay(0)->GetTimePtr()[0], kJan2020);
  EXPECT_DOUBLE_EQ(Overlay(1)->GetTimePtr()[0], kJan2020 + 86400.0);
  // The values equal their step numbers, so the last of the 13 steps holds 12.
  EXPECT_EQ(Overlay(2)->GetDataPtr()[12], 12.0);
  CTqTimeAxisDef extent;
  list.GetAxisExtreme(&extent);
  const CTqDateTime min = extent.GetDateTimeMin(), max = extent.GetDateTimeMax();
  // The extent joins the earliest start and the latest end across the files: midnight on the 1st
  // and midnight on the 3rd.
  EXPECT_EQ(min.GetDay(), 1);
  EXPECT_EQ(min.GetHour(), 0);
  EXPECT_EQ(max.GetDay(), 3);
  EXPECT_EQ(max.GetHour(), 0);
  EXPECT_EQ(std::string(list.GetFileTitle()), "test series");
}
