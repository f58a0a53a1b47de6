// The C interface of qty over its constant tables.
#include "qty.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "QtyTables.h"

namespace qty {
namespace {

// Units of one kind: value * s1 + o1 = base = result * s2 + o2. The same unit gives the value back
// exactly, without rounding through the base.
double Convert(const UnitRow& from, double value, const UnitRow& to) {
  if (&from == &to) return value;
  // Removes the target's offset before dividing by its scale, the reverse of the way to the base.
  // 50 deg F to kelvin: 50 * 5/9 - 160/9 = 10 deg C, then (10 + 273.15) / 1 = 283.15.
  return (value * from.scale + from.offset - to.offset) / to.scale;
}

// Both units known and of one kind; null otherwise.
bool Pair(int fromUnit, int toUnit, const UnitRow*& from, const UnitRow*& to) {
  // Both outputs are written even when the answer is false, and either may then be null, so
  // callers use the rows only after true.
  from = FindUnit(fromUnit);
  to = FindUnit(toUnit);
  return from && to && from->base == to->base;
}

// The user unit a host chose for each row of the item table; 0 keeps the table's.
std::atomic<int>* ChosenUserUnits() {
  // The trailing () sets each slot to 0, so no item starts with a choice.
  static const std::unique_ptr<std::atomic<int>[]> chosen(new std::atomic<int>[ItemTable().size()]());
  return chosen.get();
}

int UserUnit(int item) {
  const ItemRow* row = FindItem(item);
  if (!row) return 0;
  // Relaxed order is enough: the code stands alone and announces no other data.
  const int chosen = ChosenUserUnits()[row - ItemTable().data()].load(std::memory_order_relaxed);
  return chosen ? chosen : row->userUnit;
}

// The result depends on value alone, so a null text still gives 1 for a known code.
int SetText(const char* value, const char** text) {
  if (text) *text = value ? value : "";
  return value ? 1 : 0;
}

void CopyText(const char* value, char* buffer) {
  // Longer texts are cut to fit, and the buffer always ends in a null character.
  if (buffer) std::snprintf(buffer, QTY_TEXT_SIZE, "%s", value);
}

}  // namespace
}  // namespace qty

using namespace qty;

extern "C" {

int qtyUnitsEqv(int unit1, int unit2) {
  const UnitRow* a = nullptr;
  const UnitRow* b = nullptr;
  return Pair(unit1, unit2, a, b) ? 1 : 0;
}

int qtyItemUnitEqv(int item, int unit) {
  const ItemRow* row = FindItem(item);
  // Tests the kind, not the list: millimetre passes for item 100183 although that item does not
  // list it.
  return row && row->units[0] != 0 && qtyUnitsEqv(row->units[0], unit) ? 1 : 0;
}

int qtyConvertUnit(int fromUnit, double value, int toUnit, double* result) {
  const UnitRow* from = nullptr;
  const UnitRow* to = nullptr;
  const bool ok = Pair(fromUnit, toUnit, from, to);
  if (result) *result = ok ? Convert(*from, value, *to) : value;
  return ok && result ? 1 : 0;
}

int qtyConvertUnitToBase(int unit, double value, double* result) {
  const UnitRow* row = FindUnit(unit);
  // An unknown unit passes on 0, which has no row, so the conversion fails and hands the value
  // back.
  return qtyConvertUnit(unit, value, row ? row->base : 0, result);
}

int qtyConvertUnitFromBase(int unit, double value, double* result) {
  const UnitRow* row = FindUnit(unit);
  return qtyConvertUnit(row ? row->base : 0, value, unit, result);
}

int qtyConvertFromUserUnit(int item, int unit, double value, double* result) {
  const int userUnit = UserUnit(item);
  // With 1001 chosen for item 100000, 1.5 converted to unit 1000 skips this branch and gives 1500.
  if (userUnit == 0) return qtyConvertUnitFromBase(unit, value, result);
  return qtyConvertUnit(userUnit, value, unit, result);
}

int qtyConvertItemArrayD(int fromUnit, int toUnit, double* values, int count, double deleteValue) {
  const UnitRow* from = nullptr;
  const UnitRow* to = nullptr;
  // Checked before the loop, so a failure never leaves the array half converted. A null array is
  // accepted when count is 0.
  if (!Pair(fromUnit, toUnit, from, to) || (!values && count > 0)) return 0;
  for (int i = 0; i < count; ++i) {
    // The comparison is exact: deleteValue must be the very double stored in the array.
    if (values[i] != deleteValue) values[i] = Convert(*from, values[i], *to);
  }
  return 1;
}

int qtyConvertItemArrayToUserUnitD(int item, int unit, double* values, int count, double deleteValue) {
  // The user unit is read once, so a change by the host meanwhile cannot mix units within the
  // array. An item without units gives 0 here and the call fails, with no fallback to the base
  // unit.
  return qtyConvertItemArrayD(unit, UserUnit(item), values, count, deleteValue);
}

int qtySetItemUserUnit(int item, int unit) {
  const ItemRow* row = FindItem(item);
  // Unit 0 cannot be a choice, since a stored 0 means that none was made.
  if (!row || unit == 0) return 0;
  for (int listed : row->units) {
    if (listed == 0) break;
    if (listed != unit) continue;
    ChosenUserUnits()[row - ItemTable().data()].store(unit, std::memory_order_relaxed);
    return 1;
  }
  return 0;
}

int qtyGetItemUserUnit(int item, int* unit) {
  const int userUnit = UserUnit(item);
  if (userUnit == 0 || !unit) return 0;
  *unit = userUnit;
  return 1;
}

int qtyGetItemUnitSeq(int item, int seq, int* unit, const char** name) {
  const ItemRow* row = FindItem(item);
  if (!row || !unit || seq < 1 || seq > kMaxItemUnits) return 0;
  // The list ends at its first 0.
  for (int i = 0; i < seq; ++i) {
    // Wave Period lists only 1400, so seq 1 succeeds and seq 2 meets the 0 and fails with the
    // outputs untouched.
    if (row->units[i] == 0) return 0;
  }
  *unit = row->units[seq - 1];
  if (name) {
    const UnitRow* unitRow = FindUnit(*unit);
    *name = unitRow ? unitRow->key : "";
  }
  return 1;
}

int qtyGetItemTypeKey(int item, const char** text) {
  const ItemRow* row = FindItem(item);
  return SetText(row ? row->key : nullptr, text);
}

int qtyGetUnitKey(int unit, const char** text) {
  const UnitRow* row = FindUnit(unit);
  return SetText(row ? row->key : nullptr, text);
}

int qtyGetUnitAbbreviation(int unit, const char** text) {
  const UnitRow* row = FindUnit(unit);
  return SetText(row ? row->abbreviation : nullptr, text);
}

int qtyGetItemTypeIdent(int item, const char** text) {
  const ItemRow* row = FindItem(item);
  // Returns before writing, unlike SetText, which would replace the caller's placeholder with an
  // empty text.
  if (!row || !text) return 0;
  *text = row->ident;
  return 1;
}

int qtyGetUnitIdent(int unit, const char** text) {
  const UnitRow* row = FindUnit(unit);
  if (!row || !text) return 0;
  *text = row->ident;
  return 1;
}

int qtyGetItemTypeKeyFromIdent(const char* text, int* item) {
  if (!text || !item) return 0;
  // A linear search in table order, case-sensitive. "ITEM_UNDEFINED" has a row too, so it succeeds
  // with 999.
  for (const ItemRow& row : ItemTable()) {
    if (std::strcmp(row.ident, text) == 0) {
      *item = row.code;
      return 1;
    }
  }
  return 0;
}

int qtyGetUnitTagFromIdent(const char* text, int* unit) {
  if (!text || !unit) return 0;
  for (const UnitRow& row : UnitTable()) {
    if (std::strcmp(row.ident, text) == 0) {
      *unit = row.code;
      return 1;
    }
  }
  return 0;
}

int qtyUnitGetParameters(int unit, char* key, char* abbreviation, double* scale, double* offset) {
  const UnitRow* row = FindUnit(unit);
  CopyText(row ? row->key : "", key);
  CopyText(row ? row->abbreviation : "", abbreviation);
  // Scale 1 and offset 0 leave a value as it is, so a caller applying them for an unknown unit
  // changes nothing.
  if (scale) *scale = row ? row->scale : 1.0;
  if (offset) *offset = row ? row->offset : 0.0;
  return row ? 1 : 0;
}

}  // extern "C"
