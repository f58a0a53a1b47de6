// CTqLogAxis: a base-10 logarithmic axis. It draws the decade tics of the
// range given at Create while enough of them lie inside the range.
#pragma once

#include "TqBaseAxis.h"

// The inherited range stays in plain values, while the scales refer to logarithms; a value must go
// through Convert before it is multiplied by a scale.
class CTqLogAxis : public CTqBaseAxis {
 public:
  explicit CTqLogAxis(float magnification = 1.0f) : CTqBaseAxis(magnification) {}
  ~CTqLogAxis() override;
  void Create(EAxisType type, const CString& unit, double min, double max, int chars, int decimals,
              EAxisLocation location, POINT start, POINT end, LOGFONTA* font, int charHeight,
              int charWidth) override;
  void Create(const CString& unit, double min, double max, int chars, int decimals, EAxisLocation location,
              int vertical, POINT start, POINT end, LOGFONTA* font, int charHeight, int charWidth) override;
  // Replaces both end points and recomputes the scales from the current range.
  void ChangeAxisSize(POINT start, POINT end) override;
  void ChangeMinMax(double min, double max, int chars, int decimals) override;
  double GetValue(double pixel) const override;
  double GetValue(int pixel) const override;
  // log10 of a positive value; -100 for 0 and below.
  double Convert(double value) const override;
  // Raises 10 to the given power. It undoes Convert for positive values only: 0 converts to -100,
  // which comes back as 1e-100.
  double InvConvert(double value) const override;

 protected:
  // The four NumberTo methods share one offset formula and differ in direction and in whether the
  // result is whole or fractional.
  int NumberToPosH(double value) const override;
  int NumberToPosV(double value) const override;
  double NumberToDecimalPosH(double value) const override;
  double NumberToDecimalPosV(double value) const override;
  void DrawHorizontalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                          int minorTicLength, int drawUnits) override;
  void DrawVerticalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                        int minorTicLength, int drawUnits) override;
  void DrawHorGridAxis(CDC* dc, RECT area) override;
  void DrawVerGridAxis(CDC* dc, RECT area) override;

 private:
  // Needs the range to be stored already, so it runs last in Create.
  void InstallDecadeTics();
};
