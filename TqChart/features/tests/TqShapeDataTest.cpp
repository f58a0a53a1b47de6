// Shape data: shapefiles written through shapelib read back with their
// attributes and projection, corrupt files, xyz point files and units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "TqChart/features/TqShapeData.h"
#include "TqChart/features/TqShapeGUIData.h"
#include "TqChart/foundation/TqPresentation.h"
#include "TqShapeTestFiles.h"
#include "platform/core/PathUtil.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "suite/TqCart/TqMapProjection.h"

using tqshape::Column;
using tqshape::Entity;

namespace {

// The z extremes hold this value as long as nothing has widened them, which is how a test sees
// that no z was read.
constexpr double kUnset = -1e-155;

// A two-part polyline (parts at vertices 0 and 3 of 5) and a one-part one.
std::vector<Entity> Polylines() {
  // The braces hold x, y, z and the part starts. Read back, the two entities give three records:
  // vertices 0 to 2 and 3 to 4 of the first, and the whole second.
  return {{{0, 1, 2, 10, 11}, {0, 1, 0, 5, 6}, {}, {0, 3}}, {{20, 21}, {20, 22}, {}, {0}}};
}

// A square with a square hole, rings closed by repeating their first vertex.
std::vector<Entity> PolygonWithHole(bool withZ) {
  // The outer ring runs clockwise and the hole counterclockwise, as shapefiles tell them apart.
  // The hole starts at vertex 5.
  Entity e{{0, 0, 10, 10, 0, 2, 4, 4, 2, 2}, {0, 10, 10, 0, 0, 2, 2, 4, 4, 2}, {}, {0, 5}};
  if (withZ) e.z.assign(10, 7.0);
  return {e};
}

// Row i holds item i padded with blanks, 100 + i and 1.5 + i. The blanks show whether the text is
// trimmed, and the mixed case of Code whether names are matched without regard to case.
std::vector<Column> Attributes(int rows) {
  Column name{"NAME", FTString, 16, 0, {}}, code{"Code", FTInteger, 6, 0, {}},
      depth{"DEPTH", FTDouble, 12, 3, {}};
  for (int i = 0; i < rows; ++i) {
    name.values.push_back("  item " + std::to_string(i) + "  ");
    code.values.push_back(std::to_string(100 + i));
    depth.values.push_back(std::to_string(1.5 + i));
  }
  return {name, code, depth};
}

struct Record {
  CTqShapeData::EType type;
  std::vector<double> x, y;
};

// Compares records in file order and vertices exactly, without tolerance. An ASSERT that fails
// here leaves this helper and not the calling test.
void ExpectRecords(CTqShapeData& data, const std::vector<Record>& expected) {
  ASSERT_EQ(data.GetShapeCount(), static_cast<long>(expected.size()));
  for (size_t k = 0; k < expected.size(); ++k) {
    CTqShape* shape = data.GetShape(static_cast<long>(k));
    EXPECT_EQ(data.GetType(shape), expected[k].type) << k;
    ASSERT_EQ(data.GetVertexCount(shape), static_cast<long>(expected[k].x.size())) << k;
    for (size_t i = 0; i < expected[k].x.size(); ++i) {
      double x = 0, y = 0;
      data.GetVertex(shape, static_cast<long>(i), x, y);
      EXPECT_EQ(x, expected[k].x[i]) << k << "/" << i;
      EXPECT_EQ(y, expected[k].y[i]) << k << "/" << i;
    }
  }
}

}  // namespace

// Every ring or line part becomes a record of its own; a hole is a polygon like its outer ring.
// The point with z = 9 comes back as 5,6 alone.
TEST(TqShapeData, GeometryOfEachKindReadsBackPartByPart) {
  using E = CTqShapeData::EType;
  struct Case {
    const char* name;
    int type;
    std::vector<Entity> entities;
    std::vector<Record> expected;
  };
  const std::vector<Case> cases = {
      {"points",
       SHPT_POINT,
       {{{1}, {2}, {}, {}}, {{3}, {4}, {}, {}}},
       {{E::E_POINT, {1}, {2}}, {E::E_POINT, {3}, {4}}}},
      {"points with z", SHPT_POINTZ, {{{5}, {6}, {9}, {}}}, {{E::E_POINT, {5}, {6}}}},
      {"multi-part polylines",
       SHPT_ARC,
       Polylines(),
       {{E::E_POLYLINE, {0, 1, 2}, {0, 1, 0}},
        {E::E_POLYLINE, {10, 11}, {5, 6}},
        {E::E_POLYLINE, {20, 21}, {20, 22}}}},
      {"polygon with a hole",
       SHPT_POLYGON,
       PolygonWithHole(false),
       {{E::E_POLYGON, {0, 0, 10, 10, 0}, {0, 10, 10, 0, 0}},
        {E::E_POLYGON, {2, 4, 4, 2, 2}, {2, 2, 4, 4, 2}}}},
      {"polygon with z and a hole",
       SHPT_POLYGONZ,
       PolygonWithHole(true),
       {{E::E_POLYGON, {0, 0, 10, 10, 0}, {0, 10, 10, 0, 0}},
        {E::E_POLYGON, {2, 4, 4, 2, 2}, {2, 2, 4, 4, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = tqshape::TempBase("kinds");
    ASSERT_TRUE(tqshape::WriteShapefile(base, c.type, c.entities));
    CTqShapeData data;
    EXPECT_EQ(data.ReadShapeFile((base + ".shp").c_str()), 1);
    ExpectRecords(data, c.expected);
    for (CTqShape* shape : data.GetData()) {
      EXPECT_EQ(data.GetAttribDefined(shape), 0);
      EXPECT_EQ(data.GetAttribType(shape), DBFFieldType(3));
    }
    // The bounds start far outside the data and reversed, so the first y replaces both. The range
    // kept by the object must match the one found from the expected vertices.
    double lowest = 1e300, highest = -1e300;
    for (const Record& r : c.expected)
      for (double x : r.y) lowest = std::min(lowest, x), highest = std::max(highest, x);
    double y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    data.GetYextreme(y0, y1);
    data.GetZextreme(z0, z1);
    EXPECT_EQ(y0, lowest);
    EXPECT_EQ(y1, highest);
    EXPECT_EQ(z0, kUnset);  // z values of the file are not read
    EXPECT_EQ(z1, kUnset);
  }
}

// Multipoints are not turned into records, and a file without entities counts as a failed read, so
// both return 0.
TEST(TqShapeData, KindsWithoutRecordsReadNothing) {
  const std::string base = tqshape::TempBase("multipoint");
  ASSERT_TRUE(tqshape::WriteShapefile(base, SHPT_MULTIPOINT, {{{1, 2}, {3, 4}, {}, {}}}));
  const std::string empty = tqshape::TempBase("empty");
  ASSERT_TRUE(tqshape::WriteShapefile(empty, SHPT_ARC, {}));
  CTqShapeData data;
  EXPECT_EQ(data.ReadShapeFile((base + ".shp").c_str()), 0);
  EXPECT_EQ(data.ReadShapeFile((empty + ".shp").c_str()), 0);
  EXPECT_EQ(data.GetShapeCount(), 0);
  EXPECT_EQ(data.GetFileName(1), (empty + ".shp").c_str());  // set as soon as the file opened
  EXPECT_EQ(data.ReadShapeFile((base + ".missing").c_str()), 0);
}

// A field is found by name in either case or by a number from 1. Asked by name, the object keeps
// the name as asked (name); asked by number, it takes the name from the table (NAME).
TEST(TqShapeData, AttributeColumnsByNameAndNumber) {
  const std::string base = tqshape::TempBase("attributes");
  ASSERT_TRUE(tqshape::WriteShapefile(base, SHPT_ARC, Polylines(), Attributes(2)));
  const std::string path = base + ".shp";
  struct Case {
    const char* field;
    int number;
    DBFFieldType type;
    const char* fieldName;
  };
  const Case cases[] = {{"name", 0, FTString, "name"},
                        {nullptr, 1, FTString, "NAME"},
                        {"CODE", 0, FTInteger, "CODE"},
                        {nullptr, 3, FTDouble, "DEPTH"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fieldName);
    CTqShapeData data;
    // The conversion applies to the double column: row 0 holds 1.5, so (1.5 - 32) * 5 / 9 =
    // -16.94. The integer 100 + i comes back as stored, and the text without its blanks.
    data.SetItemTypeAndUnit(100006, 2801);  // degrees Fahrenheit into Celsius: doubles only
    const int read = c.field ? data.ReadShapeAndDbfFile(path.c_str(), c.field)
                             : data.ReadShapeAndDbfFile(path.c_str(), c.number);
    ASSERT_EQ(read, 1);
    EXPECT_EQ(data.GetFieldName(), c.fieldName);
    ASSERT_EQ(data.GetShapeCount(), 3);
    // The two parts of the first entity carry its attribute.
    const int entityOf[3] = {0, 0, 1};
    for (int k = 0; k < 3; ++k) {
      CTqShape* shape = data.GetShape(k);
      EXPECT_EQ(data.GetAttribType(shape), c.type);
      EXPECT_EQ(data.GetAttribDefined(shape), 1);
      const int i = entityOf[k];
      if (c.type == FTString) {
        EXPECT_EQ(data.GetAttribString(shape), ("item " + std::to_string(i)).c_str());
      } else if (c.type == FTInteger) {
        EXPECT_EQ(data.GetAttribInteger(shape), 100 + i);
      } else {
        EXPECT_NEAR(data.GetAttribDouble(shape), (1.5 + i - 32) * 5 / 9, 1e-12);
      }
    }
  }
}

// Entity i takes record i: records beyond the entities are not used, and an
// entity beyond the records gets an empty or zero attribute.
TEST(TqShapeData, TablesOfAnotherLengthAttributeByPosition) {
  // The file has two entities. With 0 rows neither has a record, with 1 the second has none, with
  // 4 the last two rows go unused.
  for (int rows : {0, 1, 4}) {
    SCOPED_TRACE(rows);
    const std::string base = tqshape::TempBase("rows");
    ASSERT_TRUE(tqshape::WriteShapefile(base, SHPT_ARC, Polylines(), Attributes(rows)));
    const std::string path = base + ".shp";
    for (const auto& [field, type] :
         {std::pair{"NAME", FTString}, {"CODE", FTInteger}, {"DEPTH", FTDouble}}) {
      SCOPED_TRACE(field);
      CTqShapeData data;
      ASSERT_EQ(data.ReadShapeAndDbfFile(path.c_str(), field), 1);
      ASSERT_EQ(data.GetShapeCount(), 3);
      const int entityOf[3] = {0, 0, 1};
      for (int k = 0; k < 3; ++k) {
        CTqShape* shape = data.GetShape(k);
        const int i = entityOf[k];
        const bool recorded = i < rows;
        // Defined means that the column was read, so it is 1 even for an entity without a record;
        // the value is then empty or 0.
        EXPECT_EQ(data.GetAttribDefined(shape), 1);
        ASSERT_EQ(data.GetAttribType(shape), type);
        if (type == FTString)
          EXPECT_EQ(data.GetAttribString(shape), recorded ? ("item " + std::to_string(i)).c_str() : "");
        else if (type == FTInteger)
          EXPECT_EQ(data.GetAttribInteger(shape), recorded ? 100 + i : 0);
        else
          EXPECT_EQ(data.GetAttribDouble(shape), recorded ? 1.5 + i : 0.0);
      }
    }
  }
}

TEST(TqShapeData, UnknownFieldsFailAndClearTheNames) {
  const std::string base = tqshape::TempBase("fields");
  ASSERT_TRUE(
      tqshape::WriteShapefile(base, SHPT_POINT, {{{1}, {2}, {}, {}}}, {{"V", FTInteger, 4, 0, {"7"}}}));
  const std::string path = base + ".shp";
  CTqShapeData data;
  ASSERT_EQ(data.ReadShapeAndDbfFile(path.c_str(), "V"), 1);
  EXPECT_EQ(data.GetFileName(0), PathFindFileNameA(path.c_str()));
  EXPECT_EQ(data.GetFileName(1), path.c_str());
  // The failed read clears the field name and path stored by the read before, but leaves its
  // record.
  EXPECT_EQ(data.ReadShapeAndDbfFile(path.c_str(), "W"), 0);
  EXPECT_EQ(data.GetFieldName(), "");
  EXPECT_EQ(data.GetFileName(1), "");
  // The table has one column and numbers start at 1, so 0 and 2 lie just outside the range.
  EXPECT_EQ(data.ReadShapeAndDbfFile(path.c_str(), 0), 0);
  EXPECT_EQ(data.ReadShapeAndDbfFile(path.c_str(), 2), 0);
  EXPECT_EQ(data.GetShapeCount(), 1);  // only the first read added
  // Without an attribute table.
  std::filesystem::remove(base + ".dbf");
  // Column 1 exists in the table just removed, so its absence alone makes this read fail.
  EXPECT_EQ(data.ReadShapeAndDbfFile(path.c_str(), 1), 0);
}

// The second file adds its point behind the first and widens the extremes to x -3 to 1 and y 2 to
// 8. Empty removes the records but not these ranges.
TEST(TqShapeData, ReadsAppendAndEmptyKeepsTheExtremes) {
  const std::string a = tqshape::TempBase("first"), b = tqshape::TempBase("second");
  ASSERT_TRUE(tqshape::WriteShapefile(a, SHPT_POINT, {{{1}, {2}, {}, {}}}));
  ASSERT_TRUE(tqshape::WriteShapefile(b, SHPT_POINT, {{{-3}, {8}, {}, {}}}));
  CTqShapeData data;
  ASSERT_EQ(data.ReadShapeFile((a + ".shp").c_str()), 1);
  ASSERT_EQ(data.ReadShapeFile((b + ".shp").c_str()), 1);
  ExpectRecords(data, {{CTqShapeData::E_POINT, {1}, {2}}, {CTqShapeData::E_POINT, {-3}, {8}}});
  // An index one past the last or below 0 gives null.
  EXPECT_EQ(data.GetShape(2), nullptr);
  EXPECT_EQ(data.GetShape(-1), nullptr);
  data.Empty();
  EXPECT_EQ(data.GetShapeCount(), 0);
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  data.GetXextreme(x0, x1);
  data.GetYextreme(y0, y1);
  EXPECT_EQ(x0, -3);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(y0, 2);
  EXPECT_EQ(y1, 8);
}

TEST(TqShapeData, ProjectionFileNextToTheShapefile) {
  const std::string base = tqshape::TempBase("projected");
  ASSERT_TRUE(tqshape::WriteShapefile(base, SHPT_POINT, {{{1000}, {2000}, {}, {}}}));
  const CString utm = CTqMapProjection("UTM-32").GetProjectionString();
  tqshape::WriteText(base + ".prj", std::string(utm) + "\nsecond line is not read\n");
  CTqShapeData data;
  CString projection = "kept";
  // The extension of the path is replaced by .prj, so the path of the table finds the same file as
  // that of the shapefile.
  EXPECT_EQ(data.ReadAttachedProjectionFile((base + ".dbf").c_str(), projection), 1);
  EXPECT_EQ(projection, utm);
  ASSERT_EQ(data.ReadShapeFile((base + ".shp").c_str()), 1);
  EXPECT_EQ(data.GetSourceProjection(), utm);

  // An unreadable projection file leaves the projection as it was.
  tqshape::WriteText(base + ".prj", "no projection\n");
  projection = "kept";
  EXPECT_EQ(data.ReadAttachedProjectionFile((base + ".shp").c_str(), projection), 0);
  EXPECT_EQ(projection, "kept");
  tqshape::WriteText(base + ".prj", "");
  EXPECT_EQ(data.ReadAttachedProjectionFile((base + ".shp").c_str(), projection), 0);
}

// Each case takes a sound shapefile and damages it in one place, so a failure has that one cause.
// The first entity has five points and parts at 0 and 3. Setting the second start, 4 bytes after
// the first, to 0 makes it equal to the first start; 9 lies beyond the five points.
TEST(TqShapeData, CorruptShapefilesFailCleanly) {
  using tqshape::PatchInt;
  struct Case {
    const char* name;
    void (*corrupt)(const std::string& base);
  };
  const Case cases[] = {
      {"record offset beyond the file",
       [](const std::string& b) { PatchInt(b + ".shx", tqshape::kIndexFirstOffset, 0x00FFFFFF, true); }},
      {"record length beyond the file",
       [](const std::string& b) { PatchInt(b + ".shx", tqshape::kIndexFirstLength, 0x00FFFFFF, true); }},
      {"negative part count",
       [](const std::string& b) { PatchInt(b + ".shp", tqshape::kFirstPartCount, -1, false); }},
      {"huge part count",
       [](const std::string& b) { PatchInt(b + ".shp", tqshape::kFirstPartCount, 0x7FFFFFFF, false); }},
      {"negative point count",
       [](const std::string& b) { PatchInt(b + ".shp", tqshape::kFirstPointCount, -5, false); }},
      {"huge point count",
       [](const std::string& b) { PatchInt(b + ".shp", tqshape::kFirstPointCount, 0x7FFFFFFF, false); }},
      {"parts out of order",
       [](const std::string& b) { PatchInt(b + ".shp", tqshape::kFirstPartStarts + 4, 0, false); }},
      {"part start beyond the points",
       [](const std::string& b) { PatchInt(b + ".shp", tqshape::kFirstPartStarts + 4, 9, false); }},
      {"negative part start",
       [](const std::string& b) { PatchInt(b + ".shp", tqshape::kFirstPartStarts, -3, false); }},
      {"geometry file cut short", [](const std::string& b) { tqshape::Truncate(b + ".shp", 150); }},
      {"index cut short", [](const std::string& b) { tqshape::Truncate(b + ".shx", 60); }},
      {"huge index length", [](const std::string& b) { PatchInt(b + ".shx", 24, 0x7FFFFFFF, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = tqshape::TempBase("corrupt");
    ASSERT_TRUE(tqshape::WriteShapefile(base, SHPT_ARC, Polylines(), Attributes(2)));
    c.corrupt(base);
    const std::string path = base + ".shp";
    CTqShapeData data;
    // The written x values run from 0 to 21, so starting the range at 100 shows widening by a
    // single vertex.
    data.ScanMinMax(100, 100, kUnset);
    EXPECT_EQ(data.ReadShapeAndDbfFile(path.c_str(), "NAME"), 0);
    // The second entity is undamaged in several cases, but no record is kept at all: a read
    // succeeds as a whole or adds nothing.
    EXPECT_EQ(data.GetShapeCount(), 0);
    double x0 = 0, x1 = 0;
    data.GetXextreme(x0, x1);
    EXPECT_EQ(x0, 100);  // a failed read widens nothing
    EXPECT_EQ(x1, 100);
    // The geometry alone is refused as well, so the failure does not come from the attribute
    // table.
    EXPECT_EQ(data.ReadShapeFile(path.c_str()), 0);
  }
}

// Comma, semicolon, blank and tab all separate numbers, and a line gives a point when it has three
// of them. The third becomes the attribute: for the first line (3 - 32) * 5 / 9 = -16.11. Text
// after the third number is passed over, and the last line counts without a line feed.
TEST(TqShapeData, XyzLinesGiveAttributedPoints) {
  const std::string path = tqshape::TempBase("points") + ".xyz";
  tqshape::WriteText(path,
                     "1,2;3\n"
                     "4 5\n"   // two numbers: no point, the next line read from its start
                     "6 7 \n"  // a blank after the second number: no z from the next line
                     "8\t9\t10 rest\n"
                     "station A\n"  // no numbers: passed over
                     "11;12;13");
  CTqShapeData data;
  data.SetItemTypeAndUnit(100006, 2801);
  ASSERT_EQ(data.ReadXyzFile(path.c_str()), 1);
  ExpectRecords(data, {{CTqShapeData::E_POINT, {1}, {2}},
                       {CTqShapeData::E_POINT, {8}, {9}},
                       {CTqShapeData::E_POINT, {11}, {12}}});
  const double z[3] = {3, 10, 13};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(data.GetAttribType(data.GetShape(k)), FTDouble);
    EXPECT_NEAR(data.GetAttribDouble(data.GetShape(k)), (z[k] - 32) * 5 / 9, 1e-12);
  }
  EXPECT_EQ(data.GetFileName(1), "");  // xyz reads leave the file name
  EXPECT_EQ(data.ReadXyzFile(""), 0);
  EXPECT_EQ(data.ReadXyzFile((path + ".missing").c_str()), 0);
}

TEST(TqShapeData, DecimalsUnderADecimalCommaLocale) {
  const std::string xyz = tqshape::TempBase("decimals") + ".xyz";
  tqshape::WriteText(xyz, "1.5 2.25 3.75\n");
  const std::string base = tqshape::TempBase("decimals");
  ASSERT_TRUE(tqshape::WriteShapefile(base, SHPT_ARC, Polylines(), Attributes(2)));
  // Both files are written first: Attributes uses std::to_string, which follows the locale and
  // would put a comma into the table. The reads then have to take the point as decimal mark
  // whatever the locale says.
  CTqDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  CTqShapeData points;
  ASSERT_EQ(points.ReadXyzFile(xyz.c_str()), 1);
  ExpectRecords(points, {{CTqShapeData::E_POINT, {1.5}, {2.25}}});
  EXPECT_EQ(points.GetAttribDouble(points.GetShape(0)), 3.75);
  CTqShapeData lines;
  ASSERT_EQ(lines.ReadShapeAndDbfFile((base + ".shp").c_str(), "DEPTH"), 1);
  EXPECT_EQ(lines.GetAttribDouble(lines.GetShape(0)), 1.5);
}

// The units act on reading, so each setter comes before the read it is meant for. The reads append
// to one object: shapes 0, 1 and 2 show the three settings. With kilometres 1 2 becomes 1000 2000.
TEST(TqShapeData, AxisAndAttributeUnits) {
  CTqShapeData data;
  data.SetAxisLengthUnit(1001);  // kilometres into metres
  const std::string path = tqshape::TempBase("km") + ".xyz";
  tqshape::WriteText(path, "1 2 3\n");
  ASSERT_EQ(data.ReadXyzFile(path.c_str()), 1);
  double x = 0, y = 0;
  data.GetVertex(data.GetShape(0), 0, x, y);
  EXPECT_DOUBLE_EQ(x, 1000);
  EXPECT_DOUBLE_EQ(y, 2000);
  data.SetAxisLengthUnit(2401);           // a degree is no length: the factor stays
  data.SetItemTypeAndUnit(100006, 1000);  // a metre is no temperature: no conversion
  ASSERT_EQ(data.ReadXyzFile(path.c_str()), 1);
  data.GetVertex(data.GetShape(1), 0, x, y);
  // Both unsuitable units were refused: x still has the factor 1000, and the attribute is the 3 of
  // the file.
  EXPECT_DOUBLE_EQ(x, 1000);
  EXPECT_EQ(data.GetAttribDouble(data.GetShape(1)), 3);
  // Unit 0 removes the factor, so x is 1 as in the file.
  data.SetAxisLengthUnit(0);
  ASSERT_EQ(data.ReadXyzFile(path.c_str()), 1);
  data.GetVertex(data.GetShape(2), 0, x, y);
  EXPECT_EQ(x, 1);
}

TEST(TqShapeData, DrawableDataMakeDrawableRecords) {
  const std::string base = tqshape::TempBase("drawable");
  ASSERT_TRUE(tqshape::WriteShapefile(base, SHPT_POLYGON, PolygonWithHole(false)));
  CTqShapeGUIData data;
  EXPECT_EQ(data.GetFront(), nullptr);
  EXPECT_EQ(data.GetStyle(), nullptr);
  ASSERT_EQ(data.ReadShapeFile((base + ".shp").c_str()), 1);
  ASSERT_NE(data.GetFront(), nullptr);
  EXPECT_EQ(data.GetType(data.GetFront()), CTqShapeData::E_POLYGON);
  // The style's title follows from the kind of the records read.
  EXPECT_EQ(data.GetStyle()->GetTitle(), "Shape Polygons");
  // Record 1 is the hole, with its first vertex repeated at the end: four corners, five vertices.
  EXPECT_EQ(data.GetVertexCount(data.GetShape(1)), 5);
}
