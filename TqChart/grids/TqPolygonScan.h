// The crossings of a polygon's outline with one horizontal scan line, shared
// by the polygon masks of the structured grids.
//
// An edge crossing the line strictly adds its crossing x. A vertex lying on
// the line adds its x twice when both neighbours lie on one side (a local
// extreme), once when they lie on opposite sides, once when the previous
// lies below and the next on the line or the previous on the line and the
// next below, and not at all otherwise; so the crossings of a closed polygon
// come in pairs. The crossings are returned sorted.
#pragma once

#include <algorithm>
#include <vector>

#include "TqChart/foundation/TqPolygon.h"

inline void CollectScanCrossings(const CTqPolygon& polygon, double h, std::vector<double>& xs) {
  xs.clear();
  const int n = polygon.GetCount();
  for (int i = 1; i <= n; ++i) {
    const CTqPoint& t = polygon[i % n];
    const CTqPoint& p = polygon[(i - 1) % n];
    const CTqPoint& q = polygon[(i + 1) % n];
    if ((p.y < h && h < t.y) || (t.y < h && h < p.y)) {
      xs.push_back(t.x == p.x ? t.x : p.x + (t.x - p.x) * (h - p.y) / (t.y - p.y));
    }
    if (t.y == h) {
      const bool pBelow = p.y<h, pAbove = p.y> h, qBelow = q.y<h, qAbove = q.y> h;
      if ((pBelow && qBelow) || (pAbove && qAbove)) {
        xs.push_back(t.x);
        xs.push_back(t.x);
      } else if ((pBelow && qAbove) || (pAbove && qBelow)) {
        xs.push_back(t.x);
      } else if ((pBelow && q.y == h) || (p.y == h && qBelow)) {
        xs.push_back(t.x);
      }
    }
  }
  std::sort(xs.begin(), xs.end());
}
