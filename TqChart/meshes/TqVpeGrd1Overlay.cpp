/*
 * Draws the points of the file object's current item in order, as symbols and joining segments
 * that can be switched off separately. Nothing is cached between drawings, so a change of item
 * shows at the next Draw.
 */
#include "TqChart/meshes/TqVpeGrd1Overlay.h"

CTqVpeGrd1Overlay::~CTqVpeGrd1Overlay() = default;

CString CTqVpeGrd1Overlay::GetOverlayTitle() {
  if (!m_file) return "Unknown";
  return m_file->GetItemName(m_file->GetCurrentItem());
}

CString CTqVpeGrd1Overlay::GetOverlayType() { return "Grd1 Overlay"; }

void CTqVpeGrd1Overlay::SetCurrentItem(int item) {
  if (m_file) m_file->SetCurrentItem(item);
}

int CTqVpeGrd1Overlay::GetCurrentItem() const { return m_file ? m_file->GetCurrentItem() : 0; }

void CTqVpeGrd1Overlay::_drawSymbol(CDC* dc, const CTqPoint& p) {
  SPointStyle* style = SelectPointStyle(dc, m_pointStyle);
  DrawPoint(dc, p.x, p.y, m_pointStyle->GetSizeIn_mm(), m_pointStyle->GetPointType(), 1);
  RestorePointStyle(dc, style);
}

void CTqVpeGrd1Overlay::Draw(CDC* dc) {
  if (!dc || !m_file || !m_pointStyle || !m_lineStyle) return;
  std::vector<CTqPoint> points;
  m_file->GetItemPoints(m_file->GetCurrentItem(), points);
  if (points.empty()) return;
  const bool symbols = m_pointStyle->GetDisplayOn() != 0;
  const bool lines = m_lineStyle->GetDisplayOn() != 0;
  // The first point has no segment leading to it, so it is drawn ahead of the loop: three points
  // give three symbols and two segments, a single point its symbol alone.
  if (symbols) _drawSymbol(dc, points[0]);
  for (size_t i = 1; i < points.size(); ++i) {
    const CTqPoint& q = points[i - 1];
    const CTqPoint& p = points[i];
    if (symbols) _drawSymbol(dc, p);
    if (lines) {
      SLineStyle* style = SelectLineStyle(dc, m_lineStyle);
      DrawLine(dc, q.x, q.y, p.x, p.y, 1);
      RestoreLineStyle(dc, style);
    }
  }
}
