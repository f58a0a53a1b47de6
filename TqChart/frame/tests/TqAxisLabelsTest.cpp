// Tic labels of whole charts: however the range and the display units were
// set, two neighbouring major tics never read the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TqAxisTestSupport.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqFrameTestSupport.h"

namespace {

using Def = CTqChartDef;

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return *end == '\0';
}

// The number texts written in one row (horizontal labels share a y) or one
// column (vertical labels share an x), in the order they were written.
std::vector<std::string> Row(const TqRecordingDC& dc, bool vertical, int at) {
  std::vector<std::string> texts;
  for (const TqWrittenText& t : dc.m_texts)
    if (IsNumber(t.text) && (vertical ? t.x : t.y) == at) texts.push_back(t.text);
  return texts;
}

TEST(TqAxisLabelsTest, NeighbouringTicLabelsNeverReadTheSame) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  struct Case {
    const char* name;
    double x0, y0, x1, y1;  // the range, data units
    long dataUnit, displayUnit;
    int width, height;     // pixels
    bool rangeAfterUnits;  // the range set again once the display units are
  } cases[] = {
      // A 1.6 km harbour in metres shown in kilometres: its labels once read
      // "591 591 591 591 591 592 592 592".
      {"harbour in km", 591000, 6083000, 592600, 6084600, 1000, 1001, 640, 640, false},
      {"harbour in km, units first", 591000, 6083000, 592600, 6084600, 1000, 1001, 640, 640, true},
      {"narrow range, tall window", 10.0, 0.0, 10.5, 0.5, 1000, 1000, 300, 1200, false},
      {"kilometres shown in metres", 591.0, 6083.0, 592.6, 6084.6, 1001, 1000, 640, 640, false},
      {"a few metres in kilometres", 0.0, 0.0, 7.0, 3.0, 1000, 1001, 800, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TqHostWindow window{c.width, c.height};
    CTqChart chart;
    chart.Create(&window, CTqChart::E_XY_PLOT, c.x0, c.y0, c.x1, c.y1, "", "", 0, 0);
    ASSERT_TRUE(chart.IsCreated());
    chart.SetSpatialDataUnits(c.dataUnit, c.dataUnit);
    chart.SetSpatialDisplayUnits(c.displayUnit, c.displayUnit);
    if (c.rangeAfterUnits) {
      chart.GetActiveCoordinateSystem()->SetMinMax(Def::E_AXIS_VALUE_AXIS_X, c.x0, c.x1);
      chart.GetActiveCoordinateSystem()->SetMinMax(Def::E_AXIS_VALUE_AXIS_Y, c.y0, c.y1);
    }
    TqRecordingDC dc(c.width, c.height);
    const CRect whole(0, 0, c.width, c.height);
    chart.SizeAndDraw(&dc, whole, whole, 1);

    RECT area;
    chart.GetActiveCoordinateSystem()->GetArea(&area);
    // Horizontal labels hang below the area, vertical ones stand left of it:
    // find the row and the column that hold the most number texts.
    int rowY = -1, columnX = -1;
    size_t rowCount = 0, columnCount = 0;
    for (const TqWrittenText& t : dc.m_texts) {
      if (!IsNumber(t.text)) continue;
      if (t.y > area.bottom && Row(dc, false, t.y).size() > rowCount) {
        rowY = t.y;
        rowCount = Row(dc, false, t.y).size();
      }
      if (t.x < area.left && Row(dc, true, t.x).size() > columnCount) {
        columnX = t.x;
        columnCount = Row(dc, true, t.x).size();
      }
    }
    for (const auto& labels : {Row(dc, false, rowY), Row(dc, true, columnX)}) {
      ASSERT_GE(labels.size(), 3u) << "too few labels to compare";
      for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_NE(labels[i - 1], labels[i]) << "labels " << i - 1 << " and " << i;
    }
  }
}

}  // namespace
