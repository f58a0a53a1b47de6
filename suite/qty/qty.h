// qty: the suite's item types (quantities) and units.
//
// Item types and units are int codes (tables in README.md). Every unit belongs to a kind of
// quantity (length, time, angle, ...) with one base unit; a unit converts to its base by
//   base value = value * scale + offset,
// so two units convert into each other exactly when they share a kind. An item type lists the
// units it may be stored in (the first is its standard unit) and has a user unit, the unit in
// which values of that item are shown. Item 999 means "no item"; unit 0 is no unit.
//
// Unknown codes: predicates answer 0; conversions return 0 and give the value unchanged; text
// getters return 0 and give an empty text, except the identifier getters (qtyGet*Ident), which
// leave the caller's text as it was so that a caller's placeholder survives. All calls are
// thread-safe (the tables are constant; a user unit the host sets is stored atomically).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum { QTY_ITEM_UNDEFINED = 999, QTY_UNIT_UNDEFINED = 0 };

// Non-zero when the two units convert into each other.
int qtyUnitsEqv(int unit1, int unit2);
// Non-zero when the standard unit of the item converts into unit.
int qtyItemUnitEqv(int item, int unit);

// Each sets *result and returns 1 on success; for units that do not convert it sets *result to
// the value unchanged and returns 0. result may not be null.
int qtyConvertUnit(int fromUnit, double value, int toUnit, double* result);
int qtyConvertUnitToBase(int unit, double value, double* result);
int qtyConvertUnitFromBase(int unit, double value, double* result);
// value is in the user unit of item; the result is in unit. Item 0 (or an item without units)
// stands for "the user unit of unit's kind", which is the base unit of that kind.
int qtyConvertFromUserUnit(int item, int unit, double value, double* result);

// In-place conversion of count values; values equal to deleteValue stay. Return 1 on success,
// 0 (values untouched) when the units do not convert.
int qtyConvertItemArrayD(int fromUnit, int toUnit, double* values, int count, double deleteValue);
// From unit to the user unit of item.
int qtyConvertItemArrayToUserUnitD(int item, int unit, double* values, int count, double deleteValue);

// The user unit of an item into *unit; returns 0 and leaves *unit for an item without units.
int qtyGetItemUserUnit(int item, int* unit);
// The host's choice of the unit in which an item's values are shown, for the whole process (a
// distance shown in kilometres, say): one of the item's own units. Returns 0 and keeps the user
// unit for an unknown item or a unit the item does not list.
int qtySetItemUserUnit(int item, int unit);
// The seq-th (from 1) unit of an item and its key text; returns 0 and leaves both when there is
// no such unit. name may be null.
int qtyGetItemUnitSeq(int item, int seq, int* unit, const char** name);

// Key texts (readable names, "Water Level", "meter") and abbreviations ("m", "m^3/s", "deg C").
// The texts are constant and live as long as the library.
int qtyGetItemTypeKey(int item, const char** text);
int qtyGetUnitKey(int unit, const char** text);
int qtyGetUnitAbbreviation(int unit, const char** text);

// Identifier texts, stable names for files ("ITEM_WATER_LEVEL", "UNIT_METER"), and their reverse
// look-ups (exact match). Each returns non-zero on success and leaves its output otherwise.
int qtyGetItemTypeIdent(int item, const char** text);
int qtyGetUnitIdent(int unit, const char** text);
int qtyGetItemTypeKeyFromIdent(const char* text, int* item);
int qtyGetUnitTagFromIdent(const char* text, int* unit);

// Scale and offset of a unit to its base (see above), with its key and abbreviation copied into
// buffers of QTY_TEXT_SIZE bytes (either may be null). Unknown unit: returns 0, scale 1, offset 0,
// empty texts.
enum { QTY_TEXT_SIZE = 56 };
int qtyUnitGetParameters(int unit, char* key, char* abbreviation, double* scale, double* offset);

#ifdef __cplusplus
}  // extern "C"

#include "platform/core/AfxString.h"

// C++ forms as the chart's code calls them.

// The converted value (the value unchanged when the units do not convert).
inline double qtyConvertUnit(int fromUnit, double value, int toUnit) {
  double result = value;
  qtyConvertUnit(fromUnit, value, toUnit, &result);
  return result;
}
inline double qtyConvertUnitToBase(int unit, double value) {
  double result = value;
  qtyConvertUnitToBase(unit, value, &result);
  return result;
}
inline double qtyConvertUnitFromBase(int unit, double value) {
  double result = value;
  qtyConvertUnitFromBase(unit, value, &result);
  return result;
}
inline double qtyConvertFromUserUnit(int item, int unit, double value) {
  double result = value;
  qtyConvertFromUserUnit(item, unit, value, &result);
  return result;
}


// Text getters into a char* variable or a CString, and returning the text ("" when unknown).
inline int qtyGetUnitAbbreviation(int unit, char** text) {
  return qtyGetUnitAbbreviation(unit, const_cast<const char**>(text));
}
inline const char* qtyGetUnitAbbreviation(int unit) {
  const char* text = "";
  qtyGetUnitAbbreviation(unit, &text);
  return text;
}
inline const char* qtyGetUnitKey(int unit) {
  const char* text = "";
  qtyGetUnitKey(unit, &text);
  return text;
}
inline const char* qtyGetItemTypeKey(int item) {
  const char* text = "";
  qtyGetItemTypeKey(item, &text);
  return text;
}
inline int qtyGetUnitAbbreviation(int unit, CString* text) {
  const char* t = "";
  const int ok = qtyGetUnitAbbreviation(unit, &t);
  if (text) *text = t;
  return ok;
}
inline int qtyGetUnitKey(int unit, CString* text) {
  const char* t = "";
  const int ok = qtyGetUnitKey(unit, &t);
  if (text) *text = t;
  return ok;
}
inline int qtyGetItemTypeKey(int item, CString* text) {
  const char* t = "";
  const int ok = qtyGetItemTypeKey(item, &t);
  if (text) *text = t;
  return ok;
}
#endif
