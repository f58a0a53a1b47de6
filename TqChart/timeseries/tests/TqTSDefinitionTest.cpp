// The time-axis and item definitions: their markers, getters and their
// parameter-file sections written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TqChart/foundation/TqTSItemDef.h"
#include "TqChart/foundation/TqTimeAxisDef.h"
#include "TqChart/foundation/tests/TqPsetTestFile.h"

// The unset markers are ranges turned inside out: the date maximum lies before the minimum, and
// the relative times start at 1e20 and -1e20, so the first ordinary value taken in by minimum and
// maximum becomes both ends.
TEST(TqTimeAxisDef, NewDefinitionIsUnset) {
  const CTqTimeAxisDef def;
  EXPECT_EQ(std::string(def.GetTitle()), "Velmora_Time_Axis_Definition");
  EXPECT_EQ(def.IsValid(), 0);
  EXPECT_EQ(def.IsCalendarAxis(), 0);
  EXPECT_EQ(def.GetYAxisType(), CTqChartDef::E_YAXIS_VALUE_AXIS_Y);
  EXPECT_EQ(def.GetPrimaryInterval(), 10.0);
  EXPECT_EQ(def.GetNoOfSecondaryIntervals(), 10);
  EXPECT_TRUE(def.GetDateTimeMax() < def.GetDateTimeMin());
  EXPECT_EQ(def.GetRelTimeMin(), 1e20);
  EXPECT_EQ(def.GetRelTimeMax(), -1e20);
}

TEST(TqTimeAxisDef, ValidateLogarithmicRanges) {
  struct Case {
    int type;
    double min, max, wantMin, wantMax;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {32, -5, 3, 0.001, 3}, {32, 0.5, 0.2, 0.5, 50},   {32, 1e20, -1e20, 1e20, 1e22}, {32, 0, 0, 0.001, 0.1},
      {4, -5, 3, -5, 3},     {512, 0.5, 0.2, 0.5, 0.2}, {32, nan, 3, nan, 3},
  };
  for (const Case& c : cases) {
    CTqTimeAxisDef def;
    def.m_yAxisType = static_cast<CTqChartDef::EYAxisType>(c.type);
    def.m_yMin = c.min;
    def.m_yMax = c.max;
    def.Validate();
    // NaN compares unequal even to itself, so EXPECT_DOUBLE_EQ would fail on it. Validate is
    // expected to leave both the NaN and the maximum 3 alone.
    if (std::isnan(c.wantMin)) {
      EXPECT_TRUE(std::isnan(def.m_yMin));
    } else {
      EXPECT_DOUBLE_EQ(def.m_yMin, c.wantMin) << c.type << " " << c.min << " " << c.max;
    }
    EXPECT_DOUBLE_EQ(def.m_yMax, c.wantMax) << c.type << " " << c.min << " " << c.max;
  }
}

// The exchange happens in the getters alone. The section must hold the fields as set, 0 and 10
// with the reverse flag; if the exchanged values were written, the definition read back would
// exchange them a second time.
TEST(TqTimeAxisDef, ReversedRangeIsExchangedByGettersButStoredAsSet) {
  TqPsetTestFile file;
  CTqTimeAxisDef def;
  def.m_yMin = 0.0;
  def.m_yMax = 10.0;
  def.m_yReverse = 1;
  EXPECT_EQ(def.GetYMin(), 10.0);
  EXPECT_EQ(def.GetYMax(), 0.0);
  EXPECT_EQ(def.IsValid(), 1);
  def.WriteAxisDefToPset(file.Builder());
  void* root = file.Load();
  CTqTimeAxisDef back;
  back.ReadAxisDefFromPset(root);
  EXPECT_EQ(back.m_yMin, 0.0);
  EXPECT_EQ(back.m_yMax, 10.0);
  EXPECT_EQ(back.IsYReverse(), 1);
}

TEST(TqTimeAxisDef, CalendarSectionCarriesDatesAndNoRelativeTimes) {
  TqPsetTestFile file;
  CTqTimeAxisDef def(CString("Axis"));
  def.m_calendarAxis = 1;
  def.m_dateTimeMin.SetDateTime(2001, 2, 3, 4, 5, 6, 0);
  def.m_dateTimeMax.SetDateTime(2001, 3, 1, 0, 0, 0, 0);
  def.m_yAxisType = CTqChartDef::E_YAXIS_VALUE_AXIS_LOGY;
  def.m_xAxisAnnotation = "Time";
  def.m_yAxisAnnotation = "Level";
  def.WriteAxisDefToPset(file.Builder());
  void* root = file.Load();
  void* section = psetSectionByNameNum(root, "Axis", 1);
  ASSERT_NE(section, nullptr);
  void* min = psetKeywordByNameNum(section, "Date_Time_Min", 1);
  void* max = psetKeywordByNameNum(section, "Date_Time_Max", 1);
  const int wantMin[6] = {2001, 2, 3, 4, 5, 6}, wantMax[6] = {2001, 3, 1, 0, 0, 0};
  for (int k = 0; k < 6; ++k) {
    // Parameters are counted from 1, so array index k is parameter k + 1: year, month, day, hour,
    // minute, second.
    EXPECT_EQ(psetGetInt(psetParamByNum(min, k + 1)), wantMin[k]);
    EXPECT_EQ(psetGetInt(psetParamByNum(max, k + 1)), wantMax[k]);
  }
  EXPECT_EQ(psetKeywordByNameNum(section, "Relative_Time_Min", 1), nullptr);
  // The logarithmic type travels as the axis type; the old switch is not written beside it.
  EXPECT_EQ(psetKeywordByNameNum(section, "Y_Logarithmic", 1), nullptr);
  CTqTimeAxisDef back(CString("Axis"));
  back.ReadAxisDefFromPset(root);
  EXPECT_EQ(back.IsCalendarAxis(), 1);
  EXPECT_TRUE(back.GetDateTimeMin() == def.GetDateTimeMin());
  EXPECT_TRUE(back.GetDateTimeMax() == def.GetDateTimeMax());
  EXPECT_EQ(back.GetYAxisType(), CTqChartDef::E_YAXIS_VALUE_AXIS_LOGY);
  EXPECT_EQ(std::string(back.GetXaxisAnnotation()), "Time");
  EXPECT_EQ(std::string(back.GetYaxisAnnotation()), "Level");
}

TEST(TqTimeAxisDef, OldLogarithmicKeywordOnlyWithoutAxisType) {
  struct Case {
    const char* text;
    int wantType;
    double wantInterval;
  };
  const Case cases[] = {
      // Without an axis type the old switch sets 32 and the intervals are not read.
      {"[A]\n  Y_Logarithmic = true\n  Y_Primary_Interval = 3.0\nEndSect\n", 32, 10.0},
      {"[A]\n  Y_Logarithmic = false\nEndSect\n", 4, 10.0},
      // With an axis type the old switch is ignored and the intervals are read.
      {"[A]\n  Y_Axis_Type = 512\n  Y_Logarithmic = true\n  Y_Primary_Interval = 3.0\nEndSect\n", 512, 3.0},
  };
  for (const Case& c : cases) {
    // A fresh file and definition for each row: all rows share the section name A, and the
    // expected 10.0 is the interval of a new definition.
    TqPsetTestFile file;
    void* root = file.LoadText(c.text);
    CTqTimeAxisDef def(CString("A"));
    def.ReadAxisDefFromPset(root);
    EXPECT_EQ(def.GetYAxisType(), c.wantType) << c.text;
    EXPECT_EQ(def.GetPrimaryInterval(), c.wantInterval) << c.text;
    // Missing keywords leave the fields as they were.
    EXPECT_EQ(def.IsValid(), 0) << c.text;
  }
}

TEST(TqTimeAxisDef, MissingSectionChangesNothing) {
  TqPsetTestFile file;
  void* root = file.LoadText("[Other]\n  Y_Min = 1.0\nEndSect\n");
  CTqTimeAxisDef def;
  // Differs from the constructor's type, so a reader that fell back to defaults would be caught.
  def.m_yAxisType = CTqChartDef::E_YAXIS_VALUE_AXIS_MANUAL_Y;
  def.ReadAxisDefFromPset(root);
  EXPECT_EQ(def.GetYAxisType(), CTqChartDef::E_YAXIS_VALUE_AXIS_MANUAL_Y);
  EXPECT_EQ(def.IsValid(), 0);
}

TEST(TqTSItemDef, DefaultsIndexAndDirection) {
  CTqTSItemDef def;
  EXPECT_EQ(def.GetJKLindex(), 0);
  EXPECT_EQ(def.IsDirectionItem(), 0);
  EXPECT_EQ(def.m_pointPresentation.GetDisplayOn(), 0);
  EXPECT_EQ(std::string(def.m_timeAxis.GetTitle()), "Velmora_Time_Axis_Definition_Item");
  def.m_j = 2;
  def.m_k = 1;
  def.m_l = 3;
  def.m_jExtreme = 4;
  def.m_kExtreme = 5;
  def.m_lExtreme = 6;
  // The extremes are highest indices, so each dimension has one element more, and j runs fastest:
  // 2 + 5 * (1 + 6 * 3) = 97. m_lExtreme has no part in it.
  EXPECT_EQ(def.GetJKLindex(), 97);
  // The neighbours 2399 and 2402 pin both ends of the pair that counts as directions.
  const struct { int unit, direction; } units[] = {{2400, 1}, {2401, 1}, {2399, 0}, {2402, 0}, {1000, 0}};
  for (const auto& u : units) {
    def.m_unit = u.unit;
    EXPECT_EQ(def.IsDirectionItem(), u.direction) << u.unit;
  }
}

TEST(TqTSItemDef, SectionRoundTripKeepsEveryField) {
  TqPsetTestFile file;
  CTqTSItemDef def;
  def.m_itemName = "Water level at the pier";
  def.m_fileName = "/data/pier.grd0";
  def.m_itemNo = 3;
  def.m_itemType = 100000;
  def.m_unit = 1004;
  def.m_unitConvType = 2;
  def.m_min = -1.5;
  def.m_max = 2.25;
  def.m_dataType = 2;
  def.m_secondaryYAxis = 1;
  def.m_timeSeriesType = 3;
  def.m_timeSeriesTypeAuto = 0;
  def.m_j = 1, def.m_k = 2, def.m_l = 3;
  def.m_jExtreme = 4, def.m_kExtreme = 5, def.m_lExtreme = 6;
  def.m_horizontalSpacing = 2.5;
  def.m_phaseShift = 0.75;
  def.m_timeAxis.m_yMin = 1.0;
  def.m_timeAxis.m_yMax = 9.0;
  def.m_pointPresentation.SetDisplayOn(1);
  def.m_pointPresentation.SetColor(RGB(1, 2, 3));
  def.m_pointPresentation.SetPointType(CTqChartDef::E_DIAMOND);
  def.m_linePresentation.SetColor(RGB(200, 10, 20));
  def.m_linePresentation.SetStyle(4);
  def.WriteItemDefToPset(file.Builder());
  void* root = file.Load();
  void* section = psetSectionByNameNum(root, "Velmora_Item_Definition", 1);
  ASSERT_NE(section, nullptr);
  // The file name goes out under the new keyword alone; the old one still has to be understood
  // when reading, as the next test checks.
  EXPECT_EQ(psetKeywordByNameNum(section, "File_Name", 1), nullptr);
  EXPECT_NE(psetKeywordByNameNum(section, "File_Name_New", 1), nullptr);

  CTqTSItemDef back;
  back.ReadItemDefFromPset(root);
  EXPECT_EQ(std::string(back.m_itemName), "Water level at the pier");
  EXPECT_EQ(std::string(back.m_fileName), "/data/pier.grd0");
  EXPECT_EQ(back.m_itemNo, 3);
  EXPECT_EQ(back.m_itemType, 100000);
  // The test sets only the numbers; the key texts must come back matching item type 100000 and,
  // below, unit 1004.
  EXPECT_EQ(std::string(back.m_itemTypeKey), "Water Level");
  EXPECT_EQ(back.m_unit, 1004);
  EXPECT_EQ(std::string(back.m_unitKey), "centimeter");
  EXPECT_EQ(back.m_unitConvType, 2);
  // The fractions used in this test are exact in binary floating point, so they can be compared
  // for equality after the trip through the file.
  EXPECT_EQ(back.m_min, -1.5);
  EXPECT_EQ(back.m_max, 2.25);
  EXPECT_EQ(back.m_dataType, 2);
  EXPECT_EQ(back.m_secondaryYAxis, 1);
  EXPECT_EQ(back.m_timeSeriesType, 3);
  EXPECT_EQ(back.m_timeSeriesTypeAuto, 0);
  // Both sides give 1 + 5 * (2 + 6 * 3) = 101, which covers the three indices and two of the
  // extremes; m_lExtreme does not enter the index and needs its own check.
  EXPECT_EQ(back.GetJKLindex(), def.GetJKLindex());
  EXPECT_EQ(back.m_lExtreme, 6);
  EXPECT_EQ(back.m_horizontalSpacing, 2.5);
  EXPECT_EQ(back.m_phaseShift, 0.75);
  EXPECT_EQ(back.m_timeAxis.m_yMin, 1.0);
  EXPECT_EQ(back.m_timeAxis.m_yMax, 9.0);
  EXPECT_EQ(back.m_pointPresentation.GetDisplayOn(), 1);
  EXPECT_EQ(back.m_pointPresentation.GetColor(), RGB(1, 2, 3));
  EXPECT_EQ(back.m_pointPresentation.GetPointType(), CTqChartDef::E_DIAMOND);
  EXPECT_EQ(back.m_linePresentation.GetColor(), RGB(200, 10, 20));
  // Style 4 is checked through its effect: it counts as filled below the curve.
  EXPECT_EQ(back.m_linePresentation.IsFilledBelowCurve(), 1);
}

TEST(TqTSItemDef, OldFileNameAndMissingKeywordsKeepFields) {
  TqPsetTestFile file;
  void* root =
      file.LoadText("[Velmora_Item_Definition]\n  File_Name = \"old.grd0\"\n  Item_No = 2\nEndSect\n");
  CTqTSItemDef def;
  // This field and the next two have no keyword in the text, so reading must not touch them.
  def.m_j = 7;
  def.m_itemName = "kept";
  def.m_unitConvType = 0;
  def.ReadItemDefFromPset(root);
  EXPECT_EQ(std::string(def.m_fileName), "old.grd0");
  EXPECT_EQ(def.m_itemNo, 2);
  EXPECT_EQ(def.m_j, 7);
  EXPECT_EQ(std::string(def.m_itemName), "kept");
  EXPECT_EQ(def.m_unitConvType, 0);
}

// A change to b after the copy must not reach a, neither in the string nor in the nested line
// presentation; assignment must then carry both over.
TEST(TqTSItemDef, CopiesAreDeep) {
  CTqTSItemDef a;
  a.m_itemName = "a";
  a.m_linePresentation.SetColor(RGB(9, 9, 9));
  CTqTSItemDef b(a);
  b.m_itemName = "b";
  b.m_linePresentation.SetColor(RGB(1, 1, 1));
  EXPECT_EQ(std::string(a.m_itemName), "a");
  EXPECT_EQ(a.m_linePresentation.GetColor(), RGB(9, 9, 9));
  a = b;
  EXPECT_EQ(a.m_linePresentation.GetColor(), RGB(1, 1, 1));
  // Self-assignment must leave the object whole; an operator that released its own data before
  // copying would lose the name.
  a = a;
  EXPECT_EQ(std::string(a.m_itemName), "b");
}
