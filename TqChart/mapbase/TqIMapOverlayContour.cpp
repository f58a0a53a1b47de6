// Contouring of single elements: where one level crosses a quadrangle, a
// rectangle cell or a triangle, how many levels to skip so that lines inside
// an element do not crowd (feathering), and how finely to split a large
// element. The intersection finders are static and touch only their
// arguments, so layers call them from parallel loops.
#include <algorithm>
#include <cmath>
#include <utility>

#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqEdgeWalk.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqVertexElement.h"

namespace {

// The edge walk shared by all element kinds (see TqEdgeWalk.h).
template <int corners, typename T>
int WalkEdges(const double* x, const double* y, const T* z, T level, CTqIMapOverlay::CIntersections* out,
              int* edges = nullptr) {
  return tqcontour::CrossEdges(tqcontour::SCornerEdges<corners, T>{x, y, z}, level, out, edges);
}

// Corner indices of the largest and smallest value in corner order (the
// maximum wins a tie with the first corner; equal values give one corner).
void FindExtremeCorners(const double* z, int corners, int& highest, int& lowest) {
  highest = 0;
  lowest = 0;
  for (int i = 1; i < corners; ++i) {
    if (z[i] > z[highest]) {
      highest = i;
    } else if (z[i] < z[lowest]) {
      lowest = i;
    }
  }
}

}  // namespace

void CTqIMapOverlay::CQuadElement::SetFromNodes(const CTqArray2D<CTqTriNode>* nodes, int j, int k) {
  const int columns[4] = {j, j + 1, j + 1, j};
  const int rows[4] = {k, k, k + 1, k + 1};
  for (int i = 0; i < 4; ++i) {
    const CTqTriNode& node = (*nodes)(columns[i], rows[i]);
    x[i] = node.x;
    y[i] = node.y;
    z[i] = node.z;
  }
}

double CTqIMapOverlay::_ContourValueAdjust(double level) {
  if (level == 0.0) return -1e-18;
  return level + level / 1e7;
}

int CTqIMapOverlay::_FindIntersections(const CQuadElement* element, double level, CIntersections* out) {
  return _FindIntersections(element, level, out, nullptr);
}

int CTqIMapOverlay::_FindIntersections(const CRectElement* element, float level, CIntersections* out) {
  return _FindIntersections(element, level, out, nullptr);
}

int CTqIMapOverlay::_FindIntersections(const CQuadElement* element, double level, CIntersections* out,
                                       int* edges) {
  return WalkEdges<4, double>(element->x, element->y, element->z, _ContourValueAdjust(level), out, edges);
}

int CTqIMapOverlay::_FindIntersections(const CRectElement* element, float level, CIntersections* out,
                                       int* edges) {
  const float z[4] = {element->z00, element->z10, element->z11, element->z01};
  for (float value : z) {
    if (TqIsDeleteValue(value, element->deleteValue)) return 0;
  }
  const double x[4] = {element->x0, element->x1, element->x1, element->x0};
  const double y[4] = {element->y0, element->y0, element->y1, element->y1};
  const float adjusted = static_cast<float>(_ContourValueAdjust(level));
  if (element->x0 < element->x1 && element->y0 < element->y1) {
    // The usual cell, x and y rising: each edge runs from the corner the
    // walk would choose (bottom and top from the left, the sides from
    // below), with the same differences, so the points are those of the walk.
    const float dz[4] = {z[1] - z[0], z[2] - z[1], z[2] - z[3], z[3] - z[0]};
    const tqcontour::SEdges<4, float> e{{z[0], z[1], z[2], z[3]},
                                        {x[0], x[1], x[0], x[0]},
                                        {x[1] - x[0], x[2] - x[1], x[2] - x[3], x[3] - x[0]},
                                        {y[0], y[1], y[3], y[0]},
                                        {y[1] - y[0], y[2] - y[1], y[2] - y[3], y[3] - y[0]},
                                        {z[0], z[1], z[3], z[0]},
                                        {dz[0], dz[1], dz[2], dz[3]},
                                        {x[1], x[2], x[2], x[3]},
                                        {y[1], y[2], y[2], y[3]}};
    return tqcontour::CrossEdges(e, adjusted, out, edges);
  }
  return WalkEdges<4, float>(x, y, z, adjusted, out, edges);
}

int CTqIMapOverlay::_FindIntersections(const CTriangleElement* element, double level, CIntersections* out) {
  return WalkEdges<3, double>(element->x, element->y, element->z, _ContourValueAdjust(level), out);
}

int CTqIMapOverlay::_GapForValueChange(double change) const {
  // Without two class values there is no spacing to compare with.
  if (m_nColors < 2 || !m_pValues) return 1;
  const float spacing = (m_pValues[m_nColors - 1] - m_pValues[0]) / static_cast<float>(m_nColors - 1);
  if (change <= spacing) return 1;
  int gap = 1;
  while (gap < m_nColors) {
    gap *= 2;
    if (change <= gap * static_cast<double>(spacing)) break;
  }
  return gap;
}

int CTqIMapOverlay::_FeatherWidth2IsolineGap(int featherWidth, const CQuadElement* element) const {
  if (!m_feathering) return 1;
  int high = 0, low = 0;
  FindExtremeCorners(element->z, 4, high, low);
  if (high == low) return 1;
  const double dx = WorldToPixels(element->x[high] - element->x[low], 0);
  const double dy = WorldToPixels(element->y[high] - element->y[low], 1);
  const double distance = std::sqrt(dx * dx + dy * dy);
  return _GapForValueChange((element->z[high] - element->z[low]) / distance * featherWidth);
}

int CTqIMapOverlay::_FeatherWidth2IsolineGap(int featherWidth, const CTriangleElement* element) const {
  if (!m_feathering) return 1;
  int high = 0, low = 0;
  FindExtremeCorners(element->z, 3, high, low);
  if (high == low) return 1;
  const double dx = WorldToPixels(element->x[high] - element->x[low], 0);
  const double dy = WorldToPixels(element->y[high] - element->y[low], 1);
  const double distance = std::sqrt(dx * dx + dy * dy);
  return _GapForValueChange((element->z[high] - element->z[low]) / distance * featherWidth);
}

int CTqIMapOverlay::_FeatherWidth2IsolineGap(int featherWidth, const CRectElement* element) const {
  if (!m_feathering) return 1;
  // Corners in the record's order: 0 (x0, y0), 1 (x1, y0), 2 (x0, y1), 3 (x1, y1).
  const double z[4] = {element->z00, element->z10, element->z01, element->z11};
  int high = 0, low = 0;
  FindExtremeCorners(z, 4, high, low);
  if (high == low) return 1;
  const double width = WorldToPixels(element->x1 - element->x0, 0);
  const double height = WorldToPixels(element->y1 - element->y0, 1);
  const bool sameRow = (high < 2) == (low < 2);
  const bool sameColumn = (high % 2) == (low % 2);
  const double distance = sameRow ? width : sameColumn ? height : std::sqrt(width * width + height * height);
  const float change = static_cast<float>((z[high] - z[low]) / distance * featherWidth);
  if (change == 0.0f) return 1;
  return _GapForValueChange(change);
}

int CTqIMapOverlay::_GetFeatherWidth(CDC* dc) const { return HiMetric2DevPoints(dc, m_featherSize); }

void CTqIMapOverlay::_FindElementSubDimension(const CTqVertexElement* element, int& columns,
                                              int& rows) const {
  // Corners far outside the view lie at the ends of the int range: their distance needs more bits.
  auto parts = [](double pixels) { return static_cast<int>(std::clamp(std::floor(pixels / 5), 1.0, 100.0)); };
  const int m = element->VertexCount();
  if (m == 4) {
    // The columns run along the first side and its opposite, the rows along
    // the other two: each count from the longer of its two sides in pixels,
    // so that the corner the quadrangle starts at and the way round it runs
    // split it alike. An axis-parallel rectangle gets its box's counts.
    long long px[4] = {}, py[4] = {};
    for (int k = 0; k < 4; ++k) {
      int x = 0, y = 0;
      GetPixels(element->Vertex(k).x, element->Vertex(k).y, &x, &y);
      px[k] = x;
      py[k] = y;
    }
    auto side = [&px, &py](int a, int b) {
      return std::hypot(static_cast<double>(px[b] - px[a]), static_cast<double>(py[b] - py[a]));
    };
    columns = parts(std::max(side(0, 1), side(3, 2)));
    rows = parts(std::max(side(0, 3), side(1, 2)));
  } else {
    const CTqRectangle box = element->GetTranscribedBox();
    int left = 0, bottom = 0, right = 0, top = 0;
    GetPixels(box.x0, box.y0, &left, &bottom);
    GetPixels(box.x1, box.y1, &right, &top);
    columns = parts(static_cast<double>(static_cast<long long>(right) - left));
    rows = parts(static_cast<double>(static_cast<long long>(bottom) - top));
  }
  // A quadrangle that names a node twice is the triangle of its other
  // corners: whole (where all hold values), its crossings are the triangle's.
  if (m == 4 && element->GetNoDeleteValues() == 0)
    for (int j = 0; j < m; ++j)
      for (int k = j + 1; k < m; ++k)
        if (&element->Vertex(j) == &element->Vertex(k)) columns = rows = 1;
}
