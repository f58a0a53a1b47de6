/*
 * Draws river branches as symbols joined by lines. Draw sets the coordinate system and picks one
 * of four drawers by display type; three go through the palette form, the fourth uses the point
 * style's own pen and brush. They all end in _Walk, which runs a callback before each symbol, and
 * there the palette forms choose the colour from the point's z. The data pointer is borrowed, and
 * without it the drawers return at once.
 */
#include "TqSimpleRiverOverlay.h"

#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqPaletteScope.h"
#include "TqPointFileText.h"
#include "platform/gdi/GdiObjects.h"

CTqSimpleRiverOverlay::CTqSimpleRiverOverlay()
    : CTqZOverlay(),
      m_riverData(nullptr),
      m_displayType(E_FRAME_POINTS),
      m_pointStyle(E_SQUARE, 0.5f, CTqPointPresentation::E_POINT_WHITE_FILLED, "River Points", "", 0, 1) {}

CTqSimpleRiverOverlay::~CTqSimpleRiverOverlay() = default;

CString CTqSimpleRiverOverlay::GetOverlayType() { return "Simple River Overlay"; }

CTqSimpleRiverData* CTqSimpleRiverOverlay::SetSimpleRiverData(CTqSimpleRiverData* data) {
  CTqSimpleRiverData* previous = m_riverData;
  m_riverData = data;
  SetDataValid(data != nullptr);
  return previous;
}

CTqSimpleRiverData* CTqSimpleRiverOverlay::GetSimpleRiverData() { return m_riverData; }
void CTqSimpleRiverOverlay::SetDisplayType(ESimpleRiverDisplay type) { m_displayType = type; }
CTqSimpleRiverOverlay::ESimpleRiverDisplay CTqSimpleRiverOverlay::GetDisplayType() { return m_displayType; }

void CTqSimpleRiverOverlay::Draw(CDC* dc) {
  PreRender();
  // The scope object lives until Draw returns, so the chosen drawer runs entirely within it. A
  // drawer called directly gets neither this scope nor PreRender.
  CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  switch (m_displayType) {
    case E_FRAME_POINTS:
      DrawFramePoints(dc);
      break;
    case E_FRAMELESS_POINTS:
      DrawFramelessPoints(dc);
      break;
    case E_LABELLED_POINTS:
      DrawFramePointsWithLabels(dc);
      break;
    case E_CUSTOM_POINTS:
      DrawCustomPoints(dc);
      break;
    default:
      break;
  }
}


// Uses m_riverData without a null check, so both callers test it first.
template <class Before>
void CTqSimpleRiverOverlay::_Walk(CDC* dc, bool labelled, Before before) {
  const float size = m_pointStyle.GetSizeIn_mm();
  const EPointType type = m_pointStyle.GetPointType();
  const double offset = labelled ? GetTextVerticalCenterOffset(dc) : 0.0;
  CObList* rivers = m_riverData->GetRiverList();
  for (POSITION r = rivers->GetHeadPosition(); r;) {
    const auto* river = static_cast<CTqSimpleRiver*>(rivers->GetNext(r));
    // Reset for each branch, so the last point of one branch is never joined to the first point of
    // the next.
    const CTqPointWrapper* previous = nullptr;
    for (POSITION p = river->m_points.GetHeadPosition(); p;) {
      const CTqPointWrapper* w = static_cast<CTqSimpleRiverPoint*>(river->m_points.GetNext(p))->m_point;
      // Must come before the drawing calls: what it selects applies to this point's symbol, label
      // and incoming line. In the frameless form a segment therefore has the colour of its later
      // point.
      before(*w);
      // DrawPoint stands first in the condition so that the symbol is drawn in unlabelled walks
      // too. A label appears only if DrawPoint returns non-zero, while the line below does not
      // depend on that result.
      if (DrawPoint(dc, w->X(), w->Y(), size, type, 1) && labelled)
        DrawTextA(dc, w->X(), w->Y() - offset, "  " + tqpointfile::ShorterValueText(w->Z()), 1);
      if (previous) DrawLine(dc, previous->X(), previous->Y(), w->X(), w->Y(), 1);
      previous = w;
    }
  }
}

void CTqSimpleRiverOverlay::_DrawPalettePoints(CDC* dc, bool framed, bool labelled) {
  if (!m_riverData || !m_pBrushes || !m_pPens) return;
  CTqPaletteScope palette(dc, m_pBrushes, m_pPens, m_pointStyle.GetColor(), framed, labelled);
  _Walk(dc, labelled, [&](const CTqPointWrapper& w) { palette.Select(GetColorIndex(tqpointfile::ToFloat(w.Z()))); });
}

void CTqSimpleRiverOverlay::DrawFramePoints(CDC* dc) { _DrawPalettePoints(dc, true, false); }

void CTqSimpleRiverOverlay::DrawFramelessPoints(CDC* dc) { _DrawPalettePoints(dc, false, false); }

void CTqSimpleRiverOverlay::DrawFramePointsWithLabels(CDC* dc) { _DrawPalettePoints(dc, true, true); }

void CTqSimpleRiverOverlay::DrawCustomPoints(CDC* dc) {
  if (!m_riverData) return;
  // The style returned here must go back to RestorePointStyle, so do not add a return between the
  // two calls.
  SPointStyle* style = SelectPointStyle(dc, &m_pointStyle);
  _Walk(dc, false, [](const CTqPointWrapper&) {});
  RestorePointStyle(dc, style);
}
