// Scale and offset between two units of the same quantity, both ways.
#pragma once

#include "platform/core/WinTypes.h"

class CTqUnitConverter {
 public:
  // Units that do not convert into each other give the identity both ways.
  CTqUnitConverter(LONG fromUnit, LONG toUnit);
  CTqUnitConverter(const CTqUnitConverter& other) = default;
  CTqUnitConverter& operator=(const CTqUnitConverter& other) = default;
  virtual ~CTqUnitConverter();

  // value := value * factor + offset. The array forms skip values equal to the delete value (a NaN
  // equals nothing and is converted).
  void Convert(float& value) const;
  void Convert(double& value) const;
  void Convert(float* values, int n, float deleteValue) const;
  void Convert(double* values, int n, double deleteValue) const;
  // The same from the second unit to the first.
  void InvConvert(float& value) const;
  void InvConvert(double& value) const;
  void InvConvert(float* values, int n, float deleteValue) const;
  void InvConvert(double* values, int n, double deleteValue) const;

 private:
  double m_factor = 1.0;
  double m_offset = 0.0;
  double m_inverseFactor = 1.0;
  double m_inverseOffset = 0.0;
};
