// Drawing of CTqBaseAxis: tic marks, tic labels, unit text and axis label,
// grid lines and caller-given (custom) tics. All lengths are device pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TqBaseAxis.h"
#include "TqPixelMath.h"
#include "platform/gdi/DC.h"

namespace {

// Loops that step by a minor tic stop here at the latest: a step far below
// the values' precision would otherwise not advance.
constexpr int kMaxMinorSteps = 100000;

// Takes its argument by value, so the caller's string stays as it was. NumberToText pads with
// blanks up to m_labelChars; left in place, they would shift a centred label and widen its
// measured extent.
CString Trimmed(CString text) {
  text.TrimLeft();
  text.TrimRight();
  return text;
}

}  // namespace

// ---- Entry points ----

int CTqBaseAxis::Draw(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                      int minorTicLength, int drawUnits) {
  // Returns 0 when nothing was drawn: no device context, no font, or a font that could not be
  // created. These exits come before the dc is changed, so there is nothing to restore.
  if (!dc || !m_font) return 0;
  // The magnification goes into a copy, so m_font keeps its unscaled height and repeated drawing
  // does not compound it. The new font must be selected before the axis methods run, since they
  // measure texts with it.
  LOGFONTA lf = *m_font;
  lf.lfHeight = TqTruncToInt(lf.lfHeight * m_magnification);
  CFont font;
  if (!font.CreatePointFontIndirect(&lf, dc)) return 0;
  CFont* oldFont = dc->SelectObject(&font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  // The vertical bit is tested before the axis type, so a vertical time axis takes the value path
  // rather than a clock or calendar one.
  if (m_flags & 1) {
    DrawVerticalAxis(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits);
  } else if (m_axisType == E_AXIS_TIME_AXIS) {
    // The cases rest on the numeric values of the enum, so renumbering it would change which
    // method runs. A value outside 1 to 5 draws nothing, yet Draw still returns 1.
    switch (static_cast<int>(GetTimeAxisType())) {
      case 1:
        DrawTimeAxis(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits);
        break;
      case 2:
        DrawMonthAxis(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits);
        break;
      case 3:
        DrawYearAxis(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits);
        break;
      case 4:
        DrawDecadeAxis(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits);
        break;
      case 5:
        DrawCenturyAxis(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits);
        break;
      default:
        break;
    }
  } else {
    DrawHorizontalAxis(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits);
  }
  dc->SetBkMode(oldMode);
  // The font must leave the dc before it is deleted; GDI does not delete an object that is still
  // selected.
  dc->SelectObject(oldFont);
  font.DeleteObject();
  return 1;
}

void CTqBaseAxis::DrawGridAxis(CDC* dc, RECT area) {
  if (!dc || !m_drawGrid) return;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  if (m_flags & 1)
    DrawVerGridAxis(dc, area);
  else
    DrawHorGridAxis(dc, area);
  dc->SetBkMode(oldMode);
}

// ---- Label texts ----

CString CTqBaseAxis::NumberToText(double value) {
  CString text;
  // Width and precision come from the arguments. With m_labelChars 6, m_labelDecimals 1 and
  // m_ticDecimals 2, the value 1.5 becomes two blanks and 1.50. Taking the larger precision keeps
  // tics of a fine step from rounding to the same text.
  text.Format("%*.*f", m_labelChars, std::max(m_labelDecimals, m_ticDecimals), value);
  return text;
}

CString CTqBaseAxis::NumberToScientificText(double value) {
  CString text;
  text.Format("%*.*e", m_labelChars, m_labelDecimals, static_cast<double>(static_cast<float>(value)));
  // Leading zeros of the exponent go; one digit stays (1e+05 -> 1e+5).
  const int p = text.Find('e', 1);
  // The length test demands the e, its sign and two digits, so the last digit survives: 1e+00 ends
  // as 1e+0. Removal comes after padding, so the text may end shorter than m_labelChars.
  if (p > 0) {
    while (text.GetLength() >= p + 4 && text[p + 2] == '0') text.Delete(p + 2, 1);
  }
  return text;
}

// ---- Tic helpers ----

double CTqBaseAxis::TicValue(int i) const {
  // Index i counts in drawing order. With tics from 0 to 10 and step 2, i = 1 gives 2, or 8 when
  // the descending bit is set. Multiplying instead of adding up keeps rounding errors from growing
  // along the axis.
  return (m_flags & 2) ? m_lastTic - i * m_ticStep : m_firstTic + i * m_ticStep;
}

int CTqBaseAxis::TicPosition(double displayValue) const {
  // Tics are held in display units, while the position methods take world values. With a factor of
  // 1000, the tic 2500 is placed at world value 2.5.
  const double world = displayValue / GetLengthConvFactor();
  return (m_flags & 1) ? NumberToPosV(world) : NumberToPosH(world);
}

// A tic from the axis line outward (away from the plotting area).
void CTqBaseAxis::DrawTic(CDC* dc, int position, int length) {
  // Device y grows downward, so outward means down or left for the standard location and up or
  // right for the other one.
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  if (m_flags & 1) {
    dc->MoveTo(m_start.x, position);
    dc->LineTo(standard ? m_start.x - length : m_start.x + length, position);
  } else {
    dc->MoveTo(position, m_start.y);
    dc->LineTo(position, standard ? m_start.y + length : m_start.y - length);
  }
}

// Minor tics after major tic i, unless it is the last one in drawing order.
void CTqBaseAxis::DrawMinorTicsAfter(CDC* dc, int i, int minorTicLength) {
  // The count is the number of parts a major interval is split into: 5 gives four tics, as the
  // fifth would fall on the next major tic. Counts of 0 and 1 give none.
  if (m_minorTicCount <= 1) return;
  // Minor tics run toward higher values in both directions, so the major tic to leave out is the
  // highest one: index 0 when descending, m_ticIntervals when ascending.
  const bool last = (m_flags & 2) ? i == 0 : i == m_ticIntervals;
  if (last) return;
  const double t = TicValue(i);
  for (int j = 1; j < m_minorTicCount; ++j) DrawTic(dc, TicPosition(t + j * m_minorTicStep), minorTicLength);
}

void CTqBaseAxis::DrawMinorTicsBeyondEnds(CDC* dc, int minorTicLength) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative steps.
  if (!(m_minorTicStep > 0.0)) return;
  const double f = GetLengthConvFactor();
  for (int k = 1; k < kMaxMinorSteps; ++k) {
    const double v = m_firstTic - k * m_minorTicStep;
    // The range is in world units and is scaled to compare with the tic values. The test is
    // strict, so no tic falls on the axis end: with first tic 2, minor step 0.5, factor 1 and
    // m_min 0.8, tics appear at 1.5 and 1.0.
    if (!(v > f * m_min)) break;
    DrawTic(dc, TicPosition(v), minorTicLength);
  }
  for (int k = 1; k < kMaxMinorSteps; ++k) {
    const double v = m_lastTic + k * m_minorTicStep;
    if (!(v < f * m_max)) break;
    DrawTic(dc, TicPosition(v), minorTicLength);
  }
}

// Minor tics at value + r, value + 2r, ... below limit, r the power of ten of
// value. Values of 0 or below have no power of ten and get none.
void CTqBaseAxis::DrawDecadeMinorTics(CDC* dc, double value, double limit, int minorTicLength) {
  if (!(value > 0.0) || !std::isfinite(value)) return;
  // For value 20, log10 is about 1.3 and r is 10, so with limit 100 the tics are 30, 40 and so on
  // up to 90.
  const double r = std::pow(10.0, std::floor(std::log10(value)));
  // For the smallest denormal values the power underflows to 0, and the loop would then stay on
  // one spot.
  if (!(r > 0.0) || !std::isfinite(r)) return;
  const double f = GetLengthConvFactor();
  for (int j = 1; j < kMaxMinorSteps; ++j) {
    const double v = value + j * r;
    if (!(v < limit)) break;
    const double world = v / f;
    DrawTic(dc, (m_flags & 1) ? NumberToPosV(world) : NumberToPosH(world), minorTicLength);
  }
}

// ---- Value axes ----

void CTqBaseAxis::DrawHorizontalAxis(CDC* dc, int, int charWidth, int charHeight, int majorTicLength,
                                     int minorTicLength, int drawUnits) {
  DrawHorizontalValueAxis(dc, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits, false);
}

void CTqBaseAxis::DrawHorizontalValueAxis(CDC* dc, int charWidth, int charHeight, int majorTicLength,
                                          int minorTicLength, int drawUnits, bool skipCrowded) {
  dc->SetTextAlign(TA_CENTER | TA_TOP);
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  // Text hangs down from y, so the row above the axis must also subtract a text height. With
  // m_start.y 300, tic length 10 and text height 16, y is 315 or 269; both leave half a tic length
  // between tic and text.
  const int y = standard ? TqTruncToInt(m_start.y + 1.5 * majorTicLength)
                         : TqTruncToInt(m_start.y - charHeight - 1.5 * majorTicLength);
  const int gap = skipCrowded ? dc->GetTextExtent(CString("XX")).cx : 0;
  int lastX = 0;
  int previousWidth = 0;
  for (int i = 0; i <= m_ticIntervals; ++i) {
    const double t = TicValue(i);
    const int x = TicPosition(t);
    DrawTic(dc, x, majorTicLength);
    const CString text = Trimmed(NumberToText(t));
    if (skipCrowded) {
      const int width = dc->GetTextExtent(text).cx;
      // Centred texts meet halfway, so the distance must cover half of both widths plus the gap.
      // Widths 30 and 40 with gap 12 need 47 pixels. The first label is written in any case.
      if (i == 0 || std::abs(x - lastX) >= gap + (width + previousWidth) / 2) {
        dc->TextOut(x, y, text);
        // Moves only with a written label, so a run of crowded tics is measured from the last
        // visible text.
        lastX = x;
      }
      previousWidth = width;
    } else {
      dc->TextOut(x, y, text);
    }
    DrawMinorTicsAfter(dc, i, minorTicLength);
  }
  // Must follow the label loop, because it changes the text alignment that the labels depend on.
  DrawHorizontalAxisUnit(dc, charWidth, charHeight, majorTicLength, drawUnits);
  DrawMinorTicsBeyondEnds(dc, minorTicLength);
}

void CTqBaseAxis::DrawHorizontalAxisUnit(CDC* dc, int, int charHeight, int majorTicLength, int drawUnits) {
  if (!drawUnits) return;
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  // One text height beyond the tic labels: with the axis at 300, text height 16 and tic length 10,
  // the row starts at 331 where the labels start at 315.
  const int y = standard ? TqTruncToInt(m_start.y + charHeight + 1.5 * majorTicLength)
                         : TqTruncToInt(m_start.y - 2 * charHeight - 1.5 * majorTicLength);
  // The text [] stands for no unit and is not written.
  if (m_unit != "[]") {
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut((m_flags & 2) ? m_start.x : m_end.x, y, m_unit);
  }
  if (!m_label.IsEmpty()) {
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->TextOut((m_start.x + m_end.x) / 2, y, m_label);
  }
}

void CTqBaseAxis::DrawVerticalAxis(CDC* dc, int, int charWidth, int charHeight, int majorTicLength,
                                   int minorTicLength, int drawUnits) {
  DrawVerticalValueAxis(dc, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits, false, true);
}

void CTqBaseAxis::DrawVerticalValueAxis(CDC* dc, int charWidth, int charHeight, int majorTicLength,
                                        int minorTicLength, int drawUnits, bool skipCrowded,
                                        bool scientific) {
  TEXTMETRICA tm{};
  dc->GetTextMetrics(&tm);
  // Labels are placed by their baseline. Lowering it by half the ascent centres the digits on the
  // tic: an ascent of 14 puts the baseline 7 pixels below it.
  const int a = tm.tmAscent / 2;
  dc->SetTextAlign(TA_RIGHT | TA_BASELINE);
  const bool useScientific = scientific && m_scientific;
  auto label = [&](double t) { return useScientific ? NumberToScientificText(t) : NumberToText(t); };
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  int w = 0;
  // Labels are right-aligned on both sides. Left of the axis they grow away from it, but on the
  // other side the right edge must lie a full column width out, so the widest label has to be
  // known before any is written.
  if (!standard) {
    for (int i = 0; i <= m_ticIntervals; ++i) {
      // The subclasses measure the column with the plain number text.
      const double t = TicValue(i);
      const CString text = skipCrowded ? NumberToText(t) : label(t);
      w = std::max(w, static_cast<int>(dc->GetTextExtent(text).cx));
    }
  }
  const int g = HiMetric2DevPoints(dc, 76);
  // With the axis at 100, tic length 8, gap 3 and widest label 40, the right edge is 89 or 151. In
  // the second case the widest text begins at 111, just clear of the tic and gap.
  const int x = standard ? m_start.x - majorTicLength - g : m_start.x + majorTicLength + g + w;
  int lastY = 0;
  for (int i = 0; i <= m_ticIntervals; ++i) {
    const double t = TicValue(i);
    const int y = TicPosition(t);
    DrawTic(dc, y, majorTicLength);
    const CString text = label(t);
    bool write = true;
    // A label needs one and a half text heights from the last written one, 24 pixels for a height
    // of 16.
    if (skipCrowded && i > 0) write = 1.5 * dc->GetTextExtent(text).cy <= std::abs(y - lastY);
    if (write) {
      dc->ExtTextOut(x, y + a, 0, nullptr, text, nullptr);
      lastY = y;
    }
    DrawMinorTicsAfter(dc, i, minorTicLength);
  }
  DrawVerticalAxisUnit(dc, charWidth, charHeight, drawUnits);
  DrawMinorTicsBeyondEnds(dc, minorTicLength);
}

void CTqBaseAxis::DrawVerticalAxisUnit(CDC* dc, int charWidth, int charHeight, int drawUnits) {
  if (!drawUnits) return;
  // The label column is estimated in characters rather than measured. With 6 and 2, k is 8, and at
  // 7 pixels per character the unit is anchored 63 pixels from the axis.
  const int k = m_labelChars + m_labelDecimals;
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  if (m_unit != "[]") {
    const int y =
        (m_flags & 2) ? TqTruncToInt(m_end.y + 0.7 * charHeight) : TqTruncToInt(m_start.y - 0.7 * charHeight);
    if (standard) {
      dc->SetTextAlign(TA_LEFT | TA_BASELINE);
      dc->TextOut(m_start.x - (k + 1) * charWidth, y, m_unit);
    } else {
      dc->SetTextAlign(TA_RIGHT | TA_BASELINE);
      dc->TextOut(m_end.x + (k + 1) * charWidth, y, m_unit);
    }
  }
  if (!m_label.IsEmpty() && m_font) {
    LOGFONTA lf = *m_font;
    // Escapement counts tenths of a degree, so the label reads upward. GDI's default graphics mode
    // expects orientation to have the same value.
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfHeight = TqTruncToInt(lf.lfHeight * m_magnification);
    CFont rotated;
    if (!rotated.CreatePointFontIndirect(&lf, dc)) return;
    CFont* old = dc->SelectObject(&rotated);
    const int y = (m_start.y + m_end.y) / 2;
    if (standard) {
      // In text turned this way the bottom faces right. Bottom alignment therefore keeps the whole
      // label left of x, and top alignment in the other branch keeps it right of x, both away from
      // the tic labels.
      dc->SetTextAlign(TA_CENTER | TA_BOTTOM);
      dc->TextOut(TqTruncToInt(m_start.x - (k + 1.5) * charWidth), y, m_label);
    } else {
      dc->SetTextAlign(TA_CENTER | TA_TOP);
      dc->TextOut(TqTruncToInt(m_end.x + (k + 1.5) * charWidth), y, m_label);
    }
    dc->SelectObject(old);
    rotated.DeleteObject();
  }
}

// ---- Grid ----

void CTqBaseAxis::DrawHorGridAxis(CDC* dc, RECT area) {
  // Calendar periods differ in length, so their lines cannot come from a constant tic step and are
  // walked period by period.
  if (m_axisType == E_AXIS_TIME_AXIS && GetTimeAxisType() != E_NORMAL_TIME_AXIS)
    return DrawCalendarGrid(dc, area);
  for (int i = 0; i <= m_ticIntervals; ++i) {
    const int x = TicPosition(TicValue(i));
    dc->MoveTo(x, area.top);
    dc->LineTo(x, area.bottom);
  }
}

void CTqBaseAxis::DrawVerGridAxis(CDC* dc, RECT area) {
  for (int i = 0; i <= m_ticIntervals; ++i) {
    const int y = TicPosition(TicValue(i));
    dc->MoveTo(area.left, y);
    dc->LineTo(area.right, y);
  }
}

// ---- Custom tics ----

int CTqBaseAxis::DrawHorizontalAxisCustomTics(CDC* dc, int, int charWidth, int charHeight, int majorTicLength,
                                              int minorTicLength, int drawUnits) {
  // A result of 0 tells the caller that nothing was drawn and the dc is unchanged.
  if (!AreCustomTicsUsed()) return 0;
  dc->SetTextAlign(TA_CENTER | TA_TOP);
  const double f = GetLengthConvFactor();
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  const int y = standard ? TqTruncToInt(m_start.y + 1.5 * majorTicLength)
                         : TqTruncToInt(m_start.y - charHeight - 1.5 * majorTicLength);
  const int gap = dc->GetTextExtent(CString("XX")).cx;
  int lastX = m_start.x;
  int previousWidth = 0;
  for (int k = 0; k < m_customTicCount; ++k) {
    const double v = m_customTics[k];
    if (!(m_min <= v && v <= m_max)) continue;
    const int x = NumberToPosH(v / f);
    DrawTic(dc, x, majorTicLength);
    // Scientific notation is honoured here, whereas DrawHorizontalValueAxis writes plain numbers.
    const CString text = Trimmed(m_scientific ? NumberToScientificText(v) : NumberToText(v));
    const int width = dc->GetTextExtent(text).cx;
    if (k == 0 || std::abs(x - lastX) >= gap + (width + previousWidth) / 2) {
      dc->TextOut(x, y, text);
      lastX = x;
    }
    previousWidth = width;
    // Minor tics stop at the next custom tic or at the axis end, whichever is lower. With tics 10
    // and 100 and m_max 50, the tics after 10 are 20, 30 and 40. This relies on m_customTics
    // ascending; a lower successor yields no minor tics.
    const double limit = k + 1 < m_customTicCount ? std::min(m_max, m_customTics[k + 1]) : m_max;
    DrawDecadeMinorTics(dc, v, limit, minorTicLength);
  }
  DrawHorizontalAxisUnit(dc, charWidth, charHeight, majorTicLength, drawUnits);
  return 1;
}

int CTqBaseAxis::DrawVerticalAxisCustomTics(CDC* dc, int, int charWidth, int charHeight, int majorTicLength,
                                            int minorTicLength, int drawUnits) {
  if (!AreCustomTicsUsed()) return 0;
  TEXTMETRICA tm{};
  dc->GetTextMetrics(&tm);
  const int a = tm.tmAscent / 2;
  dc->SetTextAlign(TA_RIGHT | TA_BASELINE);
  const double f = GetLengthConvFactor();
  auto label = [&](double v) { return m_scientific ? NumberToScientificText(v) : NumberToText(v); };
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  int w = 0;
  if (!standard) {
    for (int k = 0; k < m_customTicCount; ++k) {
      const double v = m_customTics[k];
      // Only tics that will be drawn count toward the column width, so a long label outside the
      // range does not push the others outward.
      if (m_min <= v && v <= m_max) w = std::max(w, static_cast<int>(dc->GetTextExtent(label(v)).cx));
    }
  }
  const int g = HiMetric2DevPoints(dc, 76);
  const int x = standard ? m_start.x - majorTicLength - g : m_start.x + majorTicLength + g + w;
  int lastY = m_start.y;
  for (int k = 0; k < m_customTicCount; ++k) {
    const double v = m_customTics[k];
    if (!(m_min <= v && v <= m_max)) continue;
    const int y = NumberToPosV(v / f);
    DrawTic(dc, y, majorTicLength);
    const CString text = label(v);
    if (k == 0 || 1.5 * dc->GetTextExtent(text).cy <= std::abs(y - lastY)) {
      dc->ExtTextOut(x, y + a, 0, nullptr, text, nullptr);
      lastY = y;
    }
    const double limit = k + 1 < m_customTicCount ? std::min(m_max, m_customTics[k + 1]) : m_max;
    DrawDecadeMinorTics(dc, v, limit, minorTicLength);
  }
  DrawVerticalAxisUnit(dc, charWidth, charHeight, drawUnits);
  return 1;
}

int CTqBaseAxis::DrawHorGridAxisCustomTics(CDC* dc, RECT area) {
  if (!AreCustomTicsUsed()) return 0;
  const double f = GetLengthConvFactor();
  for (int k = 0; k < m_customTicCount; ++k) {
    const double v = m_customTics[k];
    // The same range test as for the custom tics, so each grid line meets a drawn tic. NaN fails
    // it too.
    if (!(m_min <= v && v <= m_max)) continue;
    const int x = NumberToPosH(v / f);
    dc->MoveTo(x, area.top);
    dc->LineTo(x, area.bottom);
  }
  return 1;
}

int CTqBaseAxis::DrawVerGridAxisCustomTics(CDC* dc, RECT area) {
  if (!AreCustomTicsUsed()) return 0;
  const double f = GetLengthConvFactor();
  for (int k = 0; k < m_customTicCount; ++k) {
    const double v = m_customTics[k];
    if (!(m_min <= v && v <= m_max)) continue;
    const int y = NumberToPosV(v / f);
    dc->MoveTo(area.left, y);
    dc->LineTo(area.right, y);
  }
  return 1;
}
