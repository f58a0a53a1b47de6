// CTqCustomAxis: an axis whose scale runs through a caller-supplied converter
// (CTqConvert). Without a converter it is a linear axis like its base.
#pragma once

#include "TqBaseAxis.h"

class CTqConvert;

class CTqCustomAxis : public CTqBaseAxis {
 public:
  explicit CTqCustomAxis(float magnification = 1.0f) : CTqBaseAxis(magnification) {}
  ~CTqCustomAxis() override;
  void ChangeAxisSize(POINT start, POINT end) override;
  void ChangeMinMax(double min, double max, int chars, int decimals) override;
  double GetValue(double pixel) const override;
  double GetValue(int pixel) const override;
  double Convert(double value) const override;
  double InvConvert(double value) const override;

  // Stores the converter (not owned); one that offers custom tics gets the
  // axis range and its tics become the axis's custom tics.
  void SetConvertObject(CTqConvert* convert);
  CTqConvert* GetConvertObject() const { return m_convert; }

 protected:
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

  CTqConvert* m_convert = nullptr;  // not owned
};
