// The contouring buffers of one mesh element, shared by the mesh overlays
// and their isoline overlays.
//
// A triangle is contoured as a plane; one with a single delete-valued corner
// through the quadrangle that remains of it. A quadrangle is contoured whole,
// on its four corners whatever they hold, or cut into sub-quadrangles
// (subdivide(quadrangle, columns, rows) decides), those with a delete-valued
// corner being left out. A side triangle of a
// cell (two corners and the cell centre) is contoured like any triangle.
#pragma once

#include <memory>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"

namespace tqmesh_contour {

inline void FillQuad(CTqIMapOverlay::CQuadElement& q, CTqTriNode* const* nodes) {
  for (int k = 0; k < 4; ++k) {
    q.x[k] = nodes[k]->x;
    q.y[k] = nodes[k]->y;
    q.z[k] = nodes[k]->z;
  }
}

// Calls visit(buffer) with a CTriangleElement or a CQuadElement for each part of e to contour.
template <class Subdivide, class Visit>
void ContourElement(CTqVertexElement* e, Subdivide subdivide, Visit visit) {
  const double d = CTqVertexElement::GetDeleteValue();
  const int deleted = e->GetNoDeleteValues();
  CTqTriNode** raw = e->GetRawData();
  if (e->GetNoVertices() == 3) {
    if (deleted == 0) {
      CTqIMapOverlay::CTriangleElement t;
      for (int k = 0; k < 3; ++k) {
        t.x[k] = raw[k]->x;
        t.y[k] = raw[k]->y;
        t.z[k] = raw[k]->z;
      }
      visit(t);
    } else if (deleted == 1) {
      const auto* triangle = dynamic_cast<const CTqTriangle*>(e);
      if (CTqQuadrangle* part = triangle ? triangle->GetQuadrangle() : nullptr) {
        CTqIMapOverlay::CQuadElement q;
        FillQuad(q, part->GetRawData());
        visit(q);
      }
    }
    return;
  }
  auto* quadrangle = dynamic_cast<CTqQuadrangle*>(e);
  if (!quadrangle) return;
  int a = 1, b = 1;
  subdivide(quadrangle, a, b);
  if (a <= 1 && b <= 1) {
    // Small on the device: contoured whole, its corners as they are.
    CTqIMapOverlay::CQuadElement q;
    FillQuad(q, raw);
    visit(q);
    return;
  }
  std::unique_ptr<CTqArray2D<CTqTriNode>> sub(quadrangle->GetSubQuadrangles(a, b));
  if (!sub) return;
  for (int j = 0; j < b; ++j) {
    for (int k = 0; k < a; ++k) {
      CTqIMapOverlay::CQuadElement q;
      q.SetFromNodes(sub.get(), k, j);
      if (q.z[0] == d || q.z[1] == d || q.z[2] == d || q.z[3] == d) continue;
      visit(q);
    }
  }
}

// Calls side(triangle) for each side triangle of cell e: corners k and k + 1
// with their node values and the cell centre with the cell value. The
// triangle lives only during the call.
template <class Side>
void ForEachSideTriangle(CTqVertexElement* e, Side side) {
  CTqTriNode** raw = e->GetRawData();
  const int m = e->GetNoVertices();
  const CTqTriNode* centre = e->GetMassCenter();
  CTqTriNode scratch[3];
  for (int k = 0; k < m; ++k) {
    scratch[0] = *raw[k];
    scratch[1] = *raw[(k + 1) % m];
    scratch[2] = *centre;
    CTqTriangle triangle(&scratch[0], &scratch[1], &scratch[2]);
    side(triangle);
  }
}

}  // namespace tqmesh_contour
