/*
 * Builds a quadrangle mesh from a curvilinear grid, with a node at each grid corner and an element
 * for each cell. Elements refer to their corners by raw pointers into m_nodes, so the two arrays
 * must change together: elements are cleared before nodes move, and copies are rebound to their
 * own nodes. Node values are averages of the neighbouring cells, while an element keeps its cell's
 * value at its centre.
 */
#include "TqChart/mapbase/TqQuadElements.h"

#include <algorithm>
#include <functional>

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/mapbase/TqDeleteValue.h"

CTqQuadElements::CTqQuadElements() = default;

CTqQuadElements::CTqQuadElements(const CTqQuadElements& other)
    : m_nodes(other.m_nodes), m_elements(other.m_elements) {
  // The copied elements still point at the other object's nodes until this call.
  _rebindTo(other);
}

CTqQuadElements& CTqQuadElements::operator=(const CTqQuadElements& other) {
  if (this == &other) return *this;
  m_elements.clear();
  m_nodes = other.m_nodes;
  m_elements = other.m_elements;
  _rebindTo(other);
  return *this;
}

CTqQuadElements::~CTqQuadElements() {
  m_elements.clear();
  m_nodes.clear();
}

void CTqQuadElements::Empty() {
  m_elements.clear();
  m_nodes.clear();
}

void CTqQuadElements::CreateFromCurvilinearGrid(CTq2DCurveGridData* grid, bool femDelete) {
  if (!grid) return;
  float deleteValue = 0.0f;
  grid->GetDeleteValue(deleteValue);
  CTqVertexElement::SetDeleteValue(deleteValue);

  LONG nxLong = 0;
  LONG nyLong = 0;
  grid->GetXYAxisInfo(&nxLong, &nyLong, nullptr, nullptr);
  const CTqArray2D<float>* values = grid->GetData(nullptr, nullptr);
  const CTqArray2D<CTqPoint>* geometry = grid->GetGeometry();
  // Arrays smaller than the counts claim (a failed read) give no elements rather than stray reads.
  if (nxLong < 1 || nyLong < 1 || !values || !values->data || !geometry || !geometry->data ||
      values->size < nxLong || values->size2 < nyLong || geometry->size < nxLong + 1 ||
      geometry->size2 < nyLong + 1) {
    Empty();
    return;
  }
  const int nx = static_cast<int>(nxLong);
  const int ny = static_cast<int>(nyLong);
  const double del = deleteValue;
  // The column is the first array index and the row the second, both counted from the array's
  // lower bounds.
  auto cell = [values](int row, int column) -> float {
    return (*values)(values->lowerBound + column, values->lowerBound2 + row);
  };

  m_elements.clear();  // no element may point at the nodes while they move
  m_nodes.resize(static_cast<size_t>(nx + 1) * (ny + 1));
  for (int p = 0; p <= ny; ++p) {
#pragma omp parallel for schedule(static)
    for (int i = 0; i <= nx; ++i) {
      // Nodes are numbered row by row: with nx = 3, i = 1 and p = 2 give k = 9 and the ID 10. Each
      // pass writes only its own node, which lets the loop run in parallel.
      const int k = i + (nx + 1) * p;
      const CTqPoint& at = (*geometry)(geometry->lowerBound + i, geometry->lowerBound2 + p);
      // Clamping makes a border node count its cells twice and a corner node its cell four times.
      const int rows[4] = {std::max(p - 1, 0), std::max(p - 1, 0), std::min(p, ny - 1), std::min(p, ny - 1)};
      const int columns[4] = {std::max(i - 1, 0), std::min(i, nx - 1), std::min(i, nx - 1),
                              std::max(i - 1, 0)};
      double sum = 0.0;
      int n = 0;
      for (int c = 0; c < 4; ++c) {
        const float v = cell(rows[c], columns[c]);
        // Blank cells are left out of the mean: 2, 4, 6 and a blank give 12 / 3 = 4. A node with
        // only blank cells gets the delete value itself.
        if (TqIsDeleteValue(v, deleteValue)) continue;
        sum += v;
        ++n;
      }
      m_nodes[k].SetData(at.x, at.y, n > 0 ? sum / n : del, k + 1);
    }
  }

  m_elements.resize(static_cast<size_t>(nx) * ny, CTqQuadrangle(false));
  // Taken after the resize, and good only until m_nodes is resized or reassigned.
  CTqTriNode* nodes = m_nodes.data();
  for (int r = 0; r < ny; ++r) {
#pragma omp parallel for schedule(static)
    for (int c = 0; c < nx; ++c) {
      const int e = c + nx * r;
      CTqQuadrangle& quad = m_elements[e];
      quad.SetIDNo(e + 1);
      CTqTriNode** corners = quad.GetRawData();
      // The corners go round the cell: with nx = 3, the cell at c = 1, r = 0 gets nodes 1, 2, 6
      // and 5.
      corners[0] = nodes + c + (nx + 1) * r;
      corners[1] = nodes + c + 1 + (nx + 1) * r;
      corners[2] = nodes + c + 1 + (nx + 1) * (r + 1);
      corners[3] = nodes + c + (nx + 1) * (r + 1);
      quad.GetMassCenter()->z = cell(r, c);
      quad.SetFEMDeleteValue(femDelete);
      bool flags[5] = {true, false, true, true, true};
      quad.UpdateDerivedData(flags);
    }
  }
}

// Moves corner pointers from the source's nodes to the same positions in m_nodes, so a pointer to
// source node 5 becomes one to node 5 here. The nodes must already be copied, and the source's
// array must still be in place. Pointers outside that array, null included, stay unchanged.
void CTqQuadElements::_rebindTo(const CTqQuadElements& source) {
  const CTqTriNode* begin = source.m_nodes.data();
  const CTqTriNode* end = begin + source.m_nodes.size();
  const std::less<const CTqTriNode*> before;  // a total order even across unrelated arrays
  for (CTqQuadrangle& quad : m_elements) {
    CTqTriNode** corners = quad.GetRawData();
    for (int v = 0; v < quad.GetNoVertices(); ++v) {
      if (!before(corners[v], begin) && before(corners[v], end))
        corners[v] = m_nodes.data() + (corners[v] - begin);
    }
  }
}
