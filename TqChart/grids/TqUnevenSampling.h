// Regular samples over a grid of uneven cells, shared by the uneven and the
// rotated grid overlays (internal).
//
// Samples lie evenly from a to b (the last at b exactly). Each carries a running edge index m: it
// starts at the cell holding a and is renewed, by a lookup of the edge at or
// above the sample, only when a sample passes the centre of cell m. The
// sample's bracket is then cells lo = max(m - 1, 0) and hi = min(m, n - 1),
// with the fraction between their centres (between the single cell's edges at
// the ends of the grid). A lookup beyond the last edge counts as edge n, so no
// index leaves the arrays.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqPalette.h"
#include "TqChart/grids/TqCellInterpolation.h"

struct SUnevenAxis {
  std::vector<double> pos;
  std::vector<int> lo, hi;
  std::vector<double> frac;
  int Nearest(int i) const { return frac[i] >= 0.5 ? hi[i] : lo[i]; }
};

// An axis measured from its first edge in units of its mean cell, an edge
// within a millionth of a whole number of cells taken as on it. Samples
// placed and looked up in this measure fall on the same fractions of their
// cells wherever the grid lies: in metres, edges at northings of millions
// carry the place's rounding (some 1e-7 of a 1 cm cell), and a sample near a
// level would tip to either side of it.
class CUnevenCellMeasure {
 public:
  // n >= 1 cells whose last edge lies above the first.
  CUnevenCellMeasure(const double* edges, int n)
      : m_origin(edges[0]), m_unit((edges[n] - edges[0]) / n), m_edges(size_t(n) + 1) {
    for (int j = 0; j <= n; ++j) m_edges[size_t(j)] = Of(edges[j]);
  }
  double Of(double world) const {
    const double v = (world - m_origin) / m_unit, whole = std::round(v);
    return std::fabs(v - whole) < 1e-6 ? whole : v;
  }
  const double* Edges() const { return m_edges.data(); }
  // As XWorld2JCell / YWorld2KCell in this measure.
  int Lookup(double v, int lower) const {
    const int n = int(m_edges.size()) - 1;
    if (std::isnan(v)) return lower ? -1 : 0;
    if (v > m_edges[size_t(n)]) return lower ? n : -1;
    if (v < m_edges[0]) return lower ? -1 : 0;
    if (lower) return int(std::upper_bound(m_edges.begin(), m_edges.end(), v) - m_edges.begin()) - 1;
    return int(std::lower_bound(m_edges.begin(), m_edges.end(), v) - m_edges.begin());
  }

 private:
  double m_origin, m_unit;
  std::vector<double> m_edges;
};

// lookup(v, lower) finds v among the n + 1 edges (XWorld2JCell or YWorld2KCell).
template <class Lookup>
void SampleUnevenAxis(double a, double b, int count, const double* edges, int n, Lookup lookup,
                      SUnevenAxis& out) {
  out.pos.resize(count);
  out.lo.resize(count);
  out.hi.resize(count);
  out.frac.resize(count);
  if (n < 1) return;
  int m = std::max(0, lookup(a, 1));
  m = std::min(m, n);
  for (int i = 0; i < count; ++i) {
    // The last sample is b itself: a + (b - a) may round past it, and a
    // sample beyond the data is none.
    const double p = count > 1 ? (i == count - 1 ? b : a + (b - a) * i / (count - 1)) : a;
    if (m < n && p >= (edges[m] + edges[m + 1]) / 2) {
      m = lookup(p, 0);
      if (m < 0) m = n;
    }
    const int lo = std::max(m - 1, 0), hi = std::min(m, n - 1);
    const double cl = (edges[lo] + edges[hi]) / 2, ch = (edges[lo + 1] + edges[hi + 1]) / 2;
    out.pos[i] = p;
    out.lo[i] = lo;
    out.hi[i] = hi;
    out.frac[i] = ch != cl ? (p - cl) / (ch - cl) : 0.0;
  }
}

// The interpolated value of sample (i, r), or the land flag when withLand and
// the land corners carry more than 8/18 of the weight.
inline double UnevenShadedValue(const CTqArray2D<float>& v, const SUnevenAxis& xs, int i,
                                const SUnevenAxis& ys, int r, float D, int smooth, const CTqPalette* palette,
                                bool withLand, bool& isLand) {
  const int jlo = xs.lo[i], jhi = xs.hi[i], klo = ys.lo[r], khi = ys.hi[r];
  const float corners[4] = {v(jlo, klo), v(jhi, klo), v(jhi, khi), v(jlo, khi)};
  const double s = xs.frac[i], t = ys.frac[r];
  isLand = false;
  if (withLand) {
    float indicators[4];
    for (int c = 0; c < 4; ++c) indicators[c] = (palette && palette->IsLandValue(corners[c])) ? 10.0f : -8.0f;
    if (InterpolateBilinear(indicators, s, t) > 0) {
      isLand = true;
      return 10.0;
    }
  }
  const int code = smooth | (corners[0] == D ? 1 : 0) | (corners[1] == D ? 2 : 0) |
                   (corners[3] == D ? 4 : 0) | (corners[2] == D ? 8 : 0);
  return InterpolateCellValue(code, corners, D, s, t);
}
