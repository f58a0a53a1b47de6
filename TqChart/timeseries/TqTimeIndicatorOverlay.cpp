/*
 * Holds two times and draws a marker for them: each setter stores its time and raises a flag, and
 * Draw does nothing until both flags are up, so the setters may be called in either order.
 */
#include "TqChart/timeseries/TqTimeIndicatorOverlay.h"

#include "TqChart/foundation/TqSegmentPresentation.h"
#include "platform/gdi/DC.h"

CTqTimeIndicatorOverlay::~CTqTimeIndicatorOverlay() = default;

void CTqTimeIndicatorOverlay::SetTimeStart(const CTqDateTime& start) {
  m_timeStart = start;
  m_startSet = 1;
}

void CTqTimeIndicatorOverlay::SetTimeNow(const CTqDateTime& now) {
  m_timeNow = now;
  m_nowSet = 1;
}

// Negative when the current time lies before the start.
double CTqTimeIndicatorOverlay::GetOffset() const { return (m_timeNow - m_timeStart).GetTotalSeconds(); }

void CTqTimeIndicatorOverlay::Draw(CDC* dc) {
  if (!m_startSet || !m_nowSet || !dc) return;
  CTqSegmentPresentation line(0.5f, 0, CString(), CString(), RGB(0, 0, 0), 1);
  SLineStyle* style = SelectLineStyle(dc, &line);
  const int previousMode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqRectangle view;
  GetView(&view);
  const double x = GetOffset();
  DrawLine(dc, x, view.y0, x, view.y1, 1);
  dc->SetGraphicsMode(previousMode);
  RestoreLineStyle(dc, style);
}
