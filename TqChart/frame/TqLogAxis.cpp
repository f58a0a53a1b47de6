/*
 * Maps values to pixels through their base-10 logarithm, so that equal ratios take equal lengths.
 * Both Create overloads and ChangeMinMax first force the bounds above zero, then let the base
 * class store them. Create also installs decade tics, which the drawing methods try before falling
 * back to the ordinary value axis or grid. ChangeAxisSize sets the pixels per decade that the
 * NumberTo methods multiply by.
 */
#include "TqLogAxis.h"

#include <cmath>

namespace {

// A range bound of 0 or below has no logarithm: the minimum becomes 0.001,
// the maximum 100 times the minimum.
void PositiveRange(double& min, double& max) {
  // The minimum is settled first because the maximum may be derived from it: -5 and 0 become 0.001
  // and 0.1.
  if (min <= 0.0) min = 0.001;
  if (max <= 0.0) max = 100.0 * min;
}

}  // namespace

CTqLogAxis::~CTqLogAxis() = default;

void CTqLogAxis::InstallDecadeTics() {
  int count = 0;
  // The array belongs to this method, which frees it with delete[] once SetPrimaryTics has
  // returned.
  double* tics = GetDefaultTics(count);
  SetPrimaryTics(tics, count, 6);
  delete[] tics;
}

void CTqLogAxis::Create(EAxisType type, const CString& unit, double min, double max, int chars, int decimals,
                        EAxisLocation location, POINT start, POINT end, LOGFONTA* font, int charHeight,
                        int charWidth) {
  PositiveRange(min, max);
  CTqBaseAxis::Create(type, unit, min, max, chars, decimals, location, start, end, font, charHeight,
                      charWidth);
  // This follows the base Create because the default tics depend on the range stored there.
  InstallDecadeTics();
}

void CTqLogAxis::Create(const CString& unit, double min, double max, int chars, int decimals,
                        EAxisLocation location, int vertical, POINT start, POINT end, LOGFONTA* font,
                        int charHeight, int charWidth) {
  PositiveRange(min, max);
  CTqBaseAxis::Create(unit, min, max, chars, decimals, location, vertical, start, end, font, charHeight,
                      charWidth);
  InstallDecadeTics();
}

void CTqLogAxis::ChangeAxisSize(POINT start, POINT end) {
  m_start = start;
  m_end = end;
  // The scales are pixels per decade: 1 to 1000 spans 3 decades, so a width of 300 pixels gives
  // 100. An end above the start gives a negative vertical scale.
  const double decades = Convert(m_max) - Convert(m_min);
  m_scaleX = (end.x - start.x) / decades;
  m_scaleY = (end.y - start.y) / decades;
}

void CTqLogAxis::ChangeMinMax(double min, double max, int chars, int decimals) {
  PositiveRange(min, max);
  // The tics are not installed again here, unlike in Create.
  CTqBaseAxis::ChangeMinMax(min, max, chars, decimals);
}

// The pixel offset is added in log space and then raised to a power: with a minimum of 1, an
// offset of 2 decades gives 100.
double CTqLogAxis::GetValue(double pixel) const { return InvConvert(Convert(m_min) + OffsetOfPixel(pixel)); }
double CTqLogAxis::GetValue(int pixel) const { return GetValue(static_cast<double>(pixel)); }

double CTqLogAxis::Convert(double value) const { return value > 0.0 ? std::log10(value) : -100.0; }
double CTqLogAxis::InvConvert(double value) const { return std::pow(10.0, value); }

int CTqLogAxis::NumberToPosH(double value) const {
  // With a minimum of 1 and 100 pixels per decade, the value 1000 lies 300 pixels from the start.
  return PosHFromOffset((Convert(value) - Convert(m_min)) * m_scaleX);
}
int CTqLogAxis::NumberToPosV(double value) const {
  return PosVFromOffset((Convert(value) - Convert(m_min)) * m_scaleY);
}
double CTqLogAxis::NumberToDecimalPosH(double value) const {
  return DecimalPosHFromOffset((Convert(value) - Convert(m_min)) * m_scaleX);
}
double CTqLogAxis::NumberToDecimalPosV(double value) const {
  return DecimalPosVFromOffset((Convert(value) - Convert(m_min)) * m_scaleY);
}

void CTqLogAxis::DrawHorizontalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight,
                                    int majorTicLength, int minorTicLength, int drawUnits) {
  // A nonzero result means that the custom tics have drawn the axis, so the standard drawing must
  // not be added on top.
  if (DrawHorizontalAxisCustomTics(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength,
                                   drawUnits))
    return;
  DrawHorizontalValueAxis(dc, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits, true);
}

void CTqLogAxis::DrawVerticalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                                  int minorTicLength, int drawUnits) {
  if (DrawVerticalAxisCustomTics(dc, lineHeight, charWidth, charHeight, majorTicLength, minorTicLength,
                                 drawUnits))
    return;
  DrawVerticalValueAxis(dc, charWidth, charHeight, majorTicLength, minorTicLength, drawUnits, true, true);
}

void CTqLogAxis::DrawHorGridAxis(CDC* dc, RECT area) {
  // The base grid is drawn only when the custom tics report that they drew none.
  if (!DrawHorGridAxisCustomTics(dc, area)) CTqBaseAxis::DrawHorGridAxis(dc, area);
}

void CTqLogAxis::DrawVerGridAxis(CDC* dc, RECT area) {
  if (!DrawVerGridAxisCustomTics(dc, area)) CTqBaseAxis::DrawVerGridAxis(dc, area);
}
