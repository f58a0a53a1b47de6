// The isolines of small meshes on every mesh road of the library, for
// bench/mesh_differential.py, which compares them with matplotlib's and
// across the layouts one mesh can be written in. Not a timing: it reads
// meshes on standard input and writes each road's polylines on standard
// output, in the format of bench/isoline_differential.
//
// A mesh (whitespace separated, numbers as C prints them; the format of the
// mesh cases kept with the regression inputs):
//   mesh <id> <nodes> <elements> <levels> <kind>
//   0                       (the view: the mesh's whole data area)
//   <levels ...>
//   <x y z>                 one line per node; z nan or -1e30: no value
//   <n> <corner ...>        one line per element: its corner count (3 or 4), its corners, 1-based
//                           (a corner repeated writes a triangle as a quadrangle)
//   <cell values ...>       with kind `cells` only: one value per element,
//                           -1e30 or nan a dry cell
// The roads (all unless named on the command line):
//   fe          the finite-element overlay's isoline overlay (traced where it can)
//   fe-walk     the same, element by element and chained by the sides' names
//   fe-pos      the same, chained by position
//   fvfe        the finite-volume overlay drawn as finite elements, its isoline
//               overlay (traced where it can)
//   fvfe-walk   the same, element by element
//   fvfe-pos    the same, chained by position
//   fvcell      the finite-volume overlay in cell mode (traced where it can)
//   fvcell-walk the same, cell by cell
//   fvcell-pos  the same, chained by position
// A `cells` mesh is a finite-volume mesh made from its cell values: the
// finite-element roads take the node values it derives from them. Before its
// roads every mesh prints the finite-volume mesh as made:
//   fvol <id> <nodes> <elements>
//   values <z ...>               the node values (the delete value, 1e-35, as -1e30)
//   centres <x y z ...>          per element its centre and cell value
// and per road:
//   road <id> <road> <level count>
//   level <index> <level as the finders move it> <polylines>
//   line <closed> <vertices> <x y ...>
//   traced <levels>                       how many levels were traced
// Coordinates with 17 digits.
//
// usage: mesh_differential [road ...] < meshes
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"

namespace {

// The mesh's own delete value, which a host keeps unless it sets another.
constexpr float kDelete = 1e-35f;

struct SMesh {
  std::string id;
  bool cells = false;
  std::vector<float> levels, z, cellValues;
  std::vector<double> x, y;
  std::vector<int> corners, connectivity;
};

float Value(const std::string& word) {
  const double v = std::strtod(word.c_str(), nullptr);
  return std::isnan(v) || v <= -1e29 ? kDelete : float(v);
}

bool Read(std::istream& in, SMesh& m) {
  std::string word, kind, view;
  int nodes = 0, elements = 0, levels = 0;
  if (!(in >> word) || word != "mesh") return false;
  in >> m.id >> nodes >> elements >> levels >> kind >> view;
  if (!in || nodes < 0 || elements < 0 || levels < 0) return false;
  m.cells = kind == "cells";
  m.levels.resize(size_t(levels));
  for (float& l : m.levels) in >> l;
  m.x.resize(size_t(nodes));
  m.y.resize(size_t(nodes));
  m.z.resize(size_t(nodes));
  for (int i = 0; i < nodes; ++i) {
    in >> m.x[size_t(i)] >> m.y[size_t(i)] >> word;
    m.z[size_t(i)] = Value(word);
  }
  m.corners.clear();
  m.connectivity.clear();
  for (int e = 0; e < elements && in; ++e) {
    int n = 0;
    in >> n;
    if (n < 0 || n > 8) return false;
    m.corners.push_back(n);
    for (int k = 0; k < n; ++k) {
      int corner = 0;
      in >> corner;
      m.connectivity.push_back(corner);
    }
  }
  m.cellValues.clear();
  if (m.cells)
    for (int e = 0; e < elements; ++e) {
      in >> word;
      m.cellValues.push_back(Value(word));
    }
  return bool(in);
}

// The level as the finders move it (a node at the level counts as below it).
struct SAdjust : CTqIMapOverlay {
  using CTqIMapOverlay::_ContourValueAdjust;
};

void Print(const std::string& id, const std::string& road, CTqIsolineOverlay& overlay,
           const std::vector<float>& levels) {
  std::printf("road %s %s %d\n", id.c_str(), road.c_str(), overlay.GetIsoLevelCount());
  std::vector<CTqPoint> points;
  for (int k = 0; k < overlay.GetIsoLevelCount(); ++k) {
    std::printf("level %d %.17g %d\n", k, SAdjust::_ContourValueAdjust(levels[size_t(k)]),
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

// How many levels the last contouring of an isoline overlay traced (its
// lines followed through the mesh rather than its elements walked).
struct STracedLevels : CTqIsoFemGridOverlay {
  static long Of(CTqIsolineOverlay& iso) {
    auto* mesh = dynamic_cast<CTqIsoFemGridOverlay*>(&iso);
    if (!mesh) return 0;
    const std::vector<unsigned char>& traced = mesh->*(&STracedLevels::m_traced);
    return long(std::count(traced.begin(), traced.end(), 1));
  }
};

// The isoline overlays of the three ways of chaining.
class WalkedFem : public CTqIsoFemGridOverlay {
 public:
  explicit WalkedFem(CTqFemGridOverlay* source) : CTqIsoFemGridOverlay(source) { m_traceLines = false; }
};
class ByPositionFem : public CTqIsoFemGridOverlay {
 public:
  explicit ByPositionFem(CTqFemGridOverlay* source) : CTqIsoFemGridOverlay(source) { m_namedSides = false; }
};
class WalkedFvol : public CTqIsoFvolGridOverlay {
 public:
  explicit WalkedFvol(CTqFvolGridOverlay* source) : CTqIsoFvolGridOverlay(source) { m_traceLines = false; }
};
class ByPositionFvol : public CTqIsoFvolGridOverlay {
 public:
  explicit ByPositionFvol(CTqFvolGridOverlay* source) : CTqIsoFvolGridOverlay(source) {
    m_namedSides = false;
  }
};

void Make(CTqFemGridData& data, SMesh& m, bool cells) {
  const int n = int(m.x.size()), e = int(m.corners.size());
  if (cells)
    static_cast<CTqFvolGridData&>(data).CreateNodesAndElements(n, e, m.x.data(), m.y.data(), m.corners.data(),
                                                               m.connectivity.data(), m.cellValues.data());
  else
    data.CreateNodesAndElements(n, e, m.x.data(), m.y.data(), m.z.data(), m.corners.data(),
                                m.connectivity.data());
}

void Contour(const std::string& id, const std::string& road, CTqIsolineOverlay& iso, const SMesh& m) {
  // The nodes' box, grown a little each way.
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (size_t i = 0; i < m.x.size(); ++i) {
    x0 = std::min(x0, m.x[i]);
    x1 = std::max(x1, m.x[i]);
    y0 = std::min(y0, m.y[i]);
    y1 = std::max(y1, m.y[i]);
  }
  const double grow = 0.01 * std::max(x1 - x0, y1 - y0) + 1e-9 * std::max(std::fabs(x0), std::fabs(y0));
  const CTqRectangle view(x0 - grow, y0 - grow, x1 + grow, y1 + grow);
  iso.CreateIsolines(view, m.levels);
  iso.ConnectIsolines();
  Print(id, road, iso, m.levels);
  std::printf("traced %ld\n", STracedLevels::Of(iso));
}

template <class Walked, class ByPosition, class Layer>
void RunRoads(const SMesh& m, Layer& layer, const std::string& prefix, const std::set<std::string>& roads) {
  auto on = [&roads](const std::string& road) { return roads.empty() || roads.count(road) > 0; };
  if (on(prefix)) {
    std::unique_ptr<CTqIsolineOverlay> iso(layer.CreateIsolineOverlay());
    Contour(m.id, prefix, *iso, m);
  }
  if (on(prefix + "-walk")) {
    Walked iso(&layer);
    Contour(m.id, prefix + "-walk", iso, m);
  }
  if (on(prefix + "-pos")) {
    ByPosition iso(&layer);
    Contour(m.id, prefix + "-pos", iso, m);
  }
}

void Run(SMesh& m, const std::set<std::string>& roads) {
  CTqChart chart;
  CTqFvolGridData fvol;
  Make(fvol, m, m.cells);
  {
    CTqArray1D<CTqTriNode>* nodes = fvol.GetNodes(nullptr, nullptr);
    CTqArray1D<CTqVertexElement*>* elements = fvol.GetElements();
    const int64_t nodeCount = nodes ? nodes->size : 0, elementCount = elements ? elements->size : 0;
    std::printf("fvol %s %lld %lld\nvalues", m.id.c_str(), static_cast<long long>(nodeCount),
                static_cast<long long>(elementCount));
    auto print = [](double z) { std::printf(" %.9g", z == double(kDelete) ? -1e30 : z); };
    for (int64_t i = 0; i < nodeCount; ++i) print(nodes->data[i].z);
    std::printf("\ncentres");
    for (int64_t i = 0; i < elementCount; ++i) {
      const CTqTriNode* c = elements->data[i]->GetMassCenter();
      std::printf(" %.17g %.17g", c->x, c->y);
      print(c->z);
    }
    std::printf("\n");
    // A finite-element mesh of a finite-volume one takes the node values it derived.
    if (m.cells)
      for (int64_t i = 0; i < nodeCount && size_t(i) < m.z.size(); ++i)
        m.z[size_t(i)] = float(nodes->data[i].z);
  }
  CTqFemGridData fem;
  Make(fem, m, false);
  {
    CTqFemGridOverlay layer;
    layer.SetParent(&chart);
    layer.SetGridData(&fem);
    layer.SetSmoothEdge(0);
    RunRoads<WalkedFem, ByPositionFem>(m, layer, "fe", roads);
    layer.SetGridData(nullptr);
  }
  for (int asElements = 1; asElements >= 0; --asElements) {
    CTqFvolGridOverlay layer;
    layer.SetParent(&chart);
    layer.SetGridData(&fvol);
    layer.SetSmoothEdge(0);
    layer.EnableDrawAsFiniteElement(asElements);
    RunRoads<WalkedFvol, ByPositionFvol>(m, layer, asElements ? "fvfe" : "fvcell", roads);
    layer.SetGridData(nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::set<std::string> roads;
  for (int i = 1; i < argc; ++i) roads.insert(argv[i]);
  SMesh m;
  while (Read(std::cin, m)) {
    Run(m, roads);
    std::fflush(stdout);
  }
  return 0;
}
