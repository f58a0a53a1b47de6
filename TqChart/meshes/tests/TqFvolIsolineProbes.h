// Finite-volume isoline overlays that show which road contoured them: one
// that records whether the trace served (else the elements were walked), and
// one that always walks. Shared by the mesh tests and the isoline bench.
#pragma once

#include <algorithm>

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

}  // namespace tqmesh
