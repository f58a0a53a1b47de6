/*
 * Shows a grid of uneven cells on a chart and finds the cell under a pixel. The grid is borrowed:
 * SetGridData stores the pointer and hands back the previous one, and nothing here deletes either.
 * Views are cut to the grid's data area, which the border, background and cell search also use.
 * Draw sets the order of the layers and picks the method for each from the shading, colouring and
 * isoline settings.
 */
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"

#include <algorithm>

#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "platform/gdi/TqDevice.h"
#include "suite/TqCart/TqCartography.h"

CTq2DOrthoNeqGridOverlay::CTq2DOrthoNeqGridOverlay() : m_pGridData(nullptr), m_eraseBackground(0) {}

CTq2DOrthoNeqGridOverlay::~CTq2DOrthoNeqGridOverlay() = default;

CString CTq2DOrthoNeqGridOverlay::GetOverlayType() { return "2-D Orthogonal Non-equidistant Grid Overlay"; }

// The grid must outlive its use here, so detach it with a null pointer before deleting it. Null
// marks the data invalid and leaves the shown area alone. The area is read once, at this call;
// edges changed in the grid later do not update it.
CTq2DOrthoNeqGridData* CTq2DOrthoNeqGridOverlay::SetGridData(CTq2DOrthoNeqGridData* data) {
  CTq2DOrthoNeqGridData* previous = m_pGridData;
  m_pGridData = data;
  if (!data) {
    SetDataValid(0);
    return previous;
  }
  SetDataValid(1);
  CTqRectangle area;
  data->GetDataArea(&area);
  _ShowDataArea(area);
  return previous;
}

CTq2DOrthoNeqGridData* CTq2DOrthoNeqGridOverlay::GetGridData() { return m_pGridData; }

double CTq2DOrthoNeqGridOverlay::GetZMin() { return _DataZMin(m_pGridData); }

double CTq2DOrthoNeqGridOverlay::GetZMax() { return _DataZMax(m_pGridData); }

void CTq2DOrthoNeqGridOverlay::GetView(CTqRectangle* view) {
  CTqOverlay::GetView(view);
  if (!view || !m_pGridData) return;
  CTqRectangle area;
  m_pGridData->GetDataArea(&area);
  // Keeps the overlap of the chart's view and the grid: a view of 0 to 100 over a grid of 20 to 60
  // becomes 20 to 60. If the two do not meet, the lower limit ends up above the upper one, for
  // instance 20 and 10.
  view->x0 = std::max(view->x0, area.x0);
  view->y0 = std::max(view->y0, area.y0);
  view->x1 = std::min(view->x1, area.x1);
  view->y1 = std::min(view->y1, area.y1);
}

void CTq2DOrthoNeqGridOverlay::GetViewInUTM(CTqRectangle* out) {
  if (!m_pGridData || !out) return;
  CTqRectangle view;
  GetView(&view);
  CString projection;
  double x0 = 0.0, y0 = 0.0, orientation = 0.0;
  m_pGridData->GetGeoInfoA(&projection, &x0, &y0, &orientation);
  const CTqCartography cartography(projection, x0, y0, orientation);
  // Only two opposite corners are converted, each as a point of its own. Without a grid, out is
  // left as it was.
  cartography.Xy2Proj(view.x0, view.y0, &out->x0, &out->y0);
  cartography.Xy2Proj(view.x1, view.y1, &out->x1, &out->y1);
}

int CTq2DOrthoNeqGridOverlay::FindElement(const CPoint& pixel, CTqPoint& cell) {
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return 0;
  // Selects this overlay's coordinate system while the pixel is converted, so it has to stay alive
  // across GetWorldCoords.
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  double wx = 0.0, wy = 0.0;
  GetWorldCoords(int(pixel.x), int(pixel.y), &wx, &wy);
  CTqRectangle area;
  m_pGridData->GetDataArea(&area);
  // The upper limits are excluded because a point exactly on the last edge would be looked up as
  // column nj, which has no cell. The negated form also refuses NaN coordinates.
  if (!(wx >= area.x0 && wx < area.x1 && wy >= area.y0 && wy < area.y1)) return 0;
  const int j = m_pGridData->XWorld2JCell(wx, 1), k = m_pGridData->YWorld2KCell(wy, 1);
  if (j < 0 || j >= nj || k < 0 || k >= nk) return 0;
  // The point receives column and row indices, not world coordinates, and is untouched when 0 is
  // returned. The cell's value is added only if the caller passed a CTqZPoint.
  cell.x = j;
  cell.y = k;
  if (auto* zPoint = dynamic_cast<CTqZPoint*>(&cell)) zPoint->z = (*values)(j, k);
  return 1;
}

void CTq2DOrthoNeqGridOverlay::SetEraseBackgroundWhenNoShading(int erase) { m_eraseBackground = erase; }
int CTq2DOrthoNeqGridOverlay::IsEraseBackgroundWhenNoShading() { return m_eraseBackground; }

void CTq2DOrthoNeqGridOverlay::DrawWhiteBackground(CDC* dc) {
  if (!m_eraseBackground || !m_pGridData) return;
  CTqRectangle view, area;
  GetView(&view);
  m_pGridData->GetDataArea(&area);
  const CTqRectangle visible = view.Intersect(area);
  LONG px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  GetPixels(visible.x0, visible.y0, &px0, &py0);
  GetPixels(visible.x1, visible.y1, &px1, &py1);
  CBrush white;
  white.CreateSolidBrush(RGB(255, 255, 255));
  // Pixel rows count downwards while world y grows upwards, so the pixel of the upper world limit,
  // py1, is the top of the rectangle.
  const CRect rect(static_cast<int>(px0), static_cast<int>(py1), static_cast<int>(px1),
                   static_cast<int>(py0));
  dc->FillRect(&rect, &white);
}

void CTq2DOrthoNeqGridOverlay::DrawBorder(CDC* dc) {
  CTqSegmentPresentation presentation(GetLineThickness(Border), PS_SOLID, "", "",
                                      COLORREF(GetLineColor(Border)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqRectangle view;
  GetView(&view);
  DrawRectangle(dc, view.x0, view.y0, view.x1, view.y1, 1);
  // The device context gets its former graphics mode back before the line style is restored,
  // undoing the two changes in reverse order.
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTq2DOrthoNeqGridOverlay::DrawBoxContour(CDC* dc) {
  const EColoringType coloring = GetColoringType();
  const EBoxContourType box = GetBoxContourType();
  // Continuous colouring is rasterized whatever the box type says; the box type matters for
  // discrete colouring only. Other combinations draw nothing.
  if (coloring == ContinuousColoring || (coloring == DiscreteColoring && box == BoxContourRasterized))
    _DrawBoxContourRasterized(dc, CTqImage::CopyColorsWithTransparancy, 0.0f);
  else if (coloring == DiscreteColoring && box == BoxContourVectorized)
    _DrawBoxContourVectorized(dc);
}

void CTq2DOrthoNeqGridOverlay::DrawBoxContourTransparent(CDC* dc) {
  const EColoringType coloring = GetColoringType();
  const EBoxContourType box = GetBoxContourType();
  // Must make the same choice as DrawBoxContour, so that a setting gives the same kind of drawing
  // with and without transparency; change both together.
  if (coloring == ContinuousColoring || (coloring == DiscreteColoring && box == BoxContourRasterized))
    _DrawBoxContourRasterized(dc, CTqImage::blendColors, GetTransparencyIntensity());
  else if (coloring == DiscreteColoring && box == BoxContourVectorized)
    _DrawBoxContourTransparentVectorized(dc);
}

void CTq2DOrthoNeqGridOverlay::DrawSelection(CDC* dc, const CTqArray2D<bool>* marks) {
  // Looks at the box type alone, so with continuous colouring and a vectorized box type the
  // selection is drawn vectorized over rasterized cells.
  switch (GetBoxContourType()) {
    case BoxContourRasterized:
      _DrawSelectionRasterized(dc, marks);
      break;
    case BoxContourVectorized:
      _DrawSelectionVectorized(dc, marks);
      break;
    default:
      break;
  }
}

void CTq2DOrthoNeqGridOverlay::Draw(CDC* dc) {
  // Later layers cover earlier ones: shading or background first, then isolines, then mesh and
  // border. Shaded contours are the fallback when _DrawBoxShading reports that it did not handle
  // the shading type.
  _DrawInView([this, dc] {
    const EShadingType shading = GetShadingType();
    if (shading == NoShading)
      DrawWhiteBackground(dc);
    else if (!_DrawBoxShading(*this, dc, shading))
      DrawShadedContour(dc, shading == ShadedContourWithLand ? 1 : 0);
    const EIsolineType type = GetIsolineType();
    if (IsIsolineEnabled() && (type == IsolineSmooth || type == IsolineSmoothWithLand))
      _DrawIsolinesOverShading(shading,
                               [this, dc, type] { DrawIsolines(dc, type == IsolineSmoothWithLand ? 1 : 0); });
    _DrawMeshAndBorder(*this, dc);
  });
}
