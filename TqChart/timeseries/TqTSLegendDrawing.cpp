/*
 * Selects the drawing state that the legends share into a device context, measures it, and paints
 * the unit texts and samples of the entries. A caller builds a CLegendFrame first and keeps it
 * alive while it draws, because its measures place the samples and its destructor puts the old
 * state back. The sample functions deselect what they selected before they return, so one sample
 * leaves no pen or brush behind for the next.
 */
#include "TqChart/timeseries/TqTSLegendDrawing.h"

#include "suite/qty/qty.h"

namespace tqts {

CLegendFrame::CLegendFrame(CTqAttachedOverlay* overlay, CDC* dc) : m_overlay(overlay), m_dc(dc) {
  m_pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
  m_oldPen = dc->SelectObject(&m_pen);
  m_oldAlign = dc->SetTextAlign(0);
  m_oldBkMode = dc->SetBkMode(TRANSPARENT);
  // The font is scaled before the text is measured, so m, h and g belong to the 0.9 font; an M 10
  // pixels wide makes g 40.
  m_fontSize = overlay->ScaleFont(0.9);
  overlay->SelectCurrentFontIntoDC(dc);
  const CSize extent = dc->GetTextExtent("M", 1);
  overlay->SelectCurrentFontOutOfDC(dc);
  m = static_cast<int>(extent.cx);
  h = static_cast<int>(extent.cy);
  g = 4 * m;
}

CLegendFrame::~CLegendFrame() {
  // The old pen goes back first: m_pen is destroyed after this body, and GDI does not delete a pen
  // that is still selected.
  m_dc->SelectObject(m_oldPen);
  m_dc->SetTextAlign(m_oldAlign);
  m_dc->SetBkMode(m_oldBkMode);
  m_overlay->RescaleFont(m_fontSize);
}

CString UnitText(const CTqTSItemDef& item, bool withSpace) {
  CString text;
  text.Format(withSpace ? " [%s]" : "[%s]", qtyGetUnitAbbreviation(item.m_unit));
  return text;
}

int TextWidth(CTqAttachedOverlay* overlay, CDC* dc, const CString& text) {
  overlay->SelectCurrentFontIntoDC(dc);
  const int width = static_cast<int>(dc->GetTextExtent(text).cx);
  overlay->SelectCurrentFontOutOfDC(dc);
  return width;
}

void DrawLineSample(CTqAttachedOverlay* overlay, CDC* dc, CTqTSItemDef& item, int x, int y,
                    const CLegendFrame& f) {
  CTqSegmentPresentation& line = item.m_linePresentation;
  if (!line.GetDisplayOn()) return;
  if (line.IsFilledBelowCurve()) {
    // A null pen leaves the area without an outline. It fills the lower half of the row: with h =
    // 12 it runs from y + 6 to y + 12.
    CPen nullPen;
    nullPen.CreatePen(PS_NULL, 0, RGB(0, 0, 0));
    CBrush brush;
    brush.CreateSolidBrush(line.GetColor());
    CPen* oldPen = dc->SelectObject(&nullPen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    overlay->DrawRectangle(dc, x, y + f.h / 2, x + f.g, y + f.h);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    return;
  }
  CTqOverlay::SLineStyle* style = overlay->SelectLineStyle(dc, &line);
  overlay->DrawLine(dc, x, y + f.h / 2, x + f.g, y + f.h / 2);
  overlay->RestoreLineStyle(dc, style);
}

void DrawPointSample(CTqAttachedOverlay* overlay, CDC* dc, CTqTSItemDef& item, int x, int y,
                     const CLegendFrame& f) {
  CTqPointPresentation& point = item.m_pointPresentation;
  if (!point.GetDisplayOn()) return;
  CTqOverlay::SPointStyle* style = overlay->SelectPointStyle(dc, &point);
  overlay->DrawPoint(dc, x + f.g / 4, y + f.h / 2, point.GetSizeIn_mm(), point.GetPointType());
  overlay->DrawPoint(dc, x + 3 * f.g / 4, y + f.h / 2, point.GetSizeIn_mm(), point.GetPointType());
  overlay->RestorePointStyle(dc, style);
}

void DrawArrowSample(CTqAttachedOverlay* overlay, CDC* dc, CTqTSItemDef& item, int x, int y,
                     const CLegendFrame& f) {
  CTqPointPresentation& point = item.m_pointPresentation;
  if (!point.GetDisplayOn()) return;
  CTqOverlay::SPointStyle* style = overlay->SelectPointStyle(dc, &point);
  overlay->DrawDirectionArrow(dc, x + f.g / 4, y + f.h / 2, 0.0, 5.0f);
  overlay->RestorePointStyle(dc, style);
}

}  // namespace tqts
