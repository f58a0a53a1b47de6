// Vertical sections through a layered mesh along a polyline.
#include <algorithm>
#include <cmath>

#include "TqChart/foundation/TqContinuousLine.h"
#include "TqChart/foundation/TqStrip.h"
#include "TqChart/meshes/TqGrduVolume2Layer.h"

namespace {

// Distances that differ by at most 1e-12 relative are one crossing.
bool SameDistance(double a, double b) {
  const double m = std::max(std::fabs(a), std::fabs(b));
  return m == 0.0 || std::fabs(a - b) / m <= 1e-12;
}

// Inside the closed box of a and b, with a rounding margin.
bool InEdgeBox(double x, double y, double ax, double ay, double bx, double by) {
  const double tol = 1e-9 * std::max({1.0, std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)});
  return x >= std::min(ax, bx) - tol && x <= std::max(ax, bx) + tol && y >= std::min(ay, by) - tol &&
         y <= std::max(ay, by) + tol;
}

}  // namespace

float CTqGrduVolume2Layer::ZInterpolate(double x, double y, const int* nodes, int count) const {
  // A point on one edge can lie in the rectangle and strip of another edge as well (the long side
  // of a triangle holds points of the short sides in both): of the edges that hold the point, the
  // one it lies nearest to is its own, the first of them on a tie.
  float z = m_deleteValue;
  double nearest = INFINITY;
  for (int i = 0; i < count; ++i) {
    const int a = nodes[i], b = nodes[(i + 1) % count];
    const double ax = X(a), ay = Y(a), bx = X(b), by = Y(b);
    if (!InEdgeBox(x, y, ax, ay, bx, by)) continue;
    if (!CTqStrip(ax, ay, bx, by).IsInside(x, y)) continue;
    const double length = std::hypot(bx - ax, by - ay);
    const double d = std::hypot(x - ax, y - ay);
    const double offLine =
        length == 0.0 ? d : std::fabs((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / length;
    if (!(offLine < nearest)) continue;
    nearest = offLine;
    z = length == 0.0 ? Z(a) : static_cast<float>(Z(a) + (Z(b) - Z(a)) * d / length);
  }
  return z;
}

float CTqGrduVolume2Layer::GetZElementTopIntersection(const CElement& element, double x, double y) const {
  std::vector<int> top(static_cast<size_t>(element.GetNodeCount()));
  const int n = element.GetTopNodes(top.data());
  return ZInterpolate(x, y, top.data(), n);
}

float CTqGrduVolume2Layer::GetZElementBottomIntersection(const CElement& element, double x, double y) const {
  std::vector<int> bottom(static_cast<size_t>(element.GetNodeCount()));
  const int n = element.GetBottomNodes(bottom.data());
  return ZInterpolate(x, y, bottom.data(), n);
}

void CTqGrduVolume2Layer::ExtractTransect(double* const xs, double* const ys, int count) {
  std::vector<CTqPoint> polyline;
  for (int i = 0; i < count; ++i) polyline.emplace_back(xs[i], ys[i]);
  ExtractTransect(polyline);
}

void CTqGrduVolume2Layer::ExtractTransect(const std::vector<CTqPoint>& polyline) {
  if (!m_meshSet) return;
  Clear();
  if (polyline.size() < 2) return;

  // Connectivity offset of every element, for rebuilding an element from its id.
  std::vector<long long> offsets(static_cast<size_t>(m_elementCount));
  long long offset = 0;
  for (int i = 0; i < m_elementCount; ++i) {
    offsets[static_cast<size_t>(i)] = offset;
    if (m_nodesPerElement[i] > 0) offset += m_nodesPerElement[i];
  }
  auto element = [&](int id) {
    return CElement(id, m_connectivity + offsets[static_cast<size_t>(id)], m_nodesPerElement[id]);
  };

  std::vector<double> lengths(1, 0.0);  // summed length before segment j
  for (size_t j = 0; j + 1 < polyline.size(); ++j)
    lengths.push_back(lengths.back() +
                      std::hypot(polyline[j + 1].x - polyline[j].x, polyline[j + 1].y - polyline[j].y));

  std::vector<CIntersectPt> crossings;  // ordered by distance
  auto crossingAt = [&crossings](double distance, double x, double y) -> CIntersectPt& {
    auto it = std::lower_bound(crossings.begin(), crossings.end(), distance,
                               [](const CIntersectPt& c, double d) { return c.m_distance < d; });
    if (it != crossings.end() && SameDistance(it->m_distance, distance)) return *it;
    if (it != crossings.begin() && SameDistance((it - 1)->m_distance, distance)) return *(it - 1);
    return *crossings.insert(it, CIntersectPt(x, y, distance));
  };

  _WalkColumns([&](const std::vector<CElement>& column) {
    const CElement& bottom = column.front();
    const CElement& top = column.back();
    std::vector<int> face(static_cast<size_t>(top.GetNodeCount()));
    const int n = top.GetTopNodes(face.data());
    if (n < 3) return;
    std::vector<double> fx(static_cast<size_t>(n)), fy(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      fx[static_cast<size_t>(k)] = X(face[static_cast<size_t>(k)]);
      fy[static_cast<size_t>(k)] = Y(face[static_cast<size_t>(k)]);
    }
    for (size_t j = 0; j + 1 < polyline.size(); ++j) {
      const CTqPoint& p = polyline[j];
      const CTqPoint& q = polyline[j + 1];
      if (p.x == q.x && p.y == q.y) continue;
      CTqPoint points[2];
      points[1].x = points[1].y = std::nan("");
      const CTqContinuousLine line(p.x, p.y, q.x, q.y);
      if (!line.Intersect(fx.data(), fy.data(), n, points)) continue;
      // With a single crossing (a line through a corner) both ends are that point.
      const CTqPoint& A = points[0];
      const CTqPoint& B = std::isnan(points[1].x) ? A : points[1];
      const double dA = std::hypot(A.x - p.x, A.y - p.y) + lengths[j];
      const double dB = std::hypot(B.x - p.x, B.y - p.y) + lengths[j];
      const CTqStrip strip(p.x, p.y, q.x, q.y);
      auto record = [&](const CTqPoint& P, double d, bool after) {
        CIntersectPt& c = crossingAt(d, P.x, P.y);
        if (after) {
          c.m_afterTop = top.GetID();
          c.m_afterBottom = bottom.GetID();
        } else {
          c.m_beforeTop = top.GetID();
          c.m_beforeBottom = bottom.GetID();
        }
      };
      if (strip.IsInside(A.x, A.y)) record(A, dA, dA < dB);
      if (strip.IsInside(B.x, B.y)) record(B, dB, dB < dA);
    }
  });
  if (crossings.size() < 2) return;

  // Levels of a column at a crossing: the top-face z of each element from the
  // top down, then the bottom-face z of the lowest.
  auto levels = [&](const CIntersectPt& c, int topId, int bottomId) {
    std::vector<float> z;
    if (topId < 0 || bottomId < 0) return z;
    for (int id = topId; id >= bottomId; --id) z.push_back(GetZElementTopIntersection(element(id), c.x, c.y));
    z.push_back(GetZElementBottomIntersection(element(bottomId), c.x, c.y));
    return z;
  };
  std::vector<int> nodeCounts;
  for (const CIntersectPt& c : crossings) {
    const std::vector<float> before = levels(c, c.m_beforeTop, c.m_beforeBottom);
    const std::vector<float> after = levels(c, c.m_afterTop, c.m_afterBottom);
    const std::vector<float>& used = after.size() > before.size() ? after : before;
    for (float z : used) {
      m_layerX.push_back(c.m_distance);
      m_layerY.push_back(z);
      m_layerZ.push_back(0.0f);
    }
    nodeCounts.push_back(static_cast<int>(used.size()));
  }
  int G = 0;
  for (size_t i = 0; i + 1 < crossings.size(); ++i) {
    const int v = nodeCounts[i];
    G += v;
    const CIntersectPt& c = crossings[i];
    if (c.m_afterTop < 0 || c.m_afterBottom < 0) continue;
    const int next = nodeCounts[i + 1];
    for (int k = 0; k <= c.m_afterTop - c.m_afterBottom; ++k) {
      // Both level lines must reach level k + 1; a thinner neighbour ends the section there.
      if (k + 2 > v || k + 2 > next) break;
      m_layerElementNodes.push_back(4);
      m_layerConnectivity.insert(m_layerConnectivity.end(),
                                 {G - v + 1 + k, G - v + 2 + k, G + 2 + k, G + 1 + k});
      _AppendItemValues(c.m_afterTop - k);
    }
  }
}
