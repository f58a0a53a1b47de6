// Unit conversion on read, through the units library.
#include <cmath>
#include <limits>

#include "XfioTestUtil.h"

using namespace xfiotest;

namespace {

// Writes small files into a scratch folder, reads them back and checks how unit conversion and
// read type change the values, statistics and item details the library reports. The conversion is
// set on an item after the file is opened and before its block is read, and each item handle,
// dynamic or static, needs its own setting. A delete value in every block shows that missing data
// is neither converted nor counted. The integer test works on a header alone, without a file.
constexpr int32_t kWaterLevel = 100000;  // user unit: meter
constexpr int32_t kMeter = 1000, kFeet = 1003, kSecond = 1400, kCelsius = 2800, kFahrenheit = 2801;
// Both delete values go into the header before the file is created, as there is one for each
// floating point type.
constexpr float kDeleteF = -1e30f;
constexpr double kDeleteD = -1e300;

// The stored value is in fileUnit, the expected one in the unit left after the conversion call.
// The target counts only for XFIO_CONVERT_TO_UNIT and is 0 elsewhere. The status is that of
// setting the conversion; the read that follows must succeed even if the conversion was refused.
struct ConversionCase {
  const char* name;
  int dataType;
  int32_t itemType, fileUnit;
  int conversion;
  int32_t target;
  double stored, expected;  // one value; the second value of the block is the delete value
  int32_t reportedUnit;
  int status;
};

const ConversionCase kCases[] = {
    {"feet to user unit", XFIO_FLOAT, kWaterLevel, kFeet, XFIO_CONVERT_USER_UNIT, 0, 10.0, 3.048, kMeter,
     XFIO_OK},
    {"celsius to fahrenheit", XFIO_DOUBLE, 999, kCelsius, XFIO_CONVERT_TO_UNIT, kFahrenheit, 100.0, 212.0,
     kFahrenheit, XFIO_OK},
    {"same unit", XFIO_DOUBLE, kWaterLevel, kMeter, XFIO_CONVERT_USER_UNIT, 0, 2.5, 2.5, kMeter, XFIO_OK},
    {"not equivalent", XFIO_FLOAT, kWaterLevel, kMeter, XFIO_CONVERT_TO_UNIT, kSecond, 2.5, 2.5, kMeter,
     XFIO_ERR_UNITS},
    {"off", XFIO_FLOAT, kWaterLevel, kFeet, XFIO_CONVERT_NONE, 0, 10.0, 10.0, kFeet, XFIO_OK},
};

// A file with the case's item as dynamic item 1 and as static item 1, two values each.
std::string WriteCase(const TempDir& dir, const ConversionCase& c) {
  const std::string path = dir.File("units.grd1");
  GrdHeader* h = nullptr;
  // EXPECT is used throughout this helper because the fatal ASSERT macros only compile in
  // functions returning void.
  EXPECT_EQ(grdHeaderCreate(3, "", "", 1, 1, 1, &h), XFIO_OK);
  grdSetDeleteValFloat(h, kDeleteF);
  grdSetDeleteValDouble(h, kDeleteD);
  grdSetEqTimeAxis(h, kSecond, 0, 1, 0);
  GrdItem* st = nullptr;
  grdAddStaticItem(h, &st);
  for (GrdItem* it : {grdItemD(h, 1), st}) {
    EXPECT_EQ(grdSetItemInfo(h, it, c.itemType, "v", c.fileUnit, c.dataType), XFIO_OK);
    // The axis has to be in place before grdSetStaticData, since its two elements fix how many
    // values are taken.
    EXPECT_EQ(grdSetItemAxisEqD1(it, kMeter, 2, 0, 1), XFIO_OK);
  }
  const float f[2] = {static_cast<float>(c.stored), kDeleteF};
  const double d[2] = {c.stored, kDeleteD};
  // The library gets an untyped pointer, so the array passed must match the data type given to the
  // item above. Dynamic and static item share it.
  const void* values = c.dataType == XFIO_FLOAT ? static_cast<const void*>(f) : d;
  EXPECT_EQ(grdSetStaticData(h, st, values), XFIO_OK);
  xfioFile* file = nullptr;
  EXPECT_EQ(grdFileCreate(path.c_str(), h, &file), XFIO_OK);
  EXPECT_EQ(grdWriteItemTimeStep(h, file, 0, values), XFIO_OK);
  grdFileClose(h, &file);
  grdHeaderDestroy(&h);
  // The file lives only as long as the caller's TempDir, so dir must outlast every use of the
  // path.
  return path;
}

// The two values of a block as doubles.
std::vector<double> Widen(int dataType, const std::vector<unsigned char>& block) {
  // The block must hold two values of the given type, 16 bytes for doubles. Any type other than
  // XFIO_FLOAT is read as double.
  std::vector<double> out;
  for (size_t i = 0; i < 2; ++i)
    out.push_back(dataType == XFIO_FLOAT ? reinterpret_cast<const float*>(block.data())[i]
                                         : reinterpret_cast<const double*>(block.data())[i]);
  return out;
}

TEST(XfioUnits, ConversionAppliesToValuesStatisticsAndReportedUnit) {
  for (const ConversionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case lets WriteCase reuse one file name. It is declared before the
    // Reader, so the file is closed before the folder is removed.
    TempDir dir;
    const std::string path = WriteCase(dir, c);
    Reader r(path);
    ASSERT_TRUE(r.ok());
    const double tolerance = 1e-5 * std::fabs(c.expected);
    // The float constant is widened rather than written as -1e30 in double, because the nearest
    // float differs from the nearest double and the exact comparison below would fail.
    const double deleteValue = c.dataType == XFIO_FLOAT ? static_cast<double>(kDeleteF) : kDeleteD;

    GrdItem* item = grdItemD(r.header, 1);
    EXPECT_EQ(grdSetItemUnitConversion(item, c.conversion, c.target), c.status);
    int32_t unit = 0;
    ASSERT_EQ(grdGetItemInfo(item, nullptr, nullptr, nullptr, &unit, nullptr, nullptr), XFIO_OK);
    EXPECT_EQ(unit, c.reportedUnit);
    // Room for two doubles; a float case fills only the first 8 bytes.
    std::vector<unsigned char> block(16);
    ASSERT_EQ(grdFindItemDynamic(r.header, r.file, 0, 1), XFIO_OK);
    ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, block.data()), XFIO_OK);
    std::vector<double> v = Widen(c.dataType, block);
    EXPECT_NEAR(v[0], c.expected, tolerance);
    EXPECT_EQ(v[1], deleteValue) << "delete values are never converted";
    double mn = 0, mx = 0;
    int count = 0;
    // With the delete value left out a single value remains, so minimum and maximum both equal the
    // converted value and the count is 1.
    ASSERT_EQ(grdGetItemStatsGlobal(item, &mn, &mx, &count), XFIO_OK);
    EXPECT_NEAR(mn, c.expected, tolerance);
    EXPECT_NEAR(mx, c.expected, tolerance);
    EXPECT_EQ(count, 1);

    // Static items convert the same way.
    ASSERT_EQ(grdFindItemStatic(r.header, r.file, 1), XFIO_OK);
    int error = -1;
    GrdStatic* st = grdStaticRead(r.file, &error);
    ASSERT_NE(st, nullptr);
    // The static item read from the file has its own item handle, so the conversion set on the
    // dynamic item does not cover it.
    EXPECT_EQ(grdSetItemUnitConversion(grdItemS(st), c.conversion, c.target), c.status);
    ASSERT_EQ(grdStaticGetData(st, block.data()), XFIO_OK);
    v = Widen(c.dataType, block);
    EXPECT_NEAR(v[0], c.expected, tolerance);
    EXPECT_EQ(v[1], deleteValue);
    grdStaticDestroy(&st);

    // Switching the conversion off gives the stored values again.
    ASSERT_EQ(grdSetItemUnitConversion(item, XFIO_CONVERT_NONE, 0), XFIO_OK);
    // Positions on step 0, item 1 again so that the same block is read a second time, now
    // unconverted.
    ASSERT_EQ(grdFindItemDynamic(r.header, r.file, 0, 1), XFIO_OK);
    ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, block.data()), XFIO_OK);
    EXPECT_NEAR(Widen(c.dataType, block)[0], c.stored, 1e-5 * std::fabs(c.stored));
  }
}

TEST(XfioUnits, UnknownConversionIsRefused) {
  TempDir dir;
  const std::string path = WriteCase(dir, kCases[0]);
  Reader r(path);
  // The file and item are valid here, so the conversion number 7 is the only reason to refuse. The
  // next call has a valid conversion but no item.
  EXPECT_EQ(grdSetItemUnitConversion(grdItemD(r.header, 1), 7, 0), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdSetItemUnitConversion(nullptr, XFIO_CONVERT_USER_UNIT, 0), XFIO_ERR_ARGUMENT);
}

TEST(XfioUnits, IntegerItemsAreNotConverted) {
  GrdHeader* h = nullptr;
  ASSERT_EQ(grdHeaderCreate(4, "", "", 1, 1, 1, &h), XFIO_OK);
  GrdItem* item = grdItemD(h, 1);
  ASSERT_EQ(grdSetItemInfo(h, item, kWaterLevel, "codes", kFeet, XFIO_INT32), XFIO_OK);
  // Feet to the user unit works for a float item, so XFIO_INT32 alone causes this refusal. It
  // answers with a units error, not an argument error.
  EXPECT_EQ(grdSetItemUnitConversion(item, XFIO_CONVERT_USER_UNIT, 0), XFIO_ERR_UNITS);
  int32_t unit = 0;
  grdGetItemInfo(item, nullptr, nullptr, nullptr, &unit, nullptr, nullptr);
  EXPECT_EQ(unit, kFeet) << "the reported unit stays that of the values";
  grdHeaderDestroy(&h);
}

// Reading in another value type: a double item into floats (and back), after the unit
// conversion; delete values map onto the other type's delete value.
TEST(XfioUnits, ReadTypeNarrowsDoublesAndWidensFloats) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The type in the file is stored, the requested one is read, with 0 meaning the stored type. The
  // status belongs to grdSetItemReadType. Index 1 holds the delete value in the floating point
  // cases, and the comparison loop relies on that position.
  struct Case {
    const char* name;
    int stored, read, status;
    double values[5];    // as written: feet
    double expected[5];  // as read, widened: metres (delete values are the read type's)
    int count;           // of the statistics: NaN and infinities do not count
    // Statistics stay in double whatever the read type. In the first case 10, 1e200 and -1e200
    // count, giving 3 and a minimum of -1e200 * 0.3048 = -3.048e199, although the values
    // themselves arrive as infinities because they exceed the float range. In the second only 10
    // and -2.5 count, and -2.5 * 0.3048 = -0.762.
    double minimum, maximum;
  } cases[] = {
      {"double as float",
       XFIO_DOUBLE,
       XFIO_FLOAT,
       XFIO_OK,
       {10.0, kDeleteD, 1e200, -1e200, nan},
       {3.048, static_cast<double>(kDeleteF), inf, -inf, nan},
       3,
       -3.048e199,
       3.048e199},
      {"float as double",
       XFIO_FLOAT,
       XFIO_DOUBLE,
       XFIO_OK,
       {10.0, static_cast<double>(kDeleteF), inf, -2.5, nan},
       {3.048, kDeleteD, inf, -0.762, nan},
       2,
       -0.762,
       3.048},
      {"double as its own type",
       XFIO_DOUBLE,
       0,
       XFIO_OK,
       {10.0, kDeleteD, 1e200, -1e200, nan},
       {3.048, kDeleteD, 3.048e199, -3.048e199, nan},
       3,
       -3.048e199,
       3.048e199},
      {"integers as float",
       XFIO_INT32,
       XFIO_FLOAT,
       XFIO_ERR_MISMATCH,
       {1, 2, 3, 4, 5},
       {1, 2, 3, 4, 5},
       5,
       1,
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("types.grd1");
    GrdHeader* h = nullptr;
    ASSERT_EQ(grdHeaderCreate(3, "", "", 1, 1, 1, &h), XFIO_OK);
    grdSetDeleteValFloat(h, kDeleteF);
    grdSetDeleteValDouble(h, kDeleteD);
    grdSetEqTimeAxis(h, kSecond, 0, 1, 0);
    GrdItem* st = nullptr;
    grdAddStaticItem(h, &st);
    // Sized for five of the widest type; floats and 32-bit integers use just the first 20 bytes.
    std::vector<unsigned char> block(5 * 8);
    for (int i = 0; i < 5; ++i) {
      if (c.stored == XFIO_DOUBLE) reinterpret_cast<double*>(block.data())[i] = c.values[i];
      if (c.stored == XFIO_FLOAT) reinterpret_cast<float*>(block.data())[i] = static_cast<float>(c.values[i]);
      if (c.stored == XFIO_INT32)
        reinterpret_cast<int32_t*>(block.data())[i] = static_cast<int32_t>(c.values[i]);
    }
    for (GrdItem* it : {grdItemD(h, 1), st}) {
      ASSERT_EQ(grdSetItemInfo(h, it, kWaterLevel, "v", c.stored == XFIO_INT32 ? kMeter : kFeet, c.stored),
                XFIO_OK);
      grdSetItemAxisEqD1(it, kMeter, 5, 0, 1);
    }
    grdSetStaticData(h, st, block.data());
    xfioFile* file = nullptr;
    ASSERT_EQ(grdFileCreate(path.c_str(), h, &file), XFIO_OK);
    ASSERT_EQ(grdWriteItemTimeStep(h, file, 0, block.data()), XFIO_OK);
    grdFileClose(h, &file);
    grdHeaderDestroy(&h);

    Reader r(path);
    ASSERT_TRUE(r.ok());
    int error = -1;
    ASSERT_EQ(grdFindItemStatic(r.header, r.file, 1), XFIO_OK);
    GrdStatic* staticItem = grdStaticRead(r.file, &error);
    ASSERT_NE(staticItem, nullptr);
    for (GrdItem* item : {grdItemD(r.header, 1), grdItemS(staticItem)}) {
      EXPECT_EQ(grdSetItemReadType(item, c.read), c.status);
      // A refused read type ends the checks for this item, but the loop goes on so that the static
      // item is tried and then destroyed.
      if (c.status != XFIO_OK) continue;
      grdSetItemUnitConversion(item, XFIO_CONVERT_USER_UNIT, 0);
      int dataType = 0;
      grdGetItemInfo(item, nullptr, nullptr, nullptr, nullptr, nullptr, &dataType);
      EXPECT_EQ(dataType, c.stored) << "the stored type is reported";
      double minimum = 0, maximum = 0;
      int count = 0;
      ASSERT_EQ(grdGetItemStatsGlobal(item, &minimum, &maximum, &count), XFIO_OK);
      EXPECT_EQ(count, c.count);
      EXPECT_NEAR(minimum, c.minimum, 1e-6 * std::fabs(c.minimum));
      EXPECT_NEAR(maximum, c.maximum, 1e-6 * std::fabs(c.maximum));
      // Space for five doubles plus one spare slot, filled with a marker. The first byte after the
      // values, at offset 20 for floats or 40 for doubles, must still hold it after the read.
      std::vector<unsigned char> out(6 * 8, 0xEE);
      if (item == grdItemS(staticItem)) {
        ASSERT_EQ(grdStaticGetData(staticItem, out.data()), XFIO_OK);
      } else {
        ASSERT_EQ(grdFindItemDynamic(r.header, r.file, 0, 1), XFIO_OK);
        ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, out.data()), XFIO_OK);
      }
      const int delivered = c.read ? c.read : c.stored;
      const size_t size = delivered == XFIO_FLOAT ? 4 : 8;
      EXPECT_EQ(out[5 * size], 0xEE) << "nothing written past the values";
      for (int i = 0; i < 5; ++i) {
        const double v = delivered == XFIO_FLOAT ? reinterpret_cast<const float*>(out.data())[i]
                                                 : reinterpret_cast<const double*>(out.data())[i];
        // NaN is unequal even to itself, so it needs its own test. Infinities and the delete value
        // must match exactly, since a tolerance scaled by them would be infinite or huge; the rest
        // may differ by rounding.
        if (std::isnan(c.expected[i]))
          EXPECT_TRUE(std::isnan(v)) << i;
        else if (std::isinf(c.expected[i]) || i == 1)
          EXPECT_EQ(v, c.expected[i]) << i;
        else
          EXPECT_NEAR(v, c.expected[i], 1e-6 * std::fabs(c.expected[i])) << i;
      }
    }
    grdStaticDestroy(&staticItem);
  }
}

}  // namespace
