/*
 * Drives CTqXYZData through files written into a temporary directory and checks the points, column
 * count, sampled lines, extremes and file names it reports after each read. A table of small texts
 * goes through one shared object, once plain and once encrypted, with the same expected result for
 * both. The remaining tests cover one matter each: marked lines, extremes, memory use, failures,
 * units, map projection and locale. Source units and the corner are set before the read, because
 * they shape the points it stores, while the geometry conversion works on points already read.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqChart/features/TqXYZData.h"
#include "TqPointFiles.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

// An expected point. In the cases below c is -1 when the file counts as three columns, and 0 when
// a four-column file has a line without its fourth number.
struct Point {
  double x, y, z, c;
};

struct ReadCase {
  const char* what;
  const char* text;
  // The expected GetColumnCount, which is -1 when the first line is empty.
  int columns;
  std::vector<Point> points;
  // The expected size of the file sample. It can exceed the number of points, since rejected lines
  // such as words or a lone x are sampled too.
  size_t sampleLines;
};

// Each case is read as a plain file and as an encrypted one, into one object
// in turn, so that every read also shows nothing of the one before stays.
const ReadCase kReadCases[] = {
    {"three columns", "1 2 3\n4 5 6\n", 3, {{1, 2, 3, -1}, {4, 5, 6, -1}}, 2},
    {"four columns; a later three-column line gets c 0",
     "1 2 3 7\n4 5 6\n",
     4,
     {{1, 2, 3, 7}, {4, 5, 6, 0}},
     2},
    {"a header of words is sampled, no point, and leaves the count to the next line",
     "x y z c\n1 2 3 4\n",
     4,
     {{1, 2, 3, 4}},
     2},
    {"an empty first line gives -1 and three columns", "\n1 2 3 9\n", -1, {{1, 2, 3, -1}}, 2},
    {"a repeat of an accepted line is skipped, not sampled",
     "1 2 3\n1 2 3\n4 5 6\n",
     3,
     {{1, 2, 3, -1}, {4, 5, 6, -1}},
     2},
    {"a repeat of a rejected line is kept", "1 2 3\nfoo\nfoo\n", 3, {{1, 2, 3, -1}}, 3},
    {"x alone is no point; a missing z is 0", "1 2 3\n5\n6 7\n", 3, {{1, 2, 3, -1}, {6, 7, 0, -1}}, 3},
    {"a last line without a line feed is read", "1 2 3\n4 5 6", 3, {{1, 2, 3, -1}, {4, 5, 6, -1}}, 2},
    {"carriage returns stay on the line and end the number",
     "1 2 3\r\n4.5 -5e1 +6\r\n",
     3,
     {{1, 2, 3, -1}, {4.5, -50, 6, -1}},
     2},
    {"non-finite numbers are not numbers", "1 2 3\nnan 1 2\n1 inf 2\n", 3, {{1, 2, 3, -1}}, 3},
};

void ExpectPoints(CTqXYZData& data, const ReadCase& c, const char* kind) {
  const std::vector<CTqZCPoint>& points = *data.GetData();
  // The sizes must agree before the loop indexes both vectors. A mismatch leaves only this helper,
  // so the calling test goes on with its next read.
  ASSERT_EQ(points.size(), c.points.size()) << c.what << " " << kind;
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_DOUBLE_EQ(points[i].x, c.points[i].x) << c.what << " " << kind << " " << i;
    EXPECT_DOUBLE_EQ(points[i].y, c.points[i].y) << c.what << " " << kind << " " << i;
    EXPECT_DOUBLE_EQ(points[i].z, c.points[i].z) << c.what << " " << kind << " " << i;
    EXPECT_DOUBLE_EQ(points[i].c, c.points[i].c) << c.what << " " << kind << " " << i;
  }
  EXPECT_EQ(data.GetColumnCount(), c.columns) << c.what << " " << kind;
  EXPECT_EQ(data.GetFileSample()->size(), c.sampleLines) << c.what << " " << kind;
}

TEST(XYZData, ReadsPlainAndEncryptedFilesAlike) {
  tqpoints::TempDir dir;
  CTqXYZData data;
  int n = 0;
  for (const ReadCase& c : kReadCases) {
    // The running number gives each case its own pair of files, while the data object stays the
    // same.
    const std::string name = std::to_string(n++);
    ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain(name + ".xyz", c.text).c_str()), 1) << c.what;
    ExpectPoints(data, c, "plain");
    ASSERT_EQ(data.ReadXYZfromTextFile(dir.Encrypted(name + ".exyz", c.text).c_str()), 1) << c.what;
    ExpectPoints(data, c, "encrypted");
  }
}

TEST(XYZData, MarkedLinesOfAnEncryptedFileAreLeftOut) {
  tqpoints::TempDir dir;
  CTqXYZData plain, encrypted;
  ASSERT_EQ(plain.ReadXYZfromTextFile(dir.Plain("a.xyz", "1 2 3\n4 5 6\n").c_str()), 1);
  // The mark stands once before and once after the numbers, so a line is dropped wherever it
  // carries the mark; either line would otherwise add a point at 9 9 9.
  ASSERT_EQ(encrypted.ReadXYZfromTextFile(
                dir.Encrypted("a.exyz", "/*TESQ*/ 9 9 9\n1 2 3\n9 9 9 /*TESQ*/\n4 5 6\n").c_str()),
            1);
  ASSERT_EQ(encrypted.GetData()->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ((*encrypted.GetData())[i].x, (*plain.GetData())[i].x);
    EXPECT_EQ((*encrypted.GetData())[i].z, (*plain.GetData())[i].z);
  }
}

TEST(XYZData, ExtremesAreThoseOfTheLastFileWithFlatOnesWidened) {
  tqpoints::TempDir dir;
  CTqXYZData data;
  // The wide range comes first: extremes that merely grew from read to read would still span -100
  // to 100 after the single point below.
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("wide.xyz", "-100 -100 -100 -5\n100 100 100 5\n").c_str()), 1);
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("one.xyz", "1 2 3\n").c_str()), 1);
  double min = 0, max = 0;
  // A single point has no extent, so x = 1 is widened by a half on each side to 0.5 and 1.5.
  data.GetXextreme(min, max);
  EXPECT_EQ(min, 0.5);
  EXPECT_EQ(max, 1.5);
  data.GetYextreme(min, max);
  EXPECT_EQ(min, 1.5);
  EXPECT_EQ(max, 2.5);
  data.GetZextreme(min, max);
  EXPECT_EQ(min, 2.5);
  EXPECT_EQ(max, 3.5);
  EXPECT_EQ(data.GetColumnCount(), 3) << "the count of the first file does not carry over";

  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("four.xyz", "1 2 3 -2\n4 5 6 8\n").c_str()), 1);
  // The c range comes from the fourth column, and ranges that are not flat, such as -2 to 8, are
  // left as they are.
  data.GetCextreme(min, max);
  EXPECT_EQ(min, -2);
  EXPECT_EQ(max, 8);
  data.GetXextreme(min, max);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 4);
}

TEST(XYZData, BlankLinesReserveNoPoints) {
  tqpoints::TempDir dir;
  CTqXYZData data;
  std::string text = "1 2 3\n";
  // The file has about 200000 lines but two points, so a reservation by line count would far
  // exceed the capacity allowed below.
  text.append(200000, '\n').append("4 5 6\n");
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("blank.xyz", text).c_str()), 1);
  ASSERT_EQ(data.GetData()->size(), 2u);
  EXPECT_LT(data.GetData()->capacity(), 100u);
}

TEST(XYZData, FailuresAndFileNames) {
  tqpoints::TempDir dir;
  CTqXYZData data;
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("a.xyz", "1 2 3\n").c_str()), 1);
  const std::string missing = (dir.Path() / "missing.xyz").string();
  EXPECT_EQ(data.ReadXYZfromTextFile(missing.c_str()), 0);
  EXPECT_TRUE(data.GetData()->empty()) << "the points are emptied before the size is asked";
  // The name is kept even though the read failed: 1 asks for the whole path, 0 for its last part.
  EXPECT_EQ(data.GetFileName(1), CString(missing.c_str()));
  EXPECT_EQ(data.GetFileName(0), CString("missing.xyz"));

  CTqXYZData windows;
  // The result is not checked, because only the name matters here: backslashes must also separate
  // the last part.
  windows.ReadXYZfromTextFile("C:\\data\\survey\\depths.xyz");
  EXPECT_EQ(windows.GetFileName(0), CString("depths.xyz"));
}

TEST(XYZData, ZGoesIntoTheUserUnitAndPointsAreConverted) {
  tqpoints::TempDir dir;
  CTqXYZData data;
  data.SetSourceUnits(1001, 1002);  // kilometres, millimetres
  // The corner is added after the conversion to metres: x = 1 km becomes 1000 + 10 = 1010, whereas
  // adding it first would give 11000.
  data.SetLowerLefthandCorner(CTqPoint(10, 20));
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("a.xyz", "1 2 2500\n").c_str()), 1);
  const CTqZCPoint& p = data.GetData()->front();
  EXPECT_NEAR(p.x, 1010, 1e-9);
  EXPECT_NEAR(p.y, 2020, 1e-9);
  EXPECT_NEAR(p.z, 2.5, 1e-9);  // the user unit of the z item is the metre
}

TEST(XYZData, GeometryConversionMovesXYAndKeepsZAndC) {
  tqpoints::TempDir dir;
  CTqXYZData data;
  // Longitude 9 is the central meridian of UTM zone 32, so both points get the easting 500000, and
  // latitude 0 gets the northing 0.
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("a.xyz", "9 0 5 1\n9 1 5 2\n").c_str()), 1);
  // Copied before any conversion, so that both transformation modes start from the same longitudes
  // and latitudes.
  CTqXYZData area(data);
  const CString longLat = CTqMapProjection::IDtoProjectionString(4);
  data.ConvertGeometry(longLat, "UTM-32", CTqSpatialData::E_FULL_DATUM_TRANSFORMATION, 0.01);
  area.ConvertGeometry(longLat, "UTM-32", CTqSpatialData::E_AREA_REPROJECT_TRANSFORMATION, 0.01);
  for (CTqXYZData* d : {&data, &area}) {
    const std::vector<CTqZCPoint>& points = *d->GetData();
    EXPECT_NEAR(points[0].x, 500000, 1);
    EXPECT_NEAR(points[0].y, 0, 1);
    // The tolerance leaves room for the UTM scale factor 0.9996, which shortens the degree by
    // about 44 m.
    EXPECT_NEAR(points[1].y, 110574, 100);  // one degree of latitude
    EXPECT_EQ(points[1].z, 5);
    EXPECT_EQ(points[1].c, 2);
    double min = 0, max = 0;
    d->GetXextreme(min, max);
    EXPECT_NEAR(min, 499999.5, 1) << "a flat x range is widened";
    EXPECT_NEAR(max, 500000.5, 1);
    d->GetZextreme(min, max);
    EXPECT_EQ(min, 4.5);
    EXPECT_EQ(max, 5.5);
  }
}

TEST(XYZData, DecimalPointsUnderADecimalCommaLocale) {
  tqpoints::TempDir dir;
  // Both files are written before the locale changes, so their text has decimal points.
  const std::string plain = dir.Plain("a.xyz", "1.5 2.25 3.75 0.5\n");
  const std::string encrypted = dir.Encrypted("a.exyz", "1.5 2.25 3.75 0.5\n");
  tqpoints::GermanLocale german;
  if (!german.ok()) GTEST_SKIP() << "no German locale could be made";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  // Shows that the locale is really in force; otherwise the reads below would prove nothing. A
  // parser that followed it would stop at the point and read 1.5 as 1.
  ASSERT_STREQ(buffer, "1,5") << "the locale writes a decimal comma";
  for (const std::string& path : {plain, encrypted}) {
    CTqXYZData data;
    ASSERT_EQ(data.ReadXYZfromTextFile(path.c_str()), 1);
    ASSERT_EQ(data.GetData()->size(), 1u) << path;
    const CTqZCPoint& p = data.GetData()->front();
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, 2.25);
    EXPECT_EQ(p.z, 3.75);
    EXPECT_EQ(p.c, 0.5);
  }
}

}  // namespace
