// The constant tables of item types and units behind qty.h (rows in QtyTables.cpp, listed in
// README.md) and their look-ups.
#pragma once

#include <span>

namespace qty {

struct UnitRow {
  int code;
  const char* ident;         // stable identifier for files
  const char* key;           // readable name
  const char* abbreviation;  // shown in legends; ASCII ("m^2", "deg C")
  int base;                  // base unit of the unit's kind; a unit converts into the units sharing it
  double scale;              // base value = value * scale + offset
  double offset;
};

// Enough for the longest unit list of an item; the list ends at the first 0.
constexpr int kMaxItemUnits = 12;

struct ItemRow {
  int code;
  const char* ident;
  const char* key;
  int userUnit;              // unit in which values of the item are shown; 0 when it has no units
  int units[kMaxItemUnits];  // the units the item may be stored in, standard unit first
};

std::span<const UnitRow> UnitTable();
std::span<const ItemRow> ItemTable();

// Rows by code; null when unknown.
const UnitRow* FindUnit(int code);
const ItemRow* FindItem(int code);

}  // namespace qty
