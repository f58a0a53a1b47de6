// What the symbol drawers of the feature overlays share: the direction of a
// line at one of its points, a world size turned into pixels and the
// metafile symbol's properties.
#pragma once

#include <cmath>
#include <cstddef>

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/frame/TqEnhancedMetafile.h"

namespace tqsymbol {

// The Cartesian direction in degrees at point i of points (x and y members),
// from the point drawn before it to the point drawn after it; with reverse
// the line is drawn from its last point. The first and last drawn points use
// themselves in place of the missing neighbour, a neighbour coordinate equal
// to deleteValue is replaced by the point's own, and a single point gives 0.
template <class Points>
double LineDirection(const Points& points, size_t i, bool reverse, double deleteValue) {
  const size_t n = points.size();
  const auto& p = points[i];
  const bool hasBefore = reverse ? i + 1 < n : i > 0;
  const bool hasAfter = reverse ? i > 0 : i + 1 < n;
  auto neighbour = [&](bool before) {
    const size_t j = (before != reverse) ? i - 1 : i + 1;
    CTqPoint q(points[j].x, points[j].y);
    if (q.x == deleteValue) q.x = p.x;
    if (q.y == deleteValue) q.y = p.y;
    return q;
  };
  if (!hasBefore && !hasAfter) return 0.0;
  const CTqPoint from = hasBefore ? neighbour(true) : CTqPoint(p.x, p.y);
  const CTqPoint to = hasAfter ? neighbour(false) : CTqPoint(p.x, p.y);
  return std::atan2(to.y - from.y, to.x - from.x) * 180.0 / M_PI;
}

// A length in device pixels truncated to int; 0 when it is not a finite
// positive length, and at most 2^20 (a degenerate view or a scale of NaN
// gives no size rather than an undefined conversion).
inline int ClampedPixels(double pixels) {
  constexpr double kLargest = 1 << 20;
  if (!(pixels > 0)) return 0;
  return static_cast<int>(pixels < kLargest ? pixels : kLargest);
}

// The metafile symbol's file, alignment and pivot: read only while the
// overlay's symbol type is the metafile (active), else left as they are.
inline void SetMetafileProperties(CTqEnhancedMetafile& metafile, bool active, const CString& file,
                                  CTqEnhancedMetafile::EAlignType alignment, float pivotX, float pivotY) {
  if (!active) return;
  metafile.Read(file);
  metafile.SetAlignment(alignment, pivotX, pivotY);
}

inline void GetMetafileProperties(const CTqEnhancedMetafile& metafile, CString& file,
                                  CTqEnhancedMetafile::EAlignType& alignment, float& pivotX, float& pivotY) {
  file = metafile.GetFileName();
  alignment = metafile.GetAlignment();
  metafile.GetPivotPoint(pivotX, pivotY);
}

}  // namespace tqsymbol
