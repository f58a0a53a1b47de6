// Finite-volume isoline overlays that show which road contoured them: one
// that records whether the trace served (else the elements were walked), and
// one that always walks; the mesh isoline overlays that walk or chain by
// position, and their polylines as plain copies. Shared by the mesh tests
// and the isoline bench.
#pragma once

#include <algorithm>
#include <vector>

#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"

namespace tqmesh {

class ProbedFvolIsolines : public CTqIsoFvolGridOverlay {
 public:
  using CTqIsoFvolGridOverlay::CTqIsoFvolGridOverlay;
  bool traced = false;
  long tracedLevels = 0;  // drawn as cells: the levels traced where not every one was

 protected:
  void ComputeIsolines(const CTqRectangle& rect, const float* levels, int count) override {
    if (m_drawAsFiniteElement) {
      CTqIsoFvolGridOverlay::ComputeIsolines(rect, levels, count);
      return;
    }
    traced = _TraceSideTriangles(rect, levels, count);
    tracedLevels = std::count(m_traced.begin(), m_traced.end(), 1);
    if (traced) return;
    m_traceLines = false;
    CTqIsoFvolGridOverlay::ComputeIsolines(rect, levels, count);
    m_traceLines = true;
  }
  void ComputeIsolinesAsFiniteElement(const CTqRectangle& rect, const float* levels, int count) override {
    traced = _TraceAsFiniteElement(rect, levels, count);
    if (traced) return;
    m_traceLines = false;
    CTqIsoFvolGridOverlay::ComputeIsolinesAsFiniteElement(rect, levels, count);
    m_traceLines = true;
  }
};

// Every element walked and its segments chained, as before lines were traced.
class WalkedFvolIsolines : public CTqIsoFvolGridOverlay {
 public:
  explicit WalkedFvolIsolines(CTqFvolGridOverlay* source) : CTqIsoFvolGridOverlay(source) {
    m_traceLines = false;
  }
};

// Every element walked, its segments chained by the sides' names.
class WalkedFemIsolines : public CTqIsoFemGridOverlay {
 public:
  explicit WalkedFemIsolines(CTqFemGridOverlay* source) : CTqIsoFemGridOverlay(source) {
    m_traceLines = false;
  }
};

// The segments chained by position, not by the sides' names.
class ByPositionFemIsolines : public CTqIsoFemGridOverlay {
 public:
  explicit ByPositionFemIsolines(CTqFemGridOverlay* source) : CTqIsoFemGridOverlay(source) {
    m_namedSides = false;
  }
};
class ByPositionFvolIsolines : public CTqIsoFvolGridOverlay {
 public:
  explicit ByPositionFvolIsolines(CTqFvolGridOverlay* source) : CTqIsoFvolGridOverlay(source) {
    m_namedSides = false;
  }
};

// A polyline as the overlay gives it.
struct IsoLine {
  bool closed;
  std::vector<CTqPoint> vertices;
};
// The overlay's polylines, per level.
inline std::vector<std::vector<IsoLine>> Polylines(const CTqIsolineOverlay& iso) {
  std::vector<std::vector<IsoLine>> all(size_t(iso.GetIsoLevelCount()));
  for (int l = 0; l < iso.GetIsoLevelCount(); ++l)
    for (int p = 0; p < iso.GetPolylineCount(l); ++p) {
      auto* line = iso.GetPolyline(l, p);
      IsoLine copy{iso.IsPolylineClosed(line),
                   std::vector<CTqPoint>(size_t(iso.GetPolylineVertexCount(line)))};
      iso.GetPolylineVertices(line, copy.vertices.data());
      all[size_t(l)].push_back(copy);
    }
  return all;
}

}  // namespace tqmesh
