/*
 * Manages a contour result from request to drawing: it prepares one search grid per level, has
 * ComputeIsolines fill them, and serves the polylines that ConnectIsolines later leaves in
 * m_polylines. Until that call the readers and Draw still see the previous result. A polyline
 * lives either in its level's arena or on the heap, and copying and releasing both depend on
 * knowing which.
 */
#include "TqChart/mapbase/TqIsolineOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqVertexElement.h"

CTqIsolineOverlay::CLineSegment::~CLineSegment() = default;
CTqIsolineOverlay::CPolyLine::~CPolyLine() = default;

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
    // The old lists must be empty before _copy, which appends to them and would otherwise mix both
    // results.
    _dealloc();
    _copy(other);
  }
  return *this;
}

CTqIsolineOverlay::~CTqIsolineOverlay() { _dealloc(); }

// Copied polylines are made on the heap, whichever way the source held them. m_polylineArenas
// therefore stays empty, which tells _DeleteLines to delete them one by one. The spare lattice is
// not copied, as it only offers room for reuse.
void CTqIsolineOverlay::_copy(const CTqIsolineOverlay& other) {
  auto copyLines = [](const std::vector<CLineList>& from, std::vector<CLineList>& to) {
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i)
      for (const CIsoPolyLine* line : from[i]) to[i].push_back(new CIsoPolyLine(*line));
  };
  copyLines(other.m_polylines, m_polylines);
  copyLines(other.m_earlyLines, m_earlyLines);
  // Null entries mark the early lines as heap objects. The size has to match m_early, because
  // _ConnectLevels resizes the arenas only when m_early has a different size and then indexes them
  // directly.
  m_earlyArenas.resize(other.m_earlyLines.size());
  m_early = other.m_early;
  m_heldLattice = other.m_heldLattice ? other.m_heldLattice->Clone() : nullptr;
  m_searchGrids = other.m_searchGrids;
  m_searchGridColumns = other.m_searchGridColumns;
  m_searchGridRows = other.m_searchGridRows;
  m_madeWithoutChart = other.m_madeWithoutChart;
}

void CTqIsolineOverlay::_DeleteLines(std::vector<CLineList>& lines,
                                     std::vector<std::unique_ptr<CTqBlockArena>>& arenas) {
  // Polylines in arenas go with their arenas, all at once.
  for (size_t k = 0; k < lines.size(); ++k) {
    // A missing or null arena means heap objects. Deleting a line that an arena holds would free
    // memory the arena still owns.
    if (k >= arenas.size() || !arenas[k])
      for (CIsoPolyLine* line : lines[k]) delete line;
    lines[k].clear();
  }
  arenas.clear();
}

void CTqIsolineOverlay::_deletePolylines() { _DeleteLines(m_polylines, m_polylineArenas); }

void CTqIsolineOverlay::_dealloc() {
  _deletePolylines();
  m_polylines.clear();
  _DeleteLines(m_earlyLines, m_earlyArenas);
  m_earlyLines.clear();
  m_early.clear();
  m_searchGrids.clear();
  m_heldLattice.reset();
  m_spareLattice.reset();
}

void CTqIsolineOverlay::Init(CTqIMapOverlay* source) {
  SetParent(source->GetParent());
  double minimum = 0.0, maximum = 0.0;
  source->GetHorizontalRange(&minimum, &maximum);
  SetHorizontalRange(minimum, maximum);
  source->GetVerticalRange(&minimum, &maximum);
  SetVerticalRange(minimum, maximum);
  SetSmoothEdge(source->IsSmoothEdge());
  // The swap hands back the palette held before, which is deleted here. When the source has none,
  // the present palette stays.
  if (CTqPalette* palette = source->GetCurrentPalette()) delete SwapCurrentPalette(new CTqPalette(*palette));
  SetDataValid(1);
}

void CTqIsolineOverlay::CreateIsolines(const CTqRectangle& view, const float* levels, int count) {
  // A lattice held since the last call goes with its levels; its room is kept.
  if (m_heldLattice && m_heldLattice->Copied()) m_spareLattice = std::move(m_heldLattice);
  // Already null if the lattice was moved to the spare. One that took over its values instead of
  // copying them is dropped here.
  m_heldLattice.reset();
  _DeleteLines(m_earlyLines, m_earlyArenas);
  m_earlyLines.clear();
  m_early.clear();
  m_searchGrids.clear();
  // A negative count would turn into a huge size in the resize below.
  if (count < 0) count = 0;
  m_madeWithoutChart = count > 0 && !m_parent;
  m_searchGrids.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    m_searchGrids[i].Create(m_searchGridColumns, m_searchGridRows, view);
    m_searchGrids[i].SetIsoLevel(levels[i]);
  }
  CTqRectangle saved;
  GetView(&saved);
  // The overlay's own view matches the requested one while ComputeIsolines runs, and the saved
  // view returns afterwards.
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
  // Without palette values the count is 0, so no levels are made and the null pointer is not read.
  CreateIsolines(view, m_pValues, m_pValues ? m_nColors : 0);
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
  // Relative comparison: 1000 and 1000.0005 differ by 5e-7 of the larger and count as equal, 1000
  // and 1000.002 do not. The exact test comes first because two zeros would give 0/0, which
  // compares as unequal.
  auto equal = [](double a, double b) {
    if (a == b) return true;
    return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b)) <= 1e-6;
  };
  CTqTriNode** nodes = quadrangle->GetRawData();
  const double z0 = nodes[0]->z, z1 = nodes[1]->z, z2 = nodes[2]->z, z3 = nodes[3]->z;
  // Two opposite sides must each have equal ends. Corner values 5, 5, 8, 8 pass by the first pair
  // of tests and 5, 8, 8, 5 by the second, while 5, 5, 8, 9 fail both and lead to 6 x 6.
  const bool oneDirection = (equal(z0, z1) && equal(z2, z3)) || (equal(z1, z2) && equal(z3, z0));
  // One that names a node twice is the triangle of its other corners:
  // whole, its crossings are the triangle's.
  const bool triangle = nodes[0] == nodes[1] || nodes[1] == nodes[2] || nodes[2] == nodes[3] ||
                        nodes[3] == nodes[0] || nodes[0] == nodes[2] || nodes[1] == nodes[3];
  // A delete value forces 6 x 6 even for a triangle or an element varying in one direction.
  columns = rows = ((oneDirection || triangle) && quadrangle->GetNoDeleteValues() == 0) ? 1 : 6;
}

// ---------------------------------------------------------------------------
// Drawing

void CTqIsolineOverlay::_drawPolyline(CDC* dc, CIsoPolyLine* line) {
  const int n = int(line->m_vertices.size());
  // The marker below reads the first vertex, so an empty line has to leave here.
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
  // The arrow ends halfway along the first segment: from (0, 0) towards (4, 2) it stops at (2, 1).
  // A single vertex has no direction and gets only its marker.
  if (n >= 2) DrawArrow(dc, x[0], y[0], (x[0] + x[1]) / 2, (y[0] + y[1]) / 2, 1);
}

void CTqIsolineOverlay::Draw(CDC* dc) {
  CTqSegmentPresentation presentation(0.3f, 0, CString(), CString(), COLORREF(0), 1);
  // The returned style has to go back to RestoreLineStyle on the same device context, after the
  // graphics mode is restored.
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  for (auto& level : m_polylines)
    for (CIsoPolyLine* line : level) _drawPolyline(dc, line);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTqIsolineOverlay::DrawIsoline(CDC* dc, CIsoPolyLine* line, float thicknessMm, COLORREF color) {
  // Checked before anything is selected into the device context, so the early return leaves
  // nothing to restore.
  if (!line) return;
  CTqSegmentPresentation presentation(thicknessMm, 0, CString(), CString(), COLORREF(color), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  _drawPolyline(dc, line);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}
