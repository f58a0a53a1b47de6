// The grid scene's isoline export, on the scene's own CDemoGridIsolines (the
// scene file is part of this program): every vertex of the exported shapefile
// lies where the library's own mapping of the grid (CTqCartography, as the
// chart and the graticule place it) puts the grid point it interpolates, to
// the millimetre, on and off the zone's central meridian and for a turned
// grid; and each level's isoline comes out as one polyline. A node without
// a value leaves its cells out, facing north and turned.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SceneGrid.cpp"
#include "platform/core/tests/TestScratch.h"

namespace {

constexpr int kColumns = 60, kRows = 40;
constexpr float kDx = 100.0f, kDy = 80.0f;
// z = j + kSlope k: the isoline at level L is the straight grid line
// x / kDx + kSlope y / kDy = L, wherever the grid lies.
constexpr double kSlope = 0.4;

struct SPlace {
  const char* name;
  double longitude, latitude;
  double orientation;          // degrees clockwise from true north
  bool facingProjectionNorth;  // orientation = the meridian convergence there
};

void PrintTo(const SPlace& place, std::ostream* out) { *out << place.name; }

class SceneGridIsolines : public ::testing::TestWithParam<SPlace> {};

// The export's lines, each in grid metres by the library's mapping, with its level.
struct SExported {
  std::vector<std::pair<double, std::vector<std::pair<double, double>>>> lines;
};

// The grid of the place contoured and exported through the scene's
// WriteGridIsolines and read back; with `hole`, node (kHoleJ, kHoleK) holds
// the delete value.
constexpr int kHoleJ = 30, kHoleK = 20;
void ExportPlace(const SPlace& place, bool hole, SExported& out) {
  const CString projection("UTM-32");
  const double orientation =
      place.facingProjectionNorth
          ? CTqMapProjection(projection).GetConvergence(place.longitude, place.latitude)
          : place.orientation;
  CTq2DOrthoGridData grid;
  auto* values = new CTqArray2D<float>;
  ASSERT_TRUE(values->Create(kColumns, kRows, 0, 0));
  for (int k = 0; k < kRows; ++k)
    for (int j = 0; j < kColumns; ++j) (*values)(j, k) = float(j + kSlope * k);
  delete grid.SwapContents(values, kColumns, kRows, 1000, 0.0f, 0.0f, kDx, kDy,
                           kColumns - 1 + kSlope * (kRows - 1), 0.0);
  if (hole) {
    float deleteValue = 0.0f;
    grid.GetDeleteValue(deleteValue);
    (*grid.GetData(nullptr, nullptr))(kHoleJ, kHoleK) = deleteValue;
  }
  grid.SetGeoInfo(projection, place.longitude, place.latitude, orientation);

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, -0.5, -0.5, kColumns - 0.5, kRows - 0.5, CString(""),
               CString(""), 0, 0);
  ASSERT_TRUE(chart.IsCreated());
  auto* overlay = new CTq2DOrthoGridOverlay();
  chart.AddOverlay(overlay);
  overlay->SetGridData(&grid);
  overlay->CreatePalette(CTqZOverlay::Rainbow, 8, 0, 5.0, 61.0);

  const std::filesystem::path folder =
      tqtest::FreshFolder("scene-grid-isolines/" + std::string(place.name) + (hole ? "-hole" : ""));
  const auto shp = folder / "isolines.shp", xyz = folder / "isolines.xyz";
  ASSERT_TRUE(WriteGridIsolines(overlay, &grid, shp, xyz));
  overlay->SetGridData(nullptr);

  SHPHandle shapes = SHPOpen(shp.c_str(), "rb");
  DBFHandle table = DBFOpen((folder / "isolines.dbf").c_str(), "rb");
  ASSERT_TRUE(shapes && table);
  const CTqCartography mapping(projection, place.longitude, place.latitude, orientation);
  for (int i = 0; i < DBFGetRecordCount(table); ++i) {
    SHPObject* line = SHPReadObject(shapes, i);
    ASSERT_TRUE(line);
    out.lines.push_back({DBFReadDoubleAttribute(table, i, 0), {}});
    for (int v = 0; v < line->nVertices; ++v) {
      double x = 0.0, y = 0.0;
      mapping.Proj2Xy(line->padfX[v], line->padfY[v], &x, &y);
      out.lines.back().second.push_back({x, y});
    }
    SHPDestroyObject(line);
  }
  SHPClose(shapes);
  DBFClose(table);
}

TEST_P(SceneGridIsolines, ExportedVerticesLieOnTheLibrarysMappingOfTheGrid) {
  SExported exported;
  ASSERT_NO_FATAL_FAILURE(ExportPlace(GetParam(), false, exported));
  const double norm = std::hypot(1.0 / kDx, kSlope / kDy);
  std::map<double, int> linesPerLevel;
  double farthest = 0.0;
  int vertices = 0;
  for (const auto& [level, points] : exported.lines) {
    ++linesPerLevel[level];
    // The vertex in grid metres by the library's mapping; its distance (in
    // metres: the mapping keeps lengths) from the grid line of its level.
    // The finders move each level by a relative 1e-7: under 0.6 mm here.
    for (const auto& [x, y] : points) {
      farthest = std::max(farthest, std::fabs(x / kDx + kSlope * y / kDy - level) / norm);
      ++vertices;
    }
  }
  EXPECT_LT(farthest, 1e-3) << "metres from the grid line of its level, over " << vertices << " vertices";
  // Every level inside the field crosses the grid once: its segments joined into one line.
  EXPECT_GE(linesPerLevel.size(), 6u);
  for (const auto& [level, lines] : linesPerLevel) EXPECT_EQ(lines, 1) << "level " << level;
}

// A node without a value leaves its four cells out, on every road: no vertex
// lies inside them, and a level's line is cut there only where it crosses
// them, into two lines; elsewhere each level stays one line.
TEST_P(SceneGridIsolines, CellsOfAMissingNodeAreLeftOut) {
  SExported exported;
  ASSERT_NO_FATAL_FAILURE(ExportPlace(GetParam(), true, exported));
  // The cells around the node, in grid metres, less a margin for rounding.
  const double x0 = (kHoleJ - 1) * kDx + 1e-3, x1 = (kHoleJ + 1) * kDx - 1e-3;
  const double y0 = (kHoleK - 1) * kDy + 1e-3, y1 = (kHoleK + 1) * kDy - 1e-3;
  std::map<double, int> linesPerLevel;
  int inside = 0;
  for (const auto& [level, points] : exported.lines) {
    ++linesPerLevel[level];
    for (const auto& [x, y] : points) inside += x > x0 && x < x1 && y > y0 && y < y1;
  }
  EXPECT_EQ(inside, 0) << "vertices inside the cells of the missing node";
  EXPECT_GE(linesPerLevel.size(), 6u);
  // The line j + kSlope k = level crosses the four cells where the level
  // lies between their least and greatest corner values.
  const double low = (kHoleJ - 1) + kSlope * (kHoleK - 1), high = (kHoleJ + 1) + kSlope * (kHoleK + 1);
  for (const auto& [level, lines] : linesPerLevel)
    EXPECT_EQ(lines, level > low && level < high ? 2 : 1) << "level " << level;
}

// Crossings a hair from a node, or on it: the export class joins the ends of
// its cells' sides as the sides do, facing north and turned (the lattice of
// its mapped nodes), in metres-small cells of UTM coordinates. The lines
// are those of a contour generator that follows the cells (contourpy,
// serial, without corner masks, at the level as the finders move it): their
// closed flags and vertex counts.
TEST(SceneGridIsolinesAtANode, EndsJoinAsTheCellsSidesDo) {
  const float atOne = float(1.0 + 1.0 / 1e7);
  const float twoBelow = std::nextafter(std::nextafter(atOne, 0.0f), 0.0f);
  struct Case {
    const char* name;
    float side;
    std::vector<std::vector<float>> rows;  // node values, row 0 first
    float level;
    std::multiset<std::pair<bool, int>> lines;  // closed, vertices
  } cases[] = {
      {"a border node two floats below the level",
       100,
       {{0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {1000, 1000, twoBelow, 1000, 1000}},
       1.0f,
       {{false, 3}, {false, 3}}},
      {"a border node at the level",
       1,
       {{2, atOne, 2}, {2, 0.5f, 2}, {2, 0.5f, 2}},
       1.0f,
       {{false, 3}, {false, 3}}},
      {"a ring around a node a hair below the level",
       1,
       {{0.14303657f, 0.53216195f, 0.43089065f},
        {0.33579087f, 0.20727246f, 0.36639076f},
        {0.11871069f, 0.54191536f, 0.7120679f}},
       0.20727274f,
       {{true, 4}, {false, 2}, {false, 2}}},
  };
  const CString projection("UTM-32");
  for (const Case& c : cases) {
    for (const double orientation : {0.0, 30.0}) {
      SCOPED_TRACE(testing::Message() << c.name << ", turned " << orientation);
      const int columns = int(c.rows[0].size()), rows = int(c.rows.size());
      CTq2DOrthoGridData grid;
      auto* values = new CTqArray2D<float>;
      ASSERT_TRUE(values->Create(columns, rows, 0, 0));
      for (int k = 0; k < rows; ++k)
        for (int j = 0; j < columns; ++j) (*values)(j, k) = c.rows[size_t(k)][size_t(j)];
      delete grid.SwapContents(values, columns, rows, 1000, 0.0f, 0.0f, c.side, c.side, 1000.0, 0.0);
      grid.SetDeleteValue(-1e30f);
      grid.SetGeoInfo(projection, 9.0, 55.0, orientation);
      CDemoWindow window;
      CTqChart chart;
      chart.Create(&window, CTqChart::E_XY_PLOT, -0.5, -0.5, columns - 0.5, rows - 0.5, CString(""),
                   CString(""), 0, 0);
      ASSERT_TRUE(chart.IsCreated());
      auto* overlay = new CTq2DOrthoGridOverlay();
      chart.AddOverlay(overlay);
      overlay->SetGridData(&grid);
      overlay->CreatePalette(CTqZOverlay::Rainbow, 8, 0, 0.0, 1000.0);
      std::multiset<std::pair<bool, int>> lines;
      {
        CDemoGridIsolines isolines(overlay, &grid);
        isolines.CreateIsolines(isolines.GetArea(), std::vector<float>{c.level});
        isolines.ConnectIsolines();
        for (int i = 0; i < isolines.GetPolylineCount(0); ++i) {
          CTqIsolineOverlay::CIsoPolyLine* line = isolines.GetPolyline(0, i);
          lines.insert({isolines.IsPolylineClosed(line), isolines.GetPolylineVertexCount(line)});
        }
      }
      overlay->SetGridData(nullptr);
      EXPECT_EQ(lines, c.lines);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Places, SceneGridIsolines,
                         ::testing::Values(SPlace{"CentralMeridian", 9.0, 56.0, 0.0, false},
                                           SPlace{"EastOfTheCentralMeridian", 11.5, 56.0, 0.0, false},
                                           SPlace{"WestAndTurned", 6.2, 56.0, -115.0, false},
                                           SPlace{"TurnedOnTheCentralMeridian", 9.0, 56.0, 30.0, false},
                                           SPlace{"FacingProjectionNorth", 11.5, 56.0, 0.0, true}),
                         [](const ::testing::TestParamInfo<SPlace>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
