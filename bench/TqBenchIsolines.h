// What the isoline benchmarks share: the library's traced lattice, whether
// two overlays hold the same polylines, what an overlay holds (its output
// points), the median of the timed runs and the process's memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqIsolineOverlay.h"

namespace tqbench {

// The engine's walk as the grid layers take it: the whole lattice of n x n
// nodes over [-1, 1] x [-1, 1] (rows of constant y from the bottom) to
// _ContourLattice, which traces each line through the cells as it meets it.
class LatticeIsolines : public CTqIsolineOverlay {
 public:
  explicit LatticeIsolines(const std::vector<float>& values, int nodes = 1000)
      : m_values(values), m_nodes(nodes) {}

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    std::vector<double> adjusted(static_cast<size_t>(count));
    for (int l = 0; l < count; ++l) adjusted[size_t(l)] = _ContourValueAdjust(levels[l]);
    const double h = 2.0 / (m_nodes - 1);
    std::vector<double> at(static_cast<size_t>(m_nodes));
    for (int n = 0; n < m_nodes; ++n) at[size_t(n)] = -1.0 + n * h;
    SLattice<float> lattice;
    lattice.columns = lattice.rows = m_nodes - 1;
    lattice.xs = lattice.ys = at.data();
    lattice.values = m_values.data();
    lattice.stride = size_t(m_nodes);
    _ContourLattice(lattice, adjusted.data(), count, view);
  }
  CString GetMapProjection() override { return CString(); }

 private:
  const std::vector<float>& m_values;
  const int m_nodes;
};

// The same lines: per level the count, and per polyline the closed flag and
// the vertex count, in the same order; `farthest` the farthest a vertex of
// one lies from the other's along either axis.
inline bool SameLines(const CTqIsolineOverlay& a, const CTqIsolineOverlay& b, double& farthest) {
  farthest = 0;
  if (a.GetIsoLevelCount() != b.GetIsoLevelCount()) return false;
  std::vector<CTqPoint> pa, pb;
  for (int k = 0; k < a.GetIsoLevelCount(); ++k) {
    if (a.GetPolylineCount(k) != b.GetPolylineCount(k)) return false;
    for (int i = 0; i < a.GetPolylineCount(k); ++i) {
      auto* la = a.GetPolyline(k, i);
      auto* lb = b.GetPolyline(k, i);
      const int n = a.GetPolylineVertexCount(la);
      if (n != b.GetPolylineVertexCount(lb) || a.IsPolylineClosed(la) != b.IsPolylineClosed(lb)) return false;
      pa.resize(size_t(n));
      pb.resize(size_t(n));
      a.GetPolylineVertices(la, pa.data());
      b.GetPolylineVertices(lb, pb.data());
      for (size_t v = 0; v < size_t(n); ++v)
        farthest = std::max({farthest, std::fabs(pa[v].x - pb[v].x), std::fabs(pa[v].y - pb[v].y)});
    }
  }
  return true;
}

// The same polylines, the vertices bit for bit.
inline bool SamePolylines(const CTqIsolineOverlay& a, const CTqIsolineOverlay& b) {
  double farthest = 0;
  return SameLines(a, b, farthest) && farthest == 0;
}

// The polylines an overlay holds over all levels, and their vertices.
struct Output {
  size_t polylines = 0;
  size_t vertices = 0;
};

inline Output CountOutput(const CTqIsolineOverlay& overlay) {
  Output out;
  for (int k = 0; k < overlay.GetIsoLevelCount(); ++k)
    for (int i = 0; i < overlay.GetPolylineCount(k); ++i) {
      ++out.polylines;
      out.vertices += size_t(overlay.GetPolylineVertexCount(overlay.GetPolyline(k, i)));
    }
  return out;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Resident and peak memory of the process in MiB (key "VmRSS:" or "VmHWM:").
inline double StatusMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0) return std::atof(line.c_str() + n + 1) / 1024.0;
  return -1;
}

// From here on the peak (VmHWM) counts anew.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace tqbench
