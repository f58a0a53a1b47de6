// Unit services from the units library qty: user units, key texts and linear conversions.
#include <string>

#include "XfioInternal.h"
#include "suite/qty/qty.h"

namespace xfio {

int32_t UserUnit(int32_t itemType) {
  int unit = 0;
  return qtyGetItemUserUnit(itemType, &unit) ? unit : 0;
}

// Unit conversions are affine (value * scale + offset through the base unit), so two conversions
// give the factor and offset once; a whole data block is then converted in one pass.
bool LinearConversion(int32_t from, int32_t to, double* factor, double* offset) {
  if (!qtyUnitsEqv(from, to)) return false;
  double at0 = 0.0, at1 = 1.0;
  if (!qtyConvertUnit(from, 0.0, to, &at0) || !qtyConvertUnit(from, 1.0, to, &at1)) return false;
  *factor = at1 - at0;
  *offset = at0;
  return true;
}

std::string UnitKey(int32_t unit) {
  const char* text = "";
  qtyGetUnitKey(unit, &text);
  return text;
}

std::string ItemTypeKey(int32_t itemType) {
  const char* text = "";
  qtyGetItemTypeKey(itemType, &text);
  return text;
}

}  // namespace xfio
