#include "TqManualAxis.h"

#include <cmath>

#include "TqPixelMath.h"

CTqManualAxis::~CTqManualAxis() = default;

void CTqManualAxis::SetIntervals(double interval, int minorIntervals) {
  if (interval > 0.0) m_interval = interval;
  if (minorIntervals > 0) m_minorIntervals = minorIntervals;
}

void CTqManualAxis::GetIntervals(double& interval, int& minorIntervals) const {
  interval = m_interval;
  minorIntervals = m_minorIntervals;
}

void CTqManualAxis::ChangeMinMax(double min, double max, int chars, int decimals) {
  CTqBaseAxis::ChangeMinMax(min, max, chars, decimals);
  // Enough decimals to write the interval (at most 10).
  double e = m_interval - std::floor(m_interval);
  int k = 0;
  while (e > 0.0 && k < 10) {
    e *= 10.0;
    ++k;
    e -= std::floor(e);
  }
  if (m_labelDecimals < k) m_labelDecimals = k;
}

void CTqManualAxis::ChangeScale(int, int) {
  const double f = GetLengthConvFactor();
  double step = m_interval;
  double first = std::ceil(f * m_min / step);
  double last = std::floor(f * m_max / step);
  int n = TqTruncToInt(last - first);
  if (n > 1000) {
    // At most about 1000 intervals: a wider step.
    step = (n / 1000.0) * m_interval;
    first = std::ceil(f * m_min / step);
    last = std::floor(f * m_max / step);
    n = TqTruncToInt(last - first);
  }
  if (n <= 0) {
    // At most one multiple of the step inside the range (also none, when the
    // step is wider than the range): one interval from end to end, so that
    // the ends still get their tics and labels.
    m_ticIntervals = 1;
    m_firstTic = f * m_min;
    m_lastTic = f * m_max;
    m_ticStep = f * (m_max - m_min);
    m_minorTicCount = 0;
    m_minorTicStep = 0.0;
    return;
  }
  m_ticStep = step;
  m_ticIntervals = n;
  m_firstTic = first * step;
  m_lastTic = last * step;
  m_minorTicCount = m_minorIntervals;
  m_minorTicStep = step / m_minorIntervals;
}

void CTqManualAxis::DrawHorizontalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight,
                                       int majorTicLength, int minorTicLength, int drawUnits) {
  if (DrawHorizontalAxisCustomTics(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength,
                                   drawUnits))
    return;
  DrawHorizontalValueAxis(dc, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits, true);
}

void CTqManualAxis::DrawVerticalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight,
                                     int majorTicLength, int minorTicLength, int drawUnits) {
  if (DrawVerticalAxisCustomTics(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength,
                                 drawUnits))
    return;
  DrawVerticalValueAxis(dc, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits, true, true);
}
