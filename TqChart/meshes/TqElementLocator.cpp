#include "TqChart/meshes/TqElementLocator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <sys/mman.h>

#include "TqChart/mapbase/TqVertexElement.h"

namespace {

const uintptr_t kLargePage = uintptr_t(2) << 20;

// The cell index of a box coordinate, kept within [-1, cells] before the int conversion.
int CellIndex(double v, int cells) {
  if (std::isnan(v)) return -1;
  return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(cells)));
}

// v in single precision, rounded down (or up): never inside the double's range.
float Down(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}
float Up(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// Cells along a side for about n / 8 cells over a w x h area, at most 4096.
int Along(double side, double other, int n) {
  const double s = std::sqrt(n / 8.0 * side / other);
  return std::isfinite(s) ? static_cast<int>(std::clamp(s, 1.0, 4096.0)) : 1;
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
}

void CTqElementLocator::Build(const CTqRectangle& area, const CTqArray1D<CTqVertexElement*>* elements) {
  Clear();
  const int n = elements ? elements->size : 0;
  if (n <= 0) return;
  CTqRectangle a = area;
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
    if (!e) continue;
    cells(*e, c0, c1, r0, r1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) ++m_start[static_cast<size_t>(r) * m_nx + c + 1];
    if (c0 <= c1 && r0 <= r1) entries += static_cast<size_t>(c1 - c0 + 1) * (r1 - r0 + 1);
  }
  if (entries > std::numeric_limits<uint32_t>::max()) {
    Clear();
    return;
  }
  for (size_t c = 0; c < total; ++c) m_start[c + 1] += m_start[c];
  // Look-ups jump about the entries: large pages (asked for before the
  // entries are first written) spare most of the address-translation misses.
  m_entries.reserve(entries);
  const uintptr_t first = (reinterpret_cast<uintptr_t>(m_entries.data()) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(m_entries.data() + entries) & ~(kLargePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  m_entries.resize(entries);
  std::vector<uint32_t> next(m_start.begin(), m_start.end() - 1);
  for (int i = 0; i < n; ++i) {
    CTqVertexElement* e = elements->data[i];
    if (!e) continue;
    cells(*e, c0, c1, r0, r1);
    const CTqRectangle box = e->GetTranscribedBox();
    const SEntry entry{Down(box.x0), Down(box.y0), Up(box.x1), Up(box.y1), e};
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) m_entries[next[static_cast<size_t>(r) * m_nx + c]++] = entry;
  }
  m_array = elements->data;
  m_count = n;
}

bool CTqElementLocator::_Cell(double x, double y, int& cell) const {
  const double fx = (x - m_x0) / m_dx, fy = (y - m_y0) / m_dy;
  if (!(fx > -1.0 && fy > -1.0) || fx >= m_nx + 1.0 || fy >= m_ny + 1.0) return false;
  int c = static_cast<int>(fx), r = static_cast<int>(fy);  // toward zero
  if (c == m_nx && x <= m_x1) c = m_nx - 1;
  if (r == m_ny && y <= m_y1) r = m_ny - 1;
  if (c < 0 || c >= m_nx || r < 0 || r >= m_ny) return false;
  cell = r * m_nx + c;
  return true;
}

bool CTqElementLocator::Find(const CTqArray1D<CTqVertexElement*>* elements, double x, double y,
                             CTqVertexElement*& found) const {
  int cell = 0;
  if (!elements || m_count == 0 || elements->data != m_array || elements->size != m_count || !_Cell(x, y, cell))
    return false;
  found = nullptr;
  const SEntry* e = m_entries.data() + m_start[static_cast<size_t>(cell)];
  const SEntry* end = m_entries.data() + m_start[static_cast<size_t>(cell) + 1];
  // The candidates whose boxes hold the point, a few at a time: their
  // elements are fetched from memory together, then tested in order.
  CTqVertexElement* near[8];
  while (e != end) {
    int n = 0;
    for (; e != end && n < 8; ++e) {
      if (x < e->x0 || x > e->x1 || y < e->y0 || y > e->y1) continue;
      near[n++] = e->element;
      __builtin_prefetch(e->element);
      __builtin_prefetch(reinterpret_cast<const char*>(e->element) + 64);
    }
    for (int k = 0; k < n; ++k) {
      if (near[k]->IsInside(x, y)) {
        found = near[k];
        return true;
      }
    }
  }
  return true;
}
