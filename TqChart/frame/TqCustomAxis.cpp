/*
 * Places values on an axis through a converter: the distance between the converted value and the
 * converted minimum, times a pixel scale, is the offset the base class turns into a position.
 * Reading a pixel runs the same path backwards. ChangeAxisSize derives the scales from the range
 * and converter of that moment, so both must be in place before it runs. Drawing tries custom tics
 * first and otherwise uses the inherited drawing.
 */
#include "TqCustomAxis.h"

#include "TqConvert.h"

CTqCustomAxis::~CTqCustomAxis() = default;

void CTqCustomAxis::SetConvertObject(CTqConvert* convert) {
  m_convert = convert;
  if (!convert || !convert->AreCustomTicsUsed()) return;
  // The converter needs the range before it is asked for tics, so the axis's minimum and maximum
  // must be set before this method is called.
  convert->SetMinMax(m_min, m_max);
  int count = 0, limit = 0;
  double* tics = convert->GetCustomTics(count, limit);
  if (tics) {
    SetPrimaryTics(tics, count, limit);
    return;
  }
  // The converter offers custom tics but has none: the decades of the range.
  double* decades = GetDefaultTics(count);
  // The decades array is released here after use, while an array from the converter is left alone.
  // GetDefaultTics sets the count anew; limit stays as GetCustomTics left it.
  SetPrimaryTics(decades, count, limit);
  delete[] decades;
}

void CTqCustomAxis::ChangeAxisSize(POINT start, POINT end) {
  if (!m_convert) return CTqBaseAxis::ChangeAxisSize(start, end);
  m_start = start;
  m_end = end;
  const double span = Convert(m_max) - Convert(m_min);
  // Pixels per converted unit: with a log10 converter, a range of 1 to 1000 and 300 pixels, the
  // span is 3 and the scale 100, so value 10 lies 100 pixels from the start.
  m_scaleX = (end.x - start.x) / span;
  m_scaleY = (end.y - start.y) / span;
}

void CTqCustomAxis::ChangeMinMax(double min, double max, int chars, int decimals) {
  CTqBaseAxis::ChangeMinMax(min, max, chars, decimals);
}

double CTqCustomAxis::GetValue(double pixel) const {
  if (!m_convert) return CTqBaseAxis::GetValue(pixel);
  // The offset is added in converted units, so InvConvert must come last.
  return InvConvert(Convert(m_min) + OffsetOfPixel(pixel));
}
double CTqCustomAxis::GetValue(int pixel) const { return GetValue(static_cast<double>(pixel)); }

double CTqCustomAxis::Convert(double value) const { return m_convert ? m_convert->Convert(value) : value; }
double CTqCustomAxis::InvConvert(double value) const {
  return m_convert ? m_convert->InvConvert(value) : value;
}

int CTqCustomAxis::NumberToPosH(double value) const {
  if (!m_convert) return CTqBaseAxis::NumberToPosH(value);
  return PosHFromOffset((Convert(value) - Convert(m_min)) * m_scaleX);
}
int CTqCustomAxis::NumberToPosV(double value) const {
  if (!m_convert) return CTqBaseAxis::NumberToPosV(value);
  return PosVFromOffset((Convert(value) - Convert(m_min)) * m_scaleY);
}
double CTqCustomAxis::NumberToDecimalPosH(double value) const {
  if (!m_convert) return CTqBaseAxis::NumberToDecimalPosH(value);
  return DecimalPosHFromOffset((Convert(value) - Convert(m_min)) * m_scaleX);
}
double CTqCustomAxis::NumberToDecimalPosV(double value) const {
  if (!m_convert) return CTqBaseAxis::NumberToDecimalPosV(value);
  return DecimalPosVFromOffset((Convert(value) - Convert(m_min)) * m_scaleY);
}

void CTqCustomAxis::DrawHorizontalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight,
                                       int majorTicLength, int minorTicLength, int drawUnits) {
  // A nonzero result means the custom tics were drawn, and the value axis is skipped.
  if (DrawHorizontalAxisCustomTics(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength,
                                   drawUnits))
    return;
  DrawHorizontalValueAxis(dc, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits, true);
}

void CTqCustomAxis::DrawVerticalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight,
                                     int majorTicLength, int minorTicLength, int drawUnits) {
  if (DrawVerticalAxisCustomTics(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength,
                                 drawUnits))
    return;
  // A custom axis writes the plain number text.
  DrawVerticalValueAxis(dc, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits, true, false);
}

void CTqCustomAxis::DrawHorGridAxis(CDC* dc, RECT area) {
  if (!DrawHorGridAxisCustomTics(dc, area)) CTqBaseAxis::DrawHorGridAxis(dc, area);
}

void CTqCustomAxis::DrawVerGridAxis(CDC* dc, RECT area) {
  if (!DrawVerGridAxisCustomTics(dc, area)) CTqBaseAxis::DrawVerGridAxis(dc, area);
}
