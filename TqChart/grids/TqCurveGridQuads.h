// The quadrangles a curvilinear grid is drawn and contoured over (internal).
//
// Cell quadrangles have the cell's four corner nodes and carry the cell value
// at every corner. Centre quadrangles join cell centres, the midpoints of the
// boundary edges and the outer corner nodes, each corner carrying the value of
// the cell it belongs to: the interior ones between four cell centres, edge
// strips from the edge cells' centres out to the edge midpoints, and the four
// corner ones of one value. A quadrangle with a node that has no finite
// coordinates is not made, so missing nodes leave their cells undrawn.
#pragma once

#include <cmath>
#include <memory>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqVertexElement.h"

namespace tqcurve {

// The quadrangle as one contouring element when columns and rows are both at
// most 1, else its columns x rows sub-quadrangles row after row, leaving out
// those with a delete-value corner: visit (element) for each.
template <class Visit>
void ForEachSubElement(CTqQuadrangle* quadrangle, int columns, int rows, Visit visit) {
  if (columns <= 1 && rows <= 1) {
    CTqIMapOverlay::CQuadElement element;
    CTqTriNode** raw = quadrangle->GetRawData();
    for (int i = 0; i < 4; ++i) {
      element.x[i] = raw[i]->x;
      element.y[i] = raw[i]->y;
      element.z[i] = raw[i]->z;
    }
    visit(element);
    return;
  }
  std::unique_ptr<CTqArray2D<CTqTriNode>> sub(quadrangle->GetSubQuadrangles(columns, rows));
  if (!sub) return;
  const double d = CTqVertexElement::GetDeleteValue();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      CTqIMapOverlay::CQuadElement element;
      element.SetFromNodes(sub.get(), j, i);
      if (element.z[0] == d || element.z[1] == d || element.z[2] == d || element.z[3] == d) continue;
      visit(element);
    }
}

enum EWrap { eNoWrap = 0, eWrapJ = 1, eWrapK = 2 };
enum EPart { eInterior, eBottom, eTop, eLeft, eRight, eCorner };

// The value and node arrays of a grid, when they hold every cell and node of its counts.
struct SGrid {
  const CTqPoint* nodes = nullptr;  // (nj + 1) x (nk + 1), j fastest
  const float* values = nullptr;    // nj x nk, j fastest
  int nodeStride = 0, valueStride = 0;
  int nj = 0, nk = 0;
  float deleteValue = 0.0f;

  bool Bind(CTq2DCurveGridData* grid) {
    if (!grid) return false;
    LONG J = 0, K = 0;
    grid->GetXYAxisInfo(&J, &K, nullptr, nullptr);
    const CTqArray2D<CTqPoint>* g = grid->GetGeometry();
    const CTqArray2D<float>* v = grid->GetData(nullptr, nullptr);
    if (J < 1 || K < 1 || !g || !v || !g->data || !v->data || g->size < J + 1 || g->size2 < K + 1 ||
        v->size < J || v->size2 < K)
      return false;
    nodes = g->data;
    values = v->data;
    nodeStride = g->size;
    valueStride = v->size;
    nj = int(J);
    nk = int(K);
    grid->GetDeleteValue(deleteValue);
    return true;
  }
  const CTqPoint& N(int j, int k) const { return nodes[size_t(k) * size_t(nodeStride) + size_t(j)]; }
  float Z(int j, int k) const { return values[size_t(k) * size_t(valueStride) + size_t(j)]; }
  static bool Finite(const CTqPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
  static CTqPoint Mid(const CTqPoint& a, const CTqPoint& b) {
    return CTqPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
  }
  CTqPoint C(int j, int k) const {
    const CTqPoint &a = N(j, k), &b = N(j + 1, k), &c = N(j + 1, k + 1), &d = N(j, k + 1);
    return CTqPoint((a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4);
  }
  CTqPoint B(int j) const { return Mid(N(j, 0), N(j + 1, 0)); }
  CTqPoint T(int j) const { return Mid(N(j, nk), N(j + 1, nk)); }
  CTqPoint L(int k) const { return Mid(N(0, k), N(0, k + 1)); }
  CTqPoint R(int k) const { return Mid(N(nj, k), N(nj, k + 1)); }

  // Cells drawn as boxes: the wrapped direction loses its last (repeated) cell.
  int BoxColumns(int wrap) const { return wrap == eWrapJ ? nj - 1 : nj; }
  int BoxRows(int wrap) const { return wrap == eWrapK ? nk - 1 : nk; }

  // The cell quadrangle (j, k), corners N(j, k), N(j+1, k), N(j+1, k+1), N(j, k+1).
  bool Cell(int j, int k, CTqTriNode* out) const {
    const CTqPoint p[4] = {N(j, k), N(j + 1, k), N(j + 1, k + 1), N(j, k + 1)};
    const double z = Z(j, k);
    for (int i = 0; i < 4; ++i) {
      if (!Finite(p[i])) return false;
      out[i] = CTqTriNode(p[i].x, p[i].y, z);
    }
    return true;
  }

  // How many quadrangles a part has: interior rows of nj - 1, strips along
  // their edge, the four corners.
  int Count(EPart part) const {
    switch (part) {
      case eInterior:
        return nk >= 2 ? nk - 1 : 0;  // rows; each has nj - 1
      case eBottom:
      case eTop:
        return nj >= 2 ? nj - 1 : 0;
      case eLeft:
      case eRight:
        return nk >= 2 ? nk - 1 : 0;
      default:
        return 4;
    }
  }

  // Quadrangle a (and b for interior rows) of a part, corners and values as listed above.
  bool Centre(EPart part, int a, int b, CTqTriNode* out) const {
    CTqPoint p[4];
    double z[4];
    switch (part) {
      case eInterior: {
        const int j = a, k = b;
        p[0] = C(j, k), p[1] = C(j + 1, k), p[2] = C(j + 1, k + 1), p[3] = C(j, k + 1);
        z[0] = Z(j, k), z[1] = Z(j + 1, k), z[2] = Z(j + 1, k + 1), z[3] = Z(j, k + 1);
        break;
      }
      case eBottom:
        p[0] = B(a), p[1] = B(a + 1), p[2] = C(a + 1, 0), p[3] = C(a, 0);
        z[0] = z[3] = Z(a, 0), z[1] = z[2] = Z(a + 1, 0);
        break;
      case eTop:
        p[0] = C(a, nk - 1), p[1] = C(a + 1, nk - 1), p[2] = T(a + 1), p[3] = T(a);
        z[0] = z[3] = Z(a, nk - 1), z[1] = z[2] = Z(a + 1, nk - 1);
        break;
      case eLeft:
        p[0] = L(a), p[1] = C(0, a), p[2] = C(0, a + 1), p[3] = L(a + 1);
        z[0] = z[1] = Z(0, a), z[2] = z[3] = Z(0, a + 1);
        break;
      case eRight:
        p[0] = C(nj - 1, a), p[1] = R(a), p[2] = R(a + 1), p[3] = C(nj - 1, a + 1);
        z[0] = z[1] = Z(nj - 1, a), z[2] = z[3] = Z(nj - 1, a + 1);
        break;
      default: {
        double v = 0.0;
        switch (a) {
          case 0:
            p[0] = N(0, 0), p[1] = B(0), p[2] = C(0, 0), p[3] = L(0), v = Z(0, 0);
            break;
          case 1:
            p[0] = B(nj - 1), p[1] = N(nj, 0), p[2] = R(0), p[3] = C(nj - 1, 0), v = Z(nj - 1, 0);
            break;
          case 2:
            p[0] = C(nj - 1, nk - 1), p[1] = R(nk - 1), p[2] = N(nj, nk), p[3] = T(nj - 1),
            v = Z(nj - 1, nk - 1);
            break;
          default:
            p[0] = L(nk - 1), p[1] = C(0, nk - 1), p[2] = T(0), p[3] = N(0, nk), v = Z(0, nk - 1);
            break;
        }
        z[0] = z[1] = z[2] = z[3] = v;
        break;
      }
    }
    for (int i = 0; i < 4; ++i) {
      if (!Finite(p[i])) return false;
      out[i] = CTqTriNode(p[i].x, p[i].y, z[i]);
    }
    return true;
  }

  // Every centre quadrangle in drawing order under the wrap-around type.
  template <class Visit>
  void ForEachCentre(int wrap, Visit visit) const {
    ForEachCentreAt(wrap, [&](CTqTriNode* q, int, int) { visit(q); });
  }
  // The same, with each quadrangle's place (J, K) in the lattice of
  // (nj + 1) x (nk + 1) cells that their corners make: node (J, K) of it is
  // the centre of cell (J - 1, K - 1), the edge midpoints and the grid's
  // corners lie at J = 0 and nj + 1, K = 0 and nk + 1. Neighbouring
  // quadrangles share a side of that lattice.
  template <class Visit>
  void ForEachCentreAt(int wrap, Visit visit) const {
    CTqTriNode q[4];
    for (int k = 0; k + 1 < nk; ++k)
      for (int j = 0; j + 1 < nj; ++j)
        if (Centre(eInterior, j, k, q)) visit(q, j + 1, k + 1);
    if (wrap != eWrapK) {
      for (int i = 0; i < Count(eBottom); ++i)
        if (Centre(eBottom, i, 0, q)) visit(q, i + 1, 0);
      for (int i = 0; i < Count(eTop); ++i)
        if (Centre(eTop, i, 0, q)) visit(q, i + 1, nk);
    }
    if (wrap != eWrapJ) {
      for (int i = 0; i < Count(eLeft); ++i)
        if (Centre(eLeft, i, 0, q)) visit(q, 0, i + 1);
      for (int i = 0; i < Count(eRight); ++i)
        if (Centre(eRight, i, 0, q)) visit(q, nj, i + 1);
    }
    if (wrap == eNoWrap) {
      const int cornerJ[4] = {0, nj, nj, 0}, cornerK[4] = {0, 0, nk, nk};
      for (int i = 0; i < 4; ++i)
        if (Centre(eCorner, i, 0, q)) visit(q, cornerJ[i], cornerK[i]);
    }
  }
};

}  // namespace tqcurve
