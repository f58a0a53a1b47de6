// A small mesh as the mesh checks hand it to the library, its text form, and
// the roads that contour it: the finite-element overlay's isoline
// overlays and the finite-volume overlay's, drawn as finite elements and in
// cell mode, each traced where it can, walked element by element and
// chained by position. bench/mesh_differential prints what the roads give,
// bench/mesh_metamorphic compares it across rewritten copies of a mesh.
//
// The text form of a mesh (whitespace separated, numbers as C prints them):
//   mesh <id> <nodes> <elements> <levels> <kind>
//   0                       (the view: the mesh's whole data area)
//   <levels ...>
//   <x y z>                 one line per node; z nan or -1e30: no value
//   <n> <corner ...>        one line per element: its corner count (3 or 4), its corners, 1-based
//                           (a corner repeated writes a triangle as a quadrangle)
//   <cell values ...>       with kind `cells` only: one value per element,
//                           -1e30 or nan a dry cell
// A `cells` mesh is a finite-volume mesh made from its cell values: the
// finite-element roads take the node values it derives from them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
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

namespace tqroads {

// The mesh's own delete value, which a host keeps unless it sets another.
constexpr float kDelete = 1e-35f;

struct SMesh {
  std::string id;
  bool cells = false;
  std::vector<float> levels, z, cellValues;
  std::vector<double> x, y;
  std::vector<int> corners, connectivity;
};

inline float Value(const std::string& word) {
  const double v = std::strtod(word.c_str(), nullptr);
  return std::isnan(v) || v <= -1e29 ? kDelete : float(v);
}

inline bool Read(std::istream& in, SMesh& m) {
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

// Writes a mesh in the form Read reads, every number exact.
inline void Write(std::FILE* out, const SMesh& m) {
  auto value = [](float v) { return v == kDelete ? -1e30 : double(v); };
  std::fprintf(out, "mesh %s %zu %zu %zu %s\n0\n", m.id.c_str(), m.x.size(), m.corners.size(),
               m.levels.size(), m.cells ? "cells" : "nodes");
  for (float l : m.levels) std::fprintf(out, "%.9g ", double(l));
  std::fprintf(out, "\n");
  for (size_t i = 0; i < m.x.size(); ++i)
    std::fprintf(out, "%.17g %.17g %.9g\n", m.x[i], m.y[i], m.cells ? 0.0 : value(m.z[i]));
  for (size_t e = 0, p = 0; e < m.corners.size(); ++e) {
    std::fprintf(out, "%d", m.corners[e]);
    for (int k = 0; k < m.corners[e]; ++k) std::fprintf(out, " %d", m.connectivity[p++]);
    std::fprintf(out, "\n");
  }
  if (m.cells) {
    for (float v : m.cellValues) std::fprintf(out, "%.9g ", value(v));
    std::fprintf(out, "\n");
  }
}

// The level as the finders move it (a node at the level counts as below it).
struct SAdjust : CTqIMapOverlay {
  using CTqIMapOverlay::_ContourValueAdjust;
};

struct SLine {
  bool closed = false;
  std::vector<CTqPoint> points;
};

// The connected lines of an isoline overlay, level by level.
inline std::vector<std::vector<SLine>> Lines(CTqIsolineOverlay& overlay) {
  std::vector<std::vector<SLine>> levels(size_t(std::max(0, overlay.GetIsoLevelCount())));
  for (int k = 0; k < overlay.GetIsoLevelCount(); ++k)
    for (int i = 0; i < overlay.GetPolylineCount(k); ++i) {
      auto* polyline = overlay.GetPolyline(k, i);
      SLine line;
      line.closed = overlay.IsPolylineClosed(polyline) != 0;
      line.points.resize(size_t(overlay.GetPolylineVertexCount(polyline)));
      overlay.GetPolylineVertices(polyline, line.points.data());
      levels[size_t(k)].push_back(std::move(line));
    }
  return levels;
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

// The isoline overlays of the three ways of chaining. By position, ends
// within 1e-12 of their coordinates are one place: where a level crosses
// the sides round a node closer than that (micrometres at map coordinates),
// more than two ends meet at one place and join in the segments' order,
// where the named roads follow the sides. Element-wise copies are welded
// only where they lie at one place so, not within the reach of node groups.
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

// Builds the mesh from its node values, or (cells) a finite-volume mesh from its cell values.
inline void Make(CTqFemGridData& data, SMesh& m, bool cells) {
  const int n = int(m.x.size()), e = int(m.corners.size());
  if (cells)
    static_cast<CTqFvolGridData&>(data).CreateNodesAndElements(n, e, m.x.data(), m.y.data(), m.corners.data(),
                                                               m.connectivity.data(), m.cellValues.data());
  else
    data.CreateNodesAndElements(n, e, m.x.data(), m.y.data(), m.z.data(), m.corners.data(),
                                m.connectivity.data());
}

// The box of the nodes with finite coordinates, grown a little each way: the rectangle the roads contour.
inline CTqRectangle View(const SMesh& m) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (size_t i = 0; i < m.x.size(); ++i) {
    if (!std::isfinite(m.x[i]) || !std::isfinite(m.y[i])) continue;
    x0 = std::min(x0, m.x[i]);
    x1 = std::max(x1, m.x[i]);
    y0 = std::min(y0, m.y[i]);
    y1 = std::max(y1, m.y[i]);
  }
  const double grow = 0.01 * std::max(x1 - x0, y1 - y0) + 1e-9 * std::max(std::fabs(x0), std::fabs(y0));
  return CTqRectangle(x0 - grow, y0 - grow, x1 + grow, y1 + grow);
}

template <class Walked, class ByPosition, class Layer, class Road>
void RunRoads(const SMesh& m, Layer& layer, const std::string& prefix, const std::set<std::string>& roads,
              Road& road) {
  auto on = [&roads](const std::string& name) { return roads.empty() || roads.count(name) > 0; };
  auto contour = [&](const std::string& name, CTqIsolineOverlay& iso) {
    iso.CreateIsolines(View(m), m.levels);
    iso.ConnectIsolines();
    road(name, iso);
  };
  if (on(prefix)) {
    std::unique_ptr<CTqIsolineOverlay> iso(layer.CreateIsolineOverlay());
    contour(prefix, *iso);
  }
  if (on(prefix + "-walk")) {
    Walked iso(&layer);
    contour(prefix + "-walk", iso);
  }
  if (on(prefix + "-pos")) {
    ByPosition iso(&layer);
    contour(prefix + "-pos", iso);
  }
}

// Makes the finite-volume mesh of m (from its cell values where it has them,
// else from its node values) and hands it to made; then contours every road
// asked for (all when none is), each handed to road (name, isoline overlay)
// with its lines connected. A `cells` mesh takes the node values the
// finite-volume mesh derives (into m.z) for the finite-element roads.
template <class Made, class Road>
void RunMesh(SMesh& m, const std::set<std::string>& roads, Made made, Road road) {
  CTqChart chart;
  CTqFvolGridData fvol;
  Make(fvol, m, m.cells);
  made(fvol);
  if (m.cells) {
    CTqArray1D<CTqTriNode>* nodes = fvol.GetNodes(nullptr, nullptr);
    for (int64_t i = 0; nodes && i < nodes->size && size_t(i) < m.z.size(); ++i)
      m.z[size_t(i)] = float(nodes->data[i].z);
  }
  CTqFemGridData fem;
  Make(fem, m, false);
  {
    CTqFemGridOverlay layer;
    layer.SetParent(&chart);
    layer.SetGridData(&fem);
    layer.SetSmoothEdge(0);
    RunRoads<WalkedFem, ByPositionFem>(m, layer, "fe", roads, road);
    layer.SetGridData(nullptr);
  }
  for (int asElements = 1; asElements >= 0; --asElements) {
    CTqFvolGridOverlay layer;
    layer.SetParent(&chart);
    layer.SetGridData(&fvol);
    layer.SetSmoothEdge(0);
    layer.EnableDrawAsFiniteElement(asElements);
    RunRoads<WalkedFvol, ByPositionFvol>(m, layer, asElements ? "fvfe" : "fvcell", roads, road);
    layer.SetGridData(nullptr);
  }
}

}  // namespace tqroads
