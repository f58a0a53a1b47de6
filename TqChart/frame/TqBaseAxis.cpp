/*
 * Maps world values linearly to pixels along one horizontal or vertical segment, and picks round
 * tic steps whose labels fit on it. Create stores the range with its lower end first and keeps the
 * direction in a flag bit, which the mapping functions read to decide the end they measure from.
 * The order of calls matters: SetFont sets the minor tic spacing, ChangeAxisSize derives the scale
 * from range and segment, and ChangeZoom then chooses the tics using both. Custom tics are held in
 * an array the axis owns, and a count of those inside the range decides whether they apply.
 */
#include "TqBaseAxis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "TqPixelMath.h"
#include "platform/gdi/DC.h"

namespace {

constexpr int kHorizontalMask = 339;  // 1 | 2 | 16 | 64 | 256
constexpr int kVerticalMask = 684;    // 4 | 8 | 32 | 128 | 512

// The fewest decimals, at least `from`, that write a and b as two numbers ("-0"
// and "0" read as one); `from` for equal values. Past 20 decimals the range is
// one for scientific labels.
int DecimalsApart(double a, double b, int from) {
  // Infinities and NaN are turned away here because no number of decimals would tell them apart.
  // For 1.24 and 1.26 from 0, both read "1" without decimals, then "1.2" and "1.3", so the result
  // is 1.
  if (!(a != b) || !std::isfinite(a) || !std::isfinite(b)) return from;
  // Large enough for any finite double: up to 309 digits before the point, a sign, the point, at
  // most 19 decimals and the terminator.
  char ta[400], tb[400];
  for (int d = std::max(from, 0); d < 20; ++d) {
    std::snprintf(ta, sizeof ta, "%.*f", d, a);
    std::snprintf(tb, sizeof tb, "%.*f", d, b);
    if (std::strtod(ta, nullptr) != std::strtod(tb, nullptr)) return d;
  }
  return std::max(from, 20);
}

}  // namespace

CTqBaseAxis::CTqBaseAxis(float magnification) : m_magnification(magnification) {}

CTqBaseAxis::CTqBaseAxis(const CTqBaseAxis& other) { *this = other; }

CTqBaseAxis& CTqBaseAxis::operator=(const CTqBaseAxis& other) {
  if (this == &other) return *this;
  // The new array is filled before the old one is deleted, so a failed allocation leaves this axis
  // as it was. The copy constructor also comes through here, with m_customTics still null from its
  // initializer.
  double* tics = nullptr;
  if (other.m_customTics && other.m_customTicCount > 0) {
    tics = new double[other.m_customTicCount];
    std::copy(other.m_customTics, other.m_customTics + other.m_customTicCount, tics);
  }
  delete[] m_customTics;
  m_scientific = other.m_scientific;
  m_axisType = other.m_axisType;
  // Only the pointer is copied: both axes then refer to the same font record, which must outlive
  // them.
  m_font = other.m_font;
  m_magnification = other.m_magnification;
  m_drawGrid = other.m_drawGrid;
  m_unit = other.m_unit;
  m_label = other.m_label;
  m_labelChars = other.m_labelChars;
  m_labelDecimals = other.m_labelDecimals;
  m_ticDecimals = other.m_ticDecimals;
  m_min = other.m_min;
  m_max = other.m_max;
  m_firstTic = other.m_firstTic;
  m_lastTic = other.m_lastTic;
  m_ticExponent = other.m_ticExponent;
  m_ticStep = other.m_ticStep;
  m_minorTicStep = other.m_minorTicStep;
  m_ticIntervals = other.m_ticIntervals;
  m_minorTicCount = other.m_minorTicCount;
  m_flags = other.m_flags;
  m_location = other.m_location;
  m_start = other.m_start;
  m_end = other.m_end;
  m_scaleX = other.m_scaleX;
  m_scaleY = other.m_scaleY;
  m_dateDrawing = other.m_dateDrawing;
  m_minorTicSpacing = other.m_minorTicSpacing;
  m_startTime = other.m_startTime;
  m_reserved = other.m_reserved;
  m_unitConvFactor = other.m_unitConvFactor;
  m_cellConvFactor = other.m_cellConvFactor;
  m_customTics = tics;
  m_customTicCount = tics ? other.m_customTicCount : 0;
  m_primaryTicLimit = other.m_primaryTicLimit;
  return *this;
}

CTqBaseAxis::~CTqBaseAxis() { delete[] m_customTics; }

bool CTqBaseAxis::IsHorizontalType(int type) {
  // The last test clears the lowest set bit, so just a single type passes: 16 is accepted, while 3
  // (1 | 2) lies within the mask but is refused.
  return type != 0 && (type & kHorizontalMask) == type && (type & (type - 1)) == 0;
}

bool CTqBaseAxis::IsVerticalType(int type) {
  return type != 0 && (type & kVerticalMask) == type && (type & (type - 1)) == 0;
}

// ---- Creation and layout ----

void CTqBaseAxis::Create(EAxisType type, const CString& unit, double min, double max, int chars, int decimals,
                         EAxisLocation location, POINT, POINT, LOGFONTA* font, int, int) {
  // The two points and the character sizes are ignored, so the axis has no usable scale or tics
  // until ChangeAxisSize and ChangeZoom have run.
  m_label.Empty();
  m_unit = "[" + unit + "]";
  m_drawGrid = 1;
  m_axisType = type;
  m_location = location;
  m_dateDrawing = 0;
  // From here on m_min is the lower end even on a descending axis; bit 1 alone remembers that the
  // caller gave the ends in reverse.
  if (min > max) {
    m_flags |= 2;
    std::swap(min, max);
  }
  m_min = min;
  m_max = max;
  m_labelChars = chars;
  m_labelDecimals = decimals;
  if (type == E_AXIS_VALUE_AXIS_Y || type == E_AXIS_VALUE_AXIS_LOGY || type == E_AXIS_VALUE_AXIS_CUSTOMY ||
      type == E_AXIS_VALUE_AXIS_MANUAL_Y)
    m_flags |= 1;
  m_font = font;
}

void CTqBaseAxis::Create(const CString& unit, double min, double max, int chars, int decimals,
                         EAxisLocation location, int vertical, POINT, POINT, LOGFONTA* font, int, int) {
  m_label.Empty();
  m_unit = "[" + unit + "]";
  m_drawGrid = 1;
  m_location = location;
  m_dateDrawing = 0;
  if (vertical) m_flags |= 1;
  m_axisType = (m_flags & 1) ? E_AXIS_VALUE_AXIS_Y : E_AXIS_VALUE_AXIS_X;
  if (min > max) {
    m_flags |= 2;
    std::swap(min, max);
  }
  m_min = min;
  m_max = max;
  m_labelChars = chars;
  m_labelDecimals = decimals;
  m_font = font;
}

void CTqBaseAxis::SetScale(double scale) { ((m_flags & 1) ? m_scaleY : m_scaleX) = scale; }

double CTqBaseAxis::GetScale() const { return (m_flags & 1) ? m_scaleY : m_scaleX; }

void CTqBaseAxis::ChangeAxisSize(POINT start, POINT end) {
  // A zero pixel length would make the scale infinite.
  if ((m_flags & 1) && start.y == end.y) end.y = start.y + 1;
  if (!(m_flags & 1) && start.x == end.x) end.x = start.x + 1;
  m_start = start;
  m_end = end;
  const double range = m_max - m_min;
  // Both scales are computed, but the mapping uses the one for the axis direction. A range of 0 to
  // 10 over x = 100 to 600 gives 50 pixels per world unit.
  m_scaleX = (end.x - start.x) / range;
  m_scaleY = (end.y - start.y) / range;
}

void CTqBaseAxis::ChangeZoom(int charHeight, int charWidth) {
  // Room for one label in pixels: its characters and decimals plus four more character widths. A
  // vertical axis is instead limited by two character heights per label.
  const int labelWidth = charWidth * (m_labelChars + m_labelDecimals + 4);
  if (!(m_flags & 1) && m_axisType == E_AXIS_TIME_AXIS)
    ChangeTimeSecScale(labelWidth);
  else
    ChangeScale(labelWidth, 2 * charHeight);
}

// Works in display units. Take a range of 0 to 37 on 300 horizontal pixels with labels 40 wide and
// a length factor of 1: steps 1 and 2 need 37 * 40 and 18 * 40 pixels, too many, while step 5
// needs 7 * 40 = 280 and is taken.
void CTqBaseAxis::ChangeScale(int labelWidth, int labelHeight) {
  const double f = GetLengthConvFactor();
  const double span = f * (m_max - m_min);
  const double r = std::fabs(span);
  // One interval from end to end: for an empty or unbounded range (the
  // decade search below would not end) and when no step fits.
  auto singleInterval = [&]() {
    m_ticIntervals = 1;
    m_ticStep = span;
    m_firstTic = f * m_min;
    m_lastTic = f * m_max;
    m_minorTicCount = 0;
    m_minorTicStep = 0;
    m_ticDecimals = DecimalsApart(m_firstTic, m_lastTic, m_labelDecimals);
  };
  // Written as a negated comparison so that a NaN range is caught as well.
  if (!(r > 0.0) || !std::isfinite(r)) return singleInterval();

  int e = 0;
  // Finds e with r between 10^e and 10^(e+1): 37 gives 1, and 0.05 gives -2.
  for (double v = r; v >= 10.0; v /= 10.0) ++e;
  for (double v = r; v < 1.0; v *= 10.0) --e;

  const bool vertical = (m_flags & 1) != 0;
  const int pixels = vertical ? m_end.y - m_start.y : m_end.x - m_start.x;
  const int extent = vertical ? labelHeight : labelWidth;

  // Candidates 1, 2, 5 x 10^p from 10^(e-1) upward; the first whose labels fit.
  static const double kMantissas[] = {1.0, 2.0, 5.0};
  int p = e - 1;
  double step = 0.0;
  int n = 0;
  for (;; ++p) {
    bool accepted = false;
    for (double mantissa : kMantissas) {
      step = mantissa * std::pow(10.0, p);
      n = TqTruncToInt(span / step);
      // n reaching 0 ends the search for any pixel length (a negative length
      // would otherwise never fit).
      if (static_cast<double>(n) * extent < pixels || ((extent == 0 || n == 0) && pixels == 0) || n == 0) {
        accepted = true;
        break;
      }
    }
    if (accepted) break;
  }
  m_ticExponent = p;
  m_ticIntervals = n;
  // Even the smallest step that could fit is longer than the whole range, so only the two ends get
  // tics.
  if (n == 0) return singleInterval();

  m_ticStep = step;
  // A step of 1, 2 or 5 x 10^p: -p decimals write every multiple of it apart.
  m_ticDecimals = p < 0 ? -p : 0;
  // The outer tics are the multiples of the step just inside the range: 0 to 37 with step 5 runs
  // from 0 to 35, which is 7 intervals.
  const double first = std::ceil(f * m_min / step);
  const double last = std::floor(f * m_max / step);
  n = TqTruncToInt(last - first);
  // The range holds a single multiple of the step, which makes no interval: 3 to 9 with step 5
  // contains only 5. Leaving here also keeps the division by n below from dividing by zero.
  if (n == 0) return singleInterval();
  m_ticIntervals = n;
  m_firstTic = first * step;
  m_lastTic = last * step;

  // Pixels per major interval. Tic values are divided by f because GetPosition expects world
  // values. In the example of 0 to 37, 284 pixels over 7 intervals give 40.
  const int q = std::abs(GetPosition(m_lastTic / f) - GetPosition(m_firstTic / f)) / n;
  const int u = m_minorTicSpacing;
  int count = 1;
  // Later tests override earlier ones, so the order must stay ascending. With q = 40 and u = 3 the
  // limits are 12, 24, 30 and 60, which gives 5 minor parts, each 1 unit long for a step of 5.
  if (q > 4 * u) count = 2;
  if (q > 8 * u) count = 4;
  if (q > 10 * u) count = 5;
  if (q > 20 * u) count = 10;
  m_minorTicCount = count;
  if (q != 0) m_minorTicStep = step / count;
}

void CTqBaseAxis::SetDrawGrid(int drawGrid) { m_drawGrid = drawGrid; }

int CTqBaseAxis::GetDrawGrid() const { return m_drawGrid; }

// Changes only the range, direction and label size. Scale and tics still belong to the old range
// until ChangeAxisSize and then ChangeZoom are called.
void CTqBaseAxis::ChangeMinMax(double min, double max, int chars, int decimals) {
  if (min > max) {
    m_flags |= 2;
    m_min = max;
    m_max = min;
  } else {
    m_flags &= ~2;
    m_min = min;
    m_max = max;
  }
  m_labelChars = chars;
  m_labelDecimals = decimals;
}

CTqChartDef::EAxisLocation CTqBaseAxis::GetLocation() { return m_location; }

// ---- Mapping ----

int CTqBaseAxis::GetPosition(double value) const {
  return (m_flags & 1) ? NumberToPosV(value) : NumberToPosH(value);
}

double CTqBaseAxis::GetDecimalPosition(double value) const {
  return (m_flags & 1) ? NumberToDecimalPosV(value) : NumberToDecimalPosH(value);
}

double CTqBaseAxis::GetValue(double p) const { return m_min + OffsetOfPixel(p); }

double CTqBaseAxis::OffsetOfPixel(double p) const {
  // Bit 0 is vertical and bit 1 descending. An ascending vertical axis has its low end at m_end.y,
  // because y grows downwards. With x from 100 to 600 at 50 pixels per unit, pixel 200 lies 2
  // units from the low end when ascending and 8 when descending.
  switch (m_flags & 3) {
    case 0:
      return (p - m_start.x) / m_scaleX;
    case 1:
      return -(p - m_end.y) / m_scaleY;
    case 2:
      return (m_end.x - p) / m_scaleX;
    default:
      return -(m_start.y - p) / m_scaleY;
  }
}

double CTqBaseAxis::GetValue(int pixel) const { return GetValue(static_cast<double>(pixel)); }

double CTqBaseAxis::Convert(double value) const { return value; }
double CTqBaseAxis::InvConvert(double value) const { return value; }

void CTqBaseAxis::WorldCoordsToCell(double& value) const { value /= m_cellConvFactor; }
void CTqBaseAxis::CellToWorldCoords(double& value) const { value *= m_cellConvFactor; }

int CTqBaseAxis::PosHFromOffset(double d) const {
  // The offset is rounded, not the position: int() truncates toward zero.
  const int k = TqTruncToInt(d + 0.5);
  // Subtracting the same k mirrors the ascending axis exactly: an offset of 2.5 becomes 3, giving
  // m_start.x + 3 or m_end.x - 3. Rounding the position instead would turn 600 - 2.5 into 598
  // rather than 597.
  return (m_flags & 2) ? TqTruncToInt(static_cast<double>(m_end.x) - k)
                       : TqTruncToInt(static_cast<double>(m_start.x) + k);
}

int CTqBaseAxis::PosVFromOffset(double d) const {
  // Here the finished position is rounded, so a half pixel goes towards larger y in both
  // directions: 400 - 2.5 gives 398 and 100 + 2.5 gives 103.
  return (m_flags & 2) ? TqTruncToInt(m_start.y + d + 0.5) : TqTruncToInt(m_end.y - d + 0.5);
}

int CTqBaseAxis::NumberToPosH(double value) const { return PosHFromOffset((value - m_min) * m_scaleX); }

int CTqBaseAxis::NumberToPosV(double value) const { return PosVFromOffset((value - m_min) * m_scaleY); }

double CTqBaseAxis::DecimalPosHFromOffset(double d) const {
  return (m_flags & 2) ? m_end.x - d : m_start.x + d;
}

double CTqBaseAxis::DecimalPosVFromOffset(double d) const {
  return (m_flags & 2) ? m_start.y + d : m_end.y - d;
}

double CTqBaseAxis::NumberToDecimalPosH(double value) const {
  return DecimalPosHFromOffset((value - m_min) * m_scaleX);
}

double CTqBaseAxis::NumberToDecimalPosV(double value) const {
  return DecimalPosVFromOffset((value - m_min) * m_scaleY);
}

// ---- Texts, factors, settings ----

CTqChartDef::EAxisType CTqBaseAxis::GetAxisType() const { return m_axisType; }
void CTqBaseAxis::SetAxisType(EAxisType type) { m_axisType = type; }

// Any output pointer may be null when the caller does not need that value.
void CTqBaseAxis::GetAxisInfo(double* min, double* max, int* ascending, EAxisLocation* location,
                              int* horizontal) const {
  if (min) *min = m_min;
  if (max) *max = m_max;
  if (ascending) *ascending = (m_flags & 2) ? 0 : 1;
  if (location) *location = m_location;
  if (horizontal) *horizontal = (m_flags & 1) ? 0 : 1;
}

int CTqBaseAxis::GetUnitStrLen() const { return m_unit.GetLength(); }
void CTqBaseAxis::SetUnitStr(const CString& unit) { m_unit = "[" + unit + "]"; }
CString CTqBaseAxis::GetUnitStr() { return m_unit; }
CString CTqBaseAxis::GetAxisLabel() { return m_label; }
void CTqBaseAxis::SetAxisLabel(const CString& label) { m_label = label; }
// World values times this product are the display values written at the tics; dividing a tic value
// by it leads back to the world.
double CTqBaseAxis::GetLengthConvFactor() const { return m_cellConvFactor * m_unitConvFactor; }
double CTqBaseAxis::GetCellConvFactor() const { return m_cellConvFactor; }
void CTqBaseAxis::SetUnitConvFactor(double factor) { m_unitConvFactor = factor; }
void CTqBaseAxis::SetCellConvFactor(double factor) { m_cellConvFactor = factor; }
void CTqBaseAxis::SetDateDrawing(int dateDrawing) { m_dateDrawing = dateDrawing; }

void CTqBaseAxis::SetStartTime(const CTqDateTime* start) {
  if (start) m_startTime = *start;
}

// Keeps the pointer, not a copy, so the record must stay alive while the axis uses it. Call it
// before ChangeZoom, since the spacing set here decides how many minor tics fit; a null DC sets
// the spacing to 0.
void CTqBaseAxis::SetFont(LOGFONTA* font, CDC* dc) {
  m_font = font;
  m_minorTicSpacing = HiMetric2DevPoints(dc, 76);  // 0.76 mm
}

void CTqBaseAxis::SetMagnification(float magnification) { m_magnification = magnification; }

int CTqBaseAxis::HiMetric2DevPoints(CDC* dc, int hiMetric) const {
  if (!dc) return 0;
  SIZE size{TqTruncToInt(hiMetric * m_magnification), 0};
  const HDC attrib = dc->m_hAttribDC ? dc->m_hAttribDC : dc->m_hDC;
  // When printing in isotropic mode the size is wanted in logical units, which the mapping mode
  // scales to the device; otherwise device pixels are used.
  if (::GetMapMode(attrib) == MM_ISOTROPIC && dc->IsPrinting())
    dc->HIMETRICtoLP(&size);
  else
    dc->HIMETRICtoDP(&size);
  // A mapping mode may flip the sign of an extent, but only the length matters here.
  return std::abs(size.cx);
}

int CTqBaseAxis::LogicalInch2PhysicalInch(CDC* dc, int value) const {
  if (!dc) return value;
  const int size = dc->GetDeviceCaps(VERTSIZE);
  const int dpi = dc->GetDeviceCaps(LOGPIXELSY);
  // A device without a physical size (an empty bitmap) has no correction.
  if (size == 0 || dpi == 0) return value;
  // Ratio of the true vertical resolution to the nominal one. With 1080 pixels on 270 mm and a
  // nominal 96 per inch, the true figure is 101.6, the factor about 1.058, and a value of 100
  // becomes 105.
  const float factor = dc->GetDeviceCaps(VERTRES) * 25.4f / size / dpi;
  return TqTruncToInt(factor * value);
}

// ---- Custom and decade tics ----

void CTqBaseAxis::SetPrimaryTics(double* values, int count, int limit) {
  delete[] m_customTics;
  m_customTics = nullptr;
  m_customTicCount = 0;
  if (count > 0 && values) {
    m_customTics = new double[count];
    std::copy(values, values + count, m_customTics);
    m_customTicCount = count;
  } else {
    // An empty set is still a set: the limit decides whether it is used.
    m_customTics = new double[1];
  }
  m_primaryTicLimit = limit;
}

double* CTqBaseAxis::GetPrimaryTics(int& count, int& limit) const {
  // The returned array still belongs to the axis and is valid only until the tics are next
  // replaced; the caller must not free it.
  count = m_customTicCount;
  limit = m_primaryTicLimit;
  return m_customTics;
}

void CTqBaseAxis::SetPrimaryTicLimit(int limit) { m_primaryTicLimit = limit; }

double* CTqBaseAxis::GetDefaultTics(int& count) const {
  count = 0;
  // The decade search below needs a positive, bounded range.
  if (!(m_min > 0.0) || !(m_max > 0.0) || !std::isfinite(m_min) || !std::isfinite(m_max)) return nullptr;
  int i = 0;
  double v = m_min;
  while (v > 10.0) {
    v /= 10.0;
    ++i;
  }
  // With <= a low end that is a power of ten falls into the decade below, whose last tic is that
  // very value: a minimum of 1 gives i = -1 and the tics 0.2, 0.5 and 1.
  while (v <= 1.0) {
    v *= 10.0;
    --i;
  }
  int j = 0;
  v = m_max;
  while (v > 10.0) {
    v /= 10.0;
    ++j;
  }
  while (v < 1.0) {
    v *= 10.0;
    --j;
  }
  if (j < i) return nullptr;
  // Three tics for each decade from i to j. A range of 30 to 2000 has i = 1 and j = 3, hence 9
  // tics from 20 to 10000; the outer ones may lie outside the range, so callers have to check
  // them.
  count = 3 * (j - i) + 3;
  auto* tics = new double[count];
  int at = 0;
  for (int k = i; k <= j; ++k) {
    const double decade = std::pow(10.0, k);
    tics[at++] = 2.0 * decade;
    tics[at++] = 5.0 * decade;
    tics[at++] = 10.0 * decade;
  }
  return tics;
}

int CTqBaseAxis::IsInside(double value) const { return m_min <= value && value <= m_max ? 1 : 0; }

int CTqBaseAxis::AreCustomTicsUsed() const { return AreCustomTicsUsed(m_min, m_max); }

int CTqBaseAxis::AreCustomTicsUsed(double min, double max) const {
  if (!m_customTics) return 0;
  int inside = 0;
  // Both ends count as inside. Tics 1, 5 and 10 with a limit of 2 are used for a range of 0 to 6,
  // which holds two of them, but not for 2 to 6, which holds one.
  for (int k = 0; k < m_customTicCount; ++k)
    if (min <= m_customTics[k] && m_customTics[k] <= max) ++inside;
  return inside >= m_primaryTicLimit ? 1 : 0;
}

void CTqBaseAxis::GetLogFontCopy(LOGFONTA* font) const {
  // Without a font set the caller's record stays unchanged, so it should be initialised
  // beforehand.
  if (font && m_font) *font = *m_font;
}
