/*
 * Hosts one chart in a window and lays it out afresh for the device of each drawing. OnCreate
 * builds the chart from the stored parameters; OnDraw and OnDrawToMetafile both go through
 * _DrawInto. OnDraw also guards printing against paint requests that arrive meanwhile.
 */
#include "TqHighPrecisionWnd.h"

#include <cstdlib>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

CTqHighPrecisionWnd::CTqHighPrecisionWnd() = default;

CTqHighPrecisionWnd::CTqHighPrecisionWnd(CTqInitChart* parameters) {
  if (!parameters) return;
  m_parameters = new CTqInitChart();
  *m_parameters = *parameters;
}

CTqHighPrecisionWnd::~CTqHighPrecisionWnd() { delete m_parameters; }

int CTqHighPrecisionWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  TqCreateChartFromParameters(m_chart, this, m_parameters);
  return 0;
}

void CTqHighPrecisionWnd::OnSize(UINT type, int cx, int cy) { CWnd::OnSize(type, cx, cy); }

void CTqHighPrecisionWnd::MoveWindowEx(int x, int y, int width, int height, int repaint) {
  m_originX = x;
  m_originY = y;
  MoveWindow(x, y, width, height, repaint);
}

void CTqHighPrecisionWnd::_DrawInto(CDC* dc, bool positiveHeight) {
  CDC* target = CDC::FromHandle(dc->m_hDC);
  if (!target) return;
  CRect rect;
  GetClientRect(&rect);
  // This needs the caller's mapping, so it comes before the mapping is reset below.
  dc->LPtoDP(&rect);
  // A mapping with y upward yields a bottom above the top: top 0 and bottom -300 become 0 and 300.
  if (positiveHeight) rect.bottom = rect.top + std::abs(rect.bottom - rect.top);
  target->SetViewportOrg(0, 0);
  target->SetWindowOrg(0, 0);
  target->SetMapMode(MM_TEXT);
  if (m_whiteOut) {
    CBrush white(RGB(255, 255, 255));
    target->FillRect(&rect, &white);
  }
  m_chart.SizeAndDraw(target, rect, rect, 1);
  CDC::DeleteTempMap();
}

void CTqHighPrecisionWnd::OnDraw(CDC* dc) {
  if (!dc) return;
  // A request during printing is recorded and not drawn, since it would lay out the same chart for
  // another device.
  if (m_busy) {
    m_repaintPending = 1;
    return;
  }
  if (dc->IsPrinting()) m_busy = 1;
  _DrawInto(dc, true);
  // Screen drawing leaves here; what follows ends a print run.
  if (!m_busy) return;
  m_busy = 0;
  if (m_repaintPending) {
    if (CWnd* parent = GetParent()) parent->Invalidate(TRUE);
    m_repaintPending = 0;
  }
}

void CTqHighPrecisionWnd::OnDrawToMetafile(CDC* dc) {
  if (dc) _DrawInto(dc, false);
}
