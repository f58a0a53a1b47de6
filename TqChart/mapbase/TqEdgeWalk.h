// The edge walk behind the contour intersection finders, split into what an
// element gives once (which way each edge is walked) and what each level
// adds, so that a walk over many levels of one element does the first once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TqChart/mapbase/TqIMapOverlay.h"

namespace tqcontour {

// The edges of an element with corners (x, y, z) as the walk reads them,
// straight from the corners: edge p (from corner p to corner p + 1) is
// walked from its lower corner a, by x and then y, to the other corner b.
// The neighbouring element walks a shared edge the other way; starting from
// the same end in both gives the very same point, so the segments of the two
// elements join exactly when chained. T is the type in which values, level
// and interpolation factors are compared (float for rectangle cells).
template <int corners, typename T>
struct SCornerEdges {
  static constexpr int kCorners = corners;
  using Value = T;
  const double* x;
  const double* y;
  const T* z;

  [[gnu::always_inline]] static int Next(int p) {
    return corners == 4 ? (p + 1) & 3 : (p + 1 == corners ? 0 : p + 1);
  }
  // Corner a of edge p, chosen by arithmetic: which edges are crossed is a
  // guess on noisy values. Corner b is A(p) ^ p ^ Next(p).
  [[gnu::always_inline]] int A(int p) const {
    const int q = Next(p);
    const int swap = int((x[p] < x[q]) | ((x[p] == x[q]) & (y[p] <= y[q]))) - 1;  // 0 from p, else -1
    return p ^ ((p ^ q) & swap);
  }
  [[gnu::always_inline]] const T* Z() const { return z; }
  [[gnu::always_inline]] T ZA(int p) const { return z[A(p)]; }
  [[gnu::always_inline]] T DZ(int p) const { return z[A(p) ^ p ^ Next(p)] - z[A(p)]; }
  [[gnu::always_inline]] double AX(int p) const { return x[A(p)]; }
  [[gnu::always_inline]] double DX(int p) const { return x[A(p) ^ p ^ Next(p)] - x[A(p)]; }
  [[gnu::always_inline]] double AY(int p) const { return y[A(p)]; }
  [[gnu::always_inline]] double DY(int p) const { return y[A(p) ^ p ^ Next(p)] - y[A(p)]; }
  [[gnu::always_inline]] double BX(int p) const { return x[A(p) ^ p ^ Next(p)]; }
  [[gnu::always_inline]] double BY(int p) const { return y[A(p) ^ p ^ Next(p)]; }
};

// The same edges gathered once, for an element cut at many levels.
template <int corners, typename T>
struct SEdges {
  static constexpr int kCorners = corners;
  using Value = T;
  T z[corners];                     // the corner values
  double ax[corners], dx[corners];  // x[a] and x[b] - x[a] of each edge
  double ay[corners], dy[corners];
  T za[corners], dz[corners];  // z[a] and z[b] - z[a]
  double bx[corners], by[corners];  // x[b] and y[b]

  const T* Z() const { return z; }
  T ZA(int p) const { return za[p]; }
  T DZ(int p) const { return dz[p]; }
  double AX(int p) const { return ax[p]; }
  double DX(int p) const { return dx[p]; }
  double AY(int p) const { return ay[p]; }
  double DY(int p) const { return dy[p]; }
  double BX(int p) const { return bx[p]; }
  double BY(int p) const { return by[p]; }
};

template <int corners, typename T>
[[gnu::always_inline]] inline void PrepareEdges(const double* x, const double* y, const T* z,
                                                SEdges<corners, T>& e) {
  const SCornerEdges<corners, T> c{x, y, z};
  for (int p = 0; p < corners; ++p) {
    e.z[p] = z[p];
    e.ax[p] = c.AX(p);
    e.dx[p] = c.DX(p);
    e.ay[p] = c.AY(p);
    e.dy[p] = c.DY(p);
    e.za[p] = c.ZA(p);
    e.dz[p] = c.DZ(p);
    e.bx[p] = c.BX(p);
    e.by[p] = c.BY(p);
  }
}

// The least and greatest coordinates of an element's corners.
struct SCornerBox {
  double left, right, bottom, top;
  // Whether it lies outside the view as an element's visibility test finds
  // it: one that only touches the view lies outside.
  bool Outside(const CTqRectangle& r) const {
    return left >= r.x1 || r.x0 >= right || bottom >= r.y1 || r.y0 >= top;
  }
};
template <int corners>
[[gnu::always_inline]] inline SCornerBox CornerBox(const double* x, const double* y) {
  SCornerBox b{x[0], x[0], y[0], y[0]};
  for (int c = 1; c < corners; ++c) {
    b.left = std::min(b.left, x[c]);
    b.right = std::max(b.right, x[c]);
    b.bottom = std::min(b.bottom, y[c]);
    b.top = std::max(b.top, y[c]);
  }
  return b;
}

// Bit p set for each corner p at or below (below) and above the level.
template <int corners, typename T>
[[gnu::always_inline]] inline void CornerMasks(const T* z, T level, unsigned& below, unsigned& above) {
#if defined(__SSE2__)
  if constexpr (corners == 4 && std::is_same_v<T, double>) {
    // Gathered from scalars: the values were often just stored one by one,
    // and a wide load of them would wait for the stores to land.
    const __m128d l = _mm_set1_pd(level), z01 = _mm_set_pd(z[1], z[0]), z23 = _mm_set_pd(z[3], z[2]);
    below = unsigned(_mm_movemask_pd(_mm_cmple_pd(z01, l)) | (_mm_movemask_pd(_mm_cmple_pd(z23, l)) << 2));
    above = unsigned(_mm_movemask_pd(_mm_cmplt_pd(l, z01)) | (_mm_movemask_pd(_mm_cmplt_pd(l, z23)) << 2));
    return;
  }
  if constexpr (corners == 4 && std::is_same_v<T, float>) {
    const __m128 l = _mm_set1_ps(level), z4 = _mm_loadu_ps(z);
    below = unsigned(_mm_movemask_ps(_mm_cmple_ps(z4, l)));
    above = unsigned(_mm_movemask_ps(_mm_cmplt_ps(l, z4)));
    return;
  }
#endif
  below = above = 0;
  for (int p = 0; p < corners; ++p) {
    below |= unsigned(z[p] <= level) << p;
    above |= unsigned(level < z[p]) << p;
  }
}

// Bit p for each edge p (from corner p to p + 1) that the level crosses:
// one corner at or below it, the other above (see CrossEdges); `above`
// gets the corners above it.
template <int corners, typename T>
[[gnu::always_inline]] inline unsigned CrossedEdges(const T* z, T level, unsigned& above) {
  unsigned below;
  CornerMasks<corners, T>(z, level, below, above);
  // Bit p of the turned masks is the bit of corner p + 1.
  constexpr unsigned kLast = corners - 1;
  const unsigned belowNext = (below >> 1) | ((below & 1u) << kLast);
  const unsigned aboveNext = (above >> 1) | ((above & 1u) << kLast);
  return (below & aboveNext) | (belowNext & above);
}

// Where along a side (0 at its corner a, 1 at b) a crossing is taken as a
// corner: within a rounding of the side's length of it.
constexpr double kCornerShare = 0x1p-52;

// The crossing of edge p by the level at (x, y); returns where it lies
// along the edge walked from its corner a (0 at a, 1 at b). A crossing at a
// corner (a value at the level) is that corner exactly: a + 1 (b - a) may
// miss b by a rounding, and every edge that meets at the corner must give
// the same point, or a segment that is a point would come out as a sliver.
// So is one a rounding of the side from a corner (a value at zero, which
// the level 0 misses by 1e-18): near the origin a + t (b - a) would keep
// that hair, which elsewhere rounds away.
template <class E>
[[gnu::always_inline]] inline typename E::Value CrossAt(const E& e, typename E::Value level, int p, double& x,
                                                        double& y) {
  using T = typename E::Value;
  const T t = (level - e.ZA(p)) / e.DZ(p);
  const bool atB = T(1) - t < T(kCornerShare);
  const T along = t < T(kCornerShare) ? T(0) : t;
  x = atB ? e.BX(p) : e.AX(p) + along * e.DX(p);
  y = atB ? e.BY(p) : e.AY(p) + along * e.DY(p);
  return t;
}

// Whether a saddle's points 1 and 3 change places (see CrossEdges): the
// mean of the corners, standing for the centre, lies on the other side of
// the level than corner 0. A value at the level counts as below it, for the
// centre as for a corner; sides compared, not the sign of a product, which
// takes either at the level (a zero product) for corner 0's side and which
// tiny differences make zero. The mean is taken in double whatever the type
// of the values (float values sum exactly there), the corners added from
// corner 0 along the cell's lower side and then its upper one (0, 1, 3, 2),
// as a contour generator walking a lattice row by row takes them, so that
// both decide a centre that lies a hair from the level alike.
template <typename T>
[[gnu::always_inline]] inline bool SaddleSwaps(T z0, T z1, T z2, T z3, T level) {
  const double mean = 0.25 * (((double(z0) + double(z1)) + double(z3)) + double(z2));
  return (mean <= double(level)) != (z0 <= level);
}

// Bit i for each of the levels [0, count) (count at most 64) with
// lo <= level < hi: for the corner values' least and greatest, the levels
// that cross an edge of the element. Found without a test per level, which
// on noisy values would be a guess.
template <typename T>
[[gnu::always_inline]] inline uint64_t LevelsWithin(const T* levels, int count, T lo, T hi) {
  uint64_t mask = 0;
  int i = 0;
#if defined(__SSE2__)
  if constexpr (std::is_same_v<T, float>) {
    const __m128 l = _mm_set1_ps(lo), h = _mm_set1_ps(hi);
    for (; i + 4 <= count; i += 4) {
      const __m128 v = _mm_loadu_ps(levels + i);
      mask |= uint64_t(unsigned(_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(l, v), _mm_cmplt_ps(v, h))))) << i;
    }
  } else if constexpr (std::is_same_v<T, double>) {
    const __m128d l = _mm_set1_pd(lo), h = _mm_set1_pd(hi);
    for (; i + 2 <= count; i += 2) {
      const __m128d v = _mm_loadu_pd(levels + i);
      mask |= uint64_t(unsigned(_mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(l, v), _mm_cmplt_pd(v, h))))) << i;
    }
  }
#endif
  for (; i < count; ++i) mask |= uint64_t((lo <= levels[i]) & (levels[i] < hi)) << i;
  return mask;
}

// The crossings of one level (already moved as _ContourValueAdjust moves it).
// An edge is crossed when the level lies in [z[p], z[q]) or [z[q], z[p]): a
// node exactly at the level counts as below it, so the crossings always pair
// up; a value that compares with nothing (NaN) crosses no edge, and crossings
// that do not pair up then give none. Returns bit p for each crossed edge p
// (0 for no segment).
//
// With edges given, edges[i] names the edge that point i lies on: names[p + 1]
// for edge p, wherever on the edge the point lies, at a corner too. With
// names given, they are a caller's own names for the edges.
constexpr int kSideNumbers[5] = {-1, 0, 1, 2, 3};
template <class E>
[[gnu::always_inline]] inline int CrossEdges(const E& e, typename E::Value level,
                                             CTqIMapOverlay::CIntersections* out, int* edges,
                                             const int* names = kSideNumbers) {
  constexpr int corners = E::kCorners;
  using T = typename E::Value;
  // Corners at or below and above the level as bit masks: no branch per
  // corner, which on noisy values would be a guess.
  unsigned above;
  const int crossed = int(CrossedEdges<corners, T>(e.Z(), level, above));
  if (!crossed) return 0;
  // Where the n-th crossing goes. With counter-clockwise corners, the values
  // above the level lie on the segments' right: when corner 0 is above, the
  // ends of each segment change places. A saddle (all four edges crossed)
  // has its element's mean value stand for its centre: when the centre lies
  // on the other side of the level than corner 0 (at the level is below),
  // the segments cut off corners 0 and 2 instead of corners 1 and 3 (points
  // 1 and 3 change places).
  const int flip = int(above & 1u);
  int saddle = 0;
  if constexpr (corners == 4) {
    if (crossed == CTqIMapOverlay::kSaddleCrossing) {
      const T* z = e.Z();
      saddle = 2 * int(SaddleSwaps(z[0], z[1], z[2], z[3], level));
    }
  }
  // Crossing n on edge p.
  auto cross = [&](int n, int p) __attribute__((always_inline)) {
    int at = n ^ flip;
    at ^= saddle & -(at & 1);  // points 1 and 3 of a saddle
    CrossAt(e, level, p, out->x[at], out->y[at]);
    if (edges) edges[at] = names[p + 1];
  };
  const unsigned rest = unsigned(crossed) & (unsigned(crossed) - 1);  // all but the lowest edge
  if (rest && !(rest & (rest - 1))) {
    // One segment, the common case: its edges without a test per edge.
    cross(0, __builtin_ctz(unsigned(crossed)));
    cross(1, __builtin_ctz(rest));
  } else {
    // A line that enters past a value that compares with nothing (NaN) has
    // no way out that can be told: an odd count of crossings gives no
    // segment, rather than one ending where nothing was computed.
    if (__builtin_popcount(unsigned(crossed)) & 1) return 0;
    // A saddle.
    int n = 0;
    for (int p = 0; p < corners; ++p)
      if (crossed & (1 << p)) cross(n++, p);
  }
  return crossed;
}

}  // namespace tqcontour
