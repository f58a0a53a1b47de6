/*
 * Draws a colour legend whose row texts come from a list filled by the host instead of from the
 * palette's values. List and palette are independent: the colour count fixes the number of rows,
 * and GetString returns an empty text where the list is shorter. Measuring and drawing both read
 * the list through GetString, while the heading, the boxes and the land and undefined-value rows
 * come from base class helpers.
 */
#include "TqColorLegendCustomOverlay.h"

#include <algorithm>

#include "TqLegendScopes.h"
#include "platform/core/AfxException.h"

CTqColorLegendCustomOverlay::CTqColorLegendCustomOverlay() = default;

CTqColorLegendCustomOverlay::CTqColorLegendCustomOverlay(CTqPalette* palette, const CString& title,
                                                         ERectanglePosition position)
    : CTqColorLegendOverlay(palette, title, position) {}

CTqColorLegendCustomOverlay::~CTqColorLegendCustomOverlay() { Empty(); }

CString CTqColorLegendCustomOverlay::GetOverlayType() { return "Color Legend Custom Overlay"; }

void CTqColorLegendCustomOverlay::SetStringCount(__int64 count) {
  m_texts.SetSize(static_cast<INT_PTR>(count));
}

void CTqColorLegendCustomOverlay::SetString(const CString& text, __int64 index) {
  if (index < 0) AfxThrowInvalidArgException();
  if (index < m_texts.GetSize()) m_texts.SetAt(static_cast<INT_PTR>(index), text);
}

CString CTqColorLegendCustomOverlay::GetString(__int64 index) const {
  if (index < 0) AfxThrowInvalidArgException();
  return index < m_texts.GetSize() ? m_texts.GetAt(static_cast<INT_PTR>(index)) : CString();
}

int CTqColorLegendCustomOverlay::_WidestText(CDC* dc) const {
  int width = 0;
  // Bounded by the colours, not the texts: with 3 colours and 5 texts, texts 3 and 4 are neither
  // measured here nor drawn by _DrawTexts.
  for (int r = 0; r < _ColorCount(); ++r) width = std::max(width, TqTextWidth(dc, GetString(r)));
  return width;
}

int CTqColorLegendCustomOverlay::WidthMinusTitle(CDC* dc, const CSize& digitExtent) {
  CTqLanguageScope language;
  const int cx = static_cast<int>(digitExtent.cx);
  const int a = static_cast<int>(0.9 * digitExtent.cy);
  // cx + 2 * a must stay equal to SMeasures::x0, where the texts start. A digit of 8 by 20 gives a
  // = 18 and an offset of 44, so a widest text of 60 makes the body 104 wide.
  int width = cx + 2 * a + _WidestText(dc);
  if (m_drawDeleteValue) width = std::max(width, cx + 2 * a + TqTextWidth(dc, GetUndefinedValueText()));
  if (m_pPalette && m_pPalette->IsLandIncluded())
    width = std::max(width, cx + 2 * a + TqTextWidth(dc, GetLandText()));
  return width;
}

void CTqColorLegendCustomOverlay::DrawLeftAligned(CDC* dc) { _DrawTexts(dc, false); }

void CTqColorLegendCustomOverlay::DrawRightAligned(CDC* dc) { _DrawTexts(dc, true); }

void CTqColorLegendCustomOverlay::_DrawTexts(CDC* dc, bool right) {
  const int n = _ColorCount();
  if (!dc || n == 0) return;
  CTqLanguageScope language;
  CTqScaledFontScope font(this, 0.9);
  CTqDCStateScope state(dc);
  CTqSelectedFontScope selected(this, dc);
  const SMeasures m = _Measures(dc);
  CLocalPlotContext context = _ContextOf(dc);
  _DrawHeading(&context, m);
  const COLORREF* colours = m_pPalette->GetRgbData();
  // For right alignment x is the common right edge of the texts, otherwise their common left edge.
  const int x = right ? m.x0 + _WidestText(dc) : m.x0;
  dc->SetTextAlign((right ? TA_RIGHT : TA_LEFT) | TA_TOP);
  for (int r = 0; r < n; ++r) {
    _DrawBox(&context, m, r, colours[n - 1 - r]);
    const CString text = GetString(r);
    if (!text.IsEmpty()) DrawTextA(&context, x, _RowY(m, r), text);
  }
  _DrawExtraRows(&context, m, n);
}
