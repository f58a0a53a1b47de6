/*
 * Reads selected items of a grid file and delivers their values at any requested time, blended
 * between the two stored time steps around it. OpenFile reads the header, geo reference and time
 * axis; AddItem then allocates three arrays per selected item, for the earlier step, the later
 * step and the result. ReadItems with a time finds the bracketing steps, loads those not yet held
 * and blends them into m_itemData. The profile reader at the end does the selecting itself
 * whenever it opens a file. Entry k of m_itemNumbers and of the three array sets always belong
 * together.
 */
#include "TqLineSeriesFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"

namespace {
constexpr int kDayUnit = 1403;
constexpr int kMetreUnit = 1000;
constexpr int kDegreeUnit = 2401;
// The longest axis a file may declare without holding its values (no time step
// stored) or its points: nothing in such a file bounds the arrays that AddItem
// and the profile geometry make from the declared length.
constexpr int kMaxUnbackedElements = 1 << 20;
}  // namespace

CTqLineSeriesFile::CTqLineSeriesFile() : m_header(nullptr), m_file(nullptr) { _init(); }

CTqLineSeriesFile::~CTqLineSeriesFile() { _dealloc(); }

// Resets the fields without freeing anything, so the handles and arrays must be released first.
// _dealloc calls it only if something was open: an m_ubgConversion set on a closed reader
// therefore survives the next OpenFile, while one set during an open file is reset by it.
void CTqLineSeriesFile::_init() {
  m_header = nullptr;
  m_file = nullptr;
  m_fileName = "";
  m_ubgConversion = 0;
  m_projection = CTqMapProjection::IDtoProjectionString(1);
  m_originLongitude = m_originLatitude = m_orientation = 0.0;
  m_startDate = CTqDateTime();
  m_timeSteps = 0;
  m_timeUnit = 0;
  m_startOffset = 0.0;
  m_timeStep = 0.0;
  // A step of -1 means that the earlier and later arrays hold nothing usable, which forces the
  // next timed read to load both.
  m_bracket[0] = m_bracket[1] = -1;
  m_itemCount = 0;
  m_currentTime = CTqDateTime();
}

// The bracket can stay as it is, because AddItem resets it before any new array could be taken for
// a loaded one.
void CTqLineSeriesFile::_dealloc_items() {
  m_itemNumbers.clear();
  for (std::vector<float*>* set : {&m_earlier, &m_later, &m_itemData}) {
    for (float* values : *set) delete[] values;
    set->clear();
  }
}

void CTqLineSeriesFile::_dealloc() {
  _dealloc_items();
  if (m_header || m_file) {
    // The file is closed first because closing it still needs the header.
    if (m_file) grdFileClose(m_header, &m_file);
    if (m_header) grdHeaderDestroy(&m_header);
    _init();
  }
}

void CTqLineSeriesFile::CloseFile() { _dealloc(); }
void CTqLineSeriesFile::RemoveAllItems() { _dealloc_items(); }

// Returns 1 on success and 0 on failure. Any file already open is closed and the item selection
// dropped, so items have to be added again after each opening.
int CTqLineSeriesFile::OpenFile(const char* path) {
  _dealloc();
  GrdHeader* header = nullptr;
  xfioFile* file = nullptr;
  if (grdFileRead(path, &header, &file) != 0) {
    // A failed read may leave either handle set, so each is released on its own. The members have
    // not been touched yet, and the reader stays closed.
    if (file) grdFileClose(header, &file);
    if (header) grdHeaderDestroy(&header);
    return 0;
  }
  m_header = header;
  m_file = file;
  m_fileName = path;

  const char* projection = nullptr;
  double longitude = 0.0, latitude = 0.0, orientation = 0.0;
  // If the file gives no projection, the defaults from _init stay in force as a whole; the four
  // values are never mixed.
  if (grdGetGeoInfoUTMProj(m_header, &projection, &longitude, &latitude, &orientation) == 0 && projection) {
    m_projection = projection;
    m_originLongitude = longitude;
    m_originLatitude = latitude;
    m_orientation = orientation;
  }

  // Any other kind of time axis leaves m_timeSteps at 0, and timed reads then deliver missing
  // values.
  if (grdGetTimeAxisType(m_header) == XFIO_TIME_EQ_CALENDAR) {
    const char* date = nullptr;
    const char* time = nullptr;
    int32_t unit = 0;
    double start = 0.0, step = 0.0;
    int steps = 0;
    // A calendar axis the library cannot describe opens with no time steps.
    if (grdGetEqCalendarAxis(m_header, &date, &time, &unit, nullptr, &start, &step, &steps, nullptr) == 0) {
      m_timeUnit = unit;
      m_startOffset = start;
      m_timeStep = step;
      m_timeSteps = steps > 0 ? steps : 0;
      if (date || time) {
        // Fields that are not given stay 0, so a date without a time starts at midnight:
        // "2026-06-01" alone gives 2026-06-01 00:00:00.
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (date) std::sscanf(date, "%d-%d-%d", &year, &month, &day);
        if (time) std::sscanf(time, "%d:%d:%d", &hour, &minute, &second);
        m_startDate = CTqDateTime(year, month, day, hour, minute, second, 0);
      }
    }
  }
  m_itemCount = grdGetNoOfItems(m_header);
  // This check has to come before any AddItem, which allocates arrays of the declared length.
  if (!_AxesBacked()) {
    _dealloc();
    return 0;
  }
  // Values are always delivered as floats: a double item is read narrowed
  // rather than overrunning a float array.
  for (int i = 1; i <= m_itemCount; ++i) {
    // Items are numbered from 1. Integer items keep their type here, since _ReadStep reads them
    // into an integer buffer and converts them.
    int dataType = 0;
    GrdItem* item = grdItemD(m_header, i);
    if (grdGetItemInfo(item, nullptr, nullptr, nullptr, nullptr, nullptr, &dataType) == 0 && dataType == XFIO_DOUBLE)
      grdSetItemReadType(item, XFIO_FLOAT);
  }
  return 1;
}

// Accepts the file if its first time step can be found. Otherwise every item longer than 1,048,576
// elements must have its axis given by coordinates: an item declaring 2,000,000 elements passes
// with such an axis and makes the opening fail without one.
bool CTqLineSeriesFile::_AxesBacked() const {
  // A stored time step holds every item's values, so the file's length bounds the axes.
  if (grdFindTimeStep(m_header, m_file, 0) == 0) return true;
  for (int i = 1; i <= m_itemCount; ++i) {
    GrdItem* item = grdItemD(m_header, i);
    if (grdGetItemElements(item) <= kMaxUnbackedElements) continue;
    // An axis given by coordinates holds one point per element in the file.
    if (grdGetItemAxisNeqD1(item, nullptr, nullptr, nullptr, nullptr) != 0) return false;
  }
  return true;
}

// Gives null when no file is open; item numbers start at 1.
GrdItem* CTqLineSeriesFile::_Item(int itemNumber) const {
  return m_header ? grdItemD(m_header, itemNumber) : nullptr;
}

// Does nothing if no file is open or the item cannot be found. The same number may be added more
// than once, and each entry gets arrays of its own.
void CTqLineSeriesFile::AddItem(int itemNumber) {
  if (!m_header || !m_file) return;
  GrdItem* item = _Item(itemNumber);
  if (!item) return;
  // The conversion is chosen when the item is added, so a later change of m_ubgConversion does not
  // reach items already selected.
  grdSetItemUnitConversion(item, m_ubgConversion != 0 ? XFIO_CONVERT_USER_UNIT : XFIO_CONVERT_NONE, 0);
  // A negative count is taken as 0, which keeps the array allocation valid.
  const int n = std::max(grdGetItemElements(item), 0);
  const float missing = GetDeleteValueFloat();
  m_itemNumbers.push_back(itemNumber);
  for (std::vector<float*>* set : {&m_earlier, &m_later, &m_itemData}) {
    float* values = new float[n];
    std::fill(values, values + n, missing);
    set->push_back(values);
  }
  // The new item's arrays are filled at the next read: the bracket held no
  // longer describes every array.
  m_bracket[0] = m_bracket[1] = -1;
}

std::vector<float*>* CTqLineSeriesFile::_ValueSet(int valueSet) {
  switch (valueSet) {
    case E_SET_EARLIER:
      return &m_earlier;
    case E_SET_LATER:
      return &m_later;
    case E_SET_ITEM_DATA:
      return &m_itemData;
    default:
      return nullptr;
  }
}

// The arrays carry no length, so it is looked up again from the item number at the same index. The
// set must therefore be one of the three that run parallel to m_itemNumbers.
void CTqLineSeriesFile::_FillDelete(std::vector<float*>& set) {
  const float missing = GetDeleteValueFloat();
  for (size_t k = 0; k < set.size(); ++k) {
    const int n = std::max(grdGetItemElements(_Item(m_itemNumbers[k])), 0);
    std::fill(set[k], set[k] + n, missing);
  }
}

// Drops the success flag: when the step cannot be read, the caller sees it only as missing values
// in the set.
void CTqLineSeriesFile::ReadItems(int valueSet, int step) { _ReadStep(valueSet, step); }

// Loads one stored step, counted from 0, into one of the three sets and tells whether all of it
// was read. If the step is not found or a read fails, the whole set becomes missing, so it never
// mixes old and new values.
bool CTqLineSeriesFile::_ReadStep(int valueSet, int step) {
  std::vector<float*>* set = _ValueSet(valueSet);
  if (!m_header || !m_file || !set) return false;
  if (grdFindTimeStep(m_header, m_file, step) != 0) {
    _FillDelete(*set);
    return false;
  }
  // The file delivers a step's items one after the other: every item is read,
  // and its values go to each selected entry of its number.
  std::vector<float> buffer;
  std::vector<int32_t> integers;
  for (int i = 1; i <= m_itemCount; ++i) {
    GrdItem* item = _Item(i);
    const int n = std::max(grdGetItemElements(item), 0);
    int dataType = 0;
    grdGetItemInfo(item, nullptr, nullptr, nullptr, nullptr, nullptr, &dataType);
    buffer.assign(n, 0.0f);
    double time = 0.0;
    int status;
    // Integers are read in their own type and then converted. A float holds whole numbers exactly
    // only up to 16,777,216, so 16,777,217 arrives as 16,777,216.
    if (dataType == XFIO_INT32) {
      integers.assign(n, 0);
      status = grdReadItemTimeStep(m_header, m_file, &time, integers.data());
      std::transform(integers.begin(), integers.end(), buffer.begin(), [](int32_t v) { return float(v); });
    } else {
      status = grdReadItemTimeStep(m_header, m_file, &time, buffer.data());
    }
    if (status != 0) {
      // The position is lost: nothing of this step is trusted.
      _FillDelete(*set);
      return false;
    }
    for (size_t k = 0; k < m_itemNumbers.size(); ++k)
      if (m_itemNumbers[k] == i) std::copy(buffer.begin(), buffer.end(), (*set)[k]);
  }
  return true;
}

// Moves a loaded step to the other side of the bracket, which saves reading it again. Forward
// makes the later values the earlier ones; backward does the opposite. The source set keeps its
// values until the next read overwrites it.
void CTqLineSeriesFile::ShiftItems(EShiftItems direction) {
  if (direction != E_SHIFT_FORWARD && direction != E_SHIFT_BACKWARD) return;
  for (size_t k = 0; k < m_itemNumbers.size(); ++k) {
    const int n = std::max(grdGetItemElements(_Item(m_itemNumbers[k])), 0);
    if (direction == E_SHIFT_FORWARD)
      std::copy(m_later[k], m_later[k] + n, m_earlier[k]);
    else
      std::copy(m_earlier[k], m_earlier[k] + n, m_later[k]);
  }
}

CTqDateTime CTqLineSeriesFile::GetStartTime() const {
  // The offset is stored in the file's time unit and the span counts days: with hours as the unit,
  // an offset of 6 adds 0.25 day.
  return m_startDate + CTqDateTimeSpan(qtyConvertUnit(m_timeUnit, m_startOffset, kDayUnit));
}

CTqDateTime CTqLineSeriesFile::GetEndTime() const {
  // The last step lies one interval fewer than the count after the first: 25 steps of length 1
  // with offset 6 end at 24 + 6 = 30.
  const double offset = (m_timeSteps - 1) * m_timeStep + m_startOffset;
  return m_startDate + CTqDateTimeSpan(qtyConvertUnit(m_timeUnit, offset, kDayUnit));
}

// Finds the two neighbouring steps around a time and their weights, which add up to 1. With at
// most one step the output arguments are left untouched, so the caller has to handle
// E_TIME_SINGLE_STEP itself.
CTqLineSeriesFile::ETimeValid CTqLineSeriesFile::_Time2TimeStepBracket(const CTqDateTime& time, int& earlierStep,
                                                                       double& earlierWeight, int& laterStep,
                                                                       double& laterWeight) const {
  const int n = m_timeSteps;
  if (n <= 1) return E_TIME_SINGLE_STEP;
  // Times outside the axis take the value of the nearest end. The pair is still two valid steps,
  // here 0 and 1, so the caller can load and keep it like any other.
  if (time < GetStartTime()) {
    earlierStep = 0, laterStep = 1, earlierWeight = 1.0, laterWeight = 0.0;
    return E_TIME_BEFORE;
  }
  // The end time itself counts as after: with 10 steps it gives steps 8 and 9 with weights 0 and
  // 1, so no step 10 is ever asked for.
  if (GetEndTime() <= time) {
    earlierStep = n - 2, laterStep = n - 1, earlierWeight = 0.0, laterWeight = 1.0;
    return E_TIME_AFTER;
  }
  // d is the distance from the first step in the file's time unit. With a step length of 2 and d =
  // 5, c becomes 2 and f becomes (5 - 4) / 2 = 0.5, so steps 2 and 3 count half each.
  const double d = qtyConvertUnit(kDayUnit, (time - m_startDate).GetTotalDays(), m_timeUnit) - m_startOffset;
  // Inside the axis the step lies in 0 .. n - 2; rounding (or a step length
  // that is not positive) must not carry it out of the file.
  double c = m_timeStep > 0.0 ? std::trunc(d / m_timeStep) : 0.0;
  // Written as a negation so that NaN, which fails every comparison, also ends up as 0; the same
  // form guards f below.
  if (!(c >= 0.0)) c = 0.0;
  // If rounding gives c = 9 in a file of 10 steps, it becomes 8, and f then comes out near 1, so
  // the result is still the last step.
  if (c > n - 2) c = n - 2;
  double f = m_timeStep > 0.0 ? (d - c * m_timeStep) / m_timeStep : 0.0;
  if (!(f >= 0.0)) f = 0.0;
  if (f > 1.0) f = 1.0;
  earlierStep = static_cast<int>(c);
  laterStep = earlierStep + 1;
  laterWeight = f;
  earlierWeight = 1.0 - f;
  return E_TIME_INSIDE;
}

void CTqLineSeriesFile::ReadItems(const CTqDateTime& time) {
  // The time is stored even if no file is open, because UpdateItems repeats the read with it.
  m_currentTime = time;
  if (!m_header || !m_file) return;
  if (m_timeSteps <= 0) {
    // No time axis to read from: every value is missing.
    _FillDelete(m_itemData);
    return;
  }
  int e = 0, l = 0;
  double we = 1.0, wl = 0.0;
  // A single step needs no blending, so it is read straight into the result and the bracket is not
  // used.
  if (_Time2TimeStepBracket(time, e, we, l, wl) == E_TIME_SINGLE_STEP) {
    ReadItems(E_SET_ITEM_DATA, 0);
    return;
  }
  const int a = m_bracket[0], b = m_bracket[1];
  if (a != e || b != l) {
    bool ok;
    // Neighbouring brackets share a step, so moving along the axis costs one read instead of two.
    // With steps 3 and 4 held, a request for 4 and 5 shifts forward and reads 5; a request for 2
    // and 3 shifts backward and reads 2. The shift must come first, as the read overwrites its
    // source.
    if (b >= 0 && e == b) {
      ShiftItems(E_SHIFT_FORWARD);
      ok = _ReadStep(E_SET_LATER, l);
    } else if (a >= 0 && a == l) {
      ShiftItems(E_SHIFT_BACKWARD);
      ok = _ReadStep(E_SET_EARLIER, e);
    } else {
      ok = _ReadStep(E_SET_EARLIER, e);
      // The read stands before && ok, so it runs even when the earlier step failed and both sets
      // end up with defined contents.
      ok = _ReadStep(E_SET_LATER, l) && ok;
    }
    // A failed read is tried again at the next call.
    m_bracket[0] = ok ? e : -1;
    m_bracket[1] = ok ? l : -1;
  }
  // Missing values are recognised by exact comparison, so this must be the same value that AddItem
  // and _FillDelete write.
  const float missing = GetDeleteValueFloat();
  for (size_t k = 0; k < m_itemNumbers.size(); ++k) {
    const int n = std::max(grdGetItemElements(_Item(m_itemNumbers[k])), 0);
    const float* earlier = m_earlier[k];
    const float* later = m_later[k];
    float* out = m_itemData[k];
    // With earlier 2.0 at weight 0.75 and later 4.0 at weight 0.25, the result is 2.5. A weight of
    // 0 copies the other value unchanged instead of multiplying, so a missing value on the unused
    // side cannot leak in.
    for (int j = 0; j < n; ++j) {
      // A missing value with a weight makes the blend missing; with weight 0 it takes no part.
      const bool earlierMissing = earlier[j] == missing && we != 0.0;
      const bool laterMissing = later[j] == missing && wl != 0.0;
      if (earlierMissing || laterMissing)
        out[j] = missing;
      else if (wl == 0.0)
        out[j] = earlier[j];
      else if (we == 0.0)
        out[j] = later[j];
      else
        out[j] = static_cast<float>(earlier[j] * we + later[j] * wl);
    }
  }
}

// Meant for use after AddItem: the bracket is then reset, so both steps are read again and the new
// item is filled for the last requested time.
void CTqLineSeriesFile::UpdateItems() { ReadItems(m_currentTime); }

void CTqLineSeriesFile::GetGeoInfoA(CString& projection, double& longitude, double& latitude,
                                    double& orientation) const {
  projection = m_projection;
  longitude = m_originLongitude;
  latitude = m_originLatitude;
  orientation = m_orientation;
}

namespace {
struct ItemInfo {
  int32_t type = 999;
  const char* typeText = "";
  const char* name = "";
  int32_t unit = 0;
  const char* unitText = "";
};

// A null item gives the defaults of ItemInfo. Texts the library leaves null are replaced by empty
// ones, so the getters below can build a string from them without a check.
ItemInfo infoOf(GrdItem* item) {
  ItemInfo info;
  if (item) grdGetItemInfo(item, &info.type, &info.typeText, &info.name, &info.unit, &info.unitText, nullptr);
  if (!info.typeText) info.typeText = "";
  if (!info.name) info.name = "";
  if (!info.unitText) info.unitText = "";
  return info;
}
}  // namespace

CString CTqLineSeriesFile::GetItemName(int item) const { return infoOf(_Item(item)).name; }
long CTqLineSeriesFile::GetQtyItemType(int item) const { return infoOf(_Item(item)).type; }
CString CTqLineSeriesFile::GetQtyItemTypeText(int item) const { return infoOf(_Item(item)).typeText; }
long CTqLineSeriesFile::GetQtyItemUnit(int item) const { return infoOf(_Item(item)).unit; }
CString CTqLineSeriesFile::GetQtyItemUnitText(int item) const { return infoOf(_Item(item)).unitText; }

long CTqLineSeriesFile::GetQtyItemUserUnit(int item) const {
  int unit = 0;
  qtyGetItemUserUnit(GetQtyItemType(item), &unit);
  return unit;
}

CString CTqLineSeriesFile::GetQtyItemUserUnitText(int item) const { return qtyGetUnitKey(GetQtyItemUserUnit(item)); }

// Reduces the item's unit to the metre or the degree if it is equivalent to one of them, and
// returns 0 if it is neither.
long CTqLineSeriesFile::GetQtyItemProjUnit(int item) const {
  const long unit = GetQtyItemUnit(item);
  if (qtyUnitsEqv(unit, kMetreUnit)) return kMetreUnit;
  if (qtyUnitsEqv(unit, kDegreeUnit)) return kDegreeUnit;
  return 0;
}

CString CTqLineSeriesFile::GetQtyItemProjUnitText(int item) const { return qtyGetUnitKey(GetQtyItemProjUnit(item)); }

unsigned long CTqLineSeriesFile::GetItemSize(int item) const {
  // Clamping comes before the cast, because a negative count would turn into a huge unsigned size.
  return static_cast<unsigned long>(std::max(grdGetItemElements(_Item(item)), 0));
}

// The caller's values change only if the library delivers the statistics; the local copies keep a
// failed call from leaving one of them altered.
void CTqLineSeriesFile::GetItemMinMax(int item, double& minimum, double& maximum) const {
  GrdItem* handle = _Item(item);
  if (!handle) return;
  double lo = minimum, hi = maximum;
  if (grdGetItemStatsGlobal(handle, &lo, &hi, nullptr) == 0) minimum = lo, maximum = hi;
}

double CTqLineSeriesFile::GetDeleteValueDouble() const {
  // The fallback without a file differs from the float one and must not be narrowed to it: -1e-255
  // is too small for a float and would become zero.
  return m_header ? grdGetDeleteValDouble(m_header) : -1e-255;
}

float CTqLineSeriesFile::GetDeleteValueFloat() const { return m_header ? grdGetDeleteValFloat(m_header) : -1e-35f; }

// ---- CTqMapProfileGrdReader

CTqMapProfileGrdReader::CTqMapProfileGrdReader()
    : CTqLineSeriesFile(), m_lineLocation(E_LINE_DISTANCE), m_lineItems{1, 1, 1}, m_pointItems{1, 1, 1} {}

CTqMapProfileGrdReader::~CTqMapProfileGrdReader() = default;

// The base class drops the selection on opening, so it is rebuilt here from the stored numbers.
// Line items come first: the point items start at index 1 for a distance line and at index 2 for
// an x/y line. If opening fails, each AddItem returns without effect because there is no header.
int CTqMapProfileGrdReader::OpenFile(const char* path) {
  const int opened = CTqLineSeriesFile::OpenFile(path);
  if (m_lineLocation == E_LINE_DISTANCE) {
    AddItem(m_lineItems[0]);
  } else if (m_lineLocation == E_LINE_XY) {
    AddItem(m_lineItems[1]);
    AddItem(m_lineItems[2]);
  }
  for (int item : m_pointItems) AddItem(item);
  return opened;
}

// Only stores the numbers; they are applied when OpenFile next selects items, not to a file
// already open.
void CTqMapProfileGrdReader::SetLineItems(int distanceItem, int xItem, int yItem) {
  m_lineItems[0] = distanceItem, m_lineItems[1] = xItem, m_lineItems[2] = yItem;
}

void CTqMapProfileGrdReader::GetLineItems(int& distanceItem, int& xItem, int& yItem) const {
  distanceItem = m_lineItems[0], xItem = m_lineItems[1], yItem = m_lineItems[2];
}

// Like the line items, these take effect at the next OpenFile. Repeated numbers are allowed, and
// the default of three times item 1 yields three separate entries.
void CTqMapProfileGrdReader::SetPointItems(int item1, int item2, int item3) {
  m_pointItems[0] = item1, m_pointItems[1] = item2, m_pointItems[2] = item3;
}

void CTqMapProfileGrdReader::GetPointItems(int& item1, int& item2, int& item3) const {
  item1 = m_pointItems[0], item2 = m_pointItems[1], item3 = m_pointItems[2];
}
