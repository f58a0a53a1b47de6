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

// Elements a cell is sized for.
constexpr double kPerCell = 8.0;
// A cell with more entries than this gets a grid of its own...
constexpr size_t kCrowded = 48;
// ... at most this many grids down from the top one...
constexpr int kDeepest = 6;
// ... when that grid takes at most this many entries per entry of the cell.
constexpr size_t kGrowth = 4;

// The cell of a grid coordinate f, among `cells`: a monotonic function of f,
// the cells before the first and after the last counted to them (not a
// number to the first).
inline int CellOf(double f, int cells) {
  if (!(f >= 1.0)) return 0;
  return f < cells ? static_cast<int>(f) : cells - 1;
}

// Where f (a grid coordinate) lies across cell c, in 256ths, clamped to the
// cell: a monotonic function of f, so a point between two box sides always
// lies between theirs. Not a number gives nan.
uint8_t Fraction(double f, int c, uint8_t nan) {
  const double t = (f - c) * 256.0;
  if (std::isnan(t)) return nan;
  return t <= 0.0 ? 0 : t >= 255.0 ? 255 : static_cast<uint8_t>(t);
}

// Cells along each side for about `cells` cells over a w x h extent whose
// elements' boxes are aw x ah on average: the cells take the boxes' shape,
// so a long extent or long elements get cells long the same way.
void Cells(double w, double h, double aw, double ah, double cells, int& nx, int& ny) {
  nx = ny = 1;
  if (!(w > 0.0) && !(h > 0.0)) return;
  if (!(w > 0.0) || !(h > 0.0)) {
    (w > 0.0 ? nx : ny) = static_cast<int>(cells);
    return;
  }
  aw = std::clamp(aw, w / cells, w);
  ah = std::clamp(ah, h / cells, h);
  const double along = std::sqrt(cells * (w / aw) / (h / ah));
  nx = static_cast<int>(std::clamp(std::round(along), 1.0, cells));
  ny = static_cast<int>(std::clamp(std::round(cells / nx), 1.0, cells));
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

// What a build carries from grid to grid.
struct CTqElementLocator::SBuild {
  const CTqArray1D<CTqVertexElement*>& elements;
  std::vector<SEntry> entries;  // of the cells that keep theirs, cell after cell
  size_t room;                  // entries the grids below the top one may still take
};

void CTqElementLocator::Clear() {
  m_array = nullptr;
  m_count = 0;
  m_extent = SBox{0.0, 0.0, 0.0, 0.0};
  m_grids.clear();
  m_grids.shrink_to_fit();
  m_cells.clear();
  m_cells.shrink_to_fit();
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

CTqElementLocator::SBox CTqElementLocator::_Box(const CTqArray1D<CTqVertexElement*>& elements,
                                                uint32_t item) const {
  const uint32_t i = item >> 2;
  SBox box{0.0, 0.0, 0.0, 0.0};
  if ((item & 3) == E_ASK) {
    const CTqRectangle r = elements.data[i]->GetTranscribedBox();
    return SBox{r.x0, r.y0, r.x1, r.y1};
  }
  CornerBox(m_corners[i].xy, (item & 3) == E_TRIANGLE ? 3 : 4, box.x0, box.y0, box.x1, box.y1);
  return box;
}

void CTqElementLocator::Build(const CTqArray1D<CTqVertexElement*>* elements) {
  Clear();
  const int n = elements ? elements->size : 0;
  if (n <= 0 || n >= (1 << 30)) return;
  // Look-ups jump about the corners and the entries.
  TqResizeLargePages(m_corners, static_cast<size_t>(n));
  std::vector<uint32_t> items;
  items.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const CTqVertexElement* e = elements->data[i];
    if (e && CTqElementSearch::FinitePlaces(*e))
      items.push_back(static_cast<uint32_t>(i) << 2 | _Copy(*e, m_corners[static_cast<size_t>(i)]));
  }
  const double all = HUGE_VAL;
  SBuild build{*elements, {}, 6 * static_cast<size_t>(n) + 65536};
  if (!items.empty() && !_Grid(build, SBox{-all, -all, all, all}, items, 0)) {
    Clear();
    return;
  }
  TqResizeLargePages(m_entries, build.entries.size());
  std::copy(build.entries.begin(), build.entries.end(), m_entries.begin());
  m_array = elements->data;
  m_count = n;
}

bool CTqElementLocator::_Grid(SBuild& build, const SBox& limit, const std::vector<uint32_t>& items,
                              int depth) {
  // The items' boxes together, within the limit, and their mean size there.
  SBox extent{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (uint32_t item : items) {
    const SBox b = _Box(build.elements, item);
    extent = SBox{std::min(extent.x0, b.x0), std::min(extent.y0, b.y0), std::max(extent.x1, b.x1),
                  std::max(extent.y1, b.y1)};
  }
  extent = SBox{std::max(extent.x0, limit.x0), std::max(extent.y0, limit.y0), std::min(extent.x1, limit.x1),
                std::min(extent.y1, limit.y1)};
  extent.x1 = std::max(extent.x0, extent.x1);
  extent.y1 = std::max(extent.y0, extent.y1);
  double w = extent.x1 - extent.x0, h = extent.y1 - extent.y0;
  if (!std::isfinite(w)) w = 0.0;
  if (!std::isfinite(h)) h = 0.0;
  double aw = 0.0, ah = 0.0;
  for (uint32_t item : items) {
    const SBox b = _Box(build.elements, item);
    aw += std::max(0.0, std::min(b.x1, extent.x1) - std::max(b.x0, extent.x0));
    ah += std::max(0.0, std::min(b.y1, extent.y1) - std::max(b.y0, extent.y0));
  }
  const size_t m = items.size();
  SGrid g{extent.x0, extent.y0, 0.0, 0.0, 1, 1, 0};
  Cells(w, h, aw / m, ah / m, std::max(1.0, std::floor(m / kPerCell)), g.nx, g.ny);
  // A side without a finite scale is one cell, in which every place lies at 0.
  g.ix = g.nx / w;
  g.iy = g.ny / h;
  if (!(w > 0.0) || !std::isfinite(g.ix)) g.ix = 0.0, g.nx = 1;
  if (!(h > 0.0) || !std::isfinite(g.iy)) g.iy = 0.0, g.ny = 1;

  // The cells of each box, as a point is looked up (see Find).
  auto span = [&](const SBox& b, int& c0, int& c1, int& r0, int& r1) {
    c0 = CellOf((b.x0 - g.x0) * g.ix, g.nx);
    c1 = CellOf((b.x1 - g.x0) * g.ix, g.nx);
    r0 = CellOf((b.y0 - g.y0) * g.iy, g.ny);
    r1 = CellOf((b.y1 - g.y0) * g.iy, g.ny);
  };
  const size_t cells = static_cast<size_t>(g.nx) * static_cast<size_t>(g.ny);
  std::vector<uint32_t> start(cells + 1, 0);
  size_t total = 0;
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  for (uint32_t item : items) {
    span(_Box(build.elements, item), c0, c1, r0, r1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) ++start[static_cast<size_t>(r) * g.nx + c + 1];
    if (c0 <= c1 && r0 <= r1) total += static_cast<size_t>(c1 - c0 + 1) * (r1 - r0 + 1);
  }
  if (depth == 0 ? total >= kInner - build.entries.size() : total > kGrowth * m || total > build.room)
    return false;
  if (depth > 0) build.room -= total;
  if (depth == 0) {
    // Every entry an index below kInner.
    build.room = std::min(build.room, kInner - 1 - total);
    m_extent = extent;
  }

  for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  std::vector<SEntry> entries(total);
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (uint32_t item : items) {
    const SBox b = _Box(build.elements, item);
    span(b, c0, c1, r0, r1);
    const double fx0 = (b.x0 - g.x0) * g.ix, fx1 = (b.x1 - g.x0) * g.ix;
    const double fy0 = (b.y0 - g.y0) * g.iy, fy1 = (b.y1 - g.y0) * g.iy;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        entries[next[static_cast<size_t>(r) * g.nx + c]++] = SEntry{
            Fraction(fx0, c, 0), Fraction(fy0, r, 0), Fraction(fx1, c, 255), Fraction(fy1, r, 255), item};
  }

  g.cells = static_cast<uint32_t>(m_cells.size());
  m_cells.resize(m_cells.size() + cells);
  m_grids.push_back(g);
  for (size_t k = 0; k < cells; ++k) {
    const uint32_t begin = start[k], end = start[k + 1];
    if (end - begin > kCrowded && depth < kDeepest) {
      // Its own grid, over its part of this one.
      const int c = static_cast<int>(k % g.nx), r = static_cast<int>(k / g.nx);
      SBox part = extent;
      if (g.ix > 0.0) part.x0 = g.x0 + c / g.ix, part.x1 = g.x0 + (c + 1) / g.ix;
      if (g.iy > 0.0) part.y0 = g.y0 + r / g.iy, part.y1 = g.y0 + (r + 1) / g.iy;
      std::vector<uint32_t> crowd;
      crowd.reserve(end - begin);
      for (uint32_t e = begin; e < end; ++e) crowd.push_back(entries[e].item);
      const uint32_t inner = static_cast<uint32_t>(m_grids.size());
      if (_Grid(build, part, crowd, depth + 1)) {
        m_cells[g.cells + k] = SCell{inner, kInner};
        continue;
      }
    }
    m_cells[g.cells + k] = SCell{static_cast<uint32_t>(build.entries.size()),
                                 static_cast<uint32_t>(build.entries.size() + (end - begin))};
    build.entries.insert(build.entries.end(), entries.begin() + begin, entries.begin() + end);
  }
  return true;
}

bool CTqElementLocator::Find(const CTqArray1D<CTqVertexElement*>* elements, double x, double y,
                             CTqVertexElement*& found, SWork* work) const {
  if (!elements || m_count == 0 || elements->data != m_array || elements->size != m_count) return false;
  found = nullptr;
  // Beyond every element's box no element holds the point (nor anywhere
  // for a point not a number).
  if (m_grids.empty() || !(m_extent.x0 <= x && x <= m_extent.x1 && m_extent.y0 <= y && y <= m_extent.y1))
    return true;
  const SGrid* g = &m_grids[0];
  double fx = 0.0, fy = 0.0;
  int c = 0, r = 0;
  const SCell* cell = nullptr;
  for (;;) {
    fx = (x - g->x0) * g->ix;
    fy = (y - g->y0) * g->iy;
    c = CellOf(fx, g->nx);
    r = CellOf(fy, g->ny);
    cell = &m_cells[g->cells + static_cast<uint32_t>(r) * static_cast<uint32_t>(g->nx) + c];
    if (cell->end != kInner) break;
    g = &m_grids[cell->begin];
  }
  const uint8_t qx = Fraction(fx, c, 0), qy = Fraction(fy, r, 0);
  const SEntry* e = m_entries.data() + cell->begin;
  const SEntry* end = m_entries.data() + cell->end;
  uint64_t tests = 0;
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
      ++tests;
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
        break;
      }
    }
    if (found) break;
  }
  if (work) {
    work->entries += static_cast<uint64_t>(cell->end - cell->begin);
    work->tests += tests;
  }
  return true;
}
