// The item types and units of qty, as data. Codes that the suite's callers rely on: units 1000
// metre, 1002 millimetre, 1400 second, 1401 minute, 1402 hour, 1403 day, 1404 year (365 days),
// 1405 month (30 days), 2400 radian, 2401 degree; items 999 (none), 100079 bathymetry,
// 100157 geographical coordinate (user unit degree), 100183 projected coordinate (user unit
// metre), 100187 length, 100370 code, 100464 particle count with unit 99013, and the direction
// items whose angle conventions the time-series overlays know. README.md lists every row.
#include "QtyTables.h"

#include <unordered_map>

namespace qty {
namespace {

// Holds two constant arrays, one of units and one of item types, and answers look-ups by code with
// pointers into them. A unit row carries the scale and offset to its base unit; an item row names
// its units by code only, so a caller gets from item to unit through a second look-up. Each array
// gets its own hash index on the first search, and after that nothing here changes, so concurrent
// callers read without locks. Since the pointers refer to the arrays themselves, qty.cpp can
// compare unit rows by address and turn an item row into its position in the table.
constexpr double kPi = 3.14159265358979323846;
constexpr double kFoot = 0.3048;                      // metres
// Shared by the volume and the discharge rows, so cubic feet and cubic feet per second scale
// alike: 0.3048 cubed is 0.028316846592, hence 100 ft^3/s is about 2.83 m^3/s.
constexpr double kCubicFoot = kFoot * kFoot * kFoot;  // cubic metres
// The US liquid gallon, 231 cubic inches. The per-minute discharge row divides it by 60 to reach
// cubic metres per second, so 1000 gal/min is about 0.0631 m^3/s.
constexpr double kUsGallon = 0.003785411784;          // cubic metres

// Base units: metre, square metre, cubic metre, cubic metre per second, metre per second, second,
// degree, degree Celsius, milligram per litre, PSU, dimensionless, count. Angles are based on the
// degree and temperatures on the degree Celsius: converting "to base" gives the working units of
// map coordinates and of model output.
const UnitRow kUnits[] = {
    // length
    {1000, "UNIT_METER", "meter", "m", 1000, 1.0, 0.0},
    {1001, "UNIT_KILOMETER", "kilometer", "km", 1000, 1000.0, 0.0},
    {1002, "UNIT_MILLIMETER", "millimeter", "mm", 1000, 0.001, 0.0},
    {1003, "UNIT_FEET", "feet", "ft", 1000, kFoot, 0.0},
    {1004, "UNIT_CENTIMETER", "centimeter", "cm", 1000, 0.01, 0.0},
    {1005, "UNIT_INCH", "inch", "in", 1000, 0.0254, 0.0},
    {1006, "UNIT_YARD", "yard", "yd", 1000, 0.9144, 0.0},
    {1007, "UNIT_MILE", "mile", "mi", 1000, 1609.344, 0.0},
    {1008, "UNIT_NAUTICAL_MILE", "nautical mile", "nmi", 1000, 1852.0, 0.0},
    {1009, "UNIT_MICROMETER", "micrometer", "um", 1000, 1e-6, 0.0},
    {1010, "UNIT_FEET_US", "US survey feet", "ft US", 1000, 1200.0 / 3937.0, 0.0},
    // area
    {3200, "UNIT_SQ_METER", "square meter", "m^2", 3200, 1.0, 0.0},
    {3201, "UNIT_SQ_KILOMETER", "square kilometer", "km^2", 3200, 1e6, 0.0},
    {3202, "UNIT_HECTARE", "hectare", "ha", 3200, 1e4, 0.0},
    {3203, "UNIT_SQ_FEET", "square feet", "ft^2", 3200, kFoot* kFoot, 0.0},
    {3204, "UNIT_ACRE", "acre", "acre", 3200, 4046.8564224, 0.0},
    // volume
    {1600, "UNIT_CUBIC_METER", "cubic meter", "m^3", 1600, 1.0, 0.0},
    {1601, "UNIT_LITER", "liter", "l", 1600, 0.001, 0.0},
    {1602, "UNIT_CUBIC_FEET", "cubic feet", "ft^3", 1600, kCubicFoot, 0.0},
    {1603, "UNIT_US_GALLON", "US gallon", "gal", 1600, kUsGallon, 0.0},
    // discharge
    {1800, "UNIT_CUBIC_METER_PER_SEC", "cubic meter per second", "m^3/s", 1800, 1.0, 0.0},
    {1801, "UNIT_LITER_PER_SEC", "liter per second", "l/s", 1800, 0.001, 0.0},
    {1802, "UNIT_CUBIC_FEET_PER_SEC", "cubic feet per second", "ft^3/s", 1800, kCubicFoot, 0.0},
    {1803, "UNIT_CUBIC_METER_PER_HOUR", "cubic meter per hour", "m^3/h", 1800, 1.0 / 3600.0, 0.0},
    {1804, "UNIT_CUBIC_METER_PER_DAY", "cubic meter per day", "m^3/day", 1800, 1.0 / 86400.0, 0.0},
    {1805, "UNIT_US_GALLON_PER_MIN", "US gallon per minute", "gal/min", 1800, kUsGallon / 60.0, 0.0},
    // speed
    {2000, "UNIT_METER_PER_SEC", "meter per second", "m/s", 2000, 1.0, 0.0},
    {2001, "UNIT_KILOMETER_PER_HOUR", "kilometer per hour", "km/h", 2000, 1.0 / 3.6, 0.0},
    {2002, "UNIT_KNOT", "knot", "knot", 2000, 1852.0 / 3600.0, 0.0},
    {2003, "UNIT_FEET_PER_SEC", "feet per second", "ft/s", 2000, kFoot, 0.0},
    {2004, "UNIT_MILE_PER_HOUR", "mile per hour", "mph", 2000, 0.44704, 0.0},
    {2005, "UNIT_CENTIMETER_PER_SEC", "centimeter per second", "cm/s", 2000, 0.01, 0.0},
    {2006, "UNIT_MILLIMETER_PER_SEC", "millimeter per second", "mm/s", 2000, 0.001, 0.0},
    // time (a year is 365 days, a month 30 days)
    {1400, "UNIT_SECOND", "second", "s", 1400, 1.0, 0.0},
    {1401, "UNIT_MINUTE", "minute", "min", 1400, 60.0, 0.0},
    {1402, "UNIT_HOUR", "hour", "hour", 1400, 3600.0, 0.0},
    {1403, "UNIT_DAY", "day", "day", 1400, 86400.0, 0.0},
    {1404, "UNIT_YEAR", "year", "year", 1400, 31536000.0, 0.0},
    {1405, "UNIT_MONTH", "month", "month", 1400, 2592000.0, 0.0},
    {1406, "UNIT_MILLISECOND", "millisecond", "ms", 1400, 0.001, 0.0},
    // angle
    {2400, "UNIT_RADIAN", "radian", "rad", 2401, 180.0 / kPi, 0.0},
    {2401, "UNIT_DEGREE", "degree", "deg", 2401, 1.0, 0.0},
    // temperature
    {2800, "UNIT_DEG_CELSIUS", "degree Celsius", "deg C", 2800, 1.0, 0.0},
    {2801, "UNIT_DEG_FAHRENHEIT", "degree Fahrenheit", "deg F", 2800, 5.0 / 9.0, -160.0 / 9.0},
    {2802, "UNIT_KELVIN", "kelvin", "K", 2800, 1.0, -273.15},
    // concentration
    {2200, "UNIT_MG_PER_LITER", "milligram per liter", "mg/l", 2200, 1.0, 0.0},
    {2201, "UNIT_G_PER_CUBIC_METER", "gram per cubic meter", "g/m^3", 2200, 1.0, 0.0},
    {2202, "UNIT_KG_PER_CUBIC_METER", "kilogram per cubic meter", "kg/m^3", 2200, 1000.0, 0.0},
    {2203, "UNIT_MICROG_PER_LITER", "microgram per liter", "ug/l", 2200, 0.001, 0.0},
    {2204, "UNIT_G_PER_LITER", "gram per liter", "g/l", 2200, 1000.0, 0.0},
    // salinity
    {6200, "UNIT_PSU", "practical salinity unit", "PSU", 6200, 1.0, 0.0},
    // dimensionless
    {99000, "UNIT_DIMENSIONLESS", "dimensionless", "-", 99000, 1.0, 0.0},
    {99001, "UNIT_PERCENT", "percent", "%", 99000, 0.01, 0.0},
    {99002, "UNIT_PER_MILLE", "per mille", "per mille", 99000, 0.001, 0.0},
    // counts
    {99013, "UNIT_NUMBER", "number", "#", 99013, 1.0, 0.0},
};

// Expands to the braced initialiser of a row's units array, whose remaining elements become 0 and
// so end the list. The first code is the standard unit, here degree, which is also the user unit
// of each row using this list.
#define QTY_ANGLE_UNITS \
  { 2401, 2400 }
// The order is visible to callers: qtyGetItemUnitSeq numbers units by position, so for a water
// level 1 is metre, 2 centimetre, 3 millimetre, 4 feet and 5 kilometre. A code inserted in the
// middle shifts the numbers behind it.
#define QTY_LENGTH_UNITS \
  { 1000, 1004, 1002, 1003, 1001 }
// Also the set of user units a host may choose for a speed item: qtySetItemUserUnit accepts knot
// (2002) but refuses millimetre per second (2006), which converts to these units yet is not
// listed.
#define QTY_SPEED_UNITS \
  { 2000, 2002, 2001, 2003, 2004, 2005 }

// Each row with units repeats its first listed code as the user unit, and the codes of one list
// share one base, so whichever listed unit the host chooses still converts to the standard one.
// The standard unit need not be the base: Percentage is shown in percent, 99001, whose base is
// 99000. The longest list, that of Length, has 11 codes and leaves one of the 12 elements as the
// ending 0. The empty list of 999 makes its first unit 0, which callers take as having no units.
const ItemRow kItems[] = {
    {999, "ITEM_UNDEFINED", "Undefined Value", 0, {}},
    {100000, "ITEM_WATER_LEVEL", "Water Level", 1000, QTY_LENGTH_UNITS},
    {100001, "ITEM_WATER_DEPTH", "Water Depth", 1000, QTY_LENGTH_UNITS},
    {100002, "ITEM_CURRENT_SPEED", "Current Speed", 2000, QTY_SPEED_UNITS},
    {100003, "ITEM_WIND_DIRECTION", "Wind Direction", 2401, QTY_ANGLE_UNITS},
    {100004, "ITEM_DISCHARGE", "Discharge", 1800, {1800, 1801, 1802, 1803, 1804, 1805}},
    {100005, "ITEM_CONCENTRATION", "Concentration", 2200, {2200, 2201, 2202, 2203, 2204}},
    {100006, "ITEM_TEMPERATURE", "Temperature", 2800, {2800, 2801, 2802}},
    {100007, "ITEM_U_VELOCITY", "u-velocity component", 2000, QTY_SPEED_UNITS},
    {100008, "ITEM_V_VELOCITY", "v-velocity component", 2000, QTY_SPEED_UNITS},
    {100009, "ITEM_WIND_SPEED", "Wind Speed", 2000, QTY_SPEED_UNITS},
    {100010, "ITEM_WAVE_HEIGHT", "Significant Wave Height", 1000, QTY_LENGTH_UNITS},
    {100011, "ITEM_WAVE_PERIOD", "Wave Period", 1400, {1400}},
    {100012, "ITEM_SALINITY", "Salinity", 6200, {6200}},
    {100013, "ITEM_TIME", "Time", 1400, {1400, 1401, 1402, 1403, 1404, 1405, 1406}},
    {100014, "ITEM_AREA", "Area", 3200, {3200, 3201, 3202, 3203, 3204}},
    {100015, "ITEM_VOLUME", "Volume", 1600, {1600, 1601, 1602, 1603}},
    {100016, "ITEM_PERCENTAGE", "Percentage", 99001, {99001, 99000, 99002}},
    {100017, "ITEM_ELEVATION", "Elevation", 1000, QTY_LENGTH_UNITS},
    {100079, "ITEM_BATHYMETRY", "Bathymetry", 1000, QTY_LENGTH_UNITS},
    {100095, "ITEM_MEAN_WAVE_DIRECTION", "Mean Wave Direction", 2401, QTY_ANGLE_UNITS},
    {100099, "ITEM_CURRENT_DIRECTION", "Current Direction", 2401, QTY_ANGLE_UNITS},
    {100124, "ITEM_ANGLE", "Angle", 2401, QTY_ANGLE_UNITS},
    {100132, "ITEM_FLOW_DIRECTION", "Flow Direction", 2401, QTY_ANGLE_UNITS},
    {100133, "ITEM_DIRECTION", "Direction", 2401, QTY_ANGLE_UNITS},
    {100157, "ITEM_GEOGRAPHIC_COORDINATE", "Geographical Coordinate", 2401, QTY_ANGLE_UNITS},
    {100183, "ITEM_PROJECTED_COORDINATE", "Map Projection Coordinate", 1000, {1000, 1001, 1003, 1010}},
    {100184, "ITEM_DRIFT_DIRECTION", "Drift Direction", 2401, QTY_ANGLE_UNITS},
    {100187,
     "ITEM_LENGTH",
     "Length",
     1000,
     {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}},
    {100243, "ITEM_ICE_DRIFT_DIRECTION", "Ice Drift Direction", 2401, QTY_ANGLE_UNITS},
    {100259, "ITEM_ROTATION_ANGLE", "Rotation Angle", 2401, QTY_ANGLE_UNITS},
    {100265, "ITEM_CARTESIAN_DIRECTION", "Cartesian Direction", 2401, QTY_ANGLE_UNITS},
    {100370, "ITEM_CODE", "Code", 99000, {99000}},
    {100407, "ITEM_PEAK_WAVE_DIRECTION", "Peak Wave Direction", 2401, QTY_ANGLE_UNITS},
    {100408, "ITEM_PARTICLE_DIRECTION", "Particle Direction", 2401, QTY_ANGLE_UNITS},
    {100415, "ITEM_SEDIMENT_TRANSPORT_DIRECTION", "Sediment Transport Direction", 2401, QTY_ANGLE_UNITS},
    {100435, "ITEM_RESIDUAL_CURRENT_DIRECTION", "Residual Current Direction", 2401, QTY_ANGLE_UNITS},
    {100436, "ITEM_GRID_ROTATION", "Grid Rotation", 2401, QTY_ANGLE_UNITS},
    {100444, "ITEM_ORIENTATION", "Orientation", 2401, QTY_ANGLE_UNITS},
    {100464, "ITEM_PARTICLE_COUNT", "Particle Count", 99013, {99013}},
};

#undef QTY_ANGLE_UNITS
#undef QTY_LENGTH_UNITS
#undef QTY_SPEED_UNITS

// The index is a static inside a template, so there is one for each Row type, built from the table
// given in the first call; the table of a later call is not looked at. This works because each Row
// type has exactly one table here. A second table of the same type would be answered from the
// first.
template <typename Row>
const Row* Find(std::span<const Row> table, int code) {
  // Built once, on first use (thread-safe static initialisation).
  static const std::unordered_map<int, const Row*> index = [table] {
    std::unordered_map<int, const Row*> map;
    // The loop variable has to be a reference: the address stored is that of the table's own row,
    // which lives as long as the program. emplace keeps an entry already present, so of two rows
    // with one code the first wins.
    for (const Row& row : table) map.emplace(row.code, &row);
    return map;
  }();
  // An unknown code adds no entry, so look-ups running at the same time only read the map.
  auto it = index.find(code);
  // Null is an ordinary answer, for instance for unit 0, which has no row.
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

std::span<const UnitRow> UnitTable() { return kUnits; }
// qty.cpp measures a row's position from the start of this span and sizes its user-unit slots by
// the span's length, so both must describe the same array that FindItem searches.
std::span<const ItemRow> ItemTable() { return kItems; }

// The Row type is spelled out because it cannot be deduced from a plain array when the parameter
// is a span.
const UnitRow* FindUnit(int code) { return Find<UnitRow>(kUnits, code); }
const ItemRow* FindItem(int code) { return Find<ItemRow>(kItems, code); }

}  // namespace qty
