/*
 * Draws the legend of a palette of integer classes, either with one class number per colour or,
 * for a cluster palette, with the first and last class of each colour. Draw picks the form from
 * the palette and falls back to the base legend when there is no class palette. Both forms run
 * through _DrawRows, which sets up the fonts and the context, draws heading, boxes and extra rows,
 * and calls back for the text of each colour. WidthMinusTitle measures the same strings that the
 * callbacks draw, so the two must change together.
 */
#include "TqColorLegendIntOverlay.h"

#include <algorithm>

#include "TqLegendScopes.h"

namespace {

constexpr double kFontScale = 0.9;

CString Formatted(const char* key, int value) {
  CString text;
  text.Format(key, value);
  return text;
}

}  // namespace

CTqColorLegendIntOverlay::CTqColorLegendIntOverlay() = default;

CTqColorLegendIntOverlay::CTqColorLegendIntOverlay(CTqIntPalette* palette, const CString& title,
                                                   ERectanglePosition position)
    : CTqColorLegendOverlay(palette, title, position) {}

CTqColorLegendIntOverlay::CTqColorLegendIntOverlay(const CTqColorLegendIntOverlay& other) = default;
CTqColorLegendIntOverlay& CTqColorLegendIntOverlay::operator=(const CTqColorLegendIntOverlay& other) =
    default;
CTqColorLegendIntOverlay::~CTqColorLegendIntOverlay() = default;

CString CTqColorLegendIntOverlay::GetOverlayType() { return "Color Legend Integer Overlay"; }

CTqPalette* CTqColorLegendIntOverlay::SetPalette(CTqPalette* palette) {
  // A failed cast passes null on. The base class then drops the palette but keeps the old heading,
  // because it takes a title only from a non-null palette.
  return CTqColorLegendOverlay::SetPalette(dynamic_cast<CTqIntPalette*>(palette));
}

CTqIntPalette* CTqColorLegendIntOverlay::_ClassPalette() const {
  return dynamic_cast<CTqIntPalette*>(m_pPalette);
}

CTqIntPalette* CTqColorLegendIntOverlay::_DrawablePalette() const {
  CTqIntPalette* palette = _ClassPalette();
  return palette && _ColorCount() > 0 ? palette : nullptr;
}

// Dereferences the palette unchecked, so callers must first know that _ClassPalette() is not null.
// With 4 colours but only 3 associated values, k = 3 gives an empty text.
CString CTqColorLegendIntOverlay::_ClassText(int k) const {
  CTqIntPalette* palette = _ClassPalette();
  int m = 0;
  const int* values = palette->GetAssociatedValues(m);
  // A colour without a class value of its own is left without text.
  return values && k >= 0 && k < m ? Formatted("%d", values[k]) : CString();
}

int CTqColorLegendIntOverlay::_WidthOfTextColumn(CDC* dc) const {
  int width = 0;
  if (!_DrawablePalette()) return 0;
  for (int k = 0; k < _ColorCount(); ++k) width = std::max(width, TqTextWidth(dc, _ClassText(k)));
  return width;
}

void CTqColorLegendIntOverlay::_WidthOfTextColumns(CDC* dc, int& lower, int& upper) const {
  lower = upper = 0;
  CTqIntPalette* palette = _DrawablePalette();
  if (!palette) return;
  for (int k = 0; k < _ColorCount(); ++k) {
    // The formats, including the blank and the dash, must match those in DrawClusterOfClasses, or
    // the columns measured here no longer fit the texts drawn there.
    lower = std::max(lower, TqTextWidth(dc, Formatted("%d -", palette->GetLowerValue(k))));
    upper = std::max(upper, TqTextWidth(dc, Formatted(" %d", palette->GetUpperValue(k))));
  }
}

int CTqColorLegendIntOverlay::WidthMinusTitle(CDC* dc, const CSize& digitExtent) {
  CTqLanguageScope language;
  const int cx = static_cast<int>(digitExtent.cx);
  const int a = static_cast<int>(0.9 * digitExtent.cy);
  CTqIntPalette* palette = _DrawablePalette();
  int width = cx + 2 * a;
  if (palette && palette->IsClusterType()) {
    int lower = 0, upper = 0;
    _WidthOfTextColumns(dc, lower, upper);
    width += lower + upper;
  } else {
    width += _WidthOfTextColumn(dc);
  }
  if (m_drawDeleteValue) width = std::max(width, cx + 2 * a + TqTextWidth(dc, GetUndefinedValueText()));
  if (m_pPalette && m_pPalette->IsLandIncluded())
    width = std::max(width, cx + 2 * a + TqTextWidth(dc, GetLandText()));
  return width;
}

void CTqColorLegendIntOverlay::Draw(CDC* dc) {
  if (!dc) return;
  CTqIntPalette* palette = _ClassPalette();
  if (!palette) {
    CTqColorLegendOverlay::Draw(dc);
    return;
  }
  // Needed only on this path, since the base Draw makes its own visibility check.
  if (!IsVisible(dc)) return;
  if (palette->IsClusterType())
    DrawClusterOfClasses(dc);
  else
    DrawEveryClass(dc);
}

template <class RowText>
void CTqColorLegendIntOverlay::_DrawRows(CDC* dc, RowText row) {
  const int n = _ColorCount();
  if (n == 0) return;
  CTqLanguageScope language;
  CTqScaledFontScope font(this, kFontScale);
  CTqDCStateScope state(dc);
  CTqSelectedFontScope selected(this, dc);
  const SMeasures m = _Measures(dc);
  CLocalPlotContext context = _ContextOf(dc);
  _DrawHeading(&context, m);
  const COLORREF* colours = m_pPalette->GetRgbData();
  for (int r = 0; r < n; ++r) {
    _DrawBox(&context, m, r, colours[n - 1 - r]);
    // The callable gets the palette index, not the screen row: with n = 4, row 0 passes k = 3, the
    // same index that coloured the box.
    row(&context, m, n - 1 - r, _RowY(m, r));
  }
  _DrawExtraRows(&context, m, n);
}

void CTqColorLegendIntOverlay::DrawEveryClass(CDC* dc) {
  if (!dc) return;
  if (!_ClassPalette()) {
    CTqColorLegendOverlay::Draw(dc);
    return;
  }
  // The column is measured once, in the drawing font.
  int w = -1;
  _DrawRows(dc, [this, dc, &w](CLocalPlotContext* context, const SMeasures& m, int k, int y) {
    // -1 means not yet measured. Measuring waits for the first callback because the scaled font is
    // set up inside _DrawRows; a measured width of 0 is not negative, so it is not measured again.
    if (w < 0) w = _WidthOfTextColumn(dc);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    DrawTextA(context, m.x0 + w, y, _ClassText(k));
  });
}

void CTqColorLegendIntOverlay::DrawClusterOfClasses(CDC* dc) {
  if (!dc) return;
  CTqIntPalette* palette = _ClassPalette();
  if (!palette) {
    CTqColorLegendOverlay::Draw(dc);
    return;
  }
  int lower = -1, upper = 0;
  _DrawRows(dc, [&, this, dc, palette](CLocalPlotContext* context, const SMeasures& m, int k, int y) {
    if (lower < 0) _WidthOfTextColumns(dc, lower, upper);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    // Each column is aligned on its own right edge. For classes 3 to 7, "3 -" ends at x0 + lower
    // and " 7" ends at x0 + lower + upper, so numbers of different length still line up.
    DrawTextA(context, m.x0 + lower, y, Formatted("%d -", palette->GetLowerValue(k)));
    DrawTextA(context, m.x0 + lower + upper, y, Formatted(" %d", palette->GetUpperValue(k)));
  });
}
