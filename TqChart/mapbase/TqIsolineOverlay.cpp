#include "TqChart/mapbase/TqIsolineOverlay.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqVertexElement.h"

CTqIsolineOverlay::CLineSegment::~CLineSegment() = default;
CTqIsolineOverlay::CPolyLine::~CPolyLine() = default;

// ---------------------------------------------------------------------------
// Search grid

CTqIsolineOverlay::CSegmentSearchGrid::CSegmentSearchGrid()
    : m_level(CTqVertexElement::GetDeleteValue()),
      m_cells(nullptr),
      m_columns(0),
      m_rows(0),
      m_cellWidth(1.0),
      m_cellHeight(1.0),
      m_firstUnused(0) {}

CTqIsolineOverlay::CSegmentSearchGrid::CSegmentSearchGrid(const CSegmentSearchGrid& other)
    : CSegmentSearchGrid() {
  _copy(other);
}

CTqIsolineOverlay::CSegmentSearchGrid::CSegmentSearchGrid(CSegmentSearchGrid&& other) noexcept
    : CSegmentSearchGrid() {
  _take(other);
}

CTqIsolineOverlay::CSegmentSearchGrid& CTqIsolineOverlay::CSegmentSearchGrid::operator=(
    const CSegmentSearchGrid& other) {
  if (this != &other) {
    Deallocate();
    _copy(other);
  }
  return *this;
}

CTqIsolineOverlay::CSegmentSearchGrid& CTqIsolineOverlay::CSegmentSearchGrid::operator=(
    CSegmentSearchGrid&& other) noexcept {
  if (this != &other) {
    Deallocate();
    _take(other);
  }
  return *this;
}

CTqIsolineOverlay::CSegmentSearchGrid::~CSegmentSearchGrid() { Deallocate(); }

void CTqIsolineOverlay::CSegmentSearchGrid::_copy(const CSegmentSearchGrid& other) {
  m_level = other.m_level;
  m_area = other.m_area;
  m_columns = other.m_columns;
  m_rows = other.m_rows;
  m_cellWidth = other.m_cellWidth;
  m_cellHeight = other.m_cellHeight;
  m_firstUnused = other.m_firstUnused;
  std::unordered_map<const CLineSegment*, CLineSegment*> copies;
  m_segments.reserve(other.m_segments.size());
  for (const CLineSegment* segment : other.m_segments) {
    m_segments.push_back(new CLineSegment(*segment));
    copies[segment] = m_segments.back();
  }
  if (!other.m_cells) return;
  m_cells = new CTqArray2D<Cell*>;
  m_cells->Create(m_columns, m_rows, 0, 0);
  for (int k = 0; k < m_rows; ++k) {
    for (int j = 0; j < m_columns; ++j) {
      const Cell* cell = (*other.m_cells)(j, k);
      Cell* copy = nullptr;
      if (cell) {
        copy = new Cell;
        copy->reserve(cell->size());
        for (const CLineSegment* segment : *cell) copy->push_back(copies[segment]);
      }
      (*m_cells)(j, k) = copy;
    }
  }
}

void CTqIsolineOverlay::CSegmentSearchGrid::_take(CSegmentSearchGrid& other) {
  m_level = other.m_level;
  m_segments = std::move(other.m_segments);
  other.m_segments.clear();
  m_cells = std::exchange(other.m_cells, nullptr);
  m_area = other.m_area;
  m_columns = other.m_columns;
  m_rows = other.m_rows;
  m_cellWidth = other.m_cellWidth;
  m_cellHeight = other.m_cellHeight;
  m_firstUnused = std::exchange(other.m_firstUnused, 0);
}

void CTqIsolineOverlay::CSegmentSearchGrid::Create(int columns, int rows, const CTqRectangle& area) {
  Deallocate();
  // At least one cell each way: an empty cell array would leave GetIndex nowhere to point.
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  m_columns = columns;
  m_rows = rows;
  m_cells = new CTqArray2D<Cell*>;
  if (m_cells->Create(columns, rows, 0, 0)) {
    for (int k = 0; k < rows; ++k)
      for (int j = 0; j < columns; ++j) (*m_cells)(j, k) = nullptr;
  } else {
    delete m_cells;
    m_cells = nullptr;
  }
  m_area = area;
  m_area.Sort();
  m_cellWidth = m_area.GetWidth() / columns;
  m_cellHeight = m_area.GetHeight() / rows;
}

void CTqIsolineOverlay::CSegmentSearchGrid::Deallocate() {
  if (m_cells) {
    for (int k = 0; k < m_rows; ++k)
      for (int j = 0; j < m_columns; ++j) delete (*m_cells)(j, k);
    delete m_cells;
    m_cells = nullptr;
  }
  for (CLineSegment* segment : m_segments) delete segment;
  m_segments.clear();
  m_firstUnused = 0;
}

void CTqIsolineOverlay::CSegmentSearchGrid::GetIndex(const CTqPoint& point, int& column, int& row) const {
  // Clamped in double before the conversion: a point far outside (or a
  // degenerate area) must not overflow the int.
  auto index = [](double offset, int count, double extent) {
    const double f = offset * count / extent;
    if (!(f >= 0.0)) return 0;
    if (f >= count - 1) return std::max(count - 1, 0);
    return int(f);
  };
  column = index(point.x - m_area.x0, m_columns, m_area.GetWidth());
  row = index(point.y - m_area.y0, m_rows, m_area.GetHeight());
}

void CTqIsolineOverlay::CSegmentSearchGrid::_fileInCell(int column, int row, CLineSegment* segment) {
  Cell*& cell = (*m_cells)(column, row);
  if (!cell) cell = new Cell;
  cell->push_back(segment);
}

void CTqIsolineOverlay::CSegmentSearchGrid::AddSegment(CLineSegment* segment) {
  m_segments.push_back(segment);
  if (!m_cells) return;
  int j0 = 0, k0 = 0, j1 = 0, k1 = 0;
  GetIndex(segment->begin, j0, k0);
  GetIndex(segment->end, j1, k1);
  _fileInCell(j0, k0, segment);
  if (j1 != j0 || k1 != k0) _fileInCell(j1, k1, segment);
}

CTqIsolineOverlay::CLineSegment* CTqIsolineOverlay::CSegmentSearchGrid::GetFirstUnusedSegment() {
  for (; m_firstUnused < m_segments.size(); ++m_firstUnused) {
    CLineSegment* segment = m_segments[m_firstUnused];
    if (!segment->m_used) {
      segment->m_used = true;
      ++m_firstUnused;
      return segment;
    }
  }
  return nullptr;
}

bool CTqIsolineOverlay::CSegmentSearchGrid::FindNextPoint(const CTqPoint& point, CTqPoint& next) {
  if (!m_cells) return false;
  int column = 0, row = 0;
  GetIndex(point, column, row);
  Cell* cell = (*m_cells)(column, row);
  if (!cell) return false;

  // A segment starting at the point is preferred over one ending there.
  auto found = cell->end();
  for (auto it = cell->begin(); it != cell->end(); ++it) {
    if (!(*it)->m_used && (*it)->begin == point) {
      found = it;
      next = (*it)->end;
      break;
    }
  }
  if (found == cell->end()) {
    for (auto it = cell->begin(); it != cell->end(); ++it) {
      if (!(*it)->m_used && (*it)->end == point) {
        found = it;
        next = (*it)->begin;
        break;
      }
    }
  }
  const bool result = found != cell->end();
  if (result) {
    (*found)->m_used = true;
    std::iter_swap(found, cell->end() - 1);
  }
  // Used entries are dropped from the back so that the cell shrinks as the chaining proceeds.
  if (!cell->empty() && cell->back()->m_used) cell->pop_back();
  return result;
}

// ---------------------------------------------------------------------------
// Overlay

CTqIsolineOverlay::CTqIsolineOverlay() : m_searchGridColumns(100), m_searchGridRows(100) {}

CTqIsolineOverlay::CTqIsolineOverlay(const CTqIsolineOverlay& other)
    : CTqIMapOverlay(other), m_searchGridColumns(100), m_searchGridRows(100) {
  _copy(other);
}

CTqIsolineOverlay& CTqIsolineOverlay::operator=(const CTqIsolineOverlay& other) {
  if (this != &other) {
    CTqIMapOverlay::operator=(other);
    _dealloc();
    _copy(other);
  }
  return *this;
}

CTqIsolineOverlay::~CTqIsolineOverlay() { _dealloc(); }

void CTqIsolineOverlay::_copy(const CTqIsolineOverlay& other) {
  m_polylines.resize(other.m_polylines.size());
  for (size_t i = 0; i < other.m_polylines.size(); ++i)
    for (const CIsoPolyLine* line : other.m_polylines[i]) m_polylines[i].push_back(new CIsoPolyLine(*line));
  m_searchGrids = other.m_searchGrids;
  m_searchGridColumns = other.m_searchGridColumns;
  m_searchGridRows = other.m_searchGridRows;
}

void CTqIsolineOverlay::_deletePolylines() {
  for (auto& level : m_polylines) {
    for (CIsoPolyLine* line : level) delete line;
    level.clear();
  }
}

void CTqIsolineOverlay::_dealloc() {
  _deletePolylines();
  m_polylines.clear();
  m_searchGrids.clear();
}

void CTqIsolineOverlay::Init(CTqIMapOverlay* source) {
  SetParent(source->GetParent());
  double minimum = 0.0, maximum = 0.0;
  source->GetHorizontalRange(&minimum, &maximum);
  SetHorizontalRange(minimum, maximum);
  source->GetVerticalRange(&minimum, &maximum);
  SetVerticalRange(minimum, maximum);
  SetSmoothEdge(source->IsSmoothEdge());
  if (CTqPalette* palette = source->GetCurrentPalette()) delete SwapCurrentPalette(new CTqPalette(*palette));
  SetDataValid(1);
}

void CTqIsolineOverlay::CreateIsolines(const CTqRectangle& view, const float* levels, int count) {
  m_searchGrids.clear();
  if (count < 0) count = 0;
  m_searchGrids.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    m_searchGrids[i].Create(m_searchGridColumns, m_searchGridRows, view);
    m_searchGrids[i].SetIsoLevel(levels[i]);
  }
  CTqRectangle saved;
  GetView(&saved);
  SetView(&view);
  ComputeIsolines(view, levels, count);
  SetView(&saved);
}

void CTqIsolineOverlay::CreateIsolines(const CTqRectangle& view, const std::vector<float>& levels) {
  CreateIsolines(view, levels.data(), int(levels.size()));
}

void CTqIsolineOverlay::CreateIsolines() {
  CTqRectangle view;
  GetView(&view);
  CreateIsolines(view, m_pValues, m_pValues ? m_nColors : 0);
}

int CTqIsolineOverlay::AddLine(int level, double x1, double y1, double x2, double y2,
                               const CTqRectangle& clip) {
  if (level < 0 || level >= int(m_searchGrids.size())) return 0;
  const int result = ClipLine(&x1, &y1, &x2, &y2, clip);
  if (!result) return 0;
  m_searchGrids[level].AddSegment(new CLineSegment(x1, y1, x2, y2));
  return result;
}

void CTqIsolineOverlay::ConnectIsolines() {
  _deletePolylines();
  const int levels = int(m_searchGrids.size());
  m_polylines.resize(size_t(levels));
#pragma omp parallel for schedule(static)
  for (int k = 0; k < levels; ++k) {
    CSegmentSearchGrid& grid = m_searchGrids[k];
    std::vector<CIsoPolyLine*>& lines = m_polylines[k];
    while (CLineSegment* segment = grid.GetFirstUnusedSegment()) {
      auto* line = new CIsoPolyLine;
      line->m_level = grid.GetIsoLevel();
      std::list<CTqPoint>& vertices = line->m_vertices;
      vertices.push_back(segment->begin);
      vertices.push_back(segment->end);
      CTqPoint next;
      while (grid.FindNextPoint(vertices.back(), next)) vertices.push_back(next);
      if (vertices.front() != vertices.back()) {
        while (grid.FindNextPoint(vertices.front(), next)) vertices.push_front(next);
      }
      if (vertices.front() == vertices.back()) {
        vertices.pop_back();
        line->m_closed = true;
      }
      lines.push_back(line);
    }
  }
}

int CTqIsolineOverlay::GetIsoLevelCount() const { return int(m_polylines.size()); }

int CTqIsolineOverlay::GetPolylineCount(int level) const {
  if (level < 0 || level >= int(m_polylines.size())) return -1;
  return int(m_polylines[level].size());
}

CTqIsolineOverlay::CIsoPolyLine* CTqIsolineOverlay::GetPolyline(int level, int index) const {
  if (level < 0 || level >= int(m_polylines.size())) return nullptr;
  if (index < 0 || index >= int(m_polylines[level].size())) return nullptr;
  return m_polylines[level][index];
}

double CTqIsolineOverlay::GetPolylineIsoLevel(CIsoPolyLine* line) const {
  return line ? line->m_level : -1e-35;
}

int CTqIsolineOverlay::GetPolylineVertexCount(CIsoPolyLine* line) const {
  return line ? int(line->m_vertices.size()) : -1;
}

void CTqIsolineOverlay::GetPolylineVertices(CIsoPolyLine* line, double* const x, double* const y) const {
  if (!line) return;
  int i = 0;
  for (const CTqPoint& p : line->m_vertices) {
    x[i] = p.x;
    y[i] = p.y;
    ++i;
  }
}

void CTqIsolineOverlay::GetPolylineVertices(CIsoPolyLine* line, CTqPoint* const points) const {
  if (!line) return;
  std::copy(line->m_vertices.begin(), line->m_vertices.end(), points);
}

bool CTqIsolineOverlay::IsPolylineClosed(CIsoPolyLine* line) const { return line && line->m_closed; }

bool CTqIsolineOverlay::IsPolylineCounterClockwise(CIsoPolyLine* line) const {
  return line && line->IsCounterClockwise();
}

void CTqIsolineOverlay::SetNumberOfSearchGridCells(int columns, int rows) {
  m_searchGridColumns = columns;
  m_searchGridRows = rows;
}

void CTqIsolineOverlay::GetNumberOfSearchGridCells(int& columns, int& rows) const {
  columns = m_searchGridColumns;
  rows = m_searchGridRows;
}

void CTqIsolineOverlay::_FindElementSubDimensionStatic(CTqQuadrangle* quadrangle, int& columns,
                                                       int& rows) const {
  auto equal = [](double a, double b) {
    if (a == b) return true;
    return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b)) <= 1e-6;
  };
  CTqTriNode** nodes = quadrangle->GetRawData();
  const double z0 = nodes[0]->z, z1 = nodes[1]->z, z2 = nodes[2]->z, z3 = nodes[3]->z;
  const bool oneDirection = (equal(z0, z1) && equal(z2, z3)) || (equal(z1, z2) && equal(z3, z0));
  columns = rows = (oneDirection && quadrangle->GetNoDeleteValues() == 0) ? 1 : 6;
}

// ---------------------------------------------------------------------------
// Drawing

void CTqIsolineOverlay::_drawPolyline(CDC* dc, CIsoPolyLine* line) {
  const int n = int(line->m_vertices.size());
  if (n == 0) return;
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  GetPolylineVertices(line, x.data(), y.data());
  if (line->m_closed) {
    std::vector<CTqPoint> points(line->m_vertices.begin(), line->m_vertices.end());
    DrawPolygon(dc, points.data(), n, 1);
  } else {
    DrawPolyLine(dc, x.data(), y.data(), n, -1e-255);
  }
  DrawPoint(dc, x[0], y[0], 0.7f, line->m_closed ? E_CIRCLE : E_SQUARE, 1);
  if (n >= 2) DrawArrow(dc, x[0], y[0], (x[0] + x[1]) / 2, (y[0] + y[1]) / 2, 1);
}

void CTqIsolineOverlay::Draw(CDC* dc) {
  CTqSegmentPresentation presentation(0.3f, 0, CString(), CString(), COLORREF(0), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  for (auto& level : m_polylines)
    for (CIsoPolyLine* line : level) _drawPolyline(dc, line);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTqIsolineOverlay::DrawIsoline(CDC* dc, CIsoPolyLine* line, float thicknessMm, COLORREF color) {
  if (!line) return;
  CTqSegmentPresentation presentation(thicknessMm, 0, CString(), CString(), COLORREF(color), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  _drawPolyline(dc, line);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}
