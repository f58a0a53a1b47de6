// Small drawing helpers shared by the map symbols placed at one point of a
// map (the convergence indicator and the north arrow).
#pragma once

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/frame/TqOverlay.h"
#include "platform/gdi/DC.h"

// A solid pen of width 0 and a solid brush selected for the lifetime of the object.
class TqSolidPenAndBrush {
 public:
  TqSolidPenAndBrush(CDC* dc, COLORREF pen, COLORREF brush) : m_dc(dc) {
    m_brush.CreateSolidBrush(brush);
    m_oldBrush = dc->SelectObject(&m_brush);
    m_pen.CreatePen(PS_SOLID, 0, pen);
    m_oldPen = dc->SelectObject(&m_pen);
  }
  ~TqSolidPenAndBrush() {
    m_dc->SelectObject(m_oldPen);
    m_dc->SelectObject(m_oldBrush);
  }
  TqSolidPenAndBrush(const TqSolidPenAndBrush&) = delete;
  TqSolidPenAndBrush& operator=(const TqSolidPenAndBrush&) = delete;

 private:
  CDC* m_dc;
  CPen m_pen;
  CBrush m_brush;
  CPen* m_oldPen = nullptr;
  CBrush* m_oldBrush = nullptr;
};

// Keeps a set position inside the chart's data area; otherwise moves it three
// quarters across and yFraction up the data area.
inline void TqKeepOrDefaultPosition(CTqOverlay* overlay, double deleteValue, double yFraction, double& x,
                                    double& y) {
  CTqRectangle area;
  overlay->GetDataArea(&area);
  if (x != deleteValue && y != deleteValue && area.IsInside(CTqPoint(x, y))) return;
  x = area.x0 + (area.x1 - area.x0) * 3 * 0.25;
  y = area.y0 + (area.y1 - area.y0) * yFraction;
}
