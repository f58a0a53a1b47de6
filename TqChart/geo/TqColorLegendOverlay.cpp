/*
 * Measures and draws the legend of a value palette as rows of boxes with intervals or as a
 * continuous ramp. Resize and the drawing methods apply the same font scale and derive their
 * layout from _Measures, so the reserved rectangle and the drawn rows follow one set of numbers.
 * _Measures calls the virtual WidthMinusTitle, which lets a derived legend decide how wide the
 * heading may run. Screen rows go top down while palette indices go bottom up, hence the recurring
 * n - 1 - r. Measuring helpers expect the font to be selected already; GetOverlayWidth and
 * GetOverlayHeight select it themselves.
 */
#include "TqColorLegendOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/mapbase/TqRasterBands.h"
#include "TqLegendScopes.h"
#include "platform/core/Resources.h"
#include "platform/gdi/DC.h"

namespace {

constexpr double kFontScale = 0.9;

// The key must hold exactly one floating-point conversion, because a single double is passed. Text
// around the conversion, such as " - ", is allowed.
CString FormatValue(const CString& key, float value) {
  CString text;
  text.Format(key, static_cast<double>(value));
  return text;
}

int TextWidth(CDC* dc, const CString& text) { return static_cast<int>(dc->GetTextExtent(text).cx); }

}  // namespace

CTqColorLegendOverlay::CTqColorLegendOverlay() = default;

CTqColorLegendOverlay::CTqColorLegendOverlay(CTqPalette* palette, const CString& title,
                                             ERectanglePosition position)
    : CTqHeadingOverlay(title, position), m_pPalette(palette) {}

// A copy points to the same palette as its source; neither legend owns it, so the palette must
// outlive both.
CTqColorLegendOverlay::CTqColorLegendOverlay(const CTqColorLegendOverlay& other) = default;
CTqColorLegendOverlay& CTqColorLegendOverlay::operator=(const CTqColorLegendOverlay& other) = default;
CTqColorLegendOverlay::~CTqColorLegendOverlay() = default;

CString CTqColorLegendOverlay::GetOverlayType() { return "Color Legend Overlay"; }

CString CTqColorLegendOverlay::GetLandText() {
  return m_landText.IsEmpty() ? TqChartLoadString(2458, "Land") : m_landText;
}

CString CTqColorLegendOverlay::GetUndefinedValueText() {
  return m_undefinedValueText.IsEmpty() ? TqChartLoadString(2457, "Undefined Value") : m_undefinedValueText;
}

CTqPalette* CTqColorLegendOverlay::SetPalette(CTqPalette* palette) {
  CTqPalette* previous = m_pPalette;
  // Stored before Resize, because the measuring code reads m_pPalette. A null palette leaves the
  // previous heading in place.
  m_pPalette = palette;
  if (palette) SetOverlayTitle(palette->GetTitle());
  if (GetDisplay() && IsDataValid()) {
    Resize();
    if (GetParent()) {
      CTqRectangle view;
      GetView(&view);
      SetView(&view);
    }
  }
  return previous;
}

// The guard for the drawing code: a result above 0 means that the palette, its colours and its
// values are all present. Callers that leave on 0 may then use m_pPalette unchecked, and a
// negative count is treated as 0.
int CTqColorLegendOverlay::_ColorCount() const {
  if (!m_pPalette || !m_pPalette->GetRgbData() || !m_pPalette->GetValues()) return 0;
  return std::max(0, m_pPalette->GetColorCount());
}

// Finds the shortest format that suits the steps between neighbouring values, then adds digits
// until neighbours print differently. Values 0, 0.5 and 1 give "%.1f"; a step of 0.25 raises it to
// "%.2f".
CString CTqColorLegendOverlay::GetAnnotationKey() {
  const int n = _ColorCount();
  if (n == 0) return "%g";
  const float* v = m_pPalette->GetValues();
  // Only the two end values are compared, and the one with the larger magnitude decides between
  // fixed and general notation.
  const double m = std::fabs(v[0]) > std::fabs(v[n - 1]) ? v[0] : v[n - 1];
  char conversion = 'f';
  int digits = 0;
  if (std::fabs(m) > 100000.0 || std::fabs(m) < 1e-5) {
    conversion = 'g';
    digits = 4;
  } else {
    char buffer[64];
    for (int k = 0; k + 1 < n; ++k) {
      const float d = v[k + 1] - v[k];
      // Rounding to four significant digits removes float noise, so a step stored as 0.100000009
      // counts as 0.1 and not as one with many decimals.
      std::snprintf(buffer, sizeof buffer, "%.4g", static_cast<double>(d));
      double x = std::atof(buffer);
      double t = 1e-4;
      int c = 0;
      // Each pass keeps the distance to the nearest integer and multiplies it by ten, so c counts
      // the decimals needed, up to 4. A step of 0.25 goes to 2.5 and then 5, which gives c = 2.
      // The tolerance grows tenfold as well, because the leftover error is magnified with x.
      while (c < 4 && std::fabs(x - static_cast<int>(x + 0.5)) > t) {
        x = std::fabs(x - static_cast<int>(x + 0.5)) * 10.0;
        t *= 10.0;
        std::snprintf(buffer, sizeof buffer, "%.4lg", x);
        x = std::atof(buffer);
        ++c;
      }
      digits = std::max(digits, c);
    }
  }
  CString key;
  // Two equal neighbouring values can never print differently, so the search is bounded; it then
  // ends with digits at 11 and that format is used.
  for (; digits <= 10; ++digits) {
    key.Format("%%.%d%c", digits, conversion);
    bool distinct = true;
    for (int k = 0; k + 1 < n && distinct; ++k)
      distinct = FormatValue(key, v[k]) != FormatValue(key, v[k + 1]);
    if (distinct) return key;
  }
  key.Format("%%.%d%c", digits, conversion);
  return key;
}

// The font must already be selected in dc, since everything here scales from the extent of "3". An
// extent of 8 by 20 gives box height a = 18, row pitch b = 21 and text start x0 = 8 + 36 = 44. The
// heading is broken to the body width to learn how many lines it takes from the rows below.
CTqColorLegendOverlay::SMeasures CTqColorLegendOverlay::_Measures(CDC* dc) {
  const CSize extent = dc->GetTextExtent("3", 1);
  SMeasures m{};
  m.cx3 = static_cast<int>(extent.cx);
  m.cy3 = static_cast<int>(extent.cy);
  m.a = static_cast<int>(0.9 * m.cy3);
  m.b = static_cast<int>(1.2 * m.a);
  m.x0 = m.cx3 + 2 * m.a;
  CStringList lines;
  _HeadingLines(dc, WidthMinusTitle(dc, extent), lines);
  m.headingLines = static_cast<int>(lines.GetCount());
  m.headingHeight = m.headingLines * m.b;
  return m;
}

void CTqColorLegendOverlay::_HeadingLines(CDC* dc, int width, CStringList& lines) {
  BuildTitle(dc, width, GetOverlayTitle(), lines);
}

int CTqColorLegendOverlay::_RowY(const SMeasures& m, int row) const {
  // The 0.3 * a is a small gap above each box. With a = 18, b = 21 and one heading line, row 2
  // starts at 47 + 21 = 68.
  return static_cast<int>(row * m.b + 0.3 * m.a) + m.headingHeight;
}

// Works out the widths of the two text columns from the same strings that
// _DrawRightAlignedInterval draws; a change to the wording or the format in one place must be made
// in the other.
void CTqColorLegendOverlay::_WidthOfTextColumns(CDC* dc, int& first, int& second) {
  first = second = 0;
  const int n = _ColorCount();
  if (n == 0) return;
  const float* v = m_pPalette->GetValues();
  const CString key = GetAnnotationKey();
  const CString key2 = key + " - ";
  const int topShown = m_pPalette->IsTopmostValueShown();
  for (int r = 0; r < n; ++r) {
    CString one, two;
    // Value k is the upper bound of colour k. Values 1, 2, 3, 4 give, from the top, "3 - 4" or
    // "Above 3", then "2 - 3", "1 - 2" and "Below 1". The bottom row is tested first so that a
    // palette with one colour never reads v[n - 2].
    if (r == n - 1) {
      one = TqChartLoadString(2459, "Below ");
      two = FormatValue(key, v[0]);
    } else if (topShown || r > 0) {
      one = FormatValue(key2, v[n - 2 - r]);
      two = FormatValue(key, v[n - 1 - r]);
    } else {
      one = TqChartLoadString(2480, "Above ");
      two = FormatValue(key, v[n - 2]);
    }
    first = std::max(first, TextWidth(dc, one));
    second = std::max(second, TextWidth(dc, two));
  }
}

int CTqColorLegendOverlay::WidthMinusTitle(CDC* dc, const CSize& digitExtent) {
  CTqLanguageScope language;
  const int cx = static_cast<int>(digitExtent.cx);
  const int a = static_cast<int>(0.9 * digitExtent.cy);
  int w1 = 0, w2 = 0;
  _WidthOfTextColumns(dc, w1, w2);
  // The land and undefined-value texts span both columns, so they are compared with the sum of the
  // columns and not with either one.
  int width = cx + 2 * a + w1 + w2;
  if (m_drawDeleteValue) width = std::max(width, cx + 2 * a + TextWidth(dc, GetUndefinedValueText()));
  if (m_pPalette && m_pPalette->IsLandIncluded())
    width = std::max(width, cx + 2 * a + TextWidth(dc, GetLandText()));
  return width;
}

int CTqColorLegendOverlay::GetOverlayWidth(CDC* dc) {
  CTqLanguageScope language;
  SelectCurrentFontIntoDC(dc);
  const int body = WidthMinusTitle(dc, dc->GetTextExtent("3", 1));
  CStringList lines;
  _HeadingLines(dc, body, lines);
  int width = body;
  // Breaking the heading to the body width does not rule out a line that is still wider, so the
  // widest line can enlarge the legend.
  for (POSITION p = lines.GetHeadPosition(); p;)
    width = std::max(width, WidthOfRawString(dc, lines.GetNext(p)));
  SelectCurrentFontOutOfDC(dc);
  return width;
}

int CTqColorLegendOverlay::GetOverlayHeight(CDC* dc) {
  CTqLanguageScope language;
  SelectCurrentFontIntoDC(dc);
  const SMeasures m = _Measures(dc);
  SelectCurrentFontOutOfDC(dc);
  // Heading lines and rows share the pitch b and can be added up. Five colours, one heading line
  // and both extra rows make 8 rows; with a = 18 and b = 21 the height is 168 + 1.8, cut to 169.
  int rows = _ColorCount() + m.headingLines;
  if (m_pPalette && m_pPalette->IsLandIncluded()) ++rows;
  if (m_drawDeleteValue) ++rows;
  return static_cast<int>(rows * m.b + 0.1 * m.a);
}

void CTqColorLegendOverlay::Resize() {
  CDC* dc = GetDC();
  if (!dc) return;
  {
    // The inner block ends the font scope before the device context is released. The size is
    // measured in device pixels and must be converted before it is attached.
    CTqScaledFontScope font(this, kFontScale);
    CSize size(GetOverlayWidth(dc), GetOverlayHeight(dc));
    DPtoLOMETRIC(dc, size);
    SetAttachedRectangle(size);
  }
  ReleaseDC(dc);
}

int CTqColorLegendOverlay::IsVisible(CDC* dc) {
  // Puts the same font scale in force for the inherited check as Resize and the drawing methods
  // use.
  CTqScaledFontScope font(this, kFontScale);
  return CTqHeadingOverlay::IsVisible(dc);
}

void CTqColorLegendOverlay::Draw(CDC* dc) {
  if (!dc || !IsVisible(dc)) return;
  const int previousMode = dc->SetGraphicsMode(GM_ADVANCED);
  if (m_rightTextAlignment)
    DrawRightAligned(dc);
  else
    DrawLeftAligned(dc);
  dc->SetGraphicsMode(previousMode);
}

void CTqColorLegendOverlay::DrawRightAligned(CDC* dc) {
  if (m_displayAsColorRamp)
    _DrawRightAlignedRamp(dc);
  else
    _DrawRightAlignedInterval(dc);
}

void CTqColorLegendOverlay::_DrawBox(CLocalPlotContext* context, const SMeasures& m, int row,
                                     COLORREF colour) {
  const int y = _RowY(m, row);
  CPen pen(PS_SOLID, 0, static_cast<COLORREF>(m_boxFrameColor));
  CBrush brush(colour);
  // The pen and brush are locals, so the old objects must be selected back before the function
  // ends; GDI objects must not be destroyed while a device context still holds them.
  CPen* oldPen = context->dc->SelectObject(&pen);
  CBrush* oldBrush = context->dc->SelectObject(&brush);
  DrawRectangle(context, 0, y, 2 * m.a, y + m.a);
  context->dc->SelectObject(oldBrush);
  context->dc->SelectObject(oldPen);
}

void CTqColorLegendOverlay::_DrawHeading(CLocalPlotContext* context, const SMeasures& m) {
  CDC* dc = context->dc;
  dc->SetTextColor(static_cast<COLORREF>(m_textColor));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  CStringList lines;
  // Breaks the heading with the same width as _Measures did, so that the lines drawn here fill
  // exactly m.headingHeight and do not run into the first box.
  _HeadingLines(dc, WidthMinusTitle(dc, dc->GetTextExtent("3", 1)), lines);
  int y = 0;
  for (POSITION p = lines.GetHeadPosition(); p; y += m.b) DrawTextA(context, 0, y, lines.GetNext(p));
}

// Needs a non-null palette; callers ensure this by leaving early when _ColorCount() is 0. The row
// number advances only when the land row is drawn, so the undefined-value row moves up if there is
// none.
void CTqColorLegendOverlay::_DrawExtraRows(CLocalPlotContext* context, const SMeasures& m, int row) {
  CDC* dc = context->dc;
  if (m_pPalette->IsLandIncluded()) {
    _DrawBox(context, m, row, m_pPalette->GetLandColor());
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    DrawTextA(context, m.x0, _RowY(m, row), GetLandText());
    ++row;
  }
  if (m_drawDeleteValue) {
    _DrawBox(context, m, row, m_pPalette->GetDeleteColor());
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    DrawTextA(context, m.x0, _RowY(m, row), GetUndefinedValueText());
  }
}

void CTqColorLegendOverlay::_DrawRightAlignedInterval(CDC* dc) {
  const int n = _ColorCount();
  if (n == 0) return;
  CTqLanguageScope language;
  CTqScaledFontScope font(this, kFontScale);
  CTqDCStateScope state(dc);
  // The origin first: finding it may measure legends stacked before this one,
  // which selects the chart font and takes it out again.
  CLocalPlotContext context = _ContextOf(dc);
  SelectCurrentFontIntoDC(dc);
  const SMeasures m = _Measures(dc);
  _DrawHeading(&context, m);

  const float* v = m_pPalette->GetValues();
  const COLORREF* colours = m_pPalette->GetRgbData();
  const CString key = GetAnnotationKey();
  const CString key2 = key + " - ";
  const int topShown = m_pPalette->IsTopmostValueShown();
  int w1 = 0, w2 = 0;
  _WidthOfTextColumns(dc, w1, w2);
  for (int r = 0; r < n; ++r) {
    _DrawBox(&context, m, r, colours[n - 1 - r]);
    const int y = _RowY(m, r);
    if (r == n - 1) {
      dc->SetTextAlign(TA_LEFT | TA_TOP);
      DrawTextA(&context, m.x0, y, TqChartLoadString(2459, "Below "));
      dc->SetTextAlign(TA_RIGHT | TA_TOP);
      DrawTextA(&context, m.x0 + w1 + w2, y, FormatValue(key, v[0]));
    } else if (topShown || r > 0) {
      dc->SetTextAlign(TA_RIGHT | TA_TOP);
      // The lower bound with its dash ends at the first column's right edge and the upper bound at
      // the second's, which keeps the digits of all intervals lined up.
      DrawTextA(&context, m.x0 + w1, y, FormatValue(key2, v[n - 2 - r]));
      DrawTextA(&context, m.x0 + w1 + w2, y, FormatValue(key, v[n - 1 - r]));
    } else {
      dc->SetTextAlign(TA_LEFT | TA_TOP);
      DrawTextA(&context, m.x0, y, TqChartLoadString(2480, "Above "));
      dc->SetTextAlign(TA_RIGHT | TA_TOP);
      DrawTextA(&context, m.x0 + w1 + w2, y, FormatValue(key, v[n - 2]));
    }
  }
  _DrawExtraRows(&context, m, n);
  SelectCurrentFontOutOfDC(dc);
}

void CTqColorLegendOverlay::DrawLeftAligned(CDC* dc) {
  const int n = _ColorCount();
  if (n == 0) return;
  CTqLanguageScope language;
  CTqScaledFontScope font(this, kFontScale);
  CTqDCStateScope state(dc);
  // The origin first: finding it may measure legends stacked before this one,
  // which selects the chart font and takes it out again.
  CLocalPlotContext context = _ContextOf(dc);
  SelectCurrentFontIntoDC(dc);
  const SMeasures m = _Measures(dc);
  _DrawHeading(&context, m);

  const float* v = m_pPalette->GetValues();
  const COLORREF* colours = m_pPalette->GetRgbData();
  const CString key = GetAnnotationKey();
  const CString below = TqChartLoadString(2459, "Below ");
  // c is where the second column starts. The top value v[n - 1] is left out of the loop because it
  // appears only in that second column.
  int c = TextWidth(dc, below);
  for (int k = 0; k + 1 < n; ++k) c = std::max(c, TextWidth(dc, FormatValue(key, v[k])));
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  for (int r = 0; r < n; ++r) {
    _DrawBox(&context, m, r, colours[n - 1 - r]);
    const int y = _RowY(m, r);
    if (r == n - 1) {
      DrawTextA(&context, m.x0, y, below);
      // Three blanks take the place of " - ", since the bottom row has no lower bound to join.
      DrawTextA(&context, m.x0 + c, y, FormatValue("   " + key, v[0]));
    } else {
      DrawTextA(&context, m.x0, y, FormatValue(key, v[n - 2 - r]));
      DrawTextA(&context, m.x0 + c, y, FormatValue(" - " + key, v[n - 1 - r]));
    }
  }
  _DrawExtraRows(&context, m, n);
  SelectCurrentFontOutOfDC(dc);
}

void CTqColorLegendOverlay::_DrawRightAlignedRamp(CDC* dc) {
  const int n = _ColorCount();
  if (n == 0) return;
  CTqLanguageScope language;
  CTqScaledFontScope font(this, kFontScale);
  CTqDCStateScope state(dc);
  // The origin first: finding it may measure legends stacked before this one,
  // which selects the chart font and takes it out again.
  CLocalPlotContext context = _ContextOf(dc);
  SelectCurrentFontIntoDC(dc);
  const SMeasures m = _Measures(dc);
  _DrawHeading(&context, m);

  const COLORREF* colours = m_pPalette->GetRgbData();
  const float* v = m_pPalette->GetValues();
  const int width = 2 * m.a;
  // The ramp takes the place of the n box rows, so the extra rows can still be placed at row n.
  // Four colours with a = 18 and b = 21 give 84 - 3.6, cut to 80.
  const int height = static_cast<int>(m.b * n - 0.2 * m.a);
  const int top = m.headingHeight + static_cast<int>(0.3 * m.a);
  CPen framePen(PS_SOLID, 0, static_cast<COLORREF>(m_boxFrameColor));
  if (width > 0 && height > 0) {
    // Rows t of the ramp, top down, blend from the top colour to colour 0.
    auto paint = [&](CTqImage& band, int first, int rows) {
      for (int t = first; t < first + rows; ++t) {
        // mk is the row's fractional palette index, n - 1 at the top and 0 at the bottom. With n =
        // 4 and height 61, row 10 gives mk = 2.5, so k = 3, j = 2 and f = 0.5, an even mix of
        // colours 2 and 3. The last row gives k = j = 0 and f = 1, which is colour 0 itself. A
        // height of 1 is handled apart to avoid dividing by zero.
        const double mk = height > 1 ? (n - 1) * (1.0 - static_cast<double>(t) / (height - 1)) : n - 1;
        const int k = static_cast<int>(std::ceil(mk));
        const int j = std::max(k - 1, 0);
        const double f = mk - k + 1;
        const COLORREF low = colours[j], high = colours[k];
        const BYTE red = static_cast<BYTE>((1 - f) * GetRValue(low) + f * GetRValue(high));
        const BYTE green = static_cast<BYTE>((1 - f) * GetGValue(low) + f * GetGValue(high));
        const BYTE blue = static_cast<BYTE>((1 - f) * GetBValue(low) + f * GetBValue(high));
        BYTE* row = TqBandRow(band, first, t);
        for (int x = 0; x < width; ++x) {
          // Pixels are three bytes in the order blue, green, red, as in a 24-bit Windows bitmap.
          row[3 * x] = blue;
          row[3 * x + 1] = green;
          row[3 * x + 2] = red;
        }
      }
      return true;
    };
    // A band of rows at a time: a poster's ramp may hold more pixels than one bitmap.
    CTqImage settings;
    settings.SetDrawColorType(CTqImage::CopyColors);
    // The origin is added by hand here, whereas DrawRectangle below gets it through the context.
    TqDrawRasterBands(dc, settings, context.originX, context.originY + top, width, height, 0, 0, 0, paint);
    CPen* oldPen = dc->SelectObject(&framePen);
    // A hollow brush keeps the frame's rectangle from painting over the ramp.
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    DrawRectangle(&context, 0, top, width, top + height);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }

  if (n > 1) {
    const CString key = GetAnnotationKey();
    int w1 = 0, w2 = 0;
    _WidthOfTextColumns(dc, w1, w2);
    CPen* oldPen = dc->SelectObject(&framePen);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    const int labelX = w2 + static_cast<int>(std::floor(1.4 * width));
    for (int i = 1; i < n; ++i) {
      // Ticks sit halfway between two pure colours, where the blend crosses from one interval to
      // the next. With n = 4 and height 61 they fall at 10, 30 and 50 below top and are labelled
      // v[2], v[1] and v[0].
      const int y = static_cast<int>((i - 0.5) * height / (n - 1)) + top;
      DrawLine(&context, width, y, static_cast<int>(1.3 * width), y);
      // Moving up by half a box height roughly centres the label on its tick, because the text is
      // aligned by its top.
      DrawTextA(&context, labelX, y - m.a / 2, FormatValue(key, v[n - 1 - i]));
    }
    dc->SelectObject(oldPen);
  }
  _DrawExtraRows(&context, m, n);
  SelectCurrentFontOutOfDC(dc);
}
