/*
 * Draws a set of scattered points by one of four display types. Draw picks the method; three of
 * the palette types and their label variants all end in one template that walks the point list,
 * while the custom type walks the list itself with the point style's own pen and brush. The data
 * pointer and the point style are shared by all paths, and drawing without data does nothing.
 * SetScatterData must therefore come before a useful Draw.
 */
#include "TqScatterOverlay.h"

#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqPaletteScope.h"
#include "TqPointFileText.h"
#include "platform/gdi/GdiObjects.h"

CTqScatterOverlay::CTqScatterOverlay()
    : CTqZOverlay(),
      m_scatterData(nullptr),
      m_displayType(E_FRAME_POINTS),
      m_pointStyle(E_SQUARE, 0.5f, CTqPointPresentation::E_POINT_WHITE_FILLED, "XYZ Points", "", 0, 1) {}

CTqScatterOverlay::~CTqScatterOverlay() = default;

CString CTqScatterOverlay::GetOverlayType() { return "Scatter Overlay"; }

// Handing back the old pointer lets the caller dispose of it, since the overlay only forgets it
// here.
CTqScatterData* CTqScatterOverlay::SetScatterData(CTqScatterData* data) {
  CTqScatterData* previous = m_scatterData;
  m_scatterData = data;
  SetDataValid(data != nullptr);
  return previous;
}

CTqScatterData* CTqScatterOverlay::GetScatterData() { return m_scatterData; }
void CTqScatterOverlay::SetDisplayType(EScatterDisplay type) { m_displayType = type; }
CTqScatterOverlay::EScatterDisplay CTqScatterOverlay::GetDisplayType() { return m_displayType; }

void CTqScatterOverlay::Draw(CDC* dc) {
  PreRender();
  // The scope object has to live until the switch is done, because the points are drawn while it
  // is in force.
  CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  switch (m_displayType) {
    case E_FRAME_POINTS:
      DrawFramePoints(dc);
      break;
    case E_FRAMELESS_POINTS:
      DrawFramelessPoints(dc);
      break;
    case E_LABELLED_POINTS:
      // Null data falls to the else branch, which is harmless because the shared template returns
      // at once without data.
      if (m_scatterData && m_scatterData->IsXYZandText())
        DrawFramePointsWithText(dc);
      else
        DrawFramePointsWithLabels(dc);
      break;
    case E_CUSTOM_POINTS:
      DrawCustomPoints(dc);
      break;
    default:
      break;
  }
}

// Symbol size, type, label prefix and text offset do not depend on the point, so they are worked
// out once before the loop. Only the palette selection changes from point to point.
template <class Label>
void CTqScatterOverlay::_DrawPalettePoints(CDC* dc, bool framed, bool labelled, Label label) {
  // Brushes and pens belong to the palette, so without them nothing is drawn here, whereas
  // DrawCustomPoints needs neither.
  if (!m_scatterData || !m_pBrushes || !m_pPens) return;
  CTqPaletteScope palette(dc, m_pBrushes, m_pPens, m_pointStyle.GetColor(), framed, labelled);
  const CString prefix = labelled ? mm2WhiteSpaces(dc, m_pointStyle.GetSizeIn_mm()) : CString();
  const double offset = labelled ? GetTextVerticalCenterOffset(dc) : 0.0;
  const float size = m_pointStyle.GetSizeIn_mm();
  const EPointType type = m_pointStyle.GetPointType();
  for (CTqPointWrapper* w : *m_scatterData->GetPointList()) {
    palette.Select(GetColorIndex(tqpointfile::ToFloat(w->Z())));
    // The point is drawn first and its result decides on the label, so a point that DrawPoint
    // reports as not drawn gets no text either.
    if (DrawPoint(dc, w->X(), w->Y(), size, type, 1) && labelled) {
      DrawTextA(dc, w->X(), w->Y() - offset, prefix + label(*w), 1);
    }
  }
}

namespace {
// Fills the label parameter for unlabelled drawing; it must compile but is not called, because
// labelled is false there.
CString noLabel(const CTqPointWrapper&) { return CString(); }
}  // namespace

void CTqScatterOverlay::DrawFramePoints(CDC* dc) { _DrawPalettePoints(dc, true, false, noLabel); }

void CTqScatterOverlay::DrawFramelessPoints(CDC* dc) { _DrawPalettePoints(dc, false, false, noLabel); }

void CTqScatterOverlay::DrawFramePointsWithLabels(CDC* dc) {
  _DrawPalettePoints(dc, true, true, [](const CTqPointWrapper& w) { return tqpointfile::ShorterValueText(w.Z()); });
}

void CTqScatterOverlay::DrawFramePointsWithText(CDC* dc) {
  _DrawPalettePoints(dc, true, true, [](const CTqPointWrapper& w) { return w.Text(); });
}

void CTqScatterOverlay::DrawCustomPoints(CDC* dc) {
  if (!m_scatterData) return;
  // The returned style goes back to RestorePointStyle after the loop, so the device context does
  // not keep this overlay's pen and brush.
  SPointStyle* style = SelectPointStyle(dc, &m_pointStyle);
  const float size = m_pointStyle.GetSizeIn_mm();
  const EPointType type = m_pointStyle.GetPointType();
  for (CTqPointWrapper* w : *m_scatterData->GetPointList()) DrawPoint(dc, w->X(), w->Y(), size, type, 1);
  RestorePointStyle(dc, style);
}
