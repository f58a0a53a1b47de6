// The isolines of one grid or mesh placed near the origin and at map
// coordinates of a user's data (UTM: eastings near 500,000 m, northings near
// 6,100,000 m), with cells from 1 cm to 10 km, on every road that turns a
// layer into polylines: the export class of the user's guide (facing north
// and turned: the whole lattice to the trace, by its axes or its nodes),
// the uneven, rotated and curvilinear grids' isoline overlays, and the mesh
// and finite-volume isoline overlays. Which ends join is a matter of the
// cells, not of where they lie, so both placements give the same lines: the
// same number per level, closed flags and vertex counts, and vertices equal
// to the moved ones within float interpolation. And no line of one vertex,
// no closed line of two, no zero-length segment anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DCurveGridOverlayEx.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/grids/TqIso2DCurveGridOverlay.h"
#include "TqChart/grids/TqIso2DOrthoNeqGridOverlay.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqMeshFixtures.h"
#include "examples/DemoGridIsolines.h"
#include "suite/TqCart/TqCartography.h"

namespace {

constexpr float kDelete = -1e30f;

// Node values, node (j, k) at k * columns + j, and the levels.
struct SField {
  const char* name;
  int columns, rows;
  std::vector<float> values;
  std::vector<float> levels;
  float At(int j, int k) const { return values[size_t(k) * size_t(columns) + size_t(j)]; }
};

// A node a float step or two from a level, or exactly at it: the crossings
// of its sides lie a hair from it, or on it, where positions cannot tell
// ends apart.
SField NearLevels(const char* name = "near the levels", unsigned seed = 100) {
  SField f{name, 14, 11, {}, {0.25f, 0.5f, 0.75f}};
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < f.columns * f.rows; ++n) {
    float v = float(unit(random));
    const double r = unit(random);
    const float level = f.levels[size_t(n) % f.levels.size()];
    if (r < 0.15)
      v = level;
    else if (r < 0.3)
      v = std::nextafter(level, 2.0f);
    else if (r < 0.4)
      v = std::nextafter(std::nextafter(level, 2.0f), 2.0f);
    else if (r < 0.5)
      v = std::nextafter(level, -2.0f);
    f.values.push_back(v);
  }
  return f;
}

// The smallest case a user met: the level is a hair above the centre node,
// whose ring of 4 vertices came out as two open lines with the same ends.
SField CentreRing() {
  return {"ring around the centre node",
          3,
          3,
          {0.14303657f, 0.53216195f, 0.43089065f, 0.33579087f, 0.20727246f, 0.36639076f, 0.11871069f,
           0.54191536f, 0.7120679f},
          {0.20727274f}};
}

// Plain noise: the resampling roads interpolate between nodes, and a value
// that lands on a level may tip either way with the rounding of the place.
SField Noise() {
  SField f{"noise", 12, 9, {}, {0.2f, 0.4f, 0.6f, 0.8f}};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < f.columns * f.rows; ++n) f.values.push_back(float(unit(random)));
  return f;
}

// Two neighbouring nodes at level 0, every other node below it: the
// crossings of every side fall on those nodes, and the edge between them is
// the level's only line, there and back (not a closed line of two vertices).
SField EdgeAtLevel() {
  SField f{"an edge at the level between lower nodes", 5, 4, std::vector<float>(20, -1.0f), {0.0f}};
  f.values[11] = f.values[12] = 0.0f;
  return f;
}

struct SLine {
  bool closed;
  std::vector<CTqPoint> points;
};

// Per level, the polylines in list order.
using Lines = std::vector<std::vector<SLine>>;

Lines Contour(CTqIsolineOverlay& iso, const CTqRectangle& view, const std::vector<float>& levels) {
  iso.CreateIsolines(view, levels);
  iso.ConnectIsolines();
  Lines lines(size_t(iso.GetIsoLevelCount()));
  for (int l = 0; l < iso.GetIsoLevelCount(); ++l)
    for (int i = 0; i < iso.GetPolylineCount(l); ++i) {
      CTqIsolineOverlay::CIsoPolyLine* line = iso.GetPolyline(l, i);
      SLine out{iso.IsPolylineClosed(line), {}};
      out.points.resize(size_t(iso.GetPolylineVertexCount(line)));
      iso.GetPolylineVertices(line, out.points.data());
      lines[size_t(l)].push_back(out);
    }
  return lines;
}

// A placement: node (j, k) of the unturned grid at (x0 + j cell, y0 + k cell).
struct SPlace {
  double x0, y0, cell;
  double X(int j) const { return x0 + j * cell; }
  double Y(int k) const { return y0 + k * cell; }
};

// A road: the field's lines at a placement, and where node (0, 0) went.
struct SResult {
  Lines lines;
  CTqPoint origin;
};
using Road = std::function<SResult(const SField&, const SPlace&)>;

CTqRectangle Around(const SField& f, const SPlace& p, double turned) {
  const double reach = turned ? (f.columns + f.rows + 2) * p.cell : 2 * p.cell;
  const double right = turned ? p.x0 : p.X(f.columns - 1), top = turned ? p.y0 : p.Y(f.rows - 1);
  return CTqRectangle(p.x0 - reach, p.y0 - reach, right + reach, top + reach);
}

// The export class of the user's guide on the grid placed by UTM zone 32 at 9 E
// (node (0, 0) at easting 500000): at 55 N for the map placement, at the
// equator (northing 0) for the other.
SResult ExportClass(const SField& f, const SPlace& p, double orientation) {
  CTq2DOrthoGridData grid;
  auto* values = new CTqArray2D<float>;
  values->Create(f.columns, f.rows, 0, 0);
  for (int k = 0; k < f.rows; ++k)
    for (int j = 0; j < f.columns; ++j) (*values)(j, k) = f.At(j, k);
  delete grid.SwapContents(values, f.columns, f.rows, 1000, 0.0f, 0.0f, float(p.cell), float(p.cell), 1.0,
                           0.0);
  grid.SetDeleteValue(kDelete);
  const double latitude = p.y0 > 1e6 ? 55.0 : 0.0;
  grid.SetGeoInfo(CString("UTM-32"), 9.0, latitude, orientation);
  CTqChart chart;
  CTq2DOrthoGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  SResult result;
  {
    tqdemo::CDemoGridIsolines iso(&overlay, &grid);
    CTqRectangle view = iso.GetArea();
    view.Inflate(2.0, false);
    result.lines = Contour(iso, view, f.levels);
    const CTqCartography cartography(CString("UTM-32"), 9.0, latitude, orientation);
    cartography.Xy2Proj(0.0, 0.0, &result.origin.x, &result.origin.y);
  }
  overlay.SetGridData(nullptr);
  return result;
}

// Cell edges centred on the nodes.
void Edges(const SField& f, const SPlace& p, std::vector<double>& x, std::vector<double>& y) {
  for (int j = 0; j <= f.columns; ++j) x.push_back(p.x0 + (j - 0.5) * p.cell);
  for (int k = 0; k <= f.rows; ++k) y.push_back(p.y0 + (k - 0.5) * p.cell);
}

// The uneven grid's overlay with one raster sample on every node (the view
// from the first node to the last).
SResult Uneven(const SField& f, const SPlace& p) {
  std::vector<double> x, y;
  Edges(f, p, x, y);
  std::vector<float> v = f.values;
  CTq2DOrthoNeqGridData grid;
  grid.CreateGridAndGeometry(f.columns, f.rows, 1000, x.data(), y.data(), v.data());
  grid.SetDeleteValue(kDelete);
  CTqChart chart;
  CTq2DOrthoNeqGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  overlay.SetSmoothEdge(0);
  SResult result{{}, CTqPoint(p.x0, p.y0)};
  {
    CTqIso2DOrthoNeqGridOverlay iso(&overlay);
    iso.SetMinimumResolution(2, 2);
    result.lines = Contour(iso, CTqRectangle(p.X(0), p.Y(0), p.X(f.columns - 1), p.Y(f.rows - 1)), f.levels);
  }
  overlay.SetGridData(nullptr);
  return result;
}

// The rotated grid's overlay, turned by 30 degrees about node (0, 0).
SResult Rotated(const SField& f, const SPlace& p) {
  std::vector<double> x, y;
  Edges(f, p, x, y);
  std::vector<float> v = f.values;
  CTq2DOrthoRotatedGridData grid;
  grid.CreateGridAndGeometry(f.columns, f.rows, 1000, x.data(), y.data(), v.data());
  grid.SetDeleteValue(kDelete);
  grid.SetPivotPoint(p.x0, p.y0);
  grid.SetRotation(30.0, true);
  CTqChart chart;
  CTq2DOrthoRotatedGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  overlay.SetSmoothEdge(0);
  SResult result{{}, CTqPoint(p.x0, p.y0)};
  {
    CTqIso2DOrthoRotatedGridOverlay iso(&overlay);
    iso.SetMinimumResolution(3 * f.columns, 3 * f.rows);
    result.lines = Contour(iso, Around(f, p, 30.0), f.levels);
  }
  overlay.SetGridData(nullptr);
  return result;
}

// The curvilinear grid's overlay, its cells centred on the nodes turned by
// 30 degrees about node (0, 0); with volumes, the extended overlay drawing
// the cells as finite volumes, whose corners take the mean of their cells.
template <bool volumes>
SResult Curvilinear(const SField& f, const SPlace& p) {
  std::vector<double> ex, ey;
  Edges(f, p, ex, ey);
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  std::vector<double> x, y;
  for (int k = 0; k <= f.rows; ++k)
    for (int j = 0; j <= f.columns; ++j) {
      const double dx = ex[size_t(j)] - p.x0, dy = ey[size_t(k)] - p.y0;
      x.push_back(p.x0 + dx * c - dy * s);
      y.push_back(p.y0 + dx * s + dy * c);
    }
  std::vector<float> v = f.values;
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(f.columns, f.rows, 1000, x.data(), y.data(), v.data());
  grid.SetDeleteValue(kDelete);
  CTqChart chart;
  CTq2DCurveGridOverlayEx overlay;
  overlay.SetFiniteVolumeRendering(volumes);
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  overlay.SetSmoothEdge(0);
  SResult result{{}, CTqPoint(p.x0, p.y0)};
  {
    CTqIso2DCurveGridOverlayEx iso(&overlay);
    result.lines = Contour(iso, Around(f, p, 30.0), f.levels);
  }
  overlay.SetGridData(nullptr);
  return result;
}

// The mesh (finite-element, or finite-volume drawn as finite elements) of
// the nodes, two triangles a cell, the diagonals alternating.
template <class Data, class Layer, class Iso>
SResult Mesh(const SField& f, const SPlace& p) {
  std::vector<double> x, y;
  for (int k = 0; k < f.rows; ++k)
    for (int j = 0; j < f.columns; ++j) {
      x.push_back(p.X(j));
      y.push_back(p.Y(k));
    }
  std::vector<int> t;
  for (int k = 0; k + 1 < f.rows; ++k)
    for (int j = 0; j + 1 < f.columns; ++j) {
      const int a = k * f.columns + j + 1, b = a + 1, c = a + f.columns + 1, d = a + f.columns;
      if ((j + k) % 2)
        t.insert(t.end(), {a, b, c, a, c, d});
      else
        t.insert(t.end(), {a, b, d, b, c, d});
    }
  std::vector<int> corners(t.size() / 3, 3);
  std::vector<float> z = f.values;
  Data mesh;
  mesh.CreateNodesAndElements(int(x.size()), int(corners.size()), x.data(), y.data(), z.data(),
                              corners.data(), t.data());
  CTqChart chart;
  Layer layer;
  layer.SetParent(&chart);
  layer.SetGridData(&mesh);
  layer.SetSmoothEdge(0);
  if constexpr (std::is_same_v<Layer, CTqFvolGridOverlay>) layer.EnableDrawAsFiniteElement(1);
  SResult result{{}, CTqPoint(p.x0, p.y0)};
  {
    Iso iso(&layer);
    result.lines = Contour(iso, Around(f, p, 0.0), f.levels);
  }
  layer.SetGridData(nullptr);
  return result;
}

// The first few items of a list of faults, and how many there were.
class CFaults {
 public:
  std::ostringstream& Add() {
    if (++m_count <= 3) return m_first;
    m_rest.str("");
    return m_rest;
  }
  std::string Text() const {
    if (!m_count) return "";
    return std::to_string(m_count) + (m_count > 3 ? " faults, the first:" : " faults:") + m_first.str();
  }

 private:
  int m_count = 0;
  std::ostringstream m_first, m_rest;
};

// Lines of one vertex, closed lines of fewer than three, zero-length segments.
std::string FormFaults(const Lines& lines) {
  CFaults out;
  for (size_t l = 0; l < lines.size(); ++l)
    for (size_t i = 0; i < lines[l].size(); ++i) {
      const SLine& line = lines[l][i];
      const std::vector<CTqPoint>& p = line.points;
      bool zero = line.closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y;
      for (size_t v = 0; v + 1 < p.size(); ++v) zero = zero || (p[v].x == p[v + 1].x && p[v].y == p[v + 1].y);
      if (p.size() < 2 || (line.closed && p.size() < 3) || zero)
        out.Add() << " level " << l << " line " << i << (line.closed ? " closed" : " open") << " of "
                  << p.size() << (zero ? " with a zero-length segment" : "") << ";";
    }
  return out.Text();
}

// Where the lines at the map placement, moved back, differ from those near
// the origin (empty when they are the same).
std::string Differences(const SResult& near, const SResult& map, double tolerance) {
  CFaults out;
  const double dx = map.origin.x - near.origin.x, dy = map.origin.y - near.origin.y;
  if (near.lines.size() != map.lines.size()) return "level counts differ";
  for (size_t l = 0; l < near.lines.size(); ++l) {
    const std::vector<SLine>& a = near.lines[l];
    const std::vector<SLine>& b = map.lines[l];
    if (a.size() != b.size()) {
      out.Add() << " level " << l << ": " << a.size() << " lines near the origin, " << b.size()
                << " on the map;";
      continue;
    }
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].closed != b[i].closed || a[i].points.size() != b[i].points.size()) {
        out.Add() << " level " << l << " line " << i << ": " << (a[i].closed ? "closed " : "open ")
                  << a[i].points.size() << " against " << (b[i].closed ? "closed " : "open ")
                  << b[i].points.size() << ";";
        continue;
      }
      for (size_t v = 0; v < a[i].points.size(); ++v) {
        const CTqPoint& pa = a[i].points[v];
        const CTqPoint& pb = b[i].points[v];
        if (std::fabs(pb.x - dx - pa.x) > tolerance || std::fabs(pb.y - dy - pa.y) > tolerance) {
          out.Add() << " level " << l << " line " << i << " vertex " << v << " moved by " << pb.x - dx - pa.x
                    << ", " << pb.y - dy - pa.y << ";";
          break;
        }
      }
    }
  }
  return out.Text();
}

TEST(TqIsolinePlacement, SameLinesNearTheOriginAndOnTheMap) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const SField nearLevels = NearLevels(), ring = CentreRing(), noise = Noise(), edge = EdgeAtLevel();
  // A draw whose values between the nodes come within a float step of a
  // level at 1 cm cells, where a sample a hair off its place tips over it.
  const SField betweenNodes = NearLevels("near the levels between the nodes", 111);
  // ring: whether the road cuts cells as rectangles, so that the centre
  // node of the ring field has a ring of 4 vertices around it.
  const struct {
    const char* road;
    Road run;
    std::vector<const SField*> fields;
    bool ring;
  } roads[] = {
      {"export class facing north",
       [](const SField& f, const SPlace& p) { return ExportClass(f, p, 0.0); },
       {&nearLevels, &ring},
       true},
      {"export class turned",
       [](const SField& f, const SPlace& p) { return ExportClass(f, p, 30.0); },
       {&nearLevels, &ring},
       true},
      {"uneven grid", Uneven, {&nearLevels, &ring}, true},
      // Its raster samples lie between the nodes.
      {"rotated grid", Rotated, {&nearLevels, &betweenNodes, &noise}, false},
      {"curvilinear grid", Curvilinear<false>, {&nearLevels, &ring}, false},
      {"curvilinear grid as finite volumes", Curvilinear<true>, {&nearLevels, &ring}, false},
      {"mesh",
       Mesh<CTqFemGridData, CTqFemGridOverlay, CTqIsoFemGridOverlay>,
       {&nearLevels, &ring, &edge},
       false},
      {"finite-volume mesh",
       Mesh<CTqFvolGridData, CTqFvolGridOverlay, CTqIsoFvolGridOverlay>,
       {&nearLevels, &ring, &edge},
       false},
  };
  for (const auto& road : roads)
    for (const SField* field : road.fields)
      for (const double cell : {0.01, 1.0, 10.0, 100.0, 10000.0}) {
        SCOPED_TRACE(std::string(road.road) + ", " + field->name + ", cells of " + std::to_string(cell) +
                     " m");
        const SResult near = road.run(*field, SPlace{0.0, 0.0, cell});
        const SResult map = road.run(*field, SPlace{500000.0, 6100000.0, cell});
        size_t lines = 0;
        for (const auto& level : near.lines) lines += level.size();
        EXPECT_GT(lines, 0u);
        EXPECT_EQ(FormFaults(near.lines), "") << "near the origin";
        EXPECT_EQ(FormFaults(map.lines), "") << "on the map";
        // Float interpolation of a crossing along its side, and the map's rounding.
        EXPECT_EQ(Differences(near, map, 1e-6 * cell + 1e-8), "");
        if (field == &edge)
          for (const SResult* placed : {&near, &map}) {
            ASSERT_EQ(placed->lines[0].size(), 1u);
            EXPECT_FALSE(placed->lines[0][0].closed);
            EXPECT_EQ(placed->lines[0][0].points.size(), 3u);
          }
        if (road.ring && field == &ring)
          for (const SResult* placed : {&near, &map}) {
            // Beside the open lines around the two low corners, one closed line: the ring.
            std::vector<size_t> rings;
            for (const SLine& line : placed->lines[0])
              if (line.closed) rings.push_back(line.points.size());
            EXPECT_EQ(rings, std::vector<size_t>{4}) << (placed == &near ? "near the origin" : "on the map");
          }
      }
}

// Placements of the meshes below: node (x, y) of the unmoved mesh, in
// cells, at (x0 + x cell, y0 + y cell).
struct SMeshPlace {
  const char* name;
  double x0, y0;
};
const SMeshPlace kMeshPlaces[] = {
    {"the origin", 0.0, 0.0}, {"(1000, 1000)", 1000.0, 1000.0}, {"UTM", 500000.0, 6100000.0}};

// Meshes of every kind over 12 x 9 cells (jittered inside, straight along
// the border, so that every border node between two border cells is shared
// by exactly two of them), and rows of 1 x 0.2 to 2.6 quadrangles.
struct SMeshKind {
  const char* name;
  tqmesh::MeshArrays mesh;
};
std::vector<SMeshKind> MeshKinds() {
  auto field = [](double x, double y) { return std::sin(0.9 * x) + std::cos(1.3 * y) + 0.1 * x; };
  tqmesh::MeshArrays rows;
  double y = 0.0;
  for (int k = 0; k <= 8; ++k) {
    for (int j = 0; j <= 12; ++j) rows.AddNode(j, y, float(field(j, y)));
    y += 0.2 + 2.4 * ((k * 5) % 9) / 8.0;
  }
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 12; ++j) {
      const int a = k * 13 + j + 1;
      rows.AddElement({a, a + 1, a + 14, a + 13});
    }
  return {{"triangles", tqmesh::RandomMesh(12, 9, 3, field, 0.3, 1.0)},
          {"quadrangles", tqmesh::RandomMesh(12, 9, 4, field, 0.3, 0.0)},
          {"quadrangles and triangles", tqmesh::RandomMesh(12, 9, 5, field, 0.3, 0.5)},
          {"rows of 1 x 0.2 to 2.6 quadrangles", rows}};
}

// The mesh scaled by `cell` and moved to a placement.
tqmesh::MeshArrays Placed(tqmesh::MeshArrays m, const SMeshPlace& place, double cell) {
  for (double& x : m.x) x = place.x0 + x * cell;
  for (double& y : m.y) y = place.y0 + y * cell;
  return m;
}

// Per cell, the field's value at the mean of its corners in the unmoved mesh.
std::vector<float> CellValues(const tqmesh::MeshArrays& m) {
  std::vector<float> values;
  for (const CTqPoint& c : tqmesh::Centres(m))
    values.push_back(float(std::sin(0.9 * c.x) + std::cos(1.3 * c.y) + 0.1 * c.x));
  return values;
}

// The finite-volume mesh with the cell values; its node values derived by
// the default rule.
void BuildFvol(CTqFvolGridData& data, tqmesh::MeshArrays m, std::vector<float> cells) {
  data.CreateNodesAndElements(int(m.x.size()), int(cells.size()), m.x.data(), m.y.data(),
                              m.nodesPerElement.data(), m.connectivity.data(), cells.data());
}

// The isolines of a mesh (finite-volume cells in cell mode or drawn as
// finite elements, or a finite-element mesh of the node values), placed.
enum class EMeshRoad { kCells, kFvolAsElements, kElements };
SResult MeshLines(const tqmesh::MeshArrays& unmoved, const SMeshPlace& place, double cell, EMeshRoad road,
                  const std::vector<float>& levels) {
  const tqmesh::MeshArrays m = Placed(unmoved, place, cell);
  const CTqRectangle view(place.x0 - 2 * cell, place.y0 - 2 * cell, place.x0 + 30 * cell,
                          place.y0 + 30 * cell);
  CTqChart chart;
  SResult result{{}, CTqPoint(place.x0, place.y0)};
  if (road == EMeshRoad::kElements) {
    CTqFemGridData mesh;
    tqmesh::MeshArrays copy = m;
    copy.Build(mesh);
    CTqFemGridOverlay layer;
    layer.SetParent(&chart);
    layer.SetGridData(&mesh);
    layer.SetSmoothEdge(0);
    {
      CTqIsoFemGridOverlay iso(&layer);
      result.lines = Contour(iso, view, levels);
    }
    layer.SetGridData(nullptr);
    return result;
  }
  CTqFvolGridData data;
  BuildFvol(data, m, CellValues(unmoved));
  CTqFvolGridOverlay layer;
  layer.SetParent(&chart);
  layer.SetGridData(&data);
  layer.SetSmoothEdge(0);
  layer.EnableDrawAsFiniteElement(road == EMeshRoad::kFvolAsElements);
  {
    CTqIsoFvolGridOverlay iso(&layer);
    result.lines = Contour(iso, view, levels);
  }
  layer.SetGridData(nullptr);
  return result;
}

// Finite-volume node values by the default (pseudo-Laplacian) rule: a node
// whose cells cannot balance the weights (a border node between two cells)
// has weights of rounding noise, which gave one cell's value, the other's
// or any mix depending on where the mesh lay. They count as none, so such a
// node takes the inverse-distance mean at every placement, and the lines
// drawn from the node values are the same everywhere.
TEST(TqIsolinePlacement, FiniteVolumeNodeValuesAndLinesAtEveryPlacement) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const std::vector<float> levels = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f};
  for (const SMeshKind& kind : MeshKinds())
    for (const double cell : {0.01, 1.0, 100.0}) {
      const std::vector<float> cells = CellValues(kind.mesh);
      std::vector<std::vector<double>> nodeValues;
      for (const SMeshPlace& place : kMeshPlaces) {
        CTqFvolGridData data;
        BuildFvol(data, Placed(kind.mesh, place, cell), cells);
        const CTqArray1D<CTqTriNode>* nodes = data.GetNodes(nullptr, nullptr);
        nodeValues.emplace_back();
        for (int n = 0; n < nodes->count; ++n) nodeValues.back().push_back(nodes->data[n].z);
      }
      const std::string trace = std::string(kind.name) + ", cells of " + std::to_string(cell) + " at ";
      for (size_t p = 1; p < std::size(kMeshPlaces); ++p)
        for (size_t n = 0; n < nodeValues[0].size(); ++n)
          EXPECT_NEAR(nodeValues[p][n], nodeValues[0][n], 1e-7)
              << trace << kMeshPlaces[p].name << ", node " << n;
      for (const auto road : {EMeshRoad::kCells, EMeshRoad::kFvolAsElements}) {
        const SResult near = MeshLines(kind.mesh, kMeshPlaces[0], cell, road, levels);
        EXPECT_EQ(FormFaults(near.lines), "");
        for (size_t p = 1; p < std::size(kMeshPlaces); ++p) {
          SCOPED_TRACE(trace + kMeshPlaces[p].name +
                       (road == EMeshRoad::kCells ? ", cell mode" : ", drawn as finite elements"));
          const SResult map = MeshLines(kind.mesh, kMeshPlaces[p], cell, road, levels);
          EXPECT_EQ(FormFaults(map.lines), "");
          EXPECT_EQ(Differences(near, map, 1e-6 * cell + 1e-8), "");
        }
      }
    }
}

// The quadrangles (0, 0) (1, 0) (1, 1) (0, 1) (value 1) and (1, 0) (3, 0)
// (3, 1.6) (1, 1) (value 3) share the border node (1, 0): it takes the
// inverse-distance mean of the two cells, by distances measured across their
// centres (the means of their corners), both 1: their plain mean, wherever
// they lie.
TEST(TqIsolinePlacement, ANodeOfTwoCellsTakesTheirMeanWhereverTheyLie) {
  const double mean = 2.0;
  for (const SMeshPlace& place :
       {kMeshPlaces[0], kMeshPlaces[1], kMeshPlaces[2], SMeshPlace{"(-0.5, -0.25)", -0.5, -0.25}}) {
    SCOPED_TRACE(place.name);
    tqmesh::MeshArrays m;
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {3, 0}, {0, 1}, {1, 1}, {3, 1.6}})
      m.AddNode(x, y, 0.0f);
    m.AddElement({1, 2, 5, 4});
    m.AddElement({2, 3, 6, 5});
    CTqFvolGridData data;
    BuildFvol(data, Placed(m, place, 1.0), {1.0f, 3.0f});
    EXPECT_NEAR(data.GetNodes(nullptr, nullptr)->data[1].z, mean, 1e-9);
  }
}

// The mesh cut in two along element sides near x = 6, the right part with
// copies of the nodes on the cut, moved by `gap` on both axes.
tqmesh::MeshArrays Cut(const tqmesh::MeshArrays& m, double gap) {
  tqmesh::MeshArrays out = m;
  std::vector<int> left(m.x.size(), 0), copy(m.x.size(), 0);
  std::vector<bool> right;
  size_t at = 0;
  for (const CTqPoint& c : tqmesh::Centres(m)) {
    const int corners = m.nodesPerElement[right.size()];
    right.push_back(c.x > 6.0);
    for (int k = 0; k < corners && !right.back(); ++k) left[size_t(m.connectivity[at + size_t(k)] - 1)] = 1;
    at += size_t(corners);
  }
  at = 0;
  for (size_t e = 0; e < right.size(); ++e) {
    for (int k = 0; k < m.nodesPerElement[e]; ++k) {
      int& corner = out.connectivity[at + size_t(k)];
      const size_t n = size_t(corner - 1);
      if (!right[e] || !left[n]) continue;
      if (!copy[n]) copy[n] = out.AddNode(m.x[n] + gap, m.y[n] + gap, m.z[n]);
      corner = copy[n];
    }
    at += size_t(m.nodesPerElement[e]);
  }
  return out;
}

// A finite-element mesh cut in two, as meshes joined from parts written in
// single precision come, its copies of nodes 0 to 1e-2 m apart. Whether
// the copies are one place is decided by the elements around them (within
// a thousandth of their shortest sides, here 0.2 to 1 m: 2e-4 m and more),
// never by the size of its coordinates: copies up to 1e-6 m apart weld at
// every placement, so each line crosses the cut whole, as on the welded
// mesh; copies 1e-2 m apart stay apart at every placement, so the same
// lines end at the cut everywhere.
TEST(TqIsolinePlacement, CopiesAlongACutWeldAlikeAtEveryPlacement) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const std::vector<float> levels = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f};
  for (const SMeshKind& kind : MeshKinds()) {
    const SResult welded = MeshLines(kind.mesh, kMeshPlaces[0], 1.0, EMeshRoad::kElements, levels);
    for (const double gap : {0.0, 1e-9, 1e-7, 1e-6, 1e-2}) {
      const tqmesh::MeshArrays cut = Cut(kind.mesh, gap);
      const SResult near = MeshLines(cut, kMeshPlaces[0], 1.0, EMeshRoad::kElements, levels);
      for (const SMeshPlace& place : kMeshPlaces) {
        SCOPED_TRACE(testing::Message() << kind.name << ", copies " << gap << " m apart at " << place.name);
        const SResult lines = MeshLines(cut, place, 1.0, EMeshRoad::kElements, levels);
        EXPECT_EQ(FormFaults(lines.lines), "");
        EXPECT_EQ(Differences(near, lines, 1e-6 + gap), "");
        size_t count = 0, whole = 0;
        for (size_t l = 0; l < levels.size(); ++l) {
          count += lines.lines[l].size();
          whole += welded.lines[l].size();
        }
        if (gap <= 1e-6)
          EXPECT_EQ(count, whole);
        else
          EXPECT_GT(count, whole);
      }
    }
  }
}

}  // namespace
