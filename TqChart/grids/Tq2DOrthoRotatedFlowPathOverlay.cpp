/*
 * Draws the paths of a flow-code grid as line segments between cell centres, with optional arrows
 * and outlet markers. Draw hands DrawFlowPath to the view wrapper, and DrawFlowPath turns the view
 * back into the grid's frame to find which cells to visit. One pass over those cells gathers the
 * segments and the marks; the lines are then drawn first and the symbols over them. The flow data
 * is only pointed to, and the codes must still match the grid's edges when drawing starts.
 */
#include "TqChart/grids/Tq2DOrthoRotatedFlowPathOverlay.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/mapbase/TqVectorArrows.h"
#include "platform/gdi/DC.h"

namespace {
const double kPi = 3.141592653589793;

// Cells per arrow block: the ceiling of cells / arrows, at least 1.
int ArrowStep(int cells, int arrows) {
  // With 60 cells and 25 arrows the division gives 2, but 25 blocks of 2 cover only 50 cells, so
  // the step becomes 3 and makes 20 blocks. Zero or negative cell counts give 1, which keeps the
  // later divisions by the step valid.
  int step = std::max(1, cells / arrows);
  if (arrows * step < cells) ++step;
  return step;
}

// A symbol waiting to be drawn: its position after the turn onto the map, and its angle in
// degrees.
struct Mark {
  double x, y, angle;
};
}  // namespace

CTq2DOrthoRotatedFlowPathOverlay::CTq2DOrthoRotatedFlowPathOverlay()
    : m_flowData(nullptr),
      m_lineThickness(0.4f),
      m_lineColor(0),
      m_indicatorSize{0.8f, 0.5f},
      m_threshold(1),
      m_downstreamIndicator(0),
      m_direction(0),
      m_maxArrowsX(25),
      m_maxArrowsY(25) {}

CTq2DOrthoRotatedFlowPathOverlay::CTq2DOrthoRotatedFlowPathOverlay(
    const CTq2DOrthoRotatedFlowPathOverlay& other)
    : CTqZOverlay(other),
      m_flowData(other.m_flowData),
      m_lineThickness(other.m_lineThickness),
      m_lineColor(other.m_lineColor),
      m_indicatorSize{other.m_indicatorSize[0], other.m_indicatorSize[1]},
      m_threshold(other.m_threshold),
      m_downstreamIndicator(other.m_downstreamIndicator),
      m_direction(other.m_direction),
      m_maxArrowsX(other.m_maxArrowsX),
      m_maxArrowsY(other.m_maxArrowsY) {}

CTq2DOrthoRotatedFlowPathOverlay& CTq2DOrthoRotatedFlowPathOverlay::operator=(
    const CTq2DOrthoRotatedFlowPathOverlay& other) {
  if (this == &other) return *this;
  CTqZOverlay::operator=(other);
  m_flowData = other.m_flowData;
  m_lineThickness = other.m_lineThickness;
  m_lineColor = other.m_lineColor;
  m_indicatorSize[0] = other.m_indicatorSize[0];
  m_indicatorSize[1] = other.m_indicatorSize[1];
  m_threshold = other.m_threshold;
  m_downstreamIndicator = other.m_downstreamIndicator;
  m_direction = other.m_direction;
  m_maxArrowsX = other.m_maxArrowsX;
  m_maxArrowsY = other.m_maxArrowsY;
  return *this;
}

CTq2DOrthoRotatedFlowPathOverlay::~CTq2DOrthoRotatedFlowPathOverlay() = default;

CTq2DOrthoRotatedFlowPathData* CTq2DOrthoRotatedFlowPathOverlay::SetGridData(
    CTq2DOrthoRotatedFlowPathData* data) {
  CTq2DOrthoRotatedFlowPathData* previous = m_flowData;
  m_flowData = data;
  // A null pointer is accepted and marks the overlay as having no valid data. The previous pointer
  // goes back to the caller, since nothing here deletes it.
  SetDataValid(data ? 1 : 0);
  return previous;
}

CTq2DOrthoRotatedFlowPathData* CTq2DOrthoRotatedFlowPathOverlay::GetGridData() { return m_flowData; }
void CTq2DOrthoRotatedFlowPathOverlay::SetLineThickness(float millimetres) { m_lineThickness = millimetres; }
float CTq2DOrthoRotatedFlowPathOverlay::GetLineThickness() { return m_lineThickness; }
void CTq2DOrthoRotatedFlowPathOverlay::SetLineColor(ULONG colour) { m_lineColor = colour; }
ULONG CTq2DOrthoRotatedFlowPathOverlay::GetLineColor() { return m_lineColor; }

void CTq2DOrthoRotatedFlowPathOverlay::SetIndicatorSize(EFlowPathIndicator kind, float millimetres) {
  // The kind is used directly as an index into the two sizes, so other values are ignored here and
  // read back as 0.
  if (kind == E_DIRECTION_ARROW || kind == E_DOWNSTREAM_INDICATOR) m_indicatorSize[kind] = millimetres;
}

float CTq2DOrthoRotatedFlowPathOverlay::GetIndicatorSize(EFlowPathIndicator kind) {
  return kind == E_DIRECTION_ARROW || kind == E_DOWNSTREAM_INDICATOR ? m_indicatorSize[kind] : 0.0f;
}

void CTq2DOrthoRotatedFlowPathOverlay::SetThreshold(ULONG threshold) { m_threshold = threshold; }
ULONG CTq2DOrthoRotatedFlowPathOverlay::GetThreshold() { return m_threshold; }

int CTq2DOrthoRotatedFlowPathOverlay::EnableDownstreamIndicator(int on) {
  // After the swap the parameter holds the former setting, which is what the caller gets back.
  std::swap(m_downstreamIndicator, on);
  return on;
}

int CTq2DOrthoRotatedFlowPathOverlay::IsDownstreamIndicatorEnabled() { return m_downstreamIndicator; }

int CTq2DOrthoRotatedFlowPathOverlay::EnableDirection(int on) {
  std::swap(m_direction, on);
  return on;
}

int CTq2DOrthoRotatedFlowPathOverlay::IsDirectionEnabled() { return m_direction; }

void CTq2DOrthoRotatedFlowPathOverlay::SetMaxNumberOfDirectionArrows(int nx, int ny) {
  // ArrowStep divides by these numbers, so neither may reach zero. Both are refused together,
  // which keeps the pair consistent.
  if (nx < 1 || ny < 1) return;
  m_maxArrowsX = nx;
  m_maxArrowsY = ny;
}

void CTq2DOrthoRotatedFlowPathOverlay::GetMaxNumberOfDirectionArrows(int& nx, int& ny) {
  nx = m_maxArrowsX;
  ny = m_maxArrowsY;
}

void CTq2DOrthoRotatedFlowPathOverlay::Draw(CDC* dc) {
  _DrawInView([this, dc] { DrawFlowPath(dc); });
}

void CTq2DOrthoRotatedFlowPathOverlay::DrawFlowPath(CDC* dc) {
  if (!m_flowData) return;
  CTq2DOrthoRotatedGridData* grid = m_flowData->GetGrid();
  CTqArray2D<ULONG>* codes = m_flowData->GetData(nullptr, nullptr);
  if (!grid || !codes || !codes->data) return;
  CTqArray1D<double>* xa = grid->GetXCoords();
  CTqArray1D<double>* ya = grid->GetYCoords();
  if (!xa || !ya || !xa->data || !ya->data) return;
  const int nj = codes->size, nk = codes->size2;
  // Codes that no longer match the grid's edges are not drawn.
  if (nj < 1 || nk < 1 || xa->count != nj + 1 || ya->count != nk + 1) return;
  const double* xs = xa->data;
  const double* ys = ya->data;

  CTqSegmentPresentation line(m_lineThickness, 0, CString(), CString(), m_lineColor, 1);
  line.SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_COLOR_FILLED);
  SLineStyle* style = SelectLineStyle(dc, &line);
  // The old graphics mode and angle mapping are put back at the end of the method. An early return
  // added below this point would have to restore them and the line style too.
  const int oldMode = dc ? dc->SetGraphicsMode(2) : 0;
  const CTqChart::EAngleMappingType oldMapping = SetAngleMapping(CTqChart::EAngleMappingType(1));

  double pivotX = 0, pivotY = 0;
  grid->GetPivotPoint(pivotX, pivotY);
  CTqRectangle view;
  GetView(&view);
  // In the grid's frame rows and columns run parallel to the axes, so a plain index range can
  // describe the visible cells. The result is the bounding box of the turned view, so for a turned
  // grid it also takes in some cells outside the window.
  grid->RotateRectangle(pivotX, pivotY, view, 1);
  view.x0 = std::max(view.x0, xs[0]);
  view.y0 = std::max(view.y0, ys[0]);
  view.x1 = std::min(view.x1, xs[nj]);
  view.y1 = std::min(view.y1, ys[nk]);
  // The limits keep j and j + 1 valid as indices into the nj + 1 edges. If the range comes out
  // empty, the loops below do not run.
  const int j0 = std::max(0, grid->XWorld2JCell(view.x0, 1)),
            j1 = std::min(nj - 1, grid->XWorld2JCell(view.x1, 0));
  const int k0 = std::max(0, grid->YWorld2KCell(view.y0, 1)),
            k1 = std::min(nk - 1, grid->YWorld2KCell(view.y1, 0));
  // Kept in degrees for the arrow angles. The triangle points up when unturned, so direction 1,
  // along j, needs -90, and each further direction adds 45. On a grid turned by 30 degrees,
  // direction 3 gives 30 - 90 + 90 = 30.
  const double r = grid->GetRotation() * 180.0 / kPi;
  const int sx = ArrowStep(j1 - j0 + 1, m_maxArrowsX), sy = ArrowStep(k1 - k0 + 1, m_maxArrowsY);

  CTqPolyLineSet set(dc);
  std::vector<Mark> arrows, outlets;
  // Blocks that have already been given their chance of an arrow, keyed by cell index divided by
  // the block step.
  std::set<std::pair<int, int>> arrowCells;
  // Arrows of neighbouring arrow cells can meet where paths gather, around a pit most of all: an
  // arrow closer than three arrow sizes to one already placed is left out, so that the heads do
  // not pile up into a blot.
  const double gap =
      dc ? 3.0 * HiMetric2DevPoints(dc, static_cast<int>(m_indicatorSize[0] * 100.0f + 0.5f)) : 0.0;
  // Positions are compared in device pixels, the unit of gap: a size of 0.8 mm is passed as 80
  // hundredths of a millimetre and the resulting pixel length is tripled.
  std::vector<std::pair<int, int>> arrowPixels;
  // Besides testing the distance, a successful call records the position, so it must run only for
  // an arrow that will be drawn. Without a device context gap is 0 and every position passes.
  const auto apart = [&](double x, double y) {
    int px = 0, py = 0;
    GetPixels(x, y, &px, &py);
    for (const auto& [ax, ay] : arrowPixels)
      if (std::hypot(double(px - ax), double(py - ay)) < gap) return false;
    arrowPixels.push_back({px, py});
    return true;
  };
  for (int k = k0; k <= k1; ++k)
    for (int j = j0; j <= j1; ++j) {
      const ULONG code = (*codes)(j, k);
      if (CTq2DOrthoRotatedFlowPathData::Count(code) < m_threshold) continue;
      const int direction = CTq2DOrthoRotatedFlowPathData::Direction(code);
      int dj = 0, dk = 0;
      if (CTq2DOrthoRotatedFlowPathData::Step(direction, dj, dk)) {
        // A direction on the rim may lead off the grid, and the clamp keeps the target's edges
        // readable. With nj = 10, cell 9 and direction 1 lead to 10, which is clamped back to 9,
        // so both ends coincide.
        const int tj = std::clamp(j + dj, 0, nj - 1), tk = std::clamp(k + dk, 0, nk - 1);
        // Cells may differ in size, so each centre is the midpoint of its own two edges rather
        // than a multiple of a fixed spacing.
        double px[2] = {(xs[j] + xs[j + 1]) * 0.5, (xs[tj] + xs[tj + 1]) * 0.5};
        double py[2] = {(ys[k] + ys[k + 1]) * 0.5, (ys[tk] + ys[tk + 1]) * 0.5};
        grid->RotateVector(pivotX, pivotY, px, py, 2);
        // The order of the tests matters: a segment must have been added and its block must be new
        // before apart may record a position. A candidate that apart turns down still uses up its
        // block.
        if (AddLine(set, px[0], py[0], px[1], py[1], 1) && m_direction &&
            arrowCells.insert({j / sx, k / sy}).second && apart((px[0] + px[1]) / 2, (py[0] + py[1]) / 2))
          arrows.push_back({(px[0] + px[1]) / 2, (py[0] + py[1]) / 2, r - 90.0 + 45.0 * (direction - 1)});
      } else if (direction == CTq2DOrthoRotatedFlowPathData::E_OUTLET && m_downstreamIndicator) {
        // An outlet has no target cell, so only its own centre is turned and kept for a marker.
        double px = (xs[j] + xs[j + 1]) * 0.5, py = (ys[k] + ys[k + 1]) * 0.5;
        grid->RotateVector(pivotX, pivotY, &px, &py, 1);
        outlets.push_back({px, py, 0.0});
      }
    }
  // The gathered segments are drawn while the line style is still selected, and before the symbols
  // so that these lie on top.
  set.Draw();
  RestoreLineStyle(dc, style);

  if (m_direction) {
    CTqPointPresentation symbol(E_UP_TRIANGLE, m_indicatorSize[0], CTqPointPresentation::E_POINT_COLOR_FILLED,
                                CString(), CString(), m_lineColor, 1);
    SPointStyle* pointStyle = SelectPointStyle(dc, &symbol);
    for (const Mark& a : arrows) DrawPoint(dc, a.x, a.y, m_indicatorSize[0], a.angle, E_UP_TRIANGLE, 1);
    RestorePointStyle(dc, pointStyle);
  }
  if (m_downstreamIndicator) {
    CTqPointPresentation symbol(E_DIAMOND, m_indicatorSize[1], CTqPointPresentation::E_POINT_WHITE_FILLED,
                                CString(), CString(), m_lineColor, 1);
    SPointStyle* pointStyle = SelectPointStyle(dc, &symbol);
    for (const Mark& o : outlets) DrawPoint(dc, o.x, o.y, m_indicatorSize[1], E_DIAMOND, 1);
    RestorePointStyle(dc, pointStyle);
  }
  SetAngleMapping(oldMapping);
  if (dc) dc->SetGraphicsMode(oldMode);
}
