#include <gtest/gtest.h>
#include <shapefil.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqVertexElement.h"
#include "TqIsolineTestOverlay.h"
#include "platform/core/MessageBox.h"
#include "platform/core/tests/TestScratch.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

using isoline_test::OnChart;
using isoline_test::Segment;

// A file of the run's own folder, which goes with the run.
std::string TempPath(const std::string& name) { return (tqtest::RunFolder() / name).string(); }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Level 5: the closed unit square, level 7: an open line of three vertices,
// level 9: a line whose inner vertex (1, 0) equals its last one.
void MakeLines(OnChart& t, const std::vector<float>& levels = {5.0f, 7.0f, 9.0f}) {
  t.overlay.SetSegments({
      {0, 0, 0, 1, 0},
      {0, 1, 0, 1, 1},
      {0, 1, 1, 0, 1},
      {0, 0, 1, 0, 0},
      {1, 2, 2, 3, 2},
      {1, 3, 2, 3, 3},
      {2, 0, 0, 1, 0},
      {2, 1, 0, 1, 1},
      {2, 1, 1, 0, 1},
      {2, 0, 1, 1, 0},
  });
  t.overlay.CreateIsolines(CTqRectangle(-1, -1, 4, 4), levels);
  t.overlay.ConnectIsolines();
}

struct Shape {
  std::vector<double> x, y;
};

std::vector<Shape> ReadShapes(const std::string& path) {
  std::vector<Shape> shapes;
  SHPHandle shp = SHPOpen(path.c_str(), "rb");
  if (!shp) return shapes;
  int count = 0, type = 0;
  SHPGetInfo(shp, &count, &type, nullptr, nullptr);
  EXPECT_EQ(type, SHPT_ARC);
  for (int i = 0; i < count; ++i) {
    SHPObject* o = SHPReadObject(shp, i);
    EXPECT_EQ(o->nParts, 1);
    shapes.push_back({std::vector<double>(o->padfX, o->padfX + o->nVertices),
                      std::vector<double>(o->padfY, o->padfY + o->nVertices)});
    SHPDestroyObject(o);
  }
  SHPClose(shp);
  return shapes;
}

std::vector<double> ReadLevels(const std::string& dbfPath) {
  std::vector<double> levels;
  DBFHandle dbf = DBFOpen(dbfPath.c_str(), "rb");
  if (!dbf) return levels;
  char name[12] = {};
  int width = 0, decimals = 0;
  EXPECT_EQ(DBFGetFieldInfo(dbf, 0, name, &width, &decimals), FTDouble);
  EXPECT_STREQ(name, "Iso Depth");
  EXPECT_EQ(width, 25);
  EXPECT_EQ(decimals, 10);
  for (int i = 0; i < DBFGetRecordCount(dbf); ++i) levels.push_back(DBFReadDoubleAttribute(dbf, i, 0));
  DBFClose(dbf);
  return levels;
}

TEST(IsolineExport, XyzLinesEndEachPolylineWithFlagZero) {
  OnChart t;
  MakeLines(t);
  const std::string path = TempPath("lines.xyz");
  t.overlay.WriteXYZFile(CString(path.c_str()));
  EXPECT_EQ(ReadText(path),
            "0.000000 0.000000 5.000000 1\n"
            "1.000000 0.000000 5.000000 1\n"
            "1.000000 1.000000 5.000000 1\n"
            "0.000000 1.000000 5.000000 1\n"
            "0.000000 0.000000 5.000000 0\n"
            "2.000000 2.000000 7.000000 1\n"
            "3.000000 2.000000 7.000000 1\n"
            "3.000000 3.000000 7.000000 0\n"
            // The inner (1, 0) equals the last vertex and still continues the line.
            "0.000000 0.000000 9.000000 1\n"
            "1.000000 0.000000 9.000000 1\n"
            "1.000000 1.000000 9.000000 1\n"
            "0.000000 1.000000 9.000000 1\n"
            "1.000000 0.000000 9.000000 0\n");
}

TEST(IsolineExport, NumbersIgnoreTheHostLocale) {
  OnChart t;
  MakeLines(t, {5.5f, 7.25f, 9.75f});
  const std::string base = TempPath("comma");
  {
    CTqDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    t.overlay.WriteXYZFile(CString((base + ".xyz").c_str()));
    t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
  }
  EXPECT_EQ(ReadText(base + ".xyz").substr(0, 58),
            "0.000000 0.000000 5.500000 1\n"
            "1.000000 0.000000 5.500000 1\n");
  EXPECT_EQ(ReadLevels(base + ".dbf"), (std::vector<double>{5.5, 7.25, 9.75}));
}

TEST(IsolineExport, ShapefileHoldsOneArcPerPolylineWithItsLevel) {
  OnChart t;
  MakeLines(t);
  const std::string base = TempPath("lines");
  t.overlay.WriteShapeFile(CString((base + ".SHP").c_str()));  // the extension in any case
  const std::vector<Shape> shapes = ReadShapes(base + ".SHP");
  ASSERT_EQ(shapes.size(), 3u);
  // The closed square repeats its first vertex.
  EXPECT_EQ(shapes[0].x, (std::vector<double>{0, 1, 1, 0, 0}));
  EXPECT_EQ(shapes[0].y, (std::vector<double>{0, 0, 1, 1, 0}));
  EXPECT_EQ(shapes[1].x, (std::vector<double>{2, 3, 3}));
  EXPECT_EQ(shapes[2].x.size(), 5u);
  EXPECT_EQ(ReadLevels(base + ".dbf"), (std::vector<double>{5, 7, 9}));
  const CTqMapProjection projection(t.overlay.GetMapProjectionForTest());
  EXPECT_EQ(ReadText(base + ".prj"), std::string(projection.GetProjectionString()));
}

// Lines without geo-information get no ".prj" (an empty one is no projection
// any reader accepts), and a second export without it removes the stale one.
TEST(IsolineExport, NoProjectionFileWithoutGeoInformation) {
  OnChart t;
  MakeLines(t);
  const std::string base = TempPath("local");
  t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
  ASSERT_TRUE(Exists(base + ".prj"));
  for (const char* none : {"", "  "}) {
    t.overlay.SetProjection(none);
    t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
    EXPECT_FALSE(Exists(base + ".prj")) << "'" << none << "'";
    EXPECT_EQ(ReadShapes(base + ".shp").size(), 3u);
  }
}

// The table carries the date it was written: the dBASE header's bytes 1 to 3
// hold the year since 1900, the month and the day of the last change.
TEST(IsolineExport, TableCarriesTheDateItWasWritten) {
  auto today = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::vector<int>{local.tm_year, local.tm_mon + 1, local.tm_mday};
  };
  const std::vector<int> before = today();
  OnChart t;
  MakeLines(t);
  const std::string base = TempPath("dated");
  t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
  const std::vector<int> after = today();
  const std::string table = ReadText(base + ".dbf");
  ASSERT_GE(table.size(), 4u);
  const std::vector<int> written = {static_cast<unsigned char>(table[1]),
                                    static_cast<unsigned char>(table[2]),
                                    static_cast<unsigned char>(table[3])};
  EXPECT_TRUE(written == before || written == after)
      << 1900 + written[0] << "/" << written[1] << "/" << written[2] << " written on " << 1900 + before[0]
      << "/" << before[1] << "/" << before[2];
}

// Coordinates are written in the projection's length unit.
TEST(IsolineExport, ShapefileDividesByTheUnitFactor) {
  OnChart t;
  t.overlay.SetProjection(
      "LOCAL_CS[\"Local\",LOCAL_DATUM[\"Local\",0],UNIT[\"Kilometer\",1000.0],AXIS[\"X\",EAST],AXIS[\"Y\","
      "NORTH]]");
  t.overlay.SetSegments({{0, 1000, 0, 3000, 500}});
  t.overlay.CreateIsolines(CTqRectangle(0, 0, 4000, 4000), std::vector<float>{2.0f});
  t.overlay.ConnectIsolines();
  const std::string base = TempPath("km");
  t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
  const std::vector<Shape> shapes = ReadShapes(base + ".shp");
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].x, (std::vector<double>{1, 3}));
  EXPECT_EQ(shapes[0].y, (std::vector<double>{0, 0.5}));
}

std::string g_message;
int CaptureMessage(const char* text, const char*, UINT, UINT) {
  g_message = text;
  return IDOK;
}

// A name not ending in ".shp" creates nothing and says why.
TEST(IsolineExport, WrongExtensionWritesNothingAndReports) {
  OnChart t;
  MakeLines(t);
  const std::string base = TempPath("wrong");
  g_message.clear();
  TqMessageBoxHandler previous = TqSetMessageBoxHandler(CaptureMessage);
  t.overlay.WriteShapeFile(CString((base + ".txt").c_str()));
  TqSetMessageBoxHandler(previous);
  EXPECT_NE(g_message.find(base + ".txt"), std::string::npos) << g_message;
  for (const char* ext : {".txt", ".shp", ".shx", ".dbf", ".prj"}) EXPECT_FALSE(Exists(base + ext)) << ext;
}

TEST(IsolineExport, FailedCreationIsReported) {
  OnChart t;
  MakeLines(t);
  const std::string file = TempPath("plain-file");
  std::ofstream(file) << "x";
  g_message.clear();
  TqMessageBoxHandler previous = TqSetMessageBoxHandler(CaptureMessage);
  t.overlay.WriteShapeFile(CString((file + "/below.shp").c_str()));  // below a regular file
  TqSetMessageBoxHandler(previous);
  EXPECT_EQ(g_message, "Could not create shape file " + file + "/below.shp");
  t.overlay.WriteXYZFile(CString((file + "/below.xyz").c_str()));  // silently nothing
}

TEST(IsolineExport, NothingConnectedGivesEmptyFiles) {
  OnChart t;
  const std::string base = TempPath("empty");
  t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
  t.overlay.WriteXYZFile(CString((base + ".xyz").c_str()));
  EXPECT_TRUE(ReadShapes(base + ".shp").empty());
  EXPECT_TRUE(Exists(base + ".shx"));
  EXPECT_TRUE(ReadLevels(base + ".dbf").empty());
  EXPECT_TRUE(Exists(base + ".xyz"));
  EXPECT_EQ(ReadText(base + ".xyz"), "");
}

// Isolines made while the overlay had no chart (a host's overlay that never took
// its source's with Init) lost every segment to the clipping: neither export
// passes that off as a result. Each writes nothing, leaves the earlier export and
// names the file; made again on a chart, the same overlay exports its lines.
TEST(IsolineExport, LinesMadeWithoutAChartAreRefused) {
  const std::string base = TempPath("without-chart");
  {
    OnChart t;
    MakeLines(t);
    t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
    t.overlay.WriteXYZFile(CString((base + ".xyz").c_str()));
  }
  const std::string earlierXyz = ReadText(base + ".xyz");
  ASSERT_EQ(ReadShapes(base + ".shp").size(), 3u);

  isoline_test::LatticeIsolines alone;
  alone.SetSegments({{0, 0, 0, 1, 0}, {0, 1, 0, 1, 1}});
  alone.CreateIsolines(CTqRectangle(-1, -1, 4, 4), std::vector<float>{5.0f});
  alone.ConnectIsolines();
  EXPECT_EQ(alone.GetPolylineCount(0), 0);
  const struct {
    std::string file;
    std::function<void(const CString&)> write;
  } exports[] = {
      {base + ".shp", [&](const CString& path) { alone.WriteShapeFile(path); }},
      {base + ".xyz", [&](const CString& path) { alone.WriteXYZFile(path); }},
  };
  for (const auto& e : exports) {
    SCOPED_TRACE(e.file);
    g_message.clear();
    TqMessageBoxHandler previous = TqSetMessageBoxHandler(CaptureMessage);
    e.write(CString(e.file.c_str()));
    TqSetMessageBoxHandler(previous);
    EXPECT_NE(g_message.find(e.file + ": the isolines were made without a chart"), std::string::npos)
        << g_message;
  }
  EXPECT_EQ(ReadShapes(base + ".shp").size(), 3u);
  EXPECT_EQ(ReadLevels(base + ".dbf").size(), 3u);
  EXPECT_EQ(ReadText(base + ".xyz"), earlierXyz);

  CTqChart chart;
  alone.SetParent(&chart);
  alone.CreateIsolines(CTqRectangle(-1, -1, 4, 4), std::vector<float>{5.0f});
  alone.ConnectIsolines();
  alone.WriteShapeFile(CString((base + ".shp").c_str()));
  alone.SetParent(nullptr);
  EXPECT_EQ(ReadLevels(base + ".dbf"), (std::vector<double>{5}));
}

TEST(IsolineExport, LinesAtTheDeleteValueAreLeftOut) {
  const double previous = CTqVertexElement::SetDeleteValue(-999.0);
  OnChart t;
  t.overlay.SetSegments({{0, 0, 0, 1, 0}, {1, 0, 1, 1, 1}});
  t.overlay.CreateIsolines(CTqRectangle(-1, -1, 4, 4), std::vector<float>{-999.0f, 3.0f});
  t.overlay.ConnectIsolines();
  const std::string base = TempPath("deleted");
  t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
  t.overlay.WriteXYZFile(CString((base + ".xyz").c_str()));
  CTqVertexElement::SetDeleteValue(previous);
  EXPECT_EQ(ReadLevels(base + ".dbf"), (std::vector<double>{3}));
  EXPECT_EQ(ReadShapes(base + ".shp").size(), 1u);
  EXPECT_EQ(ReadText(base + ".xyz"), "0.000000 1.000000 3.000000 1\n1.000000 1.000000 3.000000 0\n");
}

// Records are appended after those already in the table.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The writers gather their bytes in blocks (the shapefile library's calls go
// to a buffer, the XYZ numbers are formatted without printf): the files hold
// the very bytes that the library's own file calls and a printf per vertex
// write. A field of noise in UTM coordinates gives some megabytes, many
// blocks; hand-made lines add numbers at the edges of the formatting (ties
// at the sixth decimal, huge, tiny and negative values), under a host locale
// with a decimal comma.
TEST(IsolineExport, BlockWritersGiveTheBytesOfPlainWrites) {
  OnChart t;
  const double x0 = 500000, y0 = 6100000;
  t.overlay.SetField(
      [](double x, double y) {
        const double v = std::sin(x * 12.9898 + y * 78.233) * 43758.5453;
        return v - std::floor(v);
      },
      x0, y0, 10, 150);
  t.overlay.SetSegments({
      {0, -0.0078125, 2.5e-7, 1e12 + 0.5, -3.0000005},
      {0, 1e12 + 0.5, -3.0000005, 8589934592.5, 0.0078125},
      {1, 123456789.1234565, -1e-9, -0.0, 4503599627.3700005},
      {2, x0 + 0.0000005, y0 + 1.0000015, -8589934591.9999995, 1e-300},
  });
  // Two levels beyond the field carry only the given segments: one too wide
  // for the table's field of 25 characters (cut to it) and one far from 1.
  std::vector<float> levels = {-3e19f, -1234.5678f};
  for (int k = 1; k <= 11; ++k) levels.push_back(float(k / 12.0));
  t.overlay.CreateIsolines(CTqRectangle(-1e13, -1e13, 1e13, 1e13), levels);
  t.overlay.ConnectIsolines();
  const std::string base = TempPath("blocks"), plain = TempPath("plain");
  {
    CTqDecimalCommaLocale comma;
    t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
    t.overlay.WriteXYZFile(CString((base + ".xyz").c_str()));
  }
  // The set as the library's own file, object and number calls write it, the XYZ as printf does.
  SHPHandle created = SHPCreate((plain + ".shp").c_str(), SHPT_ARC);
  ASSERT_TRUE(created);
  SHPClose(created);
  DBFHandle table = DBFCreateEx((plain + ".dbf").c_str(), "LDID/87");
  ASSERT_TRUE(table);
  DBFAddField(table, "Iso Depth", FTDouble, 25, 10);
  DBFClose(table);
  table = DBFOpen((plain + ".dbf").c_str(), "rb+");
  SHPHandle shape = SHPOpen((plain + ".shp").c_str(), "rb+");
  ASSERT_TRUE(table && shape);
  int record = 0;
  for (int k = 0; k < t.overlay.GetIsoLevelCount(); ++k) {
    for (int i = 0; i < t.overlay.GetPolylineCount(k); ++i) {
      CTqIsolineOverlay::CIsoPolyLine* line = t.overlay.GetPolyline(k, i);
      std::vector<double> x, y;
      for (const CTqPoint& p : t.Vertices(k, i)) {
        x.push_back(p.x);
        y.push_back(p.y);
      }
      if (t.overlay.IsPolylineClosed(line)) {
        x.push_back(x.front());
        y.push_back(y.front());
      }
      SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, int(x.size()), x.data(), y.data(), nullptr);
      SHPWriteObject(shape, -1, object);
      SHPDestroyObject(object);
      DBFWriteDoubleAttribute(table, record++, 0, t.overlay.GetPolylineIsoLevel(line));
    }
  }
  SHPClose(shape);
  DBFClose(table);
  std::string xyz;
  for (int k = 0; k < t.overlay.GetIsoLevelCount(); ++k) {
    for (int i = 0; i < t.overlay.GetPolylineCount(k); ++i) {
      CTqIsolineOverlay::CIsoPolyLine* line = t.overlay.GetPolyline(k, i);
      const std::vector<CTqPoint> points = t.Vertices(k, i);
      const bool closed = t.overlay.IsPolylineClosed(line);
      char text[1024];
      for (size_t v = 0; v <= points.size(); ++v) {
        if (v == points.size() && !closed) break;
        const CTqPoint& p = points[v % points.size()];
        const int flag = v + 1 < points.size() || (closed && v + 1 == points.size()) ? 1 : 0;
        std::snprintf(text, sizeof text, "%lf %lf %lf %d\n", p.x, p.y, t.overlay.GetPolylineIsoLevel(line),
                      flag);
        xyz += text;
      }
    }
  }
  const std::string shp = ReadBytes(base + ".shp");
  EXPECT_GT(shp.size(), size_t(2) << 20);  // more than one block
  EXPECT_TRUE(shp == ReadBytes(plain + ".shp"));
  EXPECT_TRUE(ReadBytes(base + ".shx") == ReadBytes(plain + ".shx"));
  // The tables alike but for the date of writing (bytes 1 to 3).
  std::string dbf = ReadBytes(base + ".dbf"), plainDbf = ReadBytes(plain + ".dbf");
  ASSERT_EQ(dbf.size(), plainDbf.size());
  ASSERT_GT(dbf.size(), 4u);
  dbf.replace(1, 3, plainDbf.substr(1, 3));
  EXPECT_TRUE(dbf == plainDbf);
  const std::string written = ReadBytes(base + ".xyz");
  EXPECT_GT(written.size(), size_t(1) << 20);
  EXPECT_TRUE(written == xyz);
  EXPECT_NE(written.find("-0.007812 0.000000 "), std::string::npos);
  const std::vector<double> tableLevels = ReadLevels(base + ".dbf");
  ASSERT_FALSE(tableLevels.empty());
  EXPECT_EQ(tableLevels.front(), double(levels.front()));
}

TEST(IsolineExport, HandlesAppendAfterExistingRecords) {
  OnChart t;
  MakeLines(t);
  const std::string base = TempPath("append");
  t.overlay.WriteShapeFile(CString((base + ".shp").c_str()));
  SHPHandle shp = SHPOpen((base + ".shp").c_str(), "rb+");
  DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb+");
  ASSERT_TRUE(shp && dbf);
  t.overlay.WriteShapeFile(shp, dbf);
  SHPClose(shp);
  DBFClose(dbf);
  EXPECT_EQ(ReadShapes(base + ".shp").size(), 6u);
  EXPECT_EQ(ReadLevels(base + ".dbf"), (std::vector<double>{5, 7, 9, 5, 7, 9}));
}

}  // namespace
