#include "TqChart/meshes/TqElementLocator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/mapbase/TqVertexElement.h"
#include "TqChart/meshes/TqElementSearch.h"

namespace {

// The cell index of a box coordinate, kept within [-1, cells] before the int conversion.
int CellIndex(double v, int cells) {
  if (std::isnan(v)) return -1;
  return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(cells)));
}

// Where f (a grid coordinate, as (x - origin) / step) lies across cell c, in
// 256ths, clamped to the cell: a monotonic function of f, so a point between
// two box sides always lies between theirs. Not a number gives nan.
uint8_t Fraction(double f, int c, uint8_t nan) {
  const double t = (f - c) * 256.0;
  if (std::isnan(t)) return nan;
  return t <= 0.0 ? 0 : t >= 255.0 ? 255 : static_cast<uint8_t>(t);
}

// Cells along a side for about n / 8 cells over a w x h area, at most 4096.
int Along(double side, double other, int n) {
  const double s = std::sqrt(n / 8.0 * side / other);
  return std::isfinite(s) ? static_cast<int>(std::clamp(s, 1.0, 4096.0)) : 1;
}

// The box of n corners (x, y pairs), found as the element finds its box.
inline void CornerBox(const double* xy, int n, double& x0, double& y0, double& x1, double& y1) {
  x0 = x1 = xy[0];
  y0 = y1 = xy[1];
  for (int k = 1; k < n; ++k) {
    x0 = std::min(x0, xy[2 * k]);
    x1 = std::max(x1, xy[2 * k]);
    y0 = std::min(y0, xy[2 * k + 1]);
    y1 = std::max(y1, xy[2 * k + 1]);
  }
}

}  // namespace

void CTqElementLocator::Clear() {
  m_array = nullptr;
  m_count = 0;
  m_nx = m_ny = 0;
  m_start.clear();
  m_start.shrink_to_fit();
  m_entries.clear();
  m_entries.shrink_to_fit();
  m_corners.clear();
  m_corners.shrink_to_fit();
}

CTqElementLocator::EKind CTqElementLocator::_Copy(const CTqVertexElement& e, SCorners& corners) {
  // Only the classes whose IsInside is the base one, with a box that is their
  // corners' box (as the copy's test recomputes it).
  const int n = e.VertexCount();
  EKind kind = E_ASK;
  if (n == 3 && typeid(e) == typeid(CTqTriangle)) kind = E_TRIANGLE;
  if (n == 4 && typeid(e) == typeid(CTqQuadrangle)) kind = E_QUADRANGLE;
  if (kind == E_ASK) return E_ASK;
  for (int k = 0; k < n; ++k) {
    corners.xy[2 * k] = e.Vertex(k).x;
    corners.xy[2 * k + 1] = e.Vertex(k).y;
  }
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  CornerBox(corners.xy, n, x0, y0, x1, y1);
  const CTqRectangle box = e.GetTranscribedBox();
  return box.x0 == x0 && box.x1 == x1 && box.y0 == y0 && box.y1 == y1 ? kind : E_ASK;
}

// The element's IsInside on the copy: its box (as the element computes it
// from its corners) first, then one side of every edge.
template <int N>
bool CTqElementLocator::_Inside(const SCorners& corners, double x, double y) {
  const double* xy = corners.xy;
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  CornerBox(xy, N, x0, y0, x1, y1);
  if (!(x0 <= x && x <= x1 && y0 <= y && y <= y1)) return false;
  return CTqVertexElement::InsideEdges(xy, N, x, y);
}

void CTqElementLocator::Build(const CTqRectangle& area, const CTqArray1D<CTqVertexElement*>* elements) {
  Clear();
  const int n = elements ? elements->size : 0;
  if (n <= 0) return;
  CTqRectangle a = CTqElementSearch::SearchArea(area, elements);
  a.Sort();
  const double w = a.x1 - a.x0, h = a.y1 - a.y0;
  if (!std::isfinite(a.x0) || !std::isfinite(a.y0) || !std::isfinite(w) || !std::isfinite(h)) return;
  m_nx = w > 0.0 && h > 0.0 ? Along(w, h, n) : 1;
  m_ny = w > 0.0 && h > 0.0 ? Along(h, w, n) : 1;
  m_x0 = a.x0;
  m_y0 = a.y0;
  m_x1 = a.x1;
  m_y1 = a.y1;
  m_dx = w > 0.0 ? w / m_nx : 1.0;
  m_dy = h > 0.0 ? h / m_ny : 1.0;

  // The cells a point of the element's box is looked up in (see _Cell): from
  // the cell of its minimum to the cell of its maximum, both within the grid.
  auto cells = [&](const CTqVertexElement& e, int& c0, int& c1, int& r0, int& r1) {
    const CTqRectangle box = e.GetTranscribedBox();
    c0 = std::clamp(CellIndex(std::floor((box.x0 - m_x0) / m_dx), m_nx), 0, m_nx - 1);
    c1 = std::clamp(CellIndex(std::floor((box.x1 - m_x0) / m_dx), m_nx), 0, m_nx - 1);
    r0 = std::clamp(CellIndex(std::floor((box.y0 - m_y0) / m_dy), m_ny), 0, m_ny - 1);
    r1 = std::clamp(CellIndex(std::floor((box.y1 - m_y0) / m_dy), m_ny), 0, m_ny - 1);
  };
  const size_t total = static_cast<size_t>(m_nx) * m_ny;
  m_start.assign(total + 1, 0);
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  size_t entries = 0;
  for (int i = 0; i < n; ++i) {
    const CTqVertexElement* e = elements->data[i];
    if (!e || !CTqElementSearch::FinitePlaces(*e)) continue;
    cells(*e, c0, c1, r0, r1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) ++m_start[static_cast<size_t>(r) * m_nx + c + 1];
    if (c0 <= c1 && r0 <= r1) entries += static_cast<size_t>(c1 - c0 + 1) * (r1 - r0 + 1);
  }
  if (entries > std::numeric_limits<uint32_t>::max() || n >= (1 << 30)) {
    Clear();
    return;
  }
  for (size_t c = 0; c < total; ++c) m_start[c + 1] += m_start[c];
  // Look-ups jump about these arrays.
  TqResizeLargePages(m_entries, entries);
  TqResizeLargePages(m_corners, static_cast<size_t>(n));
  std::vector<uint32_t> next(m_start.begin(), m_start.end() - 1);
  for (int i = 0; i < n; ++i) {
    CTqVertexElement* e = elements->data[i];
    if (!e || !CTqElementSearch::FinitePlaces(*e)) continue;
    cells(*e, c0, c1, r0, r1);
    const CTqRectangle box = e->GetTranscribedBox();
    const double fx0 = (box.x0 - m_x0) / m_dx, fx1 = (box.x1 - m_x0) / m_dx;
    const double fy0 = (box.y0 - m_y0) / m_dy, fy1 = (box.y1 - m_y0) / m_dy;
    const uint32_t item = static_cast<uint32_t>(i) << 2 | _Copy(*e, m_corners[static_cast<size_t>(i)]);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        m_entries[next[static_cast<size_t>(r) * m_nx + c]++] = SEntry{
            Fraction(fx0, c, 0), Fraction(fy0, r, 0), Fraction(fx1, c, 255), Fraction(fy1, r, 255), item};
  }
  m_array = elements->data;
  m_count = n;
}

bool CTqElementLocator::_Cell(double x, double y, int& cell, uint8_t& qx, uint8_t& qy) const {
  const double fx = (x - m_x0) / m_dx, fy = (y - m_y0) / m_dy;
  if (!(fx > -1.0 && fy > -1.0) || fx >= m_nx + 1.0 || fy >= m_ny + 1.0) return false;
  int c = static_cast<int>(fx), r = static_cast<int>(fy);  // toward zero
  if (c == m_nx && x <= m_x1) c = m_nx - 1;
  if (r == m_ny && y <= m_y1) r = m_ny - 1;
  if (c < 0 || c >= m_nx || r < 0 || r >= m_ny) return false;
  cell = r * m_nx + c;
  qx = Fraction(fx, c, 0);
  qy = Fraction(fy, r, 0);
  return true;
}

bool CTqElementLocator::Find(const CTqArray1D<CTqVertexElement*>* elements, double x, double y,
                             CTqVertexElement*& found) const {
  int cell = 0;
  uint8_t qx = 0, qy = 0;
  if (!elements || m_count == 0 || elements->data != m_array || elements->size != m_count ||
      !_Cell(x, y, cell, qx, qy))
    return false;
  found = nullptr;
  const SEntry* e = m_entries.data() + m_start[static_cast<size_t>(cell)];
  const SEntry* end = m_entries.data() + m_start[static_cast<size_t>(cell) + 1];
  // The candidates whose boxes hold the point, a few at a time: their
  // corners are fetched from memory together, then tested in order.
  uint32_t near[8];
  while (e != end) {
    int n = 0;
    for (; e != end && n < 8; ++e) {
      if (qx < e->x0 || qx > e->x1 || qy < e->y0 || qy > e->y1) continue;
      near[n++] = e->item;
      __builtin_prefetch(&m_corners[e->item >> 2]);
      __builtin_prefetch(&elements->data[e->item >> 2]);
    }
    for (int k = 0; k < n; ++k) {
      const uint32_t i = near[k] >> 2;
      const SCorners& corners = m_corners[i];
      bool inside = false;
      switch (near[k] & 3) {
        case E_TRIANGLE:
          inside = _Inside<3>(corners, x, y);
          break;
        case E_QUADRANGLE:
          inside = _Inside<4>(corners, x, y);
          break;
        default:
          inside = elements->data[i]->IsInside(x, y);
          break;
      }
      if (inside) {
        found = elements->data[i];
        return true;
      }
    }
  }
  return true;
}
