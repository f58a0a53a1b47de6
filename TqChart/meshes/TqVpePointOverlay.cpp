/*
 * Draws a single point with its own symbol and pen, labels it from its name and converts its
 * position between projections. Without a point, drawing and converting do nothing and the label
 * is empty.
 */
#include "TqChart/meshes/TqVpePointOverlay.h"

#include <vector>

#include "platform/core/PathUtil.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "suite/TqCart/TqDatumConverter.h"

CTqVpePointOverlay::~CTqVpePointOverlay() = default;

CString CTqVpePointOverlay::GetOverlayType() { return "Point Overlay"; }

void CTqVpePointOverlay::ConvertGeometry(const CTqDatumConverter* converter) {
  if (!m_point || !converter) return;
  converter->Convert(m_point->m_x, m_point->m_y);
}

CString CTqVpePointOverlay::GetLabel() const {
  if (!m_point) return "";
  const char* name = m_point->m_name.GetString();
  // The path functions edit text in place, so they get a writable copy; the + 1 takes in the
  // terminating null. A name such as "data/gauge.txt" ends as "gauge".
  std::vector<char> buffer(name, name + m_point->m_name.GetLength() + 1);
  PathStripPathA(buffer.data());
  PathRemoveExtensionA(buffer.data());
  return CString(buffer.data());
}

void CTqVpePointOverlay::Draw(CDC* dc) {
  if (!dc || !m_point) return;
  const CTqVpePoint& p = *m_point;
  CTqPointPresentation symbol;
  symbol.SetPointType(p.m_pointType);
  symbol.SetSizeIn_mm(static_cast<float>(p.m_size));
  symbol.SetPointStyle(p.m_pointStyle);
  symbol.SetColor(p.m_color);
  CTqSegmentPresentation pen(p.m_thickness, p.m_penStyle, "", "", p.m_color, 1);
  // The symbol is filled by its own point style, outlined with the point's pen.
  SPointStyle* fill = SelectPointStyle(dc, &symbol);
  SLineStyle* outline = SelectLineStyle(dc, &pen);
  // A style without a brush leaves the device context's brush alone, and the null kept here skips
  // the matching restore.
  CBrush* previousBrush = fill->brush ? dc->SelectObject(fill->brush) : nullptr;
  const int previousMode = dc->SetGraphicsMode(2);
  DrawPoint(dc, p.m_x, p.m_y, symbol.GetSizeIn_mm(), p.m_pointType, p.m_clip);
  dc->SetGraphicsMode(previousMode);
  // The context is put back in reverse order, with the fill brush deselected before the point
  // style that supplied it is restored.
  if (previousBrush) dc->SelectObject(previousBrush);
  RestoreLineStyle(dc, outline);
  RestorePointStyle(dc, fill);
}
