/*
 * Holds the segments of one isoline level and answers the chaining's questions: which segment
 * starts a line, and which point follows a given one. Segments arrive as compact end records and
 * become CLineSegment objects when a query, or an addition that cannot stay compact, needs them.
 * The first position search files each segment under the cells of its two ends, and later
 * additions are then filed at once. Both queries mark what they hand out as used, so together they
 * consume the store. Create or a copy must supply the cells before a position search can find
 * anything.
 */
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "TqChart/mapbase/TqIsolineChainScratch.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqChart/mapbase/TqVertexElement.h"

// ---------------------------------------------------------------------------
// Segment store: the segments of one level, filed by search cell

CTqIsolineOverlay::CSegmentSearchGrid::CSegmentSearchGrid()
    : m_level(CTqVertexElement::GetDeleteValue()),
      m_chained(false),
      m_cells(nullptr),
      m_filed(false),
      m_columns(0),
      m_rows(0),
      m_cellWidth(1.0),
      m_cellHeight(1.0),
      m_firstUnused(0) {}

CTqIsolineOverlay::CSegmentSearchGrid::CSegmentSearchGrid(const CSegmentSearchGrid& other)
    : CSegmentSearchGrid() {
  // _copy appends to m_segments and leaves m_cells alone when the source has none, so it must
  // start from the empty state that the delegated constructor, or Deallocate in the assignment,
  // provides.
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
  m_ends = other.m_ends;
  m_chained = other.m_chained;
  m_filed = other.m_filed;
  // Maps each source segment to its clone, so that the copied cells point at this grid's segments
  // and not at the source's. The clones live in this grid's arena, which is why m_adopted stays
  // empty here.
  std::unordered_map<const CLineSegment*, CLineSegment*> copies;
  m_segments.reserve(other.m_segments.size());
  for (const CLineSegment* segment : other.m_segments) {
    m_segments.push_back(m_arena.New<CLineSegment>(*segment));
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

// Expects this grid to be empty, since m_cells and m_adopted are overwritten without being freed.
// The source keeps its column and row counts, but with m_cells null its Deallocate never uses
// them.
void CTqIsolineOverlay::CSegmentSearchGrid::_take(CSegmentSearchGrid& other) {
  m_level = other.m_level;
  m_ends.clear();
  m_ends.Splice(other.m_ends);
  m_chained = std::exchange(other.m_chained, false);
  m_segments = std::move(other.m_segments);
  other.m_segments.clear();
  m_adopted = std::move(other.m_adopted);
  other.m_adopted.clear();
  // The arena must move together with m_segments, whose pointers lead into it.
  m_arena = std::move(other.m_arena);
  m_cells = std::exchange(other.m_cells, nullptr);
  m_filed = std::exchange(other.m_filed, false);
  m_area = other.m_area;
  m_columns = other.m_columns;
  m_rows = other.m_rows;
  m_cellWidth = other.m_cellWidth;
  m_cellHeight = other.m_cellHeight;
  m_firstUnused = std::exchange(other.m_firstUnused, 0);
}

void CTqIsolineOverlay::CSegmentSearchGrid::Create(int columns, int rows, const CTqRectangle& area) {
  // Must come before the new counts are stored: Deallocate walks the old cells by the old
  // m_columns and m_rows.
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
    // Without cells the grid still collects segments and GetFirstUnusedSegment still returns them;
    // only FindNextPoint then finds nothing.
    delete m_cells;
    m_cells = nullptr;
  }
  m_area = area;
  m_area.Sort();
  // The divisors are at least 1 by now: a request for 0 columns gives one cell as wide as the
  // area, and 4 columns over a width of 100 give cells of 25.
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
  // Only segments handed in through AddSegment are deleted singly; the others belong to the arena.
  // The cells merely refer to segments, so deleting a cell frees none.
  for (CLineSegment* segment : m_adopted) delete segment;
  m_adopted.clear();
  m_segments.clear();
  m_arena.Release();
  m_ends.clear();
  m_chained = false;
  m_filed = false;
  m_firstUnused = 0;
}

void CTqIsolineOverlay::CSegmentSearchGrid::GetIndex(const CTqPoint& point, int& column, int& row) const {
  // Clamped in double before the conversion: a point far outside (or a
  // degenerate area) must not overflow the int.
  column = CellOf(point.x - m_area.x0, m_columns, m_area.GetWidth());
  row = CellOf(point.y - m_area.y0, m_rows, m_area.GetHeight());
}

void CTqIsolineOverlay::CSegmentSearchGrid::_fileInCell(int column, int row, CLineSegment* segment) {
  Cell*& cell = (*m_cells)(column, row);
  if (!cell) cell = new Cell;
  cell->push_back(segment);
}

// Files by the ends alone, not by cells crossed in between. Ends in cells (2, 3) and (3, 3) give
// two entries, while two ends in (2, 3) give one, so no cell lists the segment twice.
void CTqIsolineOverlay::CSegmentSearchGrid::_fileEnds(CLineSegment* segment) {
  int j0 = 0, k0 = 0, j1 = 0, k1 = 0;
  GetIndex(segment->begin, j0, k0);
  GetIndex(segment->end, j1, k1);
  _fileInCell(j0, k0, segment);
  if (j1 != j0 || k1 != k0) _fileInCell(j1, k1, segment);
}

void CTqIsolineOverlay::CSegmentSearchGrid::_fileAll() {
  // Set even without cells; from here on, each place that adds a segment files it itself, provided
  // there are cells.
  m_filed = true;
  if (!m_cells) return;
  for (CLineSegment* segment : m_segments) _fileEnds(segment);
}

void CTqIsolineOverlay::CSegmentSearchGrid::_Materialize() {
  if (m_ends.empty()) {
    // A chained grid whose compact segments went to its polylines: those were
    // all used, and a search never looks at used segments.
    m_chained = false;
    return;
  }
  m_segments.reserve(m_segments.size() + m_ends.size());
  m_ends.ForEach([&](const SSegmentEnds& e) {
    // A segment that is a point links two named edges; the search by
    // position has no use for it.
    if (e.x0 == e.x1 && e.y0 == e.y1) return;
    CLineSegment* segment = m_arena.New<CLineSegment>(e.x0, e.y0, e.x1, e.y1);
    // Compact records still held by a chained grid are already part of its lines, so they come out
    // as used and no query returns them again.
    segment->m_used = m_chained;
    m_segments.push_back(segment);
    // If nothing is filed yet, the first search does it through _fileAll; filing here as well
    // would enter the segment twice.
    if (m_filed && m_cells) _fileEnds(segment);
  });
  m_ends.clear();
  m_chained = false;
}

void CTqIsolineOverlay::CSegmentSearchGrid::_AddEnds(const SSegmentEnds& ends) {
  // Compact only while nothing but compact, unused segments are held.
  if (m_segments.empty() && !m_chained) {
    m_ends.Add(ends);
    return;
  }
  // In a chained grid a new record must not join m_ends, or it would later be turned into a used
  // segment. Converting first clears m_chained and keeps the segments in order of arrival.
  _Materialize();
  if (ends.x0 == ends.x1 && ends.y0 == ends.y1) return;
  CLineSegment* segment = m_arena.New<CLineSegment>(ends.x0, ends.y0, ends.x1, ends.y1);
  m_segments.push_back(segment);
  if (m_filed && m_cells) _fileEnds(segment);
}

void CTqIsolineOverlay::CSegmentSearchGrid::_AddEnds(CEndBlocks& ends) {
  if (m_segments.empty() && !m_chained) {
    m_ends.Splice(ends);
    return;
  }
  ends.ForEach([&](const SSegmentEnds& e) { _AddEnds(e); });
  ends.clear();
}

// Takes ownership: the segment must come from new, as Deallocate deletes it.
void CTqIsolineOverlay::CSegmentSearchGrid::AddSegment(CLineSegment* segment) {
  _Materialize();
  m_segments.push_back(segment);
  m_adopted.push_back(segment);
  if (m_cells && m_filed) _fileEnds(segment);
}

CTqIsolineOverlay::CLineSegment* CTqIsolineOverlay::CSegmentSearchGrid::GetFirstUnusedSegment() {
  _Materialize();
  // The cursor only moves forward, which suffices because used segments are not released and new
  // ones are appended behind it. With segments 0 and 1 used, segment 2 is returned and the cursor
  // stops at 3.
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
  return _FindNextPoint(point, nullptr, next);
}

// Looks in the point's own cell only, since every segment is filed under both its ends. With
// `back` given, a segment leading straight to that point is passed over, so the line does not turn
// round on itself.
bool CTqIsolineOverlay::CSegmentSearchGrid::_FindNextPoint(const CTqPoint& point, const CTqPoint* back,
                                                           CTqPoint& next) {
  if (!m_cells) return false;
  // Before filing, so that _fileAll sees the converted segments too.
  _Materialize();
  if (!m_filed) _fileAll();
  int column = 0, row = 0;
  GetIndex(point, column, row);
  Cell* cell = (*m_cells)(column, row);
  if (!cell) return false;

  // A segment starting at the point is preferred over one ending there.
  auto found = cell->end();
  for (auto it = cell->begin(); it != cell->end(); ++it) {
    if (!(*it)->m_used && (*it)->begin == point && !(back && (*it)->end == *back)) {
      found = it;
      next = (*it)->end;
      break;
    }
  }
  if (found == cell->end()) {
    for (auto it = cell->begin(); it != cell->end(); ++it) {
      if (!(*it)->m_used && (*it)->end == point && !(back && (*it)->begin == *back)) {
        found = it;
        next = (*it)->begin;
        break;
      }
    }
  }
  // Kept as a value because the pop_back below invalidates `found`.
  const bool result = found != cell->end();
  if (result) {
    (*found)->m_used = true;
    // Moving the match to the back makes its removal cheap at the cost of the cell's order: A B C
    // with B found becomes A C B, then A C. An entry for B in another cell stays there and is
    // skipped by its m_used flag until it reaches the back.
    std::iter_swap(found, cell->end() - 1);
  }
  // Used entries are dropped from the back so that the cell shrinks as the chaining proceeds.
  if (!cell->empty() && cell->back()->m_used) cell->pop_back();
  return result;
}
