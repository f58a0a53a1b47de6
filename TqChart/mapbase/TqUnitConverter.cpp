/*
 * Converts values linearly between two units, one at a time or in arrays. The constructor derives
 * factor and offset for both directions once from the qty parameters; the conversions then only
 * apply them.
 */
#include "TqUnitConverter.h"

#include "suite/qty/qty.h"

namespace {

// Computes in double and narrows only the result to T; a null array is left alone.
template <class T>
void Scale(T* values, int n, T deleteValue, double factor, double offset) {
  if (!values) return;
  for (int k = 0; k < n; ++k)
    if (!(values[k] == deleteValue)) values[k] = (T)(values[k] * factor + offset);
}

}  // namespace

CTqUnitConverter::CTqUnitConverter(LONG fromUnit, LONG toUnit) {
  if (!qtyUnitsEqv((int)fromUnit, (int)toUnit)) return;
  // value * scale + offset is the value in the quantity's base unit.
  char key[QTY_TEXT_SIZE], abbreviation[QTY_TEXT_SIZE];
  double s1 = 1.0, o1 = 0.0, s2 = 1.0, o2 = 0.0;
  qtyUnitGetParameters((int)fromUnit, key, abbreviation, &s1, &o1);
  qtyUnitGetParameters((int)toUnit, key, abbreviation, &s2, &o2);
  // Either scale becomes a divisor below; returning here keeps the identity of the member
  // initialisers.
  if (s1 == 0.0 || s2 == 0.0) return;
  // Goes through the base unit: with s1 = 2, o1 = 10, s2 = 4, o2 = 2 the value 3 is 16 in base and
  // (16 - 2) / 4 = 3.5, here 3 * 0.5 + 2.
  m_factor = s1 / s2;
  m_offset = (o1 - o2) / s2;
  m_inverseFactor = s2 / s1;
  m_inverseOffset = (o2 - o1) / s1;
}

CTqUnitConverter::~CTqUnitConverter() = default;

// The single-value forms know no delete value; the caller must test for it first.
void CTqUnitConverter::Convert(float& value) const { value = (float)(value * m_factor + m_offset); }

void CTqUnitConverter::Convert(double& value) const { value = value * m_factor + m_offset; }

void CTqUnitConverter::Convert(float* values, int n, float deleteValue) const {
  Scale(values, n, deleteValue, m_factor, m_offset);
}

void CTqUnitConverter::Convert(double* values, int n, double deleteValue) const {
  Scale(values, n, deleteValue, m_factor, m_offset);
}

void CTqUnitConverter::InvConvert(float& value) const {
  value = (float)(value * m_inverseFactor + m_inverseOffset);
}

void CTqUnitConverter::InvConvert(double& value) const { value = value * m_inverseFactor + m_inverseOffset; }

void CTqUnitConverter::InvConvert(float* values, int n, float deleteValue) const {
  Scale(values, n, deleteValue, m_inverseFactor, m_inverseOffset);
}

void CTqUnitConverter::InvConvert(double* values, int n, double deleteValue) const {
  Scale(values, n, deleteValue, m_inverseFactor, m_inverseOffset);
}
