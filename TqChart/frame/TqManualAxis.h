// CTqManualAxis: a linear axis whose major step and number of minor intervals
// the caller fixes (SetIntervals); used from the next ChangeScale on.
#pragma once

#include "TqBaseAxis.h"

class CTqManualAxis : public CTqBaseAxis {
 public:
  explicit CTqManualAxis(float magnification = 1.0f) : CTqBaseAxis(magnification) {}
  ~CTqManualAxis() override;
  void ChangeMinMax(double min, double max, int chars, int decimals) override;

  // Each argument is taken only when greater than 0.
  void SetIntervals(double interval, int minorIntervals);
  void GetIntervals(double& interval, int& minorIntervals) const;

 protected:
  void ChangeScale(int labelWidth, int labelHeight) override;
  void DrawHorizontalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                          int minorTicLength, int drawUnits) override;
  void DrawVerticalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                        int minorTicLength, int drawUnits) override;

  double m_interval = 10.0;  // major step, display units
  int m_minorIntervals = 10;
};
