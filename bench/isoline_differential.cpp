// The isolines of small grids and meshes on every road of the library, for
// bench/isoline_differential.py, which compares them with contourpy's and
// matplotlib's and across placements. Not a timing: it reads cases on
// standard input and writes each road's polylines on standard output.
//
// A case (whitespace separated, numbers as C prints them):
//   case <id> <columns> <rows> <levels>
//   <east> <north> <cell> <latitude> <angle>
//   <levels ...>
//   <values ...>      node (j, k) at k * columns + j; the delete value -1e30 marks a missing one
//   <diagonals ...>   per cell (j, k) in the same order: 0 splits it from (j, k) to (j + 1, k + 1), 1 the
//   other way
// Node (j, k) lies at (east + j cell, north + k cell) on every road but the
// export class, which maps the grid through UTM zone 32 from (9 E,
// latitude), facing north and turned by `angle` degrees (a latitude of 0
// puts node (0, 0) at (500000, 0)). The roads:
//   lattice  the library's traced lattice on the nodes (levels compared in float)
//   north    the export class (examples/DemoGridIsolines.h) facing north
//   turned   the export class turned by `angle`
//   uneven   the uneven grid's isoline overlay, one raster sample per node
//            (its cells centred on the nodes, the view from the first node to the last)
//   rotated  the rotated grid's isoline overlay: the uneven grid turned by `angle` about (east, north)
//   curve    the curvilinear grid's isoline overlay, its cells centred on the nodes turned by `angle`
//            about (east, north)
//   mesh     the mesh isoline overlay on the nodes, two triangles a cell as `diagonals` split them
//   fvol     the finite-volume isoline overlay on the same triangles with the node values, drawn as
//            finite elements
// Every layer draws without smooth edges, so that a cell or element with a
// missing corner is left out whole.
// Output per road and case:
//   road <id> <road> <level count>
//   nodes <x ...> <y ...>                 (north and turned: the nodes as the class placed them)
//   level <index> <adjusted level> <polylines>
//   line <closed> <vertices> <x y ...>
// Coordinates with 17 digits.
//
// usage: isoline_differential [road ...] < cases
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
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
#include "examples/DemoGridIsolines.h"
#include "suite/TqCart/TqCartography.h"

namespace {

constexpr float kDelete = -1e30f;

struct SCase {
  std::string id;
  int columns = 0, rows = 0;
  double east = 0, north = 0, cell = 1, latitude = 0, angle = 0;
  std::vector<float> levels, values;
  std::vector<int> diagonals;
  float At(int j, int k) const { return values[size_t(k) * size_t(columns) + size_t(j)]; }
  double X(int j) const { return east + j * cell; }
  double Y(int k) const { return north + k * cell; }
  // The box of the nodes, grown by a cell each way.
  CTqRectangle Around() const {
    return CTqRectangle(X(0) - cell, Y(0) - cell, X(columns - 1) + cell, Y(rows - 1) + cell);
  }
};

bool Read(std::istream& in, SCase& c) {
  std::string word;
  int count = 0;
  if (!(in >> word) || word != "case") return false;
  in >> c.id >> c.columns >> c.rows >> count >> c.east >> c.north >> c.cell >> c.latitude >> c.angle;
  c.levels.resize(size_t(count));
  for (float& l : c.levels) in >> l;
  c.values.resize(size_t(c.columns) * size_t(c.rows));
  for (float& v : c.values) in >> v;
  c.diagonals.resize(size_t(c.columns - 1) * size_t(c.rows - 1));
  for (int& d : c.diagonals) in >> d;
  return bool(in);
}

// The level as the finders move it (a node at the level counts as below it).
struct SAdjust : CTqIMapOverlay {
  using CTqIMapOverlay::_ContourValueAdjust;
};

void Print(const std::string& id, const char* road, CTqIsolineOverlay& overlay,
           const std::vector<float>& levels, bool inFloat, const std::vector<double>* nodes = nullptr) {
  std::printf("road %s %s %d\n", id.c_str(), road, overlay.GetIsoLevelCount());
  if (nodes) {
    std::printf("nodes");
    for (double v : *nodes) std::printf(" %.17g", v);
    std::printf("\n");
  }
  std::vector<CTqPoint> points;
  for (int k = 0; k < overlay.GetIsoLevelCount(); ++k) {
    const double adjusted = SAdjust::_ContourValueAdjust(levels[size_t(k)]);
    std::printf("level %d %.17g %d\n", k, inFloat ? double(float(adjusted)) : adjusted,
                overlay.GetPolylineCount(k));
    for (int i = 0; i < overlay.GetPolylineCount(k); ++i) {
      auto* line = overlay.GetPolyline(k, i);
      const int n = overlay.GetPolylineVertexCount(line);
      points.resize(size_t(n));
      overlay.GetPolylineVertices(line, points.data());
      std::printf("line %d %d", overlay.IsPolylineClosed(line) ? 1 : 0, n);
      for (const CTqPoint& p : points) std::printf(" %.17g %.17g", p.x, p.y);
      std::printf("\n");
    }
  }
}

void Contour(CTqIsolineOverlay& overlay, const CTqRectangle& view, const std::vector<float>& levels) {
  overlay.CreateIsolines(view, levels);
  overlay.ConnectIsolines();
}

// The library's traced lattice on the case's nodes, as the grid layers take it.
class LatticeRoad : public CTqIsolineOverlay {
 public:
  explicit LatticeRoad(const SCase& c) : m_case(c) {}

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    std::vector<float> adjusted(static_cast<size_t>(count));
    for (int l = 0; l < count; ++l) adjusted[size_t(l)] = float(_ContourValueAdjust(levels[l]));
    std::vector<double> xs, ys;
    for (int j = 0; j < m_case.columns; ++j) xs.push_back(m_case.X(j));
    for (int k = 0; k < m_case.rows; ++k) ys.push_back(m_case.Y(k));
    SLattice<float> lattice;
    lattice.columns = m_case.columns - 1;
    lattice.rows = m_case.rows - 1;
    lattice.xs = xs.data();
    lattice.ys = ys.data();
    lattice.values = m_case.values.data();
    lattice.stride = size_t(m_case.columns);
    lattice.hasDelete = true;
    lattice.deleteValue = kDelete;
    _ContourLattice(lattice, adjusted.data(), count, view);
  }
  CString GetMapProjection() override { return CString(); }

 private:
  const SCase& m_case;
};

void RunLattice(const SCase& c, CTqChart& chart) {
  LatticeRoad road(c);
  road.SetParent(&chart);
  Contour(road, c.Around(), c.levels);
  Print(c.id, "lattice", road, c.levels, true);
  road.SetParent(nullptr);
}

// The export class facing north (angle 0) or turned.
void RunExport(const SCase& c, const char* name, double angle) {
  CTq2DOrthoGridData grid;
  auto* values = new CTqArray2D<float>;
  values->Create(c.columns, c.rows, 0, 0);
  for (int k = 0; k < c.rows; ++k)
    for (int j = 0; j < c.columns; ++j) (*values)(j, k) = c.At(j, k);
  delete grid.SwapContents(values, c.columns, c.rows, 1000, 0.0f, 0.0f, float(c.cell), float(c.cell), 1.0,
                           0.0);
  grid.SetDeleteValue(kDelete);
  const CString projection("UTM-32");
  const double longitude = 9.0;
  grid.SetGeoInfo(projection, longitude, c.latitude, angle);
  CTqChart chart;
  CTq2DOrthoGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  overlay.SetSmoothEdge(0);
  {
    tqdemo::CDemoGridIsolines isolines(&overlay, &grid);
    CTqRectangle view = isolines.GetArea();
    view.x0 -= 2 * c.cell;
    view.y0 -= 2 * c.cell;
    view.x1 += 2 * c.cell;
    view.y1 += 2 * c.cell;
    Contour(isolines, view, c.levels);
    // The nodes as the class maps them.
    const CTqCartography cartography(projection, longitude, c.latitude, angle);
    std::vector<double> nodes(2 * c.values.size());
    for (int k = 0; k < c.rows; ++k)
      for (int j = 0; j < c.columns; ++j) {
        const size_t n = size_t(k) * size_t(c.columns) + size_t(j);
        cartography.Xy2Proj(j * double(float(c.cell)), k * double(float(c.cell)), &nodes[n],
                            &nodes[c.values.size() + n]);
      }
    Print(c.id, name, isolines, c.levels, true, &nodes);
  }
  overlay.SetGridData(nullptr);
}

// Cell edges centred on the nodes.
void Edges(const SCase& c, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  for (int j = 0; j <= c.columns; ++j) x.push_back(c.east + (j - 0.5) * c.cell);
  for (int k = 0; k <= c.rows; ++k) y.push_back(c.north + (k - 0.5) * c.cell);
}

void RunUneven(const SCase& c) {
  std::vector<double> x, y;
  Edges(c, x, y);
  std::vector<float> v = c.values;
  CTq2DOrthoNeqGridData grid;
  grid.CreateGridAndGeometry(c.columns, c.rows, 1000, x.data(), y.data(), v.data());
  grid.SetDeleteValue(kDelete);
  CTqChart chart;
  CTq2DOrthoNeqGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  overlay.SetSmoothEdge(0);
  {
    CTqIso2DOrthoNeqGridOverlay iso(&overlay);
    iso.SetMinimumResolution(2, 2);
    Contour(iso, CTqRectangle(c.X(0), c.Y(0), c.X(c.columns - 1), c.Y(c.rows - 1)), c.levels);
    Print(c.id, "uneven", iso, c.levels, true);
  }
  overlay.SetGridData(nullptr);
}

void RunRotated(const SCase& c) {
  std::vector<double> x, y;
  Edges(c, x, y);
  std::vector<float> v = c.values;
  CTq2DOrthoRotatedGridData grid;
  grid.CreateGridAndGeometry(c.columns, c.rows, 1000, x.data(), y.data(), v.data());
  grid.SetDeleteValue(kDelete);
  grid.SetPivotPoint(c.east, c.north);
  grid.SetRotation(c.angle, true);
  CTqChart chart;
  CTq2DOrthoRotatedGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  overlay.SetSmoothEdge(0);
  {
    CTqIso2DOrthoRotatedGridOverlay iso(&overlay);
    iso.SetMinimumResolution(4 * c.columns, 4 * c.rows);
    const double reach = (c.columns + c.rows + 2) * c.cell;
    Contour(iso, CTqRectangle(c.east - reach, c.north - reach, c.east + reach, c.north + reach), c.levels);
    Print(c.id, "rotated", iso, c.levels, true);
  }
  overlay.SetGridData(nullptr);
}

void RunCurve(const SCase& c) {
  std::vector<double> ex, ey;
  Edges(c, ex, ey);
  const double turn = c.angle * M_PI / 180.0, cs = std::cos(turn), sn = std::sin(turn);
  std::vector<double> x, y;
  for (int k = 0; k <= c.rows; ++k)
    for (int j = 0; j <= c.columns; ++j) {
      const double dx = ex[size_t(j)] - c.east, dy = ey[size_t(k)] - c.north;
      x.push_back(c.east + dx * cs - dy * sn);
      y.push_back(c.north + dx * sn + dy * cs);
    }
  std::vector<float> v = c.values;
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(c.columns, c.rows, 1000, x.data(), y.data(), v.data());
  grid.SetDeleteValue(kDelete);
  CTqChart chart;
  CTq2DCurveGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  overlay.SetSmoothEdge(0);
  {
    CTqIso2DCurveGridOverlay iso(&overlay);
    const double reach = (c.columns + c.rows + 2) * c.cell;
    Contour(iso, CTqRectangle(c.east - reach, c.north - reach, c.east + reach, c.north + reach), c.levels);
    Print(c.id, "curve", iso, c.levels, false);
  }
  overlay.SetGridData(nullptr);
}

// The triangles of the case's cells, 1-based, counter-clockwise.
std::vector<int> Triangles(const SCase& c) {
  std::vector<int> t;
  for (int k = 0; k + 1 < c.rows; ++k)
    for (int j = 0; j + 1 < c.columns; ++j) {
      const int a = k * c.columns + j + 1, b = a + 1, cc = a + c.columns + 1, d = a + c.columns;
      if (c.diagonals[size_t(k) * size_t(c.columns - 1) + size_t(j)] == 0)
        t.insert(t.end(), {a, b, cc, a, cc, d});
      else
        t.insert(t.end(), {a, b, d, b, cc, d});
    }
  return t;
}

template <class Data, class Layer, class Iso>
void RunMesh(const SCase& c, const char* name) {
  std::vector<double> x, y;
  for (int k = 0; k < c.rows; ++k)
    for (int j = 0; j < c.columns; ++j) {
      x.push_back(c.X(j));
      y.push_back(c.Y(k));
    }
  std::vector<int> connectivity = Triangles(c);
  std::vector<int> corners(connectivity.size() / 3, 3);
  std::vector<float> z = c.values;
  Data mesh;
  {
    // The mesh marks its missing nodes with the shared delete value as it stands.
    const CTqElementDeleteValueScope scope(kDelete);
    mesh.CreateNodesAndElements(int(x.size()), int(corners.size()), x.data(), y.data(), z.data(),
                                corners.data(), connectivity.data());
  }
  CTqChart chart;
  Layer layer;
  layer.SetParent(&chart);
  layer.SetGridData(&mesh);
  layer.SetSmoothEdge(0);
  if constexpr (std::is_same_v<Layer, CTqFvolGridOverlay>) layer.EnableDrawAsFiniteElement(1);
  {
    Iso iso(&layer);
    Contour(iso, c.Around(), c.levels);
    Print(c.id, name, iso, c.levels, false);
  }
  layer.SetGridData(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::set<std::string> roads;
  for (int i = 1; i < argc; ++i) roads.insert(argv[i]);
  auto on = [&roads](const char* road) { return roads.empty() || roads.count(road) > 0; };
  SCase c;
  CTqChart chart;
  while (Read(std::cin, c)) {
    if (c.columns < 2 || c.rows < 2) continue;
    if (on("lattice")) RunLattice(c, chart);
    if (on("north")) RunExport(c, "north", 0.0);
    if (on("turned")) RunExport(c, "turned", c.angle);
    if (on("uneven")) RunUneven(c);
    if (on("rotated")) RunRotated(c);
    if (on("curve")) RunCurve(c);
    if (on("mesh")) RunMesh<CTqFemGridData, CTqFemGridOverlay, CTqIsoFemGridOverlay>(c, "mesh");
    if (on("fvol")) RunMesh<CTqFvolGridData, CTqFvolGridOverlay, CTqIsoFvolGridOverlay>(c, "fvol");
    std::fflush(stdout);
  }
  return 0;
}
