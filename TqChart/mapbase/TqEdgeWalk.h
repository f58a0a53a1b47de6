// The edge walk behind the contour intersection finders, split into what an
// element gives once (which way each edge is walked) and what each level
// adds, so that a walk over many levels of one element does the first once.
#pragma once

#include "TqChart/mapbase/TqIMapOverlay.h"

namespace tqcontour {

// Bit p set when edge p (from corner p to corner p + 1) is walked from
// corner p: the lower corner, by x and then y. The neighbouring element walks
// a shared edge the other way; starting from the same end in both gives the
// very same point, so the segments of the two elements join exactly when
// chained.
template <int corners>
unsigned ForwardEdges(const double* x, const double* y) {
  unsigned forward = 0;
  for (int p = 0; p < corners; ++p) {
    const int q = p + 1 == corners ? 0 : p + 1;
    forward |= unsigned((x[p] < x[q]) | ((x[p] == x[q]) & (y[p] <= y[q]))) << p;
  }
  return forward;
}

// The crossings of one level (already moved as _ContourValueAdjust moves it).
// T is the type in which values, level and interpolation factors are
// compared (float for rectangle cells). An edge is crossed when the level
// lies in [z[p], z[q]) or [z[q], z[p]): a node exactly at the level counts as
// below it, so the crossings always pair up; a value that compares with
// nothing (NaN) crosses no edge. Returns bit p for each crossed edge p.
//
// With edges given, edges[i] names the edge that point i lies on, or is -1
// when the point lies within margin (a fraction of the edge) of either of
// its corners.
template <int corners, typename T>
[[gnu::always_inline]] inline int CrossEdges(const double* x, const double* y, const T* z, T level,
                                             unsigned forward, CTqIMapOverlay::CIntersections* out,
                                             int* edges, double margin) {
  // Corners at or below and above the level as bit masks: no branch per
  // corner, which on noisy values would be a guess.
  unsigned below = 0, above = 0;
  for (int p = 0; p < corners; ++p) {
    below |= unsigned(z[p] <= level) << p;
    above |= unsigned(level < z[p]) << p;
  }
  // Bit p of the turned masks is the bit of corner p + 1.
  constexpr unsigned kLast = corners - 1;
  const unsigned belowNext = (below >> 1) | ((below & 1u) << kLast);
  const unsigned aboveNext = (above >> 1) | ((above & 1u) << kLast);
  const int crossed = int((below & aboveNext) | (belowNext & above));
  if (!crossed) return 0;
  // Where the n-th crossing goes. With counter-clockwise corners, the values
  // above the level lie on the segments' right: when corner 0 is above, the
  // ends of each segment change places. A saddle (all four edges crossed)
  // has its element's mean value stand for its centre: when the centre lies
  // on the other side of the level than corner 0, the segments cut off
  // corners 0 and 2 instead of corners 1 and 3 (points 1 and 3 change places).
  const int flip = int(above & 1u);
  int saddle = 0;
  if constexpr (corners == 4) {
    if (crossed == CTqIMapOverlay::kSaddleCrossing) {
      const T mean = (z[0] + z[1] + z[2] + z[3]) / T(4);
      if ((mean - level) * (z[0] - level) < T(0)) saddle = 2;
    }
  }
  // Crossing n on edge p.
  auto cross = [&](int n, int p) __attribute__((always_inline)) {
    const int q = corners == 4 ? (p + 1) & 3 : (p == int(kLast) ? 0 : p + 1);
    // Chosen by arithmetic: which edges are crossed is a guess on noisy values.
    const int swap = int((forward >> p) & 1u) - 1;  // 0 when walked from corner p, else -1
    const int a = p ^ ((p ^ q) & swap), b = q ^ ((p ^ q) & swap);
    const T t = (level - z[a]) / (z[b] - z[a]);
    int at = n ^ flip;
    at ^= saddle & -(at & 1);  // points 1 and 3 of a saddle
    out->x[at] = x[a] + t * (x[b] - x[a]);
    out->y[at] = y[a] + t * (y[b] - y[a]);
    if (edges) edges[at] = (t > margin && t < 1 - margin) ? p : -1;
  };
  const unsigned rest = unsigned(crossed) & (unsigned(crossed) - 1);  // all but the lowest edge
  if (rest && !(rest & (rest - 1))) {
    // One segment, the common case: its edges without a test per edge.
    cross(0, __builtin_ctz(unsigned(crossed)));
    cross(1, __builtin_ctz(rest));
  } else {
    // A saddle, or an odd count where a value compares with nothing.
    int n = 0;
    for (int p = 0; p < corners; ++p)
      if (crossed & (1 << p)) cross(n++, p);
  }
  return crossed;
}

}  // namespace tqcontour
