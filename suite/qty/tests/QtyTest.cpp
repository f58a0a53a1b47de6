#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "suite/qty/QtyTables.h"
#include "suite/qty/qty.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(QtyConvert, KnownFactorsAndOffsets) {
  struct Case {
    int from;
    double value;
    int to;
    double expected;
  };
  const Case cases[] = {
      {1400, 86400.0, 1403, 1.0},   // seconds to days
      {1403, 1.5, 1400, 129600.0},  // days to seconds
      {1402, 2.0, 1400, 7200.0},    // hours
      {1404, 1.0, 1403, 365.0},     // a year is 365 days
      {1405, 1.0, 1403, 30.0},      // a month is 30 days
      {1000, 1.0, 1002, 1000.0},    // metre to millimetre
      {1003, 1.0, 1000, 0.3048},    // feet to metre
      {1001, 2.5, 1004, 250000.0},  // km to cm
      {2400, kPi, 2401, 180.0},     // radian to degree
      {2401, 90.0, 2400, kPi / 2},  // degree to radian
      {2002, 1.0, 2001, 1.852},     // knot to km/h
      {2001, 36.0, 2000, 10.0},     // km/h to m/s
      {1800, 1.0, 1801, 1000.0},    // m^3/s to l/s
      {2202, 1.0, 2200, 1000.0},    // kg/m^3 to mg/l
      {2800, 100.0, 2801, 212.0},   // Celsius to Fahrenheit
      {2801, 32.0, 2800, 0.0},      // Fahrenheit to Celsius
      {2801, -40.0, 2800, -40.0},   // the two scales meet at -40
      {2800, 0.0, 2802, 273.15},    // Celsius to Kelvin
      {2802, 0.0, 2801, -459.67},   // absolute zero in Fahrenheit
      {2801, 98.6, 2802, 310.15},   // Fahrenheit to Kelvin
      {99001, 50.0, 99000, 0.5},    // percent to fraction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    double result = -1.0;
    EXPECT_EQ(qtyConvertUnit(c.from, c.value, c.to, &result), 1);
    EXPECT_NEAR(result, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
    // The value-returning form agrees, and converting back gives the value again.
    EXPECT_EQ(qtyConvertUnit(c.from, c.value, c.to), result);
    EXPECT_NEAR(qtyConvertUnit(c.to, result, c.from), c.value, 1e-9 * std::max(1.0, std::fabs(c.value)));
    EXPECT_NE(qtyUnitsEqv(c.from, c.to), 0);
  }
  // The same unit gives the value back exactly, also for units with an offset.
  EXPECT_EQ(qtyConvertUnit(2801, 0.1, 2801), 0.1);
}

TEST(QtyConvert, BaseAndUserUnits) {
  struct Case {
    int unit;
    double value;
    double inBase;
  };
  const Case cases[] = {
      {1002, 1500.0, 1.5},                          // length: metre
      {1403, 2.0, 172800.0},                        // time: second
      {2401, 45.0, 45.0},                           // angle: degree
      {2400, kPi, 180.0},    {2802, 300.0, 26.85},  // temperature: degree Celsius
      {2801, 50.0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    double result = 0.0;
    EXPECT_EQ(qtyConvertUnitToBase(c.unit, c.value, &result), 1);
    EXPECT_NEAR(result, c.inBase, 1e-9 * std::fabs(c.inBase));
    EXPECT_EQ(qtyConvertUnitToBase(c.unit, c.value), result);
    EXPECT_EQ(qtyConvertUnitFromBase(c.unit, c.inBase, &result), 1);
    EXPECT_NEAR(result, c.value, 1e-9 * std::fabs(c.value));
    // Item 0 stands for the user unit of the kind, its base.
    EXPECT_NEAR(qtyConvertFromUserUnit(0, c.unit, c.inBase), c.value, 1e-9 * std::fabs(c.value));
  }
  // Item user units: temperature is shown in Celsius, so 20 deg C is 68 deg F.
  EXPECT_NEAR(qtyConvertFromUserUnit(100006, 2801, 20.0), 68.0, 1e-12);
  EXPECT_NEAR(qtyConvertFromUserUnit(100157, 2400, 180.0), kPi, 1e-12);
}

TEST(QtyConvert, UnknownAndUnrelatedUnitsLeaveTheValue) {
  const int pairs[][2] = {{1000, 1400}, {2401, 1000},   {0, 1000},    {1000, 0},
                          {0, 0},       {12345, 12345}, {2800, 99000}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::to_string(p[0]) + " -> " + std::to_string(p[1]));
    EXPECT_EQ(qtyUnitsEqv(p[0], p[1]), 0);
    double result = -1.0;
    EXPECT_EQ(qtyConvertUnit(p[0], 7.5, p[1], &result), 0);
    EXPECT_EQ(result, 7.5);
    EXPECT_EQ(qtyConvertUnit(p[0], 7.5, p[1]), 7.5);
  }
  double result = -1.0;
  EXPECT_EQ(qtyConvertUnitToBase(4711, 3.0, &result), 0);
  EXPECT_EQ(result, 3.0);
  EXPECT_EQ(qtyConvertUnitFromBase(4711, 3.0, &result), 0);
  EXPECT_EQ(qtyConvertFromUserUnit(100006, 1000, 3.0, &result), 0);  // Celsius is no length
  EXPECT_EQ(result, 3.0);
  EXPECT_EQ(qtyConvertUnit(1000, 1.0, 1002, nullptr), 0);
}

TEST(QtyConvert, ArraysKeepDeleteValues) {
  const double del = -1e-35;
  double values[] = {1.0, del, 2.5, del, -4.0};
  EXPECT_EQ(qtyConvertItemArrayD(1000, 1002, values, 5, del), 1);
  const double expected[] = {1000.0, del, 2500.0, del, -4000.0};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(values[i], expected[i]) << i;

  // Not convertible: nothing changes.
  EXPECT_EQ(qtyConvertItemArrayD(1000, 1400, values, 5, del), 0);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(values[i], expected[i]) << i;

  // To the user unit of the item: Fahrenheit values of a temperature item become Celsius.
  double temps[] = {212.0, 1e30, 32.0};
  EXPECT_EQ(qtyConvertItemArrayToUserUnitD(100006, 2801, temps, 3, 1e30), 1);
  EXPECT_NEAR(temps[0], 100.0, 1e-12);
  EXPECT_EQ(temps[1], 1e30);
  EXPECT_NEAR(temps[2], 0.0, 1e-12);
  EXPECT_EQ(qtyConvertItemArrayToUserUnitD(999, 2801, temps, 3, 1e30), 0);
  EXPECT_EQ(qtyConvertItemArrayD(1000, 1002, nullptr, 0, del), 1);
  EXPECT_EQ(qtyConvertItemArrayD(1000, 1002, nullptr, 3, del), 0);
}

TEST(QtyItems, UserUnitsUnitListsAndEquivalence) {
  struct Case {
    int item;
    int userUnit;
    int firstUnit;
    int lengthLike;  // qtyItemUnitEqv(item, 1000)
  };
  const Case cases[] = {
      {100157, 2401, 2401, 0}, {100183, 1000, 1000, 1}, {100079, 1000, 1000, 1},   {100187, 1000, 1000, 1},
      {100006, 2800, 2800, 0}, {100002, 2000, 2000, 0}, {100464, 99013, 99013, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    int unit = -1;
    EXPECT_EQ(qtyGetItemUserUnit(c.item, &unit), 1);
    EXPECT_EQ(unit, c.userUnit);
    LONG longUnit = -1;
    const char* name = nullptr;
    EXPECT_EQ(qtyGetItemUnitSeq(c.item, 1, &longUnit, &name), 1);
    EXPECT_EQ(longUnit, c.firstUnit);
    EXPECT_STREQ(name, qtyGetUnitKey(c.firstUnit));
    EXPECT_EQ(qtyItemUnitEqv(c.item, 1000), c.lengthLike);
  }
  // Missing items and positions leave the outputs.
  int unit = 77;
  const char* name = "kept";
  EXPECT_EQ(qtyGetItemUserUnit(999, &unit), 0);
  EXPECT_EQ(qtyGetItemUserUnit(4711, &unit), 0);
  EXPECT_EQ(qtyGetItemUnitSeq(999, 1, &unit, &name), 0);
  EXPECT_EQ(qtyGetItemUnitSeq(100006, 4, &unit, &name), 0);
  EXPECT_EQ(qtyGetItemUnitSeq(100006, 0, &unit, &name), 0);
  EXPECT_EQ(unit, 77);
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(qtyGetItemUnitSeq(100006, 3, &unit, nullptr), 1);
  EXPECT_EQ(unit, 2802);
  EXPECT_EQ(qtyItemUnitEqv(999, 1000), 0);
}

// A host shows an item in another of its own units; units the item does not list are refused, and
// the choice is the item's alone.
TEST(QtyItems, HostChoosesAUserUnitAmongTheItemsUnits) {
  int unit = 0;
  EXPECT_EQ(qtySetItemUserUnit(100187, 2401), 0);  // a length in degrees
  EXPECT_EQ(qtySetItemUserUnit(4711, 1001), 0);
  EXPECT_EQ(qtySetItemUserUnit(999, 1001), 0);
  EXPECT_EQ(qtySetItemUserUnit(100187, 0), 0);
  qtyGetItemUserUnit(100187, &unit);
  EXPECT_EQ(unit, 1000);
  ASSERT_EQ(qtySetItemUserUnit(100187, 1001), 1);
  qtyGetItemUserUnit(100187, &unit);
  EXPECT_EQ(unit, 1001);
  qtyGetItemUserUnit(100183, &unit);
  EXPECT_EQ(unit, 1000);
  double values[] = {2500.0};
  EXPECT_EQ(qtyConvertItemArrayToUserUnitD(100187, 1000, values, 1, 1e30), 1);
  EXPECT_DOUBLE_EQ(values[0], 2.5);
  ASSERT_EQ(qtySetItemUserUnit(100187, 1000), 1);
  qtyGetItemUserUnit(100187, &unit);
  EXPECT_EQ(unit, 1000);
}

TEST(QtyTexts, KeysAbbreviationsAndIdentifiers) {
  // Abbreviations use the ASCII forms that legends turn into superscripts and degree signs.
  struct Case {
    int unit;
    const char* abbreviation;
  };
  const Case cases[] = {{1000, "m"},     {1002, "mm"},  {2401, "deg"},  {2800, "deg C"}, {2801, "deg F"},
                        {1800, "m^3/s"}, {3200, "m^2"}, {2002, "knot"}, {2200, "mg/l"}};
  for (const Case& c : cases) EXPECT_STREQ(qtyGetUnitAbbreviation(c.unit), c.abbreviation) << c.unit;

  char* text = nullptr;
  EXPECT_EQ(qtyGetUnitAbbreviation(1403, &text), 1);
  EXPECT_STREQ(text, "day");
  CString key;
  EXPECT_EQ(qtyGetItemTypeKey(100000, &key), 1);
  EXPECT_STREQ(key, "Water Level");
  EXPECT_EQ(qtyGetUnitKey(1000, &key), 1);
  EXPECT_STREQ(key, "meter");

  // Unknown codes give empty keys and abbreviations, but leave an identifier placeholder.
  const char* out = "placeholder";
  EXPECT_EQ(qtyGetUnitKey(4711, &out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(qtyGetUnitAbbreviation(0), "");
  EXPECT_STREQ(qtyGetItemTypeKey(4711), "");
  const char* dots = "...";
  EXPECT_EQ(qtyGetItemTypeIdent(4711, &dots), 0);
  EXPECT_EQ(qtyGetUnitIdent(0, &dots), 0);
  EXPECT_STREQ(dots, "...");

  // Identifiers round-trip; unknown identifiers leave the output.
  for (int unitCode : {1000, 1403, 2401, 2801, 99013}) {
    const char* ident = nullptr;
    ASSERT_EQ(qtyGetUnitIdent(unitCode, &ident), 1);
    int back = 0;
    EXPECT_EQ(qtyGetUnitTagFromIdent(ident, &back), 1);
    EXPECT_EQ(back, unitCode);
  }
  for (int itemCode : {999, 100157, 100183, 100464}) {
    const char* ident = nullptr;
    ASSERT_EQ(qtyGetItemTypeIdent(itemCode, &ident), 1);
    LONG back = 0;
    EXPECT_EQ(qtyGetItemTypeKeyFromIdent(ident, &back), 1);
    EXPECT_EQ(back, itemCode);
  }
  int item = 999;
  EXPECT_EQ(qtyGetItemTypeKeyFromIdent("NO_SUCH_ITEM", &item), 0);
  EXPECT_EQ(qtyGetItemTypeKeyFromIdent(nullptr, &item), 0);
  EXPECT_EQ(item, 999);
  int unit = 0;
  EXPECT_EQ(qtyGetUnitTagFromIdent("unit_meter", &unit), 0);  // exact match only
  EXPECT_EQ(unit, 0);
}

TEST(QtyTexts, UnitParametersGiveTheConverterFactors) {
  // A converter built from the parameters, as the chart builds one, agrees with qtyConvertUnit.
  char key1[QTY_TEXT_SIZE], abbr1[QTY_TEXT_SIZE], key2[QTY_TEXT_SIZE], abbr2[QTY_TEXT_SIZE];
  double s1 = 0, o1 = 0, s2 = 0, o2 = 0;
  ASSERT_EQ(qtyUnitGetParameters(2801, key1, abbr1, &s1, &o1), 1);
  ASSERT_EQ(qtyUnitGetParameters(2802, key2, abbr2, &s2, &o2), 1);
  EXPECT_STREQ(key1, "degree Fahrenheit");
  EXPECT_STREQ(abbr2, "K");
  const double factor = s1 / s2, offset = (o1 - o2) / s2;
  EXPECT_NEAR(50.0 * factor + offset, qtyConvertUnit(2801, 50.0, 2802), 1e-12);

  double scale = 0, off = 5;
  EXPECT_EQ(qtyUnitGetParameters(4711, key1, nullptr, &scale, &off), 0);
  EXPECT_STREQ(key1, "");
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(off, 0.0);
}

// Every item's units exist and are of one kind, and its user unit is among them; codes are
// unique. A broken row would make a look-up fail or a conversion cross kinds.
TEST(QtyTables, RowsAreConsistent) {
  std::set<int> unitCodes, itemCodes;
  std::set<std::string> idents;
  for (const qty::UnitRow& unit : qty::UnitTable()) {
    EXPECT_TRUE(unitCodes.insert(unit.code).second) << unit.code;
    EXPECT_TRUE(idents.insert(unit.ident).second) << unit.ident;
    EXPECT_NE(unit.scale, 0.0) << unit.code;
    const qty::UnitRow* base = qty::FindUnit(unit.base);
    ASSERT_NE(base, nullptr) << unit.code;
    EXPECT_EQ(base->scale, 1.0);
    EXPECT_EQ(base->offset, 0.0);
    EXPECT_EQ(base->base, base->code);
  }
  for (const qty::ItemRow& item : qty::ItemTable()) {
    SCOPED_TRACE(item.code);
    EXPECT_TRUE(itemCodes.insert(item.code).second);
    EXPECT_TRUE(idents.insert(item.ident).second) << item.ident;
    if (item.units[0] == 0) {
      EXPECT_EQ(item.userUnit, 0);
      continue;
    }
    bool userUnitListed = false;
    for (int i = 0; i < qty::kMaxItemUnits && item.units[i] != 0; ++i) {
      EXPECT_NE(qtyUnitsEqv(item.units[0], item.units[i]), 0) << item.units[i];
      userUnitListed |= item.units[i] == item.userUnit;
    }
    EXPECT_TRUE(userUnitListed);
  }
}

}  // namespace
