// Header, time axis, custom blocks and item descriptions: the calls that need no file.
#include <cmath>
#include <cstdio>

#include "XfioInternal.h"

using namespace xfio;

namespace {

// A header may be changed only until a file is made from it or read into it.
int CheckEditable(const GrdHeader* header) {
  // The live check must come first, because reading the sealed flag of a released header would
  // touch freed memory.
  if (!Live(header)) return Fail(XFIO_ERR_ARGUMENT, "null or released header");
  if (header->sealed) return Fail(XFIO_ERR_ARGUMENT, "the header belongs to a file and cannot be changed");
  return XFIO_OK;
}

// An item has no seal of its own; it is as editable as the header that owns it. The owner is read
// only once the item is known to be live.
int CheckEditable(const GrdItem* item) {
  if (!Live(item)) return Fail(XFIO_ERR_ARGUMENT, "null or released item");
  return CheckEditable(item->owner);
}

// Unlike the check used on decoding, this one takes a pointer from the caller, so null is refused
// here before sscanf sees it.
bool ValidDate(const char* date) {
  int y, m, d;
  return date && std::sscanf(date, "%d-%d-%d", &y, &m, &d) == 3 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// Null is refused first. Hours run 0 .. 23 and minutes 0 .. 59, while seconds may reach 60.
bool ValidTime(const char* time) {
  int h, m, s;
  return time && std::sscanf(time, "%d:%d:%d", &h, &m, &s) == 3 && h >= 0 && h < 24 && m >= 0 && m < 60 &&
         s >= 0 && s < 61;
}

// Shared by the four time-axis setters, which fix the type and pass null or 0.0 for what it lacks.
// All checks come before the first assignment, so a refused call leaves the old axis whole.
int SetTimeAxis(GrdHeader* header, int type, const char* date, const char* time, int32_t unit, double start,
                double step, int firstIndex) {
  if (int rc = CheckEditable(header)) return rc;
  const bool calendar = type == XFIO_TIME_EQ_CALENDAR || type == XFIO_TIME_NEQ_CALENDAR;
  if (calendar && (!ValidDate(date) || !ValidTime(time)))
    return Fail(XFIO_ERR_ARGUMENT, "calendar axis needs a date \"YYYY-MM-DD\" and a time \"hh:mm:ss\"");
  // Infinity and NaN are refused for both numbers, whatever the axis type.
  if (!std::isfinite(start) || !std::isfinite(step))
    return Fail(XFIO_ERR_ARGUMENT, "time axis start and step must be finite");
  header->timeAxisType = type;
  header->timeUnit = unit;
  header->timeStart = start;
  header->timeStep = step;
  header->firstIndex = firstIndex;
  // Clearing the texts for a plain axis keeps a date from an earlier calendar axis from being
  // written to the file.
  header->date = calendar ? date : "";
  header->time = calendar ? time : "";
  return XFIO_OK;
}

// The outputs common to the four time-axis getters.
int GetTimeAxis(const GrdHeader* header, int type, const char** date, const char** time, int32_t* unit,
                const char** unitText, double* start, double* stepOrSpan, int* steps, int* firstIndex) {
  if (!Live(header)) return Fail(XFIO_ERR_ARGUMENT, "null or released header");
  // Each getter serves exactly one type; asking for another is a mismatch, and no output is
  // touched.
  if (header->timeAxisType != type)
    return Fail(XFIO_ERR_MISMATCH, "the time axis is of type %d, not %d", header->timeAxisType, type);
  if (date) *date = header->date.c_str();
  if (time) *time = header->time.c_str();
  if (unit) *unit = header->timeUnit;
  // The text is stored in the header so that the returned pointer outlives this call. The next
  // call that asks for it overwrites the same string.
  if (unitText) {
    header->timeUnitText = UnitKey(header->timeUnit);
    *unitText = header->timeUnitText.c_str();
  }
  if (start) *start = header->timeStart;
  const bool equidistant = type == XFIO_TIME_EQ || type == XFIO_TIME_EQ_CALENDAR;
  // One output serves two meanings: the fixed step of an equidistant axis, or the last time of one
  // with free steps, whose stored step is 0.
  if (stepOrSpan) *stepOrSpan = equidistant ? header->timeStep : header->lastTime;
  // The count comes from the file layout, not from anything the time-axis setters store.
  if (steps) *steps = static_cast<int>(header->layoutOnDisk.stepCount);
  if (firstIndex) *firstIndex = header->firstIndex;
  return XFIO_OK;
}

// Last step of the axis setters. The count is worked out on the local copy, so an axis that is
// refused leaves the item's present one in place. Setters that do not check n themselves rely on
// this to catch a negative value.
int SetAxis(GrdItem* item, Axis axis) {
  axis.elements = AxisElements(axis);
  if (axis.elements < 0) return Fail(XFIO_ERR_ARGUMENT, "axis dimensions are negative or too large");
  item->axis = std::move(axis);
  return XFIO_OK;
}

// Common lookup behind the axis getters. A null result means the error text is already set, and
// the caller only has to choose the code. The pointer refers to the item's own axis, so the arrays
// handed out through it live no longer than that axis.
const Axis* GetAxis(const GrdItem* item, int type, int dimension, int32_t* unit, const char** unitText) {
  if (!Live(item)) {
    Fail(XFIO_ERR_ARGUMENT, "null or released item");
    return nullptr;
  }
  // Dimension 0 accepts any. The check matters for XFIO_AXIS_NEQ, which is used for 1-D and 2-D
  // axes alike and cannot be told apart by type.
  if (item->axis.type != type || (dimension && item->axis.dimension != dimension)) {
    Fail(XFIO_ERR_MISMATCH, "item \"%s\" has axis type %d (dimension %d), not %d", item->name.c_str(),
         item->axis.type, item->axis.dimension, type);
    return nullptr;
  }
  if (unit) *unit = item->axis.unit;
  if (unitText) {
    // Kept in the item so that the pointer stays usable after the return; a later request for the
    // axis unit text replaces it.
    item->axisUnitText = UnitKey(item->axis.unit);
    *unitText = item->axisUnitText.c_str();
  }
  return &item->axis;
}

}  // namespace

extern "C" {

int grdInitSystem(void) { return XFIO_OK; }

// Builds a header with its dynamic items already in place but not yet described; the item setters
// fill them in. Static items are added one at a time through grdAddStaticItem. The output is
// nulled before the other checks, so a refused call leaves the caller with null.
int grdHeaderCreate(int fileType, const char* title, const char* appTitle, int appVersionNo, int noOfItems,
                    int layout, GrdHeader** header) {
  return Guarded([&]() -> int {
    if (!header) return Fail(XFIO_ERR_ARGUMENT, "null header output");
    *header = nullptr;
    if (noOfItems < 0 || noOfItems > kMaxItems)
      return Fail(XFIO_ERR_ARGUMENT, "item count %d is not within 0 .. %d", noOfItems, kMaxItems);
    auto h = std::make_unique<GrdHeader>();
    h->fileType = fileType;
    h->title = title ? title : "";
    h->appTitle = appTitle ? appTitle : "";
    h->appVersionNo = appVersionNo;
    h->layout = layout;
    for (int i = 0; i < noOfItems; ++i) {
      auto item = std::make_unique<GrdItem>();
      // The back pointer is what lets item calls reach the seal and the delete values of the
      // header.
      item->owner = h.get();
      item->number = i + 1;
      h->items.push_back(std::move(item));
    }
    // Enters the header and its items in the table of live handles at once. It must follow the
    // loop, since items added later would be unknown and refused.
    RegisterHeader(h.get());
    *header = h.release();
    return XFIO_OK;
  });
}

// These plain getters have no error code to return, so a null or released header yields 0, an
// empty text or a default value.
int grdGetFileType(const GrdHeader* header) { return Live(header) ? header->fileType : 0; }
int grdGetAppVersionNo(const GrdHeader* header) { return Live(header) ? header->appVersionNo : 0; }
const char* grdGetFileTitle(const GrdHeader* header) { return Live(header) ? header->title.c_str() : ""; }
const char* grdGetAppTitle(const GrdHeader* header) { return Live(header) ? header->appTitle.c_str() : ""; }
int grdGetDataType(const GrdHeader* header) { return Live(header) ? header->dataType : 0; }
int grdGetNoOfItems(const GrdHeader* header) {
  return Live(header) ? static_cast<int>(header->items.size()) : 0;
}
int grdGetNoOfStaticItems(const GrdHeader* header) {
  return Live(header) ? static_cast<int>(header->staticItems.size()) : 0;
}
// A dead handle yields a fixed fallback instead of an error, so the result alone does not show
// that the header was valid.
float grdGetDeleteValFloat(const GrdHeader* header) { return Live(header) ? header->deleteFloat : 1e-35f; }
double grdGetDeleteValDouble(const GrdHeader* header) { return Live(header) ? header->deleteDouble : 1e-255; }

int grdSetDeleteValFloat(GrdHeader* header, float value) {
  if (int rc = CheckEditable(header)) return rc;
  header->deleteFloat = value;
  return XFIO_OK;
}

int grdSetDeleteValDouble(GrdHeader* header, double value) {
  if (int rc = CheckEditable(header)) return rc;
  header->deleteDouble = value;
  return XFIO_OK;
}

int grdSetDataType(GrdHeader* header, int dataType) {
  if (int rc = CheckEditable(header)) return rc;
  header->dataType = dataType;
  return XFIO_OK;
}

int grdGetGeoInfoType(const GrdHeader* header) { return Live(header) && header->hasGeo ? 1 : 0; }

// Outputs may be null if the caller does not want them. The projection text points into the header
// and follows its lifetime.
int grdGetGeoInfoUTMProj(const GrdHeader* header, const char** projection, double* x, double* y,
                         double* orientation) {
  if (!Live(header)) return Fail(XFIO_ERR_ARGUMENT, "null or released header");
  if (!header->hasGeo) return Fail(XFIO_ERR_MISMATCH, "the file has no geographic information");
  if (projection) *projection = header->projection.c_str();
  if (x) *x = header->geoX;
  if (y) *y = header->geoY;
  if (orientation) *orientation = header->orientation;
  return XFIO_OK;
}

int grdSetGeoInfoUTMProj(GrdHeader* header, const char* projection, double x, double y, double orientation) {
  return Guarded([&]() -> int {
    if (int rc = CheckEditable(header)) return rc;
    if (!projection) return Fail(XFIO_ERR_ARGUMENT, "null projection text");
    header->hasGeo = true;
    header->projection = projection;
    header->geoX = x;
    header->geoY = y;
    header->orientation = orientation;
    return XFIO_OK;
  });
}

// Entry point to the chain of blocks. An empty list gives XFIO_ERR_END together with a null block,
// so a caller can tell it from a bad handle.
int grdGetCustomBlockRef(const GrdHeader* header, const GrdCustomBlock** block) {
  if (!Live(header) || !block) return Fail(XFIO_ERR_ARGUMENT, "null header or block output");
  *block = header->customBlocks.empty() ? nullptr : header->customBlocks.front().get();
  return *block ? XFIO_OK : Fail(XFIO_ERR_END, "the file has no custom block");
}

// Hands out one block and its successor, so a caller walks the chain by passing next back in. Name
// and values point into the block and are not copied. The type is reported as XFIO_INT32 because
// blocks hold nothing else.
int grdGetCustomBlock(const GrdCustomBlock* block, const char** name, int* dataType, int* count,
                      const int32_t** values, const GrdCustomBlock** next) {
  if (!Live(block)) return Fail(XFIO_ERR_ARGUMENT, "null or released custom block");
  if (name) *name = block->name.c_str();
  if (dataType) *dataType = XFIO_INT32;
  if (count) *count = static_cast<int>(block->values.size());
  if (values) *values = block->values.data();
  if (next) *next = block->next;
  return XFIO_OK;
}

int grdAddCustomBlock(GrdHeader* header, const char* name, int count, const int32_t* values) {
  return Guarded([&]() -> int {
    if (int rc = CheckEditable(header)) return rc;
    // A null pointer is fine for an empty block, but not when there are values to copy.
    if (count < 0 || (count > 0 && !values)) return Fail(XFIO_ERR_ARGUMENT, "bad custom block values");
    auto block = std::make_unique<GrdCustomBlock>();
    block->name = name ? name : "";
    block->values.assign(values, values + count);
    // The link has to be set before the push, while back() is still the former last block. It
    // keeps the chain in the same order as the vector.
    if (!header->customBlocks.empty()) header->customBlocks.back()->next = block.get();
    header->customBlocks.push_back(std::move(block));
    // The local pointer is empty after the move, so the block is fetched from the vector. Without
    // this entry grdGetCustomBlock would refuse the new block.
    RegisterBlock(header->customBlocks.back().get());
    return XFIO_OK;
  });
}

int grdGetTimeAxisType(const GrdHeader* header) {
  return Live(header) ? header->timeAxisType : XFIO_TIME_NONE;
}

int grdGetEqTimeAxis(const GrdHeader* header, int32_t* unit, const char** unitText, double* start,
                     double* step, int* steps, int* firstIndex) {
  return Guarded([&]() -> int {
    return GetTimeAxis(header, XFIO_TIME_EQ, nullptr, nullptr, unit, unitText, start, step, steps,
                       firstIndex);
  });
}

// The span output receives the last time, since an axis with free steps has no step length to
// report.
int grdGetNeqTimeAxis(const GrdHeader* header, int32_t* unit, const char** unitText, double* start,
                      double* span, int* steps, int* firstIndex) {
  return Guarded([&]() -> int {
    return GetTimeAxis(header, XFIO_TIME_NEQ, nullptr, nullptr, unit, unitText, start, span, steps,
                       firstIndex);
  });
}

int grdGetEqCalendarAxis(const GrdHeader* header, const char** date, const char** time, int32_t* unit,
                         const char** unitText, double* start, double* step, int* steps, int* firstIndex) {
  return Guarded([&]() -> int {
    return GetTimeAxis(header, XFIO_TIME_EQ_CALENDAR, date, time, unit, unitText, start, step, steps,
                       firstIndex);
  });
}

int grdGetNeqCalendarAxis(const GrdHeader* header, const char** date, const char** time, int32_t* unit,
                          const char** unitText, double* start, double* span, int* steps, int* firstIndex) {
  return Guarded([&]() -> int {
    return GetTimeAxis(header, XFIO_TIME_NEQ_CALENDAR, date, time, unit, unitText, start, span, steps,
                       firstIndex);
  });
}

int grdSetEqTimeAxis(GrdHeader* header, int32_t unit, double start, double step, int firstIndex) {
  return SetTimeAxis(header, XFIO_TIME_EQ, nullptr, nullptr, unit, start, step, firstIndex);
}

// The step is stored as 0.0 and is not what the getter later returns.
int grdSetNeqTimeAxis(GrdHeader* header, int32_t unit, double start, int firstIndex) {
  return SetTimeAxis(header, XFIO_TIME_NEQ, nullptr, nullptr, unit, start, 0.0, firstIndex);
}

int grdSetEqCalendarAxis(GrdHeader* header, const char* date, const char* time, int32_t unit, double start,
                         double step, int firstIndex) {
  return Guarded([&]() -> int {
    return SetTimeAxis(header, XFIO_TIME_EQ_CALENDAR, date, time, unit, start, step, firstIndex);
  });
}

int grdSetNeqCalendarAxis(GrdHeader* header, const char* date, const char* time, int32_t unit, double start,
                          int firstIndex) {
  return Guarded([&]() -> int {
    return SetTimeAxis(header, XFIO_TIME_NEQ_CALENDAR, date, time, unit, start, 0.0, firstIndex);
  });
}

// Item numbers start at 1, so n = 1 is the first dynamic item; 0 and anything above the item count
// give null.
GrdItem* grdItemD(GrdHeader* header, int n) {
  if (!Live(header) || n < 1 || n > static_cast<int>(header->items.size())) return nullptr;
  return header->items[n - 1].get();
}

// Both handles must be live, and the static one is checked first because the item pointer is read
// from it.
GrdItem* grdItemS(GrdStatic* staticItem) {
  return Live(staticItem) && Live(staticItem->item) ? staticItem->item : nullptr;
}

// Reports the item as a reader will see it: with a conversion set, the unit is the target unit and
// not the stored one. The two texts are kept in the item and are replaced by the next call that
// asks for them.
int grdGetItemInfo(const GrdItem* item, int32_t* itemType, const char** itemTypeText, const char** name,
                   int32_t* unit, const char** unitText, int* dataType) {
  return Guarded([&]() -> int {
    if (!Live(item)) return Fail(XFIO_ERR_ARGUMENT, "null or released item");
    const int32_t reported = item->conversion != XFIO_CONVERT_NONE ? item->targetUnit : item->unit;
    if (itemType) *itemType = item->itemType;
    if (itemTypeText) {
      item->itemTypeText = ItemTypeKey(item->itemType);
      *itemTypeText = item->itemTypeText.c_str();
    }
    if (name) *name = item->name.c_str();
    if (unit) *unit = reported;
    if (unitText) {
      item->unitText = UnitKey(reported);
      *unitText = item->unitText.c_str();
    }
    if (dataType) *dataType = item->dataType;
    return XFIO_OK;
  });
}

// Describes a dynamic or static item of a header that is still editable. Everything is checked
// before the first field changes, so a refused call has no effect.
int grdSetItemInfo(GrdHeader* header, GrdItem* item, int32_t itemType, const char* name, int32_t unit,
                   int dataType) {
  return Guarded([&]() -> int {
    if (int rc = CheckEditable(item)) return rc;
    // The owner has already been found live and unsealed, so this comparison also vouches for the
    // header argument.
    if (item->owner != header) return Fail(XFIO_ERR_ARGUMENT, "the item belongs to another header");
    if (ValueSize(dataType) == 0) return Fail(XFIO_ERR_ARGUMENT, "unknown value type %d", dataType);
    // Static values are held as raw bytes sized for the value type they were set with. A new type
    // would make the same bytes read as something else.
    if (item->hasStaticData && dataType != item->dataType)
      return Fail(XFIO_ERR_ARGUMENT, "static item %d already has data of another value type", item->number);
    item->itemType = itemType;
    item->name = name ? name : "";
    item->unit = unit;
    item->dataType = dataType;
    return XFIO_OK;
  });
}

int grdGetItemValueType(const GrdItem* item) { return Live(item) ? item->valueType : 0; }

int grdSetItemValueType(GrdItem* item, DataValueType valueType) {
  if (int rc = CheckEditable(item)) return rc;
  item->valueType = valueType;
  return XFIO_OK;
}

// The narrowing loses nothing for an axis that passed SetAxis or DecodeAxis, as both refuse counts
// above the 32-bit limit.
int grdGetItemElements(const GrdItem* item) { return Live(item) ? static_cast<int>(item->axis.elements) : 0; }

// Returns the extremes in the unit chosen by grdSetItemUnitConversion, although the stored
// statistics stay in the item's own unit.
int grdGetItemStatsGlobal(const GrdItem* item, double* minimum, double* maximum, int* count) {
  if (!Live(item)) return Fail(XFIO_ERR_ARGUMENT, "null or released item");
  const Stats& s = item->stats;
  double lo, hi;
  if (s.count == 0) {
    // With no values counted there are no extremes, so both outputs get the header's delete value
    // for the item's type. It is a marker and is therefore not converted.
    lo = hi = item->dataType == XFIO_DOUBLE ? item->owner->deleteDouble : item->owner->deleteFloat;
  } else {
    lo = s.minimum * item->factor + item->offset;
    hi = s.maximum * item->factor + item->offset;
    // A negative factor turns the order round: 2 .. 5 with factor -1 and offset 0 gives -2 and -5,
    // which are swapped to -5 .. -2.
    if (lo > hi) std::swap(lo, hi);
  }
  if (minimum) *minimum = lo;
  if (maximum) *maximum = hi;
  // The count is held in a wider range than the output has, so it stops at INT32_MAX instead of
  // wrapping.
  if (count) *count = s.count > INT32_MAX ? INT32_MAX : static_cast<int>(s.count);
  return XFIO_OK;
}

// Chooses the type in which values are delivered. Only the live check applies, not the editable
// one, so it also works on items of a header that is sealed.
int grdSetItemReadType(GrdItem* item, int dataType) {
  if (!Live(item)) return Fail(XFIO_ERR_ARGUMENT, "null or released item");
  // Float and double may be read as each other; any other stored type can be read only as itself.
  // A dataType of 0 is accepted for every item.
  const bool real = item->dataType == XFIO_FLOAT || item->dataType == XFIO_DOUBLE;
  if (dataType != 0 && dataType != item->dataType &&
      !(real && (dataType == XFIO_FLOAT || dataType == XFIO_DOUBLE)))
    return Fail(XFIO_ERR_MISMATCH, "item \"%s\": values of type %d cannot be read as type %d",
                item->name.c_str(), item->dataType, dataType);
  item->readType = dataType;
  return XFIO_OK;
}

// Sets how stored values map to another unit, as value * factor + offset. It changes how an item
// is reported and not its stored unit, so a sealed header is no obstacle.
int grdSetItemUnitConversion(GrdItem* item, int conversion, int32_t unit) {
  if (!Live(item)) return Fail(XFIO_ERR_ARGUMENT, "null or released item");
  // Back to the neutral state before anything can fail. A refused conversion therefore leaves the
  // item unconverted, not with its previous setting.
  item->conversion = XFIO_CONVERT_NONE;
  item->targetUnit = item->unit;
  item->factor = 1.0;
  item->offset = 0.0;
  if (conversion == XFIO_CONVERT_NONE) return XFIO_OK;
  if (conversion != XFIO_CONVERT_USER_UNIT && conversion != XFIO_CONVERT_TO_UNIT)
    return Fail(XFIO_ERR_ARGUMENT, "unknown unit conversion %d", conversion);
  // The unit argument counts only for XFIO_CONVERT_TO_UNIT; a user unit is looked up from the item
  // type.
  const int32_t target = conversion == XFIO_CONVERT_USER_UNIT ? UserUnit(item->itemType) : unit;
  double factor = 1.0, offset = 0.0;
  // Integer items are refused only when the unit would really change; asking for the unit they
  // already have succeeds with factor 1 and offset 0.
  if (target != item->unit && item->dataType == XFIO_INT32)
    return Fail(XFIO_ERR_UNITS, "item \"%s\": integer values are not converted", item->name.c_str());
  // Factor and offset go to locals first, so a failed lookup cannot disturb the neutral values
  // already in the item.
  if (target != item->unit && !LinearConversion(item->unit, target, &factor, &offset))
    return Fail(XFIO_ERR_UNITS, "item \"%s\": unit %d cannot be converted to unit %d", item->name.c_str(),
                item->unit, target);
  item->conversion = conversion;
  item->targetUnit = target;
  item->factor = factor;
  item->offset = offset;
  return XFIO_OK;
}

int grdGetItemAxisType(const GrdItem* item) { return Live(item) ? item->axis.type : 0; }

int grdGetItemAxisEqD0(const GrdItem* item, int32_t* unit, const char** unitText) {
  return GetAxis(item, XFIO_AXIS_EQ_D0, 0, unit, unitText) ? XFIO_OK : XFIO_ERR_MISMATCH;
}

int grdGetItemAxisEqD1(const GrdItem* item, int32_t* unit, const char** unitText, int* n, float* x0,
                       float* dx) {
  const Axis* a = GetAxis(item, XFIO_AXIS_EQ_D1, 1, unit, unitText);
  // GetAxis returns null both for a dead item and for the wrong axis, so the live test is repeated
  // to pick the matching code.
  if (!a) return Live(item) ? XFIO_ERR_MISMATCH : XFIO_ERR_ARGUMENT;
  if (n) *n = a->n;
  if (x0) *x0 = a->x0;
  if (dx) *dx = a->dx;
  return XFIO_OK;
}

int grdGetItemAxisNeqD1(const GrdItem* item, int32_t* unit, const char** unitText, int* n,
                        const float** xyz) {
  const Axis* a = GetAxis(item, XFIO_AXIS_NEQ, 1, unit, unitText);
  if (!a) return Live(item) ? XFIO_ERR_MISMATCH : XFIO_ERR_ARGUMENT;
  if (n) *n = a->n;
  // Points at 3 * n floats inside the item, three per point; nothing is copied.
  if (xyz) *xyz = a->xyz.data();
  return XFIO_OK;
}

int grdGetItemAxisEqD2(const GrdItem* item, int32_t* unit, const char** unitText, int* J, int* K, float* x0,
                       float* y0, float* dx, float* dy) {
  const Axis* a = GetAxis(item, XFIO_AXIS_EQ_D2, 2, unit, unitText);
  if (!a) return Live(item) ? XFIO_ERR_MISMATCH : XFIO_ERR_ARGUMENT;
  if (J) *J = a->J;
  if (K) *K = a->K;
  if (x0) *x0 = a->x0;
  if (y0) *y0 = a->y0;
  if (dx) *dx = a->dx;
  if (dy) *dy = a->dy;
  return XFIO_OK;
}

// The counts are cells while the arrays hold grid lines, so x has J + 1 entries and y has K + 1.
int grdGetItemAxisNeqD2(const GrdItem* item, int32_t* unit, const char** unitText, int* J, int* K,
                        const double** x, const double** y) {
  const Axis* a = GetAxis(item, XFIO_AXIS_NEQ, 2, unit, unitText);
  if (!a) return Live(item) ? XFIO_ERR_MISMATCH : XFIO_ERR_ARGUMENT;
  if (J) *J = a->J;
  if (K) *K = a->K;
  if (x) *x = a->x.data();
  if (y) *y = a->y.data();
  return XFIO_OK;
}

// Both arrays hold one entry per cell corner, (J + 1) * (K + 1) each, which is more than the J * K
// elements of the item.
int grdGetItemAxisCurveLinearD2(const GrdItem* item, int32_t* unit, const char** unitText, int* J, int* K,
                                const double** X, const double** Y) {
  const Axis* a = GetAxis(item, XFIO_AXIS_CURVILINEAR_D2, 2, unit, unitText);
  if (!a) return Live(item) ? XFIO_ERR_MISMATCH : XFIO_ERR_ARGUMENT;
  if (J) *J = a->J;
  if (K) *K = a->K;
  if (X) *X = a->x.data();
  if (Y) *Y = a->y.data();
  return XFIO_OK;
}

int grdGetItemAxisMesh(const GrdItem* item, int32_t* unit, const char** unitText, int* dimension, int* n) {
  if (!Live(item)) return Fail(XFIO_ERR_ARGUMENT, "null or released item");
  // Two types share this getter. An item with no mesh axis is looked up as XFIO_AXIS_MESH_D2,
  // which cannot match, so GetAxis reports the mismatch.
  const int type = item->axis.type == XFIO_AXIS_MESH_D3 ? XFIO_AXIS_MESH_D3 : XFIO_AXIS_MESH_D2;
  const Axis* a = GetAxis(item, type, 0, unit, unitText);
  if (!a) return Live(item) ? XFIO_ERR_MISMATCH : XFIO_ERR_ARGUMENT;
  if (dimension) *dimension = a->dimension;
  if (n) *n = a->n;
  return XFIO_OK;
}

// The dimension keeps its default here; on reading, DecodeAxis takes this type only with dimension
// 0.
int grdSetItemAxisEqD0(GrdItem* item, int32_t unit) {
  if (int rc = CheckEditable(item)) return rc;
  Axis a;
  a.type = XFIO_AXIS_EQ_D0;
  a.unit = unit;
  return SetAxis(item, std::move(a));
}

// A negative n is not tested here but refused in SetAxis, where the element count comes out as -1.
int grdSetItemAxisEqD1(GrdItem* item, int32_t unit, int n, float x0, float dx) {
  if (int rc = CheckEditable(item)) return rc;
  Axis a;
  a.type = XFIO_AXIS_EQ_D1;
  a.dimension = 1;
  a.unit = unit;
  a.n = n;
  a.x0 = x0;
  a.dx = dx;
  return SetAxis(item, std::move(a));
}

int grdSetItemAxisNeqD1(GrdItem* item, int32_t unit, int n, const float* xyz) {
  return Guarded([&]() -> int {
    if (int rc = CheckEditable(item)) return rc;
    // Has to precede the copy, which would otherwise run on a negative length or a null pointer.
    // An empty axis may come without coordinates.
    if (n < 0 || (n > 0 && !xyz)) return Fail(XFIO_ERR_ARGUMENT, "bad axis coordinates");
    Axis a;
    a.type = XFIO_AXIS_NEQ;
    a.dimension = 1;
    a.unit = unit;
    a.n = n;
    // The caller must supply three floats for each point: n = 4 copies 12.
    a.xyz.assign(xyz, xyz + 3 * static_cast<size_t>(n));
    return SetAxis(item, std::move(a));
  });
}

int grdSetItemAxisEqD2(GrdItem* item, int32_t unit, int J, int K, float x0, float y0, float dx, float dy) {
  if (int rc = CheckEditable(item)) return rc;
  Axis a;
  a.type = XFIO_AXIS_EQ_D2;
  a.dimension = 2;
  a.unit = unit;
  a.J = J;
  a.K = K;
  a.x0 = x0;
  a.y0 = y0;
  a.dx = dx;
  a.dy = dy;
  return SetAxis(item, std::move(a));
}

int grdSetItemAxisNeqD2(GrdItem* item, int32_t unit, int J, int K, const double* x, const double* y) {
  return Guarded([&]() -> int {
    if (int rc = CheckEditable(item)) return rc;
    // Null is refused even for J = 0 or K = 0, because an axis without cells still has one grid
    // line to copy.
    if (J < 0 || K < 0 || !x || !y) return Fail(XFIO_ERR_ARGUMENT, "bad axis coordinates");
    Axis a;
    a.type = XFIO_AXIS_NEQ;
    a.dimension = 2;
    a.unit = unit;
    a.J = J;
    a.K = K;
    // J cells are bounded by J + 1 lines, so J = 3 and K = 2 copy 4 and 3 values.
    a.x.assign(x, x + J + 1);
    a.y.assign(y, y + K + 1);
    return SetAxis(item, std::move(a));
  });
}

int grdSetItemAxisCurveLinearD2(GrdItem* item, int32_t unit, int J, int K, const double* X, const double* Y) {
  return Guarded([&]() -> int {
    if (int rc = CheckEditable(item)) return rc;
    if (J < 0 || K < 0 || !X || !Y) return Fail(XFIO_ERR_ARGUMENT, "bad axis coordinates");
    Axis a;
    a.type = XFIO_AXIS_CURVILINEAR_D2;
    a.dimension = 2;
    a.unit = unit;
    a.J = J;
    a.K = K;
    // Widened before adding 1, since J + 1 would overflow an int at its maximum. J = 4 and K = 3
    // give 20 corners, and X and Y must each hold that many.
    const size_t nodes = (static_cast<size_t>(J) + 1) * (static_cast<size_t>(K) + 1);
    a.x.assign(X, X + nodes);
    a.y.assign(Y, Y + nodes);
    return SetAxis(item, std::move(a));
  });
}

// Stores only the element count; the mesh itself is not part of the item. The dimension selects
// one of two types, and DecodeAxis insists that type and dimension agree.
int grdSetItemAxisMesh(GrdItem* item, int32_t unit, int dimension, int n) {
  if (int rc = CheckEditable(item)) return rc;
  if (dimension != 2 && dimension != 3)
    return Fail(XFIO_ERR_ARGUMENT, "mesh dimension %d is not 2 or 3", dimension);
  Axis a;
  a.type = dimension == 2 ? XFIO_AXIS_MESH_D2 : XFIO_AXIS_MESH_D3;
  a.dimension = dimension;
  a.unit = unit;
  a.n = n;
  return SetAxis(item, std::move(a));
}

// Appends an undescribed static item and returns it; its info, axis and data are set by further
// calls. The header keeps ownership, so the caller must not free it.
int grdAddStaticItem(GrdHeader* header, GrdItem** item) {
  return Guarded([&]() -> int {
    if (int rc = CheckEditable(header)) return rc;
    if (!item) return Fail(XFIO_ERR_ARGUMENT, "null item output");
    if (header->staticItems.size() >= static_cast<size_t>(kMaxItems))
      return Fail(XFIO_ERR_ARGUMENT, "a header holds at most %d static items", kMaxItems);
    auto s = std::make_unique<GrdItem>();
    s->owner = header;
    s->isStatic = true;
    // Taken before the push, so the first static item gets number 1. Static items are numbered
    // apart from the dynamic ones.
    s->number = static_cast<int>(header->staticItems.size()) + 1;
    *item = s.get();
    header->staticItems.push_back(std::move(s));
    // Needed because the header was registered before this item existed; without it the setters
    // would refuse the new handle.
    RegisterItem(*item);
    return XFIO_OK;
  });
}

// Copies the values into the item, so the caller's buffer is free again on return. The value type
// and the axis must be set first, as together they decide how many bytes are read from it.
int grdSetStaticData(GrdHeader* header, GrdItem* item, const void* values) {
  return Guarded([&]() -> int {
    if (int rc = CheckEditable(item)) return rc;
    if (item->owner != header || !item->isStatic)
      return Fail(XFIO_ERR_ARGUMENT, "not a static item of this header");
    // Type 0 marks an item that no axis setter has reached, so there is no element count to size
    // the copy by.
    if (item->axis.type == 0) return Fail(XFIO_ERR_ARGUMENT, "static item %d has no axis yet", item->number);
    // For example, a 10 by 5 axis with a 4-byte value type takes 50 * 4 = 200 bytes. An axis
    // without elements gives 0, and then null values are accepted.
    const size_t bytes = static_cast<size_t>(item->axis.elements) * ValueSize(item->dataType);
    if (bytes > 0 && !values) return Fail(XFIO_ERR_ARGUMENT, "null static values");
    const auto* p = static_cast<const unsigned char*>(values);
    item->staticData.assign(p, p + bytes);
    // From here on grdSetItemInfo refuses to change the value type. The flag is separate from the
    // bytes because an empty axis leaves none.
    item->hasStaticData = true;
    return XFIO_OK;
  });
}

}  // extern "C"
