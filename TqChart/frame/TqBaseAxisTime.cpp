// Time axes of CTqBaseAxis: values are seconds after m_startTime. The type
// (normal, month, year, decade, century) follows from the range; a normal
// time axis steps by whole seconds, minutes, hours or days.
#include <cmath>
#include <cstdlib>
#include <functional>

#include "TqBaseAxis.h"
#include "TqChart/foundation/TqDateTimeSpacing.h"
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqPixelMath.h"
#include "platform/gdi/DC.h"

namespace {

// A pattern of the string table, or its built-in text when the table lacks it.
CString TimePattern(UINT id, const char* fallback) {
  CString pattern;
  // An empty entry counts as missing, as it would otherwise give blank labels.
  if (!pattern.LoadString(id) || pattern.IsEmpty()) pattern = fallback;
  return pattern;
}

CString Trimmed(CString text) {
  text.TrimLeft();
  text.TrimRight();
  return text;
}

}  // namespace

CTqChartDef::ETimeAxisType CTqBaseAxis::GetTimeAxisType() {
  const CTqDateTimeSpacing spacing(m_startTime, m_min, m_max, 0);
  const CTqDateTime start = spacing.GetStartDateTime();
  const CTqDateTime end = spacing.GetEndDateTime();
  // Calendar numbers are compared, not elapsed time. November 2019 to February 2020 gives y = 1
  // and m = 12 + 2 - 11 = 3, a month axis; 31 December to 1 January gives m = 1 and stays a normal
  // time axis.
  const int y = end.GetYear() - start.GetYear();
  const int m = 12 * y + end.GetMonth() - start.GetMonth();
  // The tests run from the longest span down and depend on that order: above 200 years centuries,
  // 21 to 200 decades, 2 to 20 years. What reaches the month test spans at most one change of
  // year.
  if (y > 200) return E_CENTURY_AXIS;
  if (y > 20) return E_DECADE_AXIS;
  if (y >= 2) return E_YEAR_AXIS;
  if (m > 1) return E_MONTH_AXIS;
  return E_NORMAL_TIME_AXIS;
}

namespace {

// The stages of the time tic search: candidate steps in seconds and whether
// a stage also needs more pixels than steps.
struct TqTimeStage {
  // Points into a table owned by the caller, which must outlive the search. Steps ascend, so the
  // first one accepted is the finest that fits.
  const double* steps;
  int count;
  bool pixelPerStep;
};

}  // namespace

// Shared by both tic choices: finds the step, sets the tics and returns the
// step (0 when one interval runs from end to end).
static double ChooseTimeStep(const TqTimeStage* stages, int stageCount, double range, int pixels, int width,
                             int& exponent) {
  // A step fits when its labels, each width pixels wide, take less than the axis. For a range of
  // 3600 s, 600 pixels and width 50, step 300 needs exactly 600 and fails, while step 600 needs
  // 300 and is taken.
  auto accepted = [&](double step, bool pixelPerStep) {
    const double h = std::floor(range / step);
    // Without pixels the strict comparisons below would refuse even a step longer than the range,
    // so that case is accepted here.
    if ((width == 0 || h == 0) && pixels == 0) return true;
    // Matters when width is 0: the width test alone would then pass for any positive pixel count,
    // however many tics shared a pixel.
    if (pixelPerStep && !(pixels > h)) return false;
    return pixels > width * h;
  };
  for (int s = 0; s < stageCount; ++s)
    for (int k = 0; k < stages[s].count; ++k)
      if (accepted(stages[s].steps[k], stages[s].pixelPerStep)) return stages[s].steps[k];
  // Days: 1, 2, 5 x 10^p.
  static const double kMantissas[] = {1.0, 2.0, 5.0};
  // Writes the caller's exponent only when no stage step fits. Exponent 1 with mantissa 2 means 20
  // days. The range must be finite: with NaN or infinity neither exit test would come true, which
  // is why the callers check it first.
  for (exponent = 0;; ++exponent) {
    for (double mantissa : kMantissas) {
      const double step = mantissa * std::pow(10.0, exponent) * 86400.0;
      // A step beyond every range ends the search (h is 0).
      if (accepted(step, false) || std::floor(range / step) == 0) return step;
    }
  }
}

int CTqBaseAxis::PlaceTimeTics(double step) {
  const double range = m_max - m_min;
  int n = 0;
  if (step > 0.0 && std::floor(range / step) != 0) {
    // Tics lie on whole multiples of the step inside the range, counted from m_startTime. For 100
    // to 1000 s and step 300, first is 1 and last is 3, giving two intervals from 300 to 900.
    const double first = std::ceil(m_min / step);
    const double last = std::floor(m_max / step);
    n = TqTruncToInt(last - first);
    // A step shorter than the range may still hit it only once: 100 to 500 s with step 300 has a
    // single multiple, 300, and falls through to the end-to-end interval.
    if (n > 0) {
      m_ticStep = step;
      m_ticIntervals = n;
      m_firstTic = first * step;
      m_lastTic = last * step;
      return n;
    }
  }
  // Also reached with step 0, which the callers pass for a range that is not finite. The minor
  // tics are cleared here, and the result 0 makes the callers skip their own choice of them.
  m_ticIntervals = 1;
  m_ticStep = range;
  m_firstTic = m_min;
  m_lastTic = m_max;
  m_minorTicCount = 0;
  m_minorTicStep = 0;
  return 0;
}

void CTqBaseAxis::ChangeTimeSecScale(int labelWidth) {
  static const double kSeconds[] = {1, 2, 5, 10, 15, 20, 30};
  static const double kMinutes[] = {60, 120, 300, 600, 900, 1200, 1800};
  static const double kHours[] = {3600, 7200, 10800, 14400, 21600, 43200};
  const TqTimeStage stages[] = {{kSeconds, 7, false}, {kMinutes, 7, true}, {kHours, 6, false}};
  const double range = m_max - m_min;
  const int pixels = m_end.x - m_start.x;
  // Reset first, because ChooseTimeStep touches it only when it reaches the steps of whole days.
  m_ticExponent = 0;
  const double step =
      std::isfinite(range) ? ChooseTimeStep(stages, 3, range, pixels, labelWidth, m_ticExponent) : 0.0;
  const int n = PlaceTimeTics(step);
  if (n <= 0) return;
  // Average pixels between major tics. The early return above guarantees that n is not 0.
  const int q = std::abs(GetPosition(m_lastTic) - GetPosition(m_firstTic)) / n;
  const int u = m_minorTicSpacing;
  int c = 5, b = 10;
  // Rounded to whole seconds so that the comparisons below do not depend on floating-point noise.
  const long s = std::lround(step);
  // These steps split evenly into 6 or 12 parts: a minute into 10 s or 5 s, an hour into 10 or 5
  // minutes, a day into 4 or 2 hours. Four hours split into 8 half hours; the default is 5 or 10
  // parts.
  if (s == 60 || s == 120 || s == 3600 || s == 7200 || s == 21600 || s == 43200 || s == 86400 ||
      s == 172800) {
    c = 6;
    b = 12;
  } else if (s == 240 || s == 14400) {
    c = 8;
    b = 8;
  }
  int count = 1;
  // Later tests override earlier ones, and each keeps a minor interval above 2 * u pixels. With u
  // = 3, q = 40 and c = 5, the limits 12, 24 and 30 are passed but 60 is not, so count is 5 and
  // each part is 8 pixels.
  if (q > 4 * u) count = 2;
  if (q > 8 * u) count = 4;
  if (q > 2 * c * u) count = c;
  if (q > 2 * b * u) count = b;
  m_minorTicCount = count;
  if (q != 0) m_minorTicStep = step / count;
}

void CTqBaseAxis::ChangeTimeMinScale(int labelWidth) {
  static const double kSeconds[] = {1, 2, 5, 10, 15, 20, 30};
  static const double kHours[] = {3600, 7200, 10800, 14400, 21600, 43200};
  const TqTimeStage stages[] = {{kSeconds, 7, true}, {kHours, 6, false}};
  const double range = m_max - m_min;
  const int pixels = m_end.x - m_start.x;
  m_ticExponent = 0;
  const double step =
      std::isfinite(range) ? ChooseTimeStep(stages, 2, range, pixels, labelWidth, m_ticExponent) : 0.0;
  const int n = PlaceTimeTics(step);
  if (n <= 0) return;
  const int q = std::abs(GetPosition(m_lastTic) - GetPosition(m_firstTic)) / n;
  const int u = m_minorTicSpacing;
  int count = 1;
  if (q > 4 * u) count = 2;
  // Each limit is twice u times its count, so a minor interval stays above 2 * u pixels. With u =
  // 3 and q = 40 the limit 36 is passed and 72 is not, giving 6 parts.
  if (q > 8 * u) count = 4;
  if (q > 12 * u) count = 6;
  if (q > 24 * u) count = 12;
  m_minorTicCount = count;
  if (q != 0) m_minorTicStep = step / count;
}

CString CTqBaseAxis::TimeToText(double seconds, int wholeMinutes) {
  // The span is built from days, hence the division. With m_startTime at midnight, 5400 s is
  // 0.0625 days and reads 01:30 with the built-in pattern.
  const CTqDateTime when = m_startTime + CTqDateTimeSpan(seconds / 86400.0);
  return wholeMinutes ? when.Format(TimePattern(2454, "%H:%M")) : when.Format(TimePattern(2455, "%H:%M:%S"));
}

CString CTqBaseAxis::DateToText(double seconds, int year, int* outYear) {
  const CTqDateTime when = m_startTime + CTqDateTimeSpan(seconds / 86400.0);
  // The year is dropped from the text when it equals the one passed in. That argument is a copy,
  // so a caller may hand the same variable to year and outYear, as DrawTimeAxis does.
  const int y = when.GetYear();
  if (outYear) *outYear = y;
  return y == year ? when.Format(TimePattern(2452, "%m-%d")) : when.Format(TimePattern(2451, "%Y-%m-%d"));
}

void CTqBaseAxis::DrawTimeAxis(CDC* dc, int, int, int charHeight, int majorTicLength, int minorTicLength,
                               int drawUnits) {
  dc->SetTextAlign(TA_CENTER | TA_TOP);
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  const int g = standard ? majorTicLength : -majorTicLength;
  const int gm = standard ? minorTicLength : -minorTicLength;
  const double step = m_ticStep;
  // The step counts as whole minutes when it is within a ten-thousandth of the nearest one. Step
  // 300 qualifies; step 90 is compared with 120, misses by a third and keeps its seconds in the
  // labels. The zero test protects the division.
  const int wholeMinutes =
      step != 0.0 && std::fabs(step - TqTruncToInt(step / 60.0 + 0.5) * 60.0) / step < 0.0001 ? 1 : 0;
  const int y1 = standard ? TqTruncToInt(m_start.y + 1.5 * g)
                          : TqTruncToInt(m_start.y - charHeight - 1.5 * majorTicLength);
  // On the far side g is already negative, so adding it moves the row up. With the axis at 300,
  // text height 16 and tic length 10, dates start at 253 and clock times at 269.
  const int y2 = standard ? TqTruncToInt(m_start.y + charHeight + 1.5 * g)
                          : TqTruncToInt(m_start.y - 2 * charHeight + 1.5 * g);
  auto tic = [&](double t, int length) {
    const int x = NumberToPosH(t);
    dc->MoveTo(x, m_start.y);
    dc->LineTo(x, m_start.y + length);
  };
  // A start text that contains no date, and year 0, make the first tic show its full date.
  CString previousDate = "Blank";
  int previousYear = 0;
  const bool descending = (m_flags & 2) != 0;
  for (int i = 0; i <= m_ticIntervals; ++i) {
    const double t = descending ? m_lastTic - i * step : m_firstTic + i * step;
    const int x = NumberToPosH(t);
    tic(t, g);
    dc->TextOut(x, y1, Trimmed(TimeToText(t, wholeMinutes)));
    if (m_dateDrawing) {
      const CString date = DateToText(t, previousYear, &previousYear);
      // A search rather than a comparison, since the year drops out after the first label: a
      // second tic on 2021-12-31 yields 12-31, which is found in the full date and not repeated.
      if (previousDate.Find(date) < 0) {
        dc->TextOut(x, y2, date);
        previousDate = date;
      }
    }
    // Minor tics follow each major tic upward in value, so the highest one is left out in either
    // direction.
    const bool last = descending ? i == 0 : i == m_ticIntervals;
    if (m_minorTicCount > 1 && !last)
      for (int j = 1; j < m_minorTicCount; ++j) tic(t + j * m_minorTicStep, gm);
  }
  // Comes after the labels because it changes the text alignment.
  DrawTimeAxisUnit(dc, charHeight, majorTicLength, drawUnits);
  // The step is 0 after PlaceTimeTics fell back to one interval. The bounded count ends the loops
  // even if a tiny step no longer changes the value.
  if (m_minorTicStep > 0.0) {
    for (int k = 1; k < 100000; ++k) {
      const double v = m_firstTic - k * m_minorTicStep;
      if (!(v > m_min)) break;
      tic(v, gm);
    }
    for (int k = 1; k < 100000; ++k) {
      const double v = m_lastTic + k * m_minorTicStep;
      if (!(v < m_max)) break;
      tic(v, gm);
    }
  }
}

void CTqBaseAxis::DrawTimeAxisUnit(CDC* dc, int charHeight, int majorTicLength, int drawUnits) {
  if (!drawUnits) return;
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  const int g = standard ? majorTicLength : -majorTicLength;
  // The unit and the label share the row beyond the last row of tic labels (the clock times, or
  // the dates beyond them), where the coordinate system keeps room for them; rows placed by tic lengths
  // would cross the dates, or leave that room, wherever a tic is shorter than half a line.
  const int rows = m_dateDrawing ? 2 : 1;
  // With the axis at 300, text height 16 and tic length 10, the row starts at 347 when dates are
  // drawn and at 331 when they are not.
  const int y = standard ? TqTruncToInt(m_start.y + rows * charHeight + 1.5 * g)
                         : TqTruncToInt(m_start.y - (rows + 1) * charHeight + 1.5 * g);
  if (m_unit != "[]") {
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut((m_flags & 2) ? m_start.x : m_end.x, y, m_unit);
  }
  if (!m_label.IsEmpty()) {
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->TextOut((m_start.x + m_end.x) / 2, y, m_label);
  }
}

namespace {

// Walks the calendar periods of a range: for each, the spacing at the period
// start (before it advances) and the start and end in seconds.
using TqPeriodVisit = std::function<void(const CTqDateTimeSpacing& at, double s1, double s2)>;

void WalkPeriods(const CTqDateTime& reference, double min, double max, CTqChartDef::ETimeAxisType type,
                 const TqPeriodVisit& visit) {
  CTqDateTimeSpacing spacing(reference, min, max, type == CTqChartDef::E_MONTH_AXIS ? 0 : 1);
  // Flooring may put the first period's start before min, so visitors must check positions
  // themselves before drawing.
  if (type == CTqChartDef::E_DECADE_AXIS) spacing.FloorDecade();
  if (type == CTqChartDef::E_CENTURY_AXIS) spacing.FloorCentury();
  const CTqDateTime end = spacing.GetEndDateTime();
  for (;;) {
    const CTqDateTime at = spacing.GetDateTime();
    // An invalid date ends the walk as well, so stepping past the calendar's limits cannot keep it
    // going.
    if (at.GetStatus() != CTqDateTime::valid || !(at < end)) break;
    // The increments below change spacing in place, so the visitor gets a copy taken at the
    // period's start.
    const CTqDateTimeSpacing start(spacing);
    const double s1 = spacing.GetSeconds();
    switch (type) {
      case CTqChartDef::E_MONTH_AXIS:
        spacing.IncByMonth();
        break;
      case CTqChartDef::E_YEAR_AXIS:
        spacing.IncByYear();
        break;
      case CTqChartDef::E_DECADE_AXIS:
        spacing.IncByDecade();
        break;
      // Any type not named above advances by centuries, so callers must not pass the normal time
      // axis type.
      default:
        spacing.IncByCentury();
        break;
    }
    visit(start, s1, spacing.GetSeconds());
  }
}

// The label of a year, decade or century period ("1990 - 99" for a decade).
CString PeriodLabel(const CTqDateTimeSpacing& at, CTqChartDef::ETimeAxisType type) {
  CString text = at.GetDateTime().Format("%Y");
  if (type == CTqChartDef::E_DECADE_AXIS || type == CTqChartDef::E_CENTURY_AXIS) {
    const CString last =
        (type == CTqChartDef::E_DECADE_AXIS ? at.GetCeilOfDecade() : at.GetCeilOfCentury()).Format("%Y");
    // Only the last two digits of the closing year are added, so 1900 with a closing year of 1999
    // reads 1900 - 99.
    text += " - " + last.Right(2);
  }
  return text;
}

// Raises filter to 2, 3 or 4 when text is at least 1, 2 or 3 periods wide.
void RaiseFilter(CDC* dc, const CString& text, int width, int& filter) {
  // The filter only grows, so over many calls the widest label relative to its period decides. An
  // extent of 50 over periods of 20 pixels passes 20 and 40 but not 60, giving 3, so labels come
  // 60 pixels apart. Without a dc the extent is 0.
  const int extent = dc ? static_cast<int>(dc->GetTextExtent(text).cx) : 0;
  if (extent >= width && filter < 2) filter = 2;
  if (extent >= 2 * width && filter < 3) filter = 3;
  if (extent >= 3 * width && filter < 4) filter = 4;
}

}  // namespace

void CTqBaseAxis::GetDateFilterMM(CDC* dc, int& useShortNames, int& filter) const {
  // Both results are set before the null check, so the caller gets usable defaults without a dc.
  useShortNames = 0;
  filter = 1;
  if (!dc) return;
  WalkPeriods(m_startTime, m_min, m_max, E_MONTH_AXIS,
              [&](const CTqDateTimeSpacing& at, double s1, double s2) {
                // Labels stand at mid-period, so a period whose middle is outside the axis gets no
                // label and must not influence the choice.
                if (!IsInside((s1 + s2) / 2)) return;
                const int w = NumberToPosH(s2) - NumberToPosH(s1);
                const CTqDateTime date = at.GetDateTime();
                // One full name that does not fit its month switches the whole axis to short
                // names. The filter is therefore measured with the short name, and with the year,
                // which shares the month's width in the second row.
                if (dc->GetTextExtent(date.Format("%B")).cx >= w) useShortNames = 1;
                RaiseFilter(dc, date.Format("%b"), w, filter);
                RaiseFilter(dc, date.Format("%Y"), w, filter);
              });
}

// Measures the same PeriodLabel text that DrawCalendarAxis writes, so the filter matches what
// appears.
void CTqBaseAxis::GetDateFilterYY(CDC* dc, int& filter) const {
  filter = 1;
  if (!dc) return;
  WalkPeriods(m_startTime, m_min, m_max, E_YEAR_AXIS,
              [&](const CTqDateTimeSpacing& at, double s1, double s2) {
                if (IsInside((s1 + s2) / 2))
                  RaiseFilter(dc, PeriodLabel(at, E_YEAR_AXIS), NumberToPosH(s2) - NumberToPosH(s1), filter);
              });
}

void CTqBaseAxis::GetDateFilterDecade(CDC* dc, int& filter) const {
  filter = 1;
  if (!dc) return;
  WalkPeriods(
      m_startTime, m_min, m_max, E_DECADE_AXIS, [&](const CTqDateTimeSpacing& at, double s1, double s2) {
        if (IsInside((s1 + s2) / 2))
          RaiseFilter(dc, PeriodLabel(at, E_DECADE_AXIS), NumberToPosH(s2) - NumberToPosH(s1), filter);
      });
}

void CTqBaseAxis::GetDateFilterCentury(CDC* dc, int& filter) const {
  filter = 1;
  if (!dc) return;
  WalkPeriods(
      m_startTime, m_min, m_max, E_CENTURY_AXIS, [&](const CTqDateTimeSpacing& at, double s1, double s2) {
        if (IsInside((s1 + s2) / 2))
          RaiseFilter(dc, PeriodLabel(at, E_CENTURY_AXIS), NumberToPosH(s2) - NumberToPosH(s1), filter);
      });
}

// This and the next three methods only fix the period type; line height and character width are
// not used on calendar axes.
void CTqBaseAxis::DrawMonthAxis(CDC* dc, int, int, int charHeight, int majorTicLength, int minorTicLength,
                                int drawUnits) {
  DrawCalendarAxis(dc, E_MONTH_AXIS, charHeight, majorTicLength, minorTicLength, drawUnits);
}

void CTqBaseAxis::DrawYearAxis(CDC* dc, int, int, int charHeight, int majorTicLength, int minorTicLength,
                               int drawUnits) {
  DrawCalendarAxis(dc, E_YEAR_AXIS, charHeight, majorTicLength, minorTicLength, drawUnits);
}

void CTqBaseAxis::DrawDecadeAxis(CDC* dc, int, int, int charHeight, int majorTicLength, int minorTicLength,
                                 int drawUnits) {
  DrawCalendarAxis(dc, E_DECADE_AXIS, charHeight, majorTicLength, minorTicLength, drawUnits);
}

void CTqBaseAxis::DrawCenturyAxis(CDC* dc, int, int, int charHeight, int majorTicLength, int minorTicLength,
                                  int drawUnits) {
  DrawCalendarAxis(dc, E_CENTURY_AXIS, charHeight, majorTicLength, minorTicLength, drawUnits);
}

void CTqBaseAxis::DrawCalendarAxis(CDC* dc, ETimeAxisType type, int charHeight, int majorTicLength,
                                   int minorTicLength, int drawUnits) {
  dc->SetTextAlign(TA_CENTER | TA_TOP);
  const bool standard = m_location == E_AXIS_LOCATION_STANDARD;
  const int sign = standard ? 1 : -1;
  const int y1 = standard ? TqTruncToInt(m_start.y + 1.5 * majorTicLength)
                          : TqTruncToInt(m_start.y - charHeight - 1.5 * majorTicLength);
  const int y2 = standard ? TqTruncToInt(m_start.y + charHeight + 1.5 * majorTicLength)
                          : TqTruncToInt(m_start.y - 2 * charHeight - 1.5 * majorTicLength);

  // Needs the axis font already selected in dc, as Draw does, because the choice rests on measured
  // text widths.
  int filter = 1, useShortNames = 0;
  switch (type) {
    case E_MONTH_AXIS:
      GetDateFilterMM(dc, useShortNames, filter);
      break;
    case E_YEAR_AXIS:
      GetDateFilterYY(dc, filter);
      break;
    case E_DECADE_AXIS:
      GetDateFilterDecade(dc, filter);
      break;
    default:
      GetDateFilterCentury(dc, filter);
      break;
  }

  // Pixels of the minor unit, from the pixels of 100 days.
  const int q = NumberToPosH(8640000.0) - NumberToPosH(0.0);
  double p = q / 100.0;
  // The minor unit is a day, month, year or decade for the month, year, decade and century axis,
  // taken as 1, 30, 365 or 3650 days. With q = 150 a day is 1.5 pixels and a month 45.
  if (type == E_YEAR_AXIS) p = q * 30 / 100.0;
  if (type == E_DECADE_AXIS) p = q * 365 / 100.0;
  if (type == E_CENTURY_AXIS) p = q * 3650 / 100.0;
  const int t = TqTruncToInt(HiMetric2DevPoints(dc, 100) * LogicalInch2PhysicalInch(dc, 1000) / 1000.0);
  // Minor tics appear only when one unit is wider than the threshold converted for this dc;
  // otherwise they would merge into a block.
  const bool drawMinor = p > t;
  // Major tics double in length beside minor ones so they stay distinct. The text rows do not move
  // with them; labels stand at mid-period, not at the tics.
  const int majorLength = sign * majorTicLength * (drawMinor ? 2 : 1);
  auto tic = [&](double s, int length) {
    const int x = NumberToPosH(s);
    dc->MoveTo(x, m_start.y);
    dc->LineTo(x, m_start.y + length);
  };

  int labelled = 0;
  WalkPeriods(m_startTime, m_min, m_max, type, [&](const CTqDateTimeSpacing& at, double s1, double s2) {
    if (IsInside(s1)) tic(s1, majorLength);
    if (drawMinor) {
      if (type == E_MONTH_AXIS) {
        // Starts at 1 and stops before s2, since both ends carry major tics: a month of 31 days
        // gets 30 day tics.
        for (int d = 1; s1 + d * 86400.0 < s2; ++d)
          if (IsInside(s1 + d * 86400.0)) tic(s1 + d * 86400.0, sign * minorTicLength);
      } else {
        // Works on a copy, because the label code below still needs the period's start.
        CTqDateTimeSpacing unit(at);
        for (int guard = 0; guard < 1000; ++guard) {
          if (type == E_YEAR_AXIS)
            unit.IncByMonth();
          else if (type == E_DECADE_AXIS)
            unit.IncByYear();
          else
            unit.IncByDecade();
          if (unit.GetDateTime().GetStatus() != CTqDateTime::valid) break;
          const double s = unit.GetSeconds();
          if (!(s < s2)) break;
          if (IsInside(s)) tic(s, sign * minorTicLength);
        }
      }
    }
    if (!m_dateDrawing) return;
    // Labels name the period, not its boundary, hence the middle. Periods with a hidden middle
    // return before the counter moves.
    const double mid = (s1 + s2) / 2;
    if (!IsInside(mid)) return;
    // Counts only periods with a visible middle, so the first of them is labelled; with filter 3
    // the labels fall on periods 0, 3 and 6.
    if (labelled % filter == 0) {
      const int x = NumberToPosH(mid);
      if (type == E_MONTH_AXIS) {
        const CTqDateTime date = at.GetDateTime();
        dc->TextOut(x, y1, date.Format(useShortNames ? "%b" : "%B"));
        dc->TextOut(x, y2, date.Format("%Y"));
      } else {
        dc->TextOut(x, y1, PeriodLabel(at, type));
      }
    }
    ++labelled;
  });
  DrawTimeAxisUnit(dc, charHeight, majorTicLength, drawUnits);
}

void CTqBaseAxis::DrawCalendarGrid(CDC* dc, RECT area) {
  WalkPeriods(m_startTime, m_min, m_max, GetTimeAxisType(),
              [&](const CTqDateTimeSpacing&, double s1, double) {
                // Lines stand at the period starts where DrawCalendarAxis puts its major tics. The
                // first period may begin before the axis and is then skipped.
                if (!IsInside(s1)) return;
                const int x = NumberToPosH(s1);
                dc->MoveTo(x, area.top);
                dc->LineTo(x, area.bottom);
              });
}
