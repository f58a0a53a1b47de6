/*
 * Paints land from a grid of values or a list of polygons onto a device context. SetData chooses
 * the source and copies the grid's index ranges; Draw switches coordinate system and clip, hands
 * over to one painter and then puts both back. The grid painters fill first and stroke the coast
 * second, and both passes ask IsLand for every decision, so a changed level or grid value shows at
 * the next draw. In the transcribed and averaged styles a fill method and a line method decode the
 * same neighbour pattern, so they must change together or the coast leaves the fill.
 */
#include "TqChart/mapbase/TqLandOverlay.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqDeleteValue.h"

// Starts in grid mode with null pointers and empty ranges, so Draw paints nothing until a SetData
// call supplies a source.
CTqLandOverlay::CTqLandOverlay()
    : m_nested(0),
      m_gridMode(1),
      m_above(1),
      m_equal(0),
      m_level(10.0f),
      m_deleteValue(-1e-30f),
      m_landColor(RGB(255, 255, 0)),
      m_landAppearance(0),
      m_edgeColor(0),
      m_edgeOn(1),
      m_edgeType(0),
      m_edgeThickness(1),
      m_edgeLineStyle(0),
      m_firstColumn(0),
      m_endColumn(0),
      m_firstRow(0),
      m_endRow(0),
      m_border(0),
      m_optimizeRectangles(1),
      m_outlinePenStyle(PS_NULL),
      m_pGrid(nullptr),
      m_pPolygons(nullptr) {}

CTqLandOverlay::~CTqLandOverlay() = default;

CString CTqLandOverlay::GetOverlayType() { return CString("Land Overlay"); }

// The ranges are copied here, not read at draw time, so a grid whose bounds change must be set
// again. A null grid gives empty ranges, and Draw then skips the grid painters because it tests
// the pointer.
void CTqLandOverlay::SetData(CTqArray2D<float>* grid) {
  m_pGrid = grid;
  m_gridMode = 1;
  SetDataValid(1);
  m_firstColumn = grid ? grid->lowerBound : 0;
  m_endColumn = grid ? grid->upperBound : 0;
  m_firstRow = grid ? grid->lowerBound2 : 0;
  m_endRow = grid ? grid->upperBound2 : 0;
}

// Only the mode flag decides which source Draw uses; a grid set earlier stays stored but is not
// painted while the flag is 0.
void CTqLandOverlay::SetData(CPtrList* polygons) {
  m_pPolygons = polygons;
  m_gridMode = 0;
  SetDataValid(1);
}

void CTqLandOverlay::SetData() {
  m_pGrid = nullptr;
  m_pPolygons = nullptr;
  m_gridMode = 1;
  SetDataValid(0);
}

void CTqLandOverlay::SetEdgeStyle(int edgeOn, int edgeType, int edgeLineStyle, int edgeThickness,
                                  COLORREF edgeColor) {
  m_edgeOn = edgeOn;
  m_edgeType = edgeType;
  m_edgeLineStyle = edgeLineStyle;
  m_edgeThickness = edgeThickness;
  m_edgeColor = static_cast<COLORREF>(edgeColor);
}

// Returns the previous setting, so a caller can put it back later.
int CTqLandOverlay::EnableBorder(int enable) { return std::exchange(m_border, enable); }

// Affects only the pen used for grid fills; DrawLandFromPolygonList chooses its own outline.
void CTqLandOverlay::OutlinePolygons(int outline) { m_outlinePenStyle = outline ? PS_SOLID : PS_NULL; }

// Nesting can only shrink the base view. For a grid with columns 0 to 9, x is held to 0..9, the
// outer cell centres, so the outer half of each border cell falls outside the clip that Draw sets
// from this view.
void CTqLandOverlay::GetView(CTqRectangle* view) {
  CTqOverlay::GetView(view);
  if (!m_nested) return;
  view->x0 = std::max(view->x0, 0.0);
  view->y0 = std::max(view->y0, 0.0);
  view->x1 = std::min(view->x1, static_cast<double>(m_endColumn - m_firstColumn - 1));
  view->y1 = std::min(view->y1, static_cast<double>(m_endRow - m_firstRow - 1));
}

// Needs a grid and non-empty ranges, since std::clamp requires its low bound not to exceed its
// high one; the painters return early on empty ranges for this reason. Indices outside the ranges
// are allowed and read the nearest border cell, which GetSquareLand relies on.
int CTqLandOverlay::IsLand(int column, int row) {
  column = std::clamp(column, m_firstColumn, m_endColumn - 1);
  row = std::clamp(row, m_firstRow, m_endRow - 1);
  const double value = (*m_pGrid)(column, row);
  // Tested before the level, so a delete value is land whichever comparison is set.
  if (TqIsDeleteValue(value, static_cast<double>(m_deleteValue))) return 1;
  const double level = m_level;
  // Equality takes precedence over above and below. Both sides are floats widened to double, so a
  // stored 0.1f matches a level of 0.1f, but a value one rounding step away does not.
  if (m_equal) return value == level ? 1 : 0;
  if (m_above) return value >= level ? 1 : 0;
  return value <= level ? 1 : 0;
}

// North is the next higher row. Because a missing neighbour repeats the cell's own state, the
// outer rim of the grid never counts as a change from water to land and gets no coastline.
void CTqLandOverlay::GetCrossLand(int column, int row, int& north, int& east, int& south, int& west) {
  const int self = IsLand(column, row);
  north = row + 1 < m_endRow ? IsLand(column, row + 1) : self;
  east = column + 1 < m_endColumn ? IsLand(column + 1, row) : self;
  south = row > m_firstRow ? IsLand(column, row - 1) : self;
  west = column > m_firstColumn ? IsLand(column - 1, row) : self;
}

void CTqLandOverlay::GetSquareLand(int column, int row, int& upperLeft, int& upperRight, int& lowerLeft,
                                   int& lowerRight) {
  // IsLand clamps: on the last row the upper corners repeat the lower ones, on
  // the last column the right corners repeat the left ones, so the coast runs
  // straight on into the border squares.
  lowerLeft = IsLand(column, row);
  // With column one below the first, both corners clamp to the first column, so left and right
  // agree there too. DrawLandAverage starts its loops one index early because of this.
  upperLeft = IsLand(column, row + 1);
  upperRight = IsLand(column + 1, row + 1);
  lowerRight = IsLand(column + 1, row);
}

void CTqLandOverlay::Draw(CDC* dc) {
  const int oldMode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqCoordinateSystem* previousSystem = m_parent ? m_parent->GetActiveCoordinateSystem() : nullptr;
  if (m_parent) m_parent->SetActiveCoordinateSystemByNum(m_coordinateSystemNumber);
  CTqRectangle view;
  GetView(&view);
  CTqRectangle previousClip;
  // The old clip is kept so that it can be put back below, before the previous coordinate system
  // is made active again, the reverse of the order here.
  if (m_parent) previousClip = m_parent->UpdateClipRegion(&view);

  if (m_gridMode && m_pGrid) {
    // The edge type shapes the fill as well as the line, so it matters even when edges are
    // switched off.
    switch (m_edgeType) {
      case 1:
        DrawLandTranscribed(dc);
        break;
      case 2:
        DrawLandAverage(dc);
        break;
      default:
        DrawStandardLand(dc);
        break;
    }
  } else if (!m_gridMode && m_pPolygons) {
    DrawLandFromPolygonList(dc);
  }
  // Comes after the land so that the frame lies on top, and while the overlay's clip is still in
  // force.
  if (m_border) DrawBorder(dc);

  dc->SetGraphicsMode(oldMode);
  if (m_parent) {
    m_parent->UpdateClipRegion(&previousClip);
    m_parent->SetActiveCoordinateSystem(previousSystem);
  }
}

// Frames the view from GetView, so a nested overlay is framed at its reduced extent. It sets and
// restores the graphics mode itself, as it can also be called apart from Draw.
void CTqLandOverlay::DrawBorder(CDC* dc) {
  CTqRectangle view;
  GetView(&view);
  const int oldMode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqSegmentPresentation presentation(0.25f, 0, CString(), CString(), 0, 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  DrawRectangle(dc, view.x0, view.y0, view.x1, view.y1, 1);
  RestoreLineStyle(dc, style);
  dc->SetGraphicsMode(oldMode);
}

// The returned record must go to RestoreLineStyle while the caller's brush still exists, because
// GDI cannot delete a brush that is selected in a device context.
CTqOverlay::SLineStyle* CTqLandOverlay::_SelectFillStyle(CDC* dc, CBrush& brush) {
  if (m_landAppearance) {
    brush.CreateHatchBrush(HS_DIAGCROSS, m_landColor);
  } else {
    brush.CreateSolidBrush(m_landColor);
  }
  CTqSegmentPresentation pen(0, m_outlinePenStyle, CString(), CString(), m_landColor, 1);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  // The presentation's own (hollow) brush is kept in the record and comes back on restore.
  dc->SelectObject(&brush);
  return style;
}

// Called only after the fill style has been restored, so that each record puts back the state it
// found.
CTqOverlay::SLineStyle* CTqLandOverlay::_SelectEdgeStyle(CDC* dc) {
  CTqSegmentPresentation pen(m_edgeThickness, m_edgeLineStyle, CString(), CString(), m_edgeColor, 1);
  return SelectLineStyle(dc, &pen);
}

void CTqLandOverlay::_FillPolygon(CDC* dc, std::initializer_list<CTqPoint> points) {
  const std::vector<CTqPoint> corners(points);
  DrawPolygon(dc, corners.data(), static_cast<int>(corners.size()), 1);
}

void CTqLandOverlay::_FillBox(CDC* dc, double x0, double y0, double x1, double y1) {
  _FillPolygon(dc, {CTqPoint(x0, y0), CTqPoint(x1, y0), CTqPoint(x1, y1), CTqPoint(x0, y1)});
}

// Scans each row for runs of land, with end as the exclusive end of the run. Land in columns 3, 4
// and 5 gives end = 6 and one box from 2.5 to 5.5; without merging, end stays j + 1 and each cell
// gets its own box.
void CTqLandOverlay::_FillLandCells(CDC* dc) {
  for (int k = m_firstRow; k < m_endRow; ++k) {
    for (int j = m_firstColumn; j < m_endColumn; ++j) {
      if (!IsLand(j, k)) continue;
      int end = j + 1;
      if (m_optimizeRectangles) {
        while (end < m_endColumn && IsLand(end, k)) ++end;
      }
      _FillBox(dc, j - 0.5, k - 0.5, end - 0.5, k + 0.5);
      // The loop's increment then moves on to end, the first column not yet filled.
      j = end - 1;
    }
  }
}

// Draws the staircase coast: whole cells are filled, then a unit line is drawn on each side shared
// by a land and a water cell.
void CTqLandOverlay::DrawStandardLand(CDC* dc) {
  if (m_firstColumn >= m_endColumn || m_firstRow >= m_endRow) return;
  CBrush brush;
  SLineStyle* fill = _SelectFillStyle(dc, brush);
  _FillLandCells(dc);
  RestoreLineStyle(dc, fill);
  if (!m_edgeOn) return;

  SLineStyle* edge = _SelectEdgeStyle(dc);
  // Sides between neighbouring columns. With water at (2, 5) and land at (3, 5) the line runs at x
  // = 2.5 from y = 4.5 to 5.5. Stopping one column early keeps the comparison inside the grid.
  for (int k = m_firstRow; k < m_endRow; ++k) {
    for (int j = m_firstColumn; j + 1 < m_endColumn; ++j) {
      if (IsLand(j, k) != IsLand(j + 1, k)) DrawLine(dc, j + 0.5, k - 0.5, j + 0.5, k + 0.5, 1);
    }
  }
  // The same for sides between neighbouring rows, which lie at k + 0.5.
  for (int k = m_firstRow; k + 1 < m_endRow; ++k) {
    for (int j = m_firstColumn; j < m_endColumn; ++j) {
      if (IsLand(j, k) != IsLand(j, k + 1)) DrawLine(dc, j - 0.5, k + 0.5, j + 0.5, k + 0.5, 1);
    }
  }
  RestoreLineStyle(dc, edge);
}

void CTqLandOverlay::DrawLandTranscribed(CDC* dc) {
  if (m_firstColumn >= m_endColumn || m_firstRow >= m_endRow) return;
  CBrush brush;
  SLineStyle* fill = _SelectFillStyle(dc, brush);
  _FillLandCells(dc);
  // Land cells are already whole squares; only water cells gain extra land, in the corners between
  // two land neighbours.
  for (int k = m_firstRow; k < m_endRow; ++k) {
    for (int j = m_firstColumn; j < m_endColumn; ++j) {
      if (!IsLand(j, k)) FillPolygonTranscribed(dc, j, k);
    }
  }
  RestoreLineStyle(dc, fill);
  if (!m_edgeOn) return;

  SLineStyle* edge = _SelectEdgeStyle(dc);
  for (int k = m_firstRow; k < m_endRow; ++k) {
    for (int j = m_firstColumn; j < m_endColumn; ++j) {
      // Drawing from the water cells alone strokes each stretch of coast once, since a side
      // between land and water belongs to exactly one water cell.
      if (IsLand(j, k)) continue;
      int north = 0, east = 0, south = 0, west = 0;
      GetCrossLand(j, k, north, east, south, west);
      DrawLineSegmentsTranscribed(dc, j, k, north, east, south, west);
    }
  }
  RestoreLineStyle(dc, edge);
}

// Each pair of adjacent land neighbours fills the half of the cell on their side of a diagonal.
// The centre lies on that diagonal, so the four points form a triangle. For cell (4, 7) with land
// north and east it is cut from (3.5, 7.5) to (4.5, 6.5). Three land neighbours fill two
// overlapping halves and leave a quarter of water; four fill the whole cell.
void CTqLandOverlay::FillPolygonTranscribed(CDC* dc, double column, double row) {
  // Neighbours outside the ranges stand in as the (water) cell itself, so
  // corners on the outer columns and rows are cut only by neighbours inside.
  int north = 0, east = 0, south = 0, west = 0;
  GetCrossLand(static_cast<int>(column), static_cast<int>(row), north, east, south, west);
  const CTqPoint nw(column - 0.5, row + 0.5), ne(column + 0.5, row + 0.5);
  const CTqPoint se(column + 0.5, row - 0.5), sw(column - 0.5, row - 0.5);
  const CTqPoint centre(column, row);
  if (north && east) _FillPolygon(dc, {ne, se, centre, nw});
  if (east && south) _FillPolygon(dc, {se, sw, centre, ne});
  if (south && west) _FillPolygon(dc, {sw, nw, centre, se});
  if (west && north) _FillPolygon(dc, {nw, ne, centre, sw});
}

// Strokes the boundary of what FillPolygonTranscribed leaves as water. One land neighbour, or two
// opposite ones, give plain cell sides; two adjacent ones give a diagonal through the centre;
// three give the two half diagonals around the remaining quarter.
void CTqLandOverlay::DrawLineSegmentsTranscribed(CDC* dc, double column, double row, int north, int east,
                                                 int south, int west) {
  const CTqPoint nw(column - 0.5, row + 0.5), ne(column + 0.5, row + 0.5);
  const CTqPoint se(column + 0.5, row - 0.5), sw(column - 0.5, row - 0.5);
  const CTqPoint c(column, row);
  auto line = [&](const CTqPoint& a, const CTqPoint& b) { DrawLine(dc, a.x, a.y, b.x, b.y, 1); };
  // One bit per land neighbour: north and east give 8 + 4 = 12, the diagonal from nw to se.
  const int pattern = (north ? 8 : 0) | (east ? 4 : 0) | (south ? 2 : 0) | (west ? 1 : 0);
  switch (pattern) {
    case 1:
      line(nw, sw);
      break;  // W
    case 2:
      line(sw, se);
      break;  // S
    case 4:
      line(ne, se);
      break;  // E
    case 8:
      line(nw, ne);
      break;  // N
    case 5:
      line(ne, se);
      line(nw, sw);
      break;  // E, W
    case 10:
      line(nw, ne);
      line(sw, se);
      break;  // N, S
    case 3:
      line(nw, c);
      line(c, se);
      break;  // S, W
    case 6:
      line(ne, c);
      line(c, sw);
      break;  // E, S
    case 9:
      line(ne, c);
      line(c, sw);
      break;  // N, W
    case 12:
      line(nw, c);
      line(c, se);
      break;  // N, E
    case 7:
      line(nw, c);
      line(c, ne);
      break;  // E, S, W
    case 11:
      line(ne, c);
      line(c, se);
      break;  // N, S, W
    case 13:
      line(sw, c);
      line(c, se);
      break;  // N, E, W
    case 14:
      line(nw, c);
      line(c, sw);
      break;  // N, E, S
    default:
      break;  // none or all four
  }
}

void CTqLandOverlay::DrawLandAverage(CDC* dc) {
  if (m_firstColumn >= m_endColumn || m_firstRow >= m_endRow) return;
  CBrush brush;
  SLineStyle* fill = _SelectFillStyle(dc, brush);
  // The squares lie between cell centres, so they start one index before the first cell and end
  // one past the last centre. Without these border squares the outer half of the border cells
  // would stay unfilled.
  for (int k = m_firstRow - 1; k < m_endRow; ++k) {
    for (int j = m_firstColumn - 1; j < m_endColumn; ++j) {
      int ul = 0, ur = 0, ll = 0, lr = 0;
      GetSquareLand(j, k, ul, ur, ll, lr);
      if (ul && ur && ll && lr) {
        int last = j;
        // Extends a full square to the right. Only the next square's right corners need testing,
        // as its left corners are the current right ones, already land. With columns 0 to 2 all
        // land in both rows, the run starts at -1, last reaches 2 and the box spans -1 to 3.
        while (m_optimizeRectangles && last + 1 < m_endColumn) {
          GetSquareLand(last + 1, k, ul, ur, ll, lr);
          if (!(ur && lr)) break;
          ++last;
        }
        _FillBox(dc, j, k, last + 1, k + 1);
        j = last;
      } else {
        FillPolygonAverage(dc, j, k, ul, ur, ll, lr);
      }
    }
  }
  RestoreLineStyle(dc, fill);
  if (!m_edgeOn) return;

  SLineStyle* edge = _SelectEdgeStyle(dc);
  for (int k = m_firstRow - 1; k < m_endRow; ++k) {
    for (int j = m_firstColumn - 1; j < m_endColumn; ++j) {
      int ul = 0, ur = 0, ll = 0, lr = 0;
      GetSquareLand(j, k, ul, ur, ll, lr);
      DrawLineSegmentsAverage(dc, j, k, ul, ur, ll, lr);
    }
  }
  RestoreLineStyle(dc, edge);
}

// Corners are cut at the midpoints of the sides whatever the cell values are, since only land
// flags arrive here. Land at the lower left alone of square (4, 7) fills the triangle (4, 7),
// (4.5, 7), (4, 7.5).
void CTqLandOverlay::FillPolygonAverage(CDC* dc, double column, double row, int upperLeft, int upperRight,
                                        int lowerLeft, int lowerRight) {
  const CTqPoint LL(column, row), LR(column + 1, row), UR(column + 1, row + 1), UL(column, row + 1);
  const CTqPoint mB(column + 0.5, row), mR(column + 1, row + 0.5), mT(column + 0.5, row + 1),
      mL(column, row + 0.5);
  const int pattern = (upperLeft ? 8 : 0) | (upperRight ? 4 : 0) | (lowerLeft ? 2 : 0) | (lowerRight ? 1 : 0);
  switch (pattern) {
    case 2:
      _FillPolygon(dc, {LL, mB, mL});
      break;
    case 1:
      _FillPolygon(dc, {LR, mR, mB});
      break;
    case 4:
      _FillPolygon(dc, {UR, mT, mR});
      break;
    case 8:
      _FillPolygon(dc, {UL, mL, mT});
      break;
    case 3:
      _FillPolygon(dc, {LL, LR, mR, mL});
      break;  // bottom half
    case 12:
      _FillPolygon(dc, {mL, mR, UR, UL});
      break;  // top half
    case 10:
      _FillPolygon(dc, {LL, mB, mT, UL});
      break;  // left half
    case 5:
      _FillPolygon(dc, {mB, LR, UR, mT});
      break;  // right half
    // Land on two opposite corners is joined through the middle as a hexagon, here and in case 9,
    // so the two water corners are the parts cut off.
    case 6:
      _FillPolygon(dc, {LL, mL, mT, UR, mR, mB});
      break;
    case 9:
      _FillPolygon(dc, {UL, mT, mR, LR, mB, mL});
      break;
    case 13:
      _FillPolygon(dc, {mB, LR, UR, UL, mL});
      break;  // water at LL
    case 14:
      _FillPolygon(dc, {LL, mB, mR, UR, UL});
      break;  // water at LR
    case 11:
      _FillPolygon(dc, {LL, LR, mR, mT, UL});
      break;  // water at UR
    case 7:
      _FillPolygon(dc, {LL, LR, UR, mT, mL});
      break;  // water at UL
    case 15:
      _FillBox(dc, column, row, column + 1, row + 1);
      break;
    default:
      break;
  }
}

// Segments end at side midpoints, which the adjoining square shares, so the pieces meet in a
// continuous coast. A pattern and its complement, such as 2 and 13, have the same boundary and
// share a case.
void CTqLandOverlay::DrawLineSegmentsAverage(CDC* dc, double column, double row, int upperLeft,
                                             int upperRight, int lowerLeft, int lowerRight) {
  const CTqPoint mB(column + 0.5, row), mR(column + 1, row + 0.5), mT(column + 0.5, row + 1),
      mL(column, row + 0.5);
  auto line = [&](const CTqPoint& a, const CTqPoint& b) { DrawLine(dc, a.x, a.y, b.x, b.y, 1); };
  const int pattern = (upperLeft ? 8 : 0) | (upperRight ? 4 : 0) | (lowerLeft ? 2 : 0) | (lowerRight ? 1 : 0);
  switch (pattern) {
    case 2:
    case 13:
      line(mB, mL);
      break;  // the lower-left corner differs
    case 1:
    case 14:
      line(mB, mR);
      break;  // lower right
    case 4:
    case 11:
      line(mR, mT);
      break;  // upper right
    case 8:
    case 7:
      line(mT, mL);
      break;  // upper left
    case 3:
    case 12:
      line(mL, mR);
      break;  // bottom or top pair
    case 5:
    case 10:
      line(mB, mT);
      break;  // left or right pair
    // Patterns 6 and 9 are complements but cannot share a case: the fill joins land through the
    // middle in both, so the lines must cut off the water corners, which differ.
    case 6:
      line(mL, mT);
      line(mB, mR);
      break;  // land LL and UR: cut off UL and LR
    case 9:
      line(mB, mL);
      line(mR, mT);
      break;  // land UL and LR: cut off LL and UR
    default:
      break;
  }
}

// Fills and outlines each polygon in one call with both pen and brush selected, so where polygons
// overlap, a later one covers the edges of those before it. The edge type plays no part here.
void CTqLandOverlay::DrawLandFromPolygonList(CDC* dc) {
  CBrush brush;
  if (m_landAppearance) {
    brush.CreateHatchBrush(HS_DIAGCROSS, m_landColor);
  } else {
    brush.CreateSolidBrush(m_landColor);
  }
  // Without edges the outline is a thin line in the land colour.
  const bool edge = m_edgeOn != 0;
  CTqSegmentPresentation pen(edge ? m_edgeThickness : 1, edge ? m_edgeLineStyle : 0, CString(), CString(),
                             edge ? m_edgeColor : m_landColor, 1);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  dc->SelectObject(&brush);
  for (POSITION pos = m_pPolygons->GetHeadPosition(); pos;) {
    // The list stores untyped pointers, so its entries must have been added as CTqPolygon pointers
    // for this cast to hold. Null entries are skipped.
    const auto* polygon = static_cast<const CTqPolygon*>(m_pPolygons->GetNext(pos));
    if (polygon) DrawPolygon(dc, polygon, 1);
  }
  RestoreLineStyle(dc, style);
}
