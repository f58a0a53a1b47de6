/*
 * Paints an equidistant grid in cell coordinates and answers questions about it: the cell under a
 * pixel, the view in projection coordinates and the axis texts. SetGridData attaches borrowed
 * data, marks the overlay valid or invalid and passes the data area and aspect ratio to the chart.
 * Draw then goes from shading to isolines to border, handing the pixel work to the shading,
 * contour and isoline methods. GetView links these steps, because a nested overlay narrows the
 * chart's view there and the drawing methods here take their limits from it.
 */
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "platform/gdi/TqDevice.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"

namespace {

// Unit code looked up for the axis labels of a long/lat grid, whatever axis unit the data report.
const LONG kDegreeUnit = 2401;

}  // namespace

CTq2DOrthoGridOverlay::CTq2DOrthoGridOverlay()
    : m_pGridData(nullptr), m_nested(0), m_eraseBackground(0), m_isolineColor(0) {
  // The grid texts serve as format strings in UpdateAxisLabels, so they must be filled before the
  // first label is built.
  ResetText();
}

CTq2DOrthoGridOverlay::~CTq2DOrthoGridOverlay() = default;

CString CTq2DOrthoGridOverlay::GetOverlayType() { return "2-D Orthogonal Grid Overlay"; }

// Both texts are formats that UpdateAxisLabels fills with a double and then a string. A
// replacement must take these two in that order: with "(Grid spacing %g %s)", a spacing of 0.5 and
// the key "m" give "(Grid spacing 0.5 m)".
void CTq2DOrthoGridOverlay::SetGridText(const CString& x, const CString& y) {
  m_gridTextX = x;
  m_gridTextY = y;
}

void CTq2DOrthoGridOverlay::GetGridText(CString* x, CString* y) {
  if (x) *x = m_gridTextX;
  if (y) *y = m_gridTextY;
}

void CTq2DOrthoGridOverlay::SetUnitText(const CString& x, const CString& y) {
  m_unitTextX = x;
  m_unitTextY = y;
}

void CTq2DOrthoGridOverlay::GetUnitText(CString* x, CString* y) {
  if (x) *x = m_unitTextX;
  if (y) *y = m_unitTextY;
}

void CTq2DOrthoGridOverlay::ResetText() {
  m_gridTextX = m_gridTextY = TqChartLoadString(2469, "(Grid spacing %g %s)");
  m_unitTextX = m_unitTextY = TqChartLoadString(2470, "(Units in %s)");
}

// Swaps the borrowed pointer and returns the old one, so that the host can dispose of it. Null
// only marks the overlay invalid; the chart's area and aspect ratio stay as they were.
CTq2DOrthoGridData* CTq2DOrthoGridOverlay::SetGridData(CTq2DOrthoGridData* data) {
  CTq2DOrthoGridData* previous = m_pGridData;
  m_pGridData = data;
  if (!data) {
    SetDataValid(0);
    return previous;
  }
  SetDataValid(1);
  CTqRectangle area;
  data->GetDataArea(&area);
  _ShowDataArea(area);
  if (CTqChart* chart = GetParent()) {
    // World units are cells, so the true cell shape reaches the chart only through this ratio: dx
    // = 100 and dy = 50 give 0.5. The aspect type is passed back unchanged.
    if (CTqCoordinateSystem* system = chart->GetCoordinateSystemByNum(GetCoordinateSystemNumber()))
      system->SetAspectRatio(system->GetAspectType(), data->GetAspectRatio());
  }
  return previous;
}

CTq2DOrthoGridData* CTq2DOrthoGridOverlay::GetGridData() { return m_pGridData; }

double CTq2DOrthoGridOverlay::GetZMin() { return _DataZMin(m_pGridData); }

double CTq2DOrthoGridOverlay::GetZMax() { return _DataZMax(m_pGridData); }

void CTq2DOrthoGridOverlay::GetView(CTqRectangle* view) {
  CTqOverlay::GetView(view);
  if (!view || !m_nested || !m_pGridData) return;
  LONG jCount = 0, kCount = 0;
  m_pGridData->GetXYAxisInfo(&jCount, &kCount, nullptr, nullptr);
  // Limits are the outermost cell centres, not the cell edges: 5 columns limit x to 0..4 rather
  // than -0.5..4.5. A view wholly beside the grid comes out inverted; 10..12 becomes x0 = 10, x1 =
  // 4.
  view->x0 = std::max(view->x0, 0.0);
  view->y0 = std::max(view->y0, 0.0);
  view->x1 = std::min(view->x1, double(jCount - 1));
  view->y1 = std::min(view->y1, double(kCount - 1));
}

// Scales cell coordinates by the spacing to get distances from the geo origin (cell 10 at dx = 100
// is 1000), then projects them. Without data, out is left untouched.
void CTq2DOrthoGridOverlay::GetViewInUTM(CTqRectangle* out) {
  if (!m_pGridData || !out) return;
  CTqRectangle view;
  GetView(&view);
  float dx = 0.0f, dy = 0.0f;
  m_pGridData->GetXYAxisInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dx, &dy);
  CString projection;
  double x0 = 0.0, y0 = 0.0, orientation = 0.0;
  m_pGridData->GetGeoInfoA(&projection, &x0, &y0, &orientation);
  const CTqCartography cartography(projection, x0, y0, orientation);
  // Only two opposite corners are projected. With a rotated grid they are not the bounding box of
  // the view.
  cartography.Xy2Proj(view.x0 * dx, view.y0 * dy, &out->x0, &out->y0);
  cartography.Xy2Proj(view.x1 * dx, view.y1 * dy, &out->x1, &out->y1);
}

int CTq2DOrthoGridOverlay::FindElement(const CPoint& pixel, CTqPoint& cell) {
  if (!m_pGridData) return 0;
  CTqArray2D<float>* values = m_pGridData->GetData(nullptr, nullptr);
  if (!values || !values->data) return 0;
  // Must be in place before GetWorldCoords, so that the pixel is converted in this overlay's own
  // coordinate system and not in another active one.
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  double x = 0.0, y = 0.0;
  GetWorldCoords(int(pixel.x), int(pixel.y), &x, &y);
  // Half-open test on the cell edges: with 5 columns x runs from -0.5 up to but not including 4.5,
  // which keeps j in 0..4. Written as a negation so that NaN is rejected too.
  if (!(x >= -0.5 && x < values->upperBound - 0.5 && y >= -0.5 && y < values->upperBound2 - 0.5)) return 0;
  // The test above makes x + 0.5 non-negative, so truncation picks the cell: 2.4 gives 2, 2.5
  // gives 3.
  const int j = int(x + 0.5), k = int(y + 0.5);
  cell.x = j;
  cell.y = k;
  // The value is handed over only when the caller passed a point with a z member. A delete value
  // is returned like any other value.
  if (auto* zPoint = dynamic_cast<CTqZPoint*>(&cell)) zPoint->z = (*values)(j, k);
  return 1;
}

// Builds both axis texts and the factors from cells to axis values. With show = 0 the texts are
// emptied and the factors go back to 1.
void CTq2DOrthoGridOverlay::UpdateAxisLabels(int show) {
  if (!m_pGridData) return;
  double factorX = 1.0, factorY = 1.0;
  if (!show) {
    m_axisLabelX = m_axisLabelY = "";
  } else {
    LONG axisUnit = 0;
    CString axisUnitText;
    float dx = 0.0f, dy = 0.0f;
    m_pGridData->GetXYAxisInfo(nullptr, nullptr, &axisUnit, &axisUnitText, nullptr, nullptr, &dx, &dy);
    CString projection;
    m_pGridData->GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
    const CTqCoordinateSystem* system = GetParent() ? GetParent()->GetActiveCoordinateSystem() : nullptr;
    const int lengthUnit = system ? system->GetQtyLengthUnit() : 0;
    auto key = [](LONG unit) {
      const char* text = nullptr;
      qtyGetUnitKey(int(unit), &text);
      return CString(text ? text : "");
    };
    // A long/lat projection takes precedence over the length unit, since a spacing in degrees
    // can't be converted to a length.
    if (CTqMapProjection::IsLongLat(projection)) {
      m_axisLabelX.Format(m_gridTextX, double(dx), key(kDegreeUnit).GetString());
      m_axisLabelY.Format(m_gridTextY, double(dy), key(kDegreeUnit).GetString());
    } else if (lengthUnit != 0) {
      // Preset with the raw spacing, so a conversion that writes nothing still leaves a defined
      // number to print.
      double cx = dx, cy = dy;
      qtyConvertUnit(int(axisUnit), dx, lengthUnit, &cx);
      qtyConvertUnit(int(axisUnit), dy, lengthUnit, &cy);
      m_axisLabelX.Format(m_gridTextX, cx, key(lengthUnit).GetString());
      m_axisLabelY.Format(m_gridTextY, cy, key(lengthUnit).GetString());
    } else {
      m_axisLabelX.Format(m_gridTextX, double(dx), axisUnitText.GetString());
      m_axisLabelY.Format(m_gridTextY, double(dy), axisUnitText.GetString());
    }
    // With a length unit the axes count in spacings: dx = 50 puts cell 3 at 150. The factors are
    // the raw dx and dy, not the converted cx and cy. Without a unit the axes keep counting cells.
    if (lengthUnit != 0) {
      factorX = dx;
      factorY = dy;
    }
  }
  SetAxisLabel(E_AXIS_VALUE_AXIS_X, m_axisLabelX);
  SetAxisLabel(E_AXIS_VALUE_AXIS_Y, m_axisLabelY);
  SetAxisCellConvFactor(E_AXIS_VALUE_AXIS_X, factorX);
  SetAxisCellConvFactor(E_AXIS_VALUE_AXIS_Y, factorY);
  // For a nested overlay GetView returns the clipped rectangle, so that is what SetView receives.
  CTqRectangle view;
  GetView(&view);
  SetView(&view);
}

void CTq2DOrthoGridOverlay::SetNested(int nested) { m_nested = nested; }
int CTq2DOrthoGridOverlay::IsNested() { return m_nested; }
void CTq2DOrthoGridOverlay::SetEraseBackgroundWhenNoShading(int erase) { m_eraseBackground = erase; }
int CTq2DOrthoGridOverlay::IsEraseBackgroundWhenNoShading() { return m_eraseBackground; }
void CTq2DOrthoGridOverlay::EnableIsolineColor(int enable) { m_isolineColor = enable; }
int CTq2DOrthoGridOverlay::IsIsolineColorEnabled() { return m_isolineColor; }

// Outlines the view from GetView, so the border of a nested grid runs through its outermost
// visible cell centres. Graphics mode and line style are put back before returning.
void CTq2DOrthoGridOverlay::DrawBorder(CDC* dc) {
  CTqSegmentPresentation presentation(GetLineThickness(Border), PS_SOLID, "", "",
                                      COLORREF(GetLineColor(Border)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqRectangle view;
  GetView(&view);
  DrawRectangle(dc, view.x0, view.y0, view.x1, view.y1, 1);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTq2DOrthoGridOverlay::DrawWhiteBackground(CDC* dc) {
  if (!m_eraseBackground || !m_pGridData) return;
  CTqRectangle view, area;
  GetView(&view);
  m_pGridData->GetDataArea(&area);
  const CTqRectangle visible = view.Intersect(area);
  long px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  GetPixels(visible.x0, visible.y0, &px0, &py0);
  GetPixels(visible.x1, visible.y1, &px1, &py1);
  CBrush white;
  white.CreateSolidBrush(RGB(255, 255, 255));
  // Device y grows downwards, so the upper world edge py1 is the top of the rectangle and py0 the
  // bottom.
  const CRect rect(static_cast<int>(px0), static_cast<int>(py1), static_cast<int>(px1),
                   static_cast<int>(py0));
  dc->FillRect(&rect, &white);
}

// On a null result deleteValue has not been written, so callers must test the pointer before using
// it.
const CTqArray2D<float>* CTq2DOrthoGridOverlay::_GridValues(float& deleteValue) const {
  if (!m_pGridData) return nullptr;
  const CTqArray2D<float>* values = m_pGridData->GetData(nullptr, nullptr);
  if (!values || !values->data) return nullptr;
  m_pGridData->GetDeleteValue(deleteValue);
  return values;
}

// Continuous colouring is painted as a raster whatever the box type; the box type decides only for
// discrete colouring. Other colouring types draw nothing.
void CTq2DOrthoGridOverlay::DrawBoxContour(CDC* dc) {
  const EColoringType coloring = GetColoringType();
  const EBoxContourType box = GetBoxContourType();
  if (coloring == ContinuousColoring || (coloring == DiscreteColoring && box == BoxContourRasterized))
    _DrawBoxContourRasterized(dc, CTqImage::CopyColorsWithTransparancy, 0.0f);
  else if (coloring == DiscreteColoring && box == BoxContourVectorized)
    _DrawBoxContourVectorized(dc);
}

void CTq2DOrthoGridOverlay::DrawBoxContourTransparent(CDC* dc) {
  const EColoringType coloring = GetColoringType();
  const EBoxContourType box = GetBoxContourType();
  if (coloring == ContinuousColoring || (coloring == DiscreteColoring && box == BoxContourRasterized))
    _DrawBoxContourRasterized(dc, CTqImage::blendColors, GetTransparencyIntensity());
  else if (coloring == DiscreteColoring && box == BoxContourVectorized)
    _DrawBoxContourTransparentVectorized(dc);
}

// Chosen by box contour type alone; the colouring type plays no part here.
void CTq2DOrthoGridOverlay::DrawSelection(CDC* dc, const CTqArray2D<bool>* marks) {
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

void CTq2DOrthoGridOverlay::Draw(CDC* dc) {
  _DrawInView([this, dc] {
    const EShadingType shading = GetShadingType();
    // Later steps paint over earlier ones, so shading or background comes first, isolines next and
    // the border last. Shading that _DrawBoxShading does not take on falls through to the shaded
    // contour.
    if (shading == NoShading)
      DrawWhiteBackground(dc);
    else if (!_DrawBoxShading(*this, dc, shading))
      DrawShadedContour(dc, shading == ShadedContourWithLand ? 1 : 0);
    const EIsolineType type = GetIsolineType();
    // The colour switch applies only to plain smooth isolines; the variant with land ignores it.
    if (IsIsolineEnabled() && (type == IsolineSmooth || type == IsolineSmoothWithLand)) {
      _DrawIsolinesOverShading(shading, [this, dc, type] {
        if (type == IsolineSmoothWithLand)
          DrawIsolines(dc, 1);
        else if (m_isolineColor)
          DrawIsolinesColor(dc);
        else
          DrawIsolines(dc, 0);
      });
    }
    if (IsBorderEnabled()) DrawBorder(dc);
  });
}
