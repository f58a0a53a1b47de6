#include "TqChart/meshes/TqElementSearch.h"

#include <algorithm>
#include <cmath>

#include "TqChart/mapbase/TqVertexElement.h"

CTqElementSearch::CCoordIt::~CCoordIt() = default;

CTqStructuredElements::CCoordIterator& CTqElementSearch::CCoordIt::Advance() {
  ++m_index;
  return *this;
}

double CTqElementSearch::CCoordIt::Current() { return (m_index + 0.5) * m_step + m_origin; }

void CTqElementSearch::CCoordIt::Rewind() { m_index = 0; }

CTqElementSearch::~CTqElementSearch() = default;

namespace {

// sqrt(ratio x n) truncated, then 10 below 110 and a tenth above; a ratio that
// is zero, infinite or not a number gives 10.
int CellsAlong(double ratio, int n) {
  const double s = std::sqrt(ratio * n);
  if (!std::isfinite(s) || s < 110.0) return 10;
  // 46,340 cells a side at most keep the cell count within an int.
  return static_cast<int>(std::min(s, 463400.0)) / 10;
}

// The cell index of a box coordinate, kept within [-1, cells] before the int conversion.
int CellIndex(double v, int cells) {
  if (std::isnan(v)) return -1;
  return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(cells)));
}

}  // namespace

bool CTqElementSearch::FinitePlaces(const CTqVertexElement& e) {
  bool finite = true;
  for (int k = 0; k < e.VertexCount(); ++k)
    finite = finite && std::isfinite(e.Vertex(k).x) && std::isfinite(e.Vertex(k).y);
  return finite;
}

CTqRectangle CTqElementSearch::SearchArea(const CTqRectangle& area,
                                          const CTqArray1D<CTqVertexElement*>* elements) {
  if (std::isfinite(area.x0) && std::isfinite(area.y0) && std::isfinite(area.x1) && std::isfinite(area.y1))
    return area;
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  const int n = elements ? elements->size : 0;
  for (int i = 0; i < n; ++i) {
    const CTqVertexElement* e = (*elements)[elements->lowerBound + i];
    if (!e || !FinitePlaces(*e)) continue;
    for (int k = 0; k < e->VertexCount(); ++k) {
      x0 = std::min(x0, e->Vertex(k).x);
      x1 = std::max(x1, e->Vertex(k).x);
      y0 = std::min(y0, e->Vertex(k).y);
      y1 = std::max(y1, e->Vertex(k).y);
    }
  }
  return x0 <= x1 ? CTqRectangle(x0, y0, x1, y1) : area;
}

void CTqElementSearch::GridSize(double w, double h, int n, int& columns, int& rows) {
  if (!(w > 0.0) || !(h > 0.0) || n <= 0) {
    columns = rows = 10;
    return;
  }
  // A long, thin area would otherwise get thousands of cells along it for a few elements.
  const int most = std::max(10, n);
  columns = std::min(CellsAlong(w / h, n), most);
  rows = std::min(CellsAlong(h / w, n), most);
}

void CTqElementSearch::Build(const CTqRectangle& area, const CTqArray1D<CTqVertexElement*>* elements) {
  const int n = elements ? elements->size : 0;
  CTqRectangle a = SearchArea(area, elements);
  a.Sort();
  double w = a.GetWidth(), h = a.GetHeight();
  if (!std::isfinite(w)) w = 0.0;
  if (!std::isfinite(h)) h = 0.0;
  int columns = 10, rows = 10;
  GridSize(w, h, n, columns, rows);
  // A degenerate side still gets cells of a positive size, so that entering
  // and looking up never divide by zero.
  CCoordIt xs((w > 0.0 ? w : 1.0) / columns, a.x0);
  CCoordIt ys((h > 0.0 ? h : 1.0) / rows, a.y0);
  Create(columns, rows, xs, ys, a);
  for (int i = 0; i < n; ++i) {
    const CTqVertexElement* e = (*elements)[elements->lowerBound + i];
    if (e && FinitePlaces(*e)) AddElement(*e, i);
  }
}

void CTqElementSearch::AddElement(const CTqVertexElement& element, int index) {
  CTqArray2D<std::vector<int>*>* cells = GetElements();
  if (!cells || !cells->data) return;
  const CTqRectangle box = element.GetTranscribedBox();
  const double ox = GetArea().x0, oy = GetArea().y0;
  const double dx = GetDx(), dy = GetDy();
  const int nx = GetNx(), ny = GetNy();
  const int c0 = std::max(CellIndex(std::floor((box.x0 - ox) / dx), nx), 0);
  const int c1 = std::min(CellIndex(std::ceil((box.x1 - ox) / dx), nx), nx - 1);
  const int r0 = std::max(CellIndex(std::floor((box.y0 - oy) / dy), ny), 0);
  const int r1 = std::min(CellIndex(std::ceil((box.y1 - oy) / dy), ny), ny - 1);
  for (int c = c0; c <= c1; ++c) {
    for (int r = r0; r <= r1; ++r) {
      std::vector<int>*& list = (*cells)(c, r);
      if (!list) list = new std::vector<int>;
      list->push_back(index);
    }
  }
}

bool CTqElementSearch::FindCell(double x, double y, int& column, int& row) const {
  const CTqArray2D<std::vector<int>*>* cells = const_cast<CTqElementSearch*>(this)->GetElements();
  if (!cells || !cells->data) return false;
  const CTqRectangle& area = GetArea();
  const double fx = (x - area.x0) / GetDx(), fy = (y - area.y0) / GetDy();
  if (!(fx > -1.0 && fy > -1.0)) return false;  // also NaN
  const int nx = GetNx(), ny = GetNy();
  if (fx >= nx + 1.0 || fy >= ny + 1.0) return false;
  int c = static_cast<int>(fx), r = static_cast<int>(fy);  // toward zero
  // The border rule: a cell holds its left and bottom edges but not its right
  // and top ones, so a point on the area's right or top border lies in no cell,
  // however the cell size rounds.
  if (area.x1 > area.x0 && x >= area.x1) c = nx;
  if (area.y1 > area.y0 && y >= area.y1) r = ny;
  if (c < 0 || c >= nx || r < 0 || r >= ny) return false;
  column = c;
  row = r;
  return true;
}

const std::vector<int>* CTqElementSearch::GetCandidates(double x, double y) const {
  int c = 0, r = 0;
  if (!FindCell(x, y, c, r)) return nullptr;
  return (*const_cast<CTqElementSearch*>(this)->GetElements())(c, r);
}
