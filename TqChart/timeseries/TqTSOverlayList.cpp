/*
 * Loads time series from data files into chart overlays and fits the chart's axes, extent and view
 * to them. AddItemsToChart makes two passes: the first checks the file and item of each definition
 * before the chart is changed and finds the common start; the second loads each distinct file once
 * through _LoadFile, which creates the overlays. Horizontal coordinates are kept in seconds,
 * counted from Origin for calendar times. The extents stay in members, from which GetAxisExtreme
 * and UpdateViewAndExtent fill the host's axis definitions, so those two belong after a load.
 */
#include "TqChart/timeseries/TqTSOverlayList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqManualAxis.h"
#include "TqChart/timeseries/TqTSOverlay.h"
#include "platform/core/MessageBox.h"
#include "suite/qty/qty.h"

namespace {

// Start value of the minimum and maximum of an extent alike, so an extent that no series has
// reached is an empty range.
constexpr double kUnset = 1e-35;
constexpr int kSeconds = 1400;

// The origin of calendar times: world x 0.
const CTqDateTime& Origin() {
  // A local static lives until the program ends, so the address handed to SetStartTime stays good
  // after the load has returned.
  static const CTqDateTime origin(0.0);
  return origin;
}

// A date text "%d-%d-%d" and a time text "%d:%d:%d"; parts that are missing
// or do not parse are 0.
CTqDateTime ParseStart(const char* date, const char* time) {
  // The zeros remain for the parts sscanf does not reach: the time text "6:30" gives h = 6, mi =
  // 30 and s = 0.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (date) std::sscanf(date, "%d-%d-%d", &y, &mo, &d);
  if (time) std::sscanf(time, "%d:%d:%d", &h, &mi, &s);
  return CTqDateTime(y, mo, d, h, mi, s, 0);
}

bool HasText(const char* text) { return text && *text; }

// Merges [a, b] (either order) into the extent; the first range sets it.
void MergeExtent(double a, double b, bool& set, double& min, double& max) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  // A flag tells whether a range was merged. Without it the near-zero kUnset would take part in
  // the minimum, and a first range of 5 to 8 would become about 0 to 8.
  if (!set) {
    min = lo;
    max = hi;
    set = true;
    return;
  }
  min = std::min(min, lo);
  max = std::max(max, hi);
}

// The vertical axis of a system follows a time-axis definition: its type and
// a manual axis's intervals.
void FollowAxisDef(CTqCoordinateSystem* system, const CTqTimeAxisDef* def) {
  if (!system || !def) return;
  CTqBaseAxis* axis = system->GetAxisEquivalent(CTqChartDef::E_AXIS_VALUE_AXIS_Y);
  if (axis && axis->GetAxisType() != static_cast<int>(def->GetYAxisType()))
    system->ReplaceAxis(static_cast<CTqChartDef::EAxisType>(def->GetYAxisType()));
  // Looked up again, because after ReplaceAxis the pointer fetched above may no longer be the
  // system's axis.
  axis = system->GetAxisEquivalent(CTqChartDef::E_AXIS_VALUE_AXIS_Y);
  if (auto* manual = dynamic_cast<CTqManualAxis*>(axis))
    manual->SetIntervals(def->GetPrimaryInterval(), def->GetNoOfSecondaryIntervals());
}

// An open data file, closed with its header when the object goes.
struct SOpenFile {
  GrdHeader* header = nullptr;
  xfioFile* file = nullptr;
  bool Open(const char* path) {
    if (grdFileRead(path, &header, &file) != XFIO_OK || !header || !file) {
      Close();
      return false;
    }
    grdEnablePlugin(header, file);
    return true;
  }
  void Close() {
    // The two handles are tested separately, since a failed read can leave one of them set. The
    // file goes first because closing it still needs the header.
    if (file) grdFileClose(header, &file);
    if (header) grdHeaderDestroy(&header);
  }
  ~SOpenFile() { Close(); }
};

bool AcceptedFileType(GrdHeader* header) {
  const int type = grdGetFileType(header);
  return type == 1 || type == 4;
}

void ReportFileType() {
  AfxMessageBox(TqChartLoadString(2474, "Error, not all items in file are fixed in space"));
}

// A definition that cannot be drawn ends the call before the chart changes, so
// that the host never gets success with fewer series than it asked for.
void ReportUnreadableFile(const CString& path) {
  CString message;
  message.Format("Could not read the time series file %s: %s", (const char*)path, grdGetLastErrorText());
  AfxMessageBox(message);
}

void ReportMissingItem(const CString& path, int item, int items) {
  CString message;
  message.Format("The time series file %s has no item %d (it holds items 1 to %d)", (const char*)path, item,
                 items);
  AfxMessageBox(message);
}

}  // namespace

// One record for the four kinds of time axis. What a kind does not supply keeps its default, so
// date and time stay null for the two kinds without a calendar. stepOrSpan is the step of an
// equidistant axis and the whole span of the others.
struct CTqTSOverlayList::SFileAxis {
  int type = 0;
  int32_t unit = 0;
  const char* unitText = nullptr;
  const char* date = nullptr;
  const char* time = nullptr;
  double start = 0.0;
  double stepOrSpan = 0.0;
  int steps = 0;
  int firstIndex = 0;
};

CTqTSOverlayList::CRawVector* CTqTSOverlayList::CRawVector::Create(xfioSimpleType type) {
  if (type == XFIO_FLOAT) return new CFloatVector();
  if (type == XFIO_DOUBLE) return new CDoubleVector();
  // Null means that the type has no buffer; _LoadFile then skips such an item in the file.
  return nullptr;
}

CTqTSOverlayList::CTqTSOverlayList() = default;
CTqTSOverlayList::~CTqTSOverlayList() = default;

double CTqTSOverlayList::GetTMin() { return m_tMin; }

CTqTSOverlay* CTqTSOverlayList::CreateTSOverlay() { return new CTqTSOverlay(); }

void CTqTSOverlayList::WidenRange(double& min, double& max) {
  // A constant series would give an axis without height. max is raised first and min is then
  // lowered by a tenth of the raised max, at least 1: 100 to 100 becomes 89 to 110, and 0 to 0
  // becomes -1 to 1.
  if (min != max) return;
  max += std::max(std::fabs(max / 10.0), 1.0);
  min -= std::max(std::fabs(max / 10.0), 1.0);
}

bool CTqTSOverlayList::_ReadTimeAxis(GrdHeader* header, SFileAxis& a) {
  // Cleared first, so that nothing from an earlier file remains. False stands for a failed read or
  // an unknown kind of axis; both passes then go on without this file's times.
  a = SFileAxis();
  a.type = grdGetTimeAxisType(header);
  switch (a.type) {
    case XFIO_TIME_EQ:
      return grdGetEqTimeAxis(header, &a.unit, &a.unitText, &a.start, &a.stepOrSpan, &a.steps,
                              &a.firstIndex) == XFIO_OK;
    case XFIO_TIME_NEQ:
      return grdGetNeqTimeAxis(header, &a.unit, &a.unitText, &a.start, &a.stepOrSpan, &a.steps,
                               &a.firstIndex) == XFIO_OK;
    case XFIO_TIME_EQ_CALENDAR:
      return grdGetEqCalendarAxis(header, &a.date, &a.time, &a.unit, &a.unitText, &a.start, &a.stepOrSpan,
                                  &a.steps, &a.firstIndex) == XFIO_OK;
    case XFIO_TIME_NEQ_CALENDAR:
      return grdGetNeqCalendarAxis(header, &a.date, &a.time, &a.unit, &a.unitText, &a.start, &a.stepOrSpan,
                                   &a.steps, &a.firstIndex) == XFIO_OK;
    default:
      return false;
  }
}

int CTqTSOverlayList::AddItemsToChart(CTqChart* chart, CTqTSItemDef* items, int count,
                                      CTqTimeAxisDef* primary, CTqTimeAxisDef* secondary) {
  // Reset ahead of the argument checks, so that a refused call does not leave the extents of the
  // previous load behind.
  m_tMin = m_tMax = m_yMin = m_yMax = m_y2Min = m_y2Max = kUnset;
  if (!chart || !chart->GetActiveCoordinateSystem() || (count > 0 && !items)) return 0;
  if (count < 0) count = 0;

  // First pass: the time axes of all files.
  CTqDateTime earliest(9999, 12, 31, 23, 59, 59, 0);
  bool allSeconds = true;
  bool relativeSet = false;
  double relativeStart = 0.0;  // seconds
  bool anyPrimary = false, anySecondary = false, calendar = false;
  for (int i = 0; i < count; ++i) {
    (items[i].m_secondaryYAxis ? anySecondary : anyPrimary) = true;
    // Closed at the end of each round by its destructor, on the early returns and the continue as
    // well.
    SOpenFile f;
    if (!f.Open(items[i].m_fileName)) {
      ReportUnreadableFile(items[i].m_fileName);
      return 0;
    }
    if (!AcceptedFileType(f.header)) {
      ReportFileType();
      return 0;
    }
    const int fileItems = grdGetNoOfItems(f.header);
    // Item numbers start at 1, so 0 is refused like a number past the last item.
    if (items[i].m_itemNo < 1 || items[i].m_itemNo > fileItems) {
      ReportMissingItem(items[i].m_fileName, items[i].m_itemNo, fileItems);
      return 0;
    }
    SFileAxis axis;
    if (!_ReadTimeAxis(f.header, axis)) continue;
    if (axis.type == XFIO_TIME_EQ || axis.type == XFIO_TIME_NEQ) {
      // Kept in seconds, like every horizontal coordinate.
      const double start = axis.unit == 0 ? axis.start : qtyConvertUnit(axis.unit, axis.start, kSeconds);
      // The earliest relative start wins: starts of 3600 s and 600 s give 600.
      if (!relativeSet || start < relativeStart) relativeStart = start;
      relativeSet = true;
    }
    // One file whose unit is not equivalent to seconds makes the horizontal axis of the whole
    // chart a plain value axis. Unit 0 counts as seconds here and in _LoadFile.
    if (axis.unit != 0 && !qtyUnitsEqv(kSeconds, axis.unit)) allSeconds = false;
    if (HasText(axis.date) || HasText(axis.time)) {
      const CTqDateTime start = ParseStart(axis.date, axis.time);
      if (start < earliest) earliest = start;
      calendar = true;
    }
  }
  // Without a calendar file this is just the late start value of the search, so m_startDate has a
  // meaning only while m_calendar is 1.
  m_startDate = earliest;
  m_calendar = calendar ? 1 : 0;

  CTqCoordinateSystem* active = chart->GetActiveCoordinateSystem();
  if (CTqBaseAxis* horizontal = active->GetAxisEquivalent(E_AXIS_TIME_AXIS))
    horizontal->SetAxisType(allSeconds ? E_AXIS_TIME_AXIS : E_AXIS_VALUE_AXIS_X);
  FollowAxisDef(active, primary);
  // The left end of the chart: the earliest relative start, or the seconds from Origin to the
  // earliest calendar start as soon as one file has a date or time text.
  double s0 = relativeStart;
  if (m_calendar) {
    s0 = (m_startDate - Origin()).GetTotalSeconds();
    active->SetDateDrawing(1);
    active->SetStartTime(&Origin());
  }
  // Follows the set-up of the active system, because a newly made second system is copied from it.
  _SetUpCoordinateSystems(chart, primary, secondary, anyPrimary, anySecondary, allSeconds);

  // Second pass: each distinct file once, in order of first appearance.
  double runMin = s0, runMax = s0;
  bool primarySet = false, secondarySet = false;
  // Indexed like items; an entry stays null while its definition has no overlay.
  std::vector<CTqTSOverlay*> overlays(static_cast<size_t>(count), nullptr);
  std::vector<CString> done;
  for (int i = 0; i < count; ++i) {
    const CString& name = items[i].m_fileName;
    // _LoadFile serves all definitions that name the file, so loading the same name again would
    // add their overlays twice.
    if (std::find(done.begin(), done.end(), name) != done.end()) continue;
    done.push_back(name);
    if (!_LoadFile(chart, name, items, count, overlays, runMin, runMax, primarySet, secondarySet)) return 0;
  }

  // Overlays are added file by file: definitions of the files A, B, A arrive as 0, 2, 1. Their
  // requested drawing index is the position in items, which this sort uses to bring them back to
  // 0, 1, 2.
  chart->SortOverlaysByDrawingIndex();
  m_tMin = runMin;
  m_tMax = runMax;
  // With only secondary-axis series the primary extent stays unset: the
  // chart refuses that empty range, and the series show in the second system.
  chart->SetDataArea(m_tMin, m_yMin, m_tMax, m_yMax, 0);
  chart->SetView(m_tMin, m_yMin, m_tMax, m_yMax, 1);
  // After the view: the chart moves the other systems' ranges along with a
  // new view, which would carry the second system off its own extent.
  if (chart->GetCoordinateSystemCount() == 2)
    if (CTqCoordinateSystem* second = chart->GetCoordinateSystemByNum(1))
      second->SetMinMax2(m_tMin, m_tMax, m_y2Min, m_y2Max);
  chart->SetTitle("");
  return 1;
}

// Handles three cases: without secondary series a second system is removed, with them a missing
// second system is created, and two existing systems are reused. If primary series exist as well,
// the second system switches off its grid and one of its two axis flags, so that the systems do
// not draw these over each other. If there are none, the axes of the first system are hidden and
// the second shows its own.
void CTqTSOverlayList::_SetUpCoordinateSystems(CTqChart* chart, CTqTimeAxisDef* primary,
                                               CTqTimeAxisDef* secondary, bool anyPrimary, bool anySecondary,
                                               bool allSeconds) {
  (void)primary;
  CTqCoordinateSystem* first = chart->GetActiveCoordinateSystem();
  const int64_t systems = chart->GetCoordinateSystemCount();
  if (!anySecondary) {
    if (systems == 2) {
      CTqCoordinateSystem* second = chart->RemoveCoordinateSystemByNum(1);
      if (second == first) {
        // The active system was the second: give it back and leave the layout.
        chart->AddCoordinateSystem(second);
      } else {
        delete second;
      }
    }
    // Asked for again, since the active system may have changed with the removal.
    first = chart->GetActiveCoordinateSystem();
    if (first) {
      first->SetDrawAxis(1, 1);
      first->SetDrawGrid(1);
    }
    return;
  }
  if (systems == 1) {
    // The new axes take over the ranges of the first system's axes; 0 to 1 applies where it has no
    // such axis.
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
    if (CTqBaseAxis* h = first->GetAxisEquivalent(E_AXIS_TIME_AXIS))
      h->GetAxisInfo(&xMin, &xMax, nullptr, nullptr, nullptr);
    if (CTqBaseAxis* v = first->GetAxisEquivalent(E_AXIS_VALUE_AXIS_Y))
      v->GetAxisInfo(&yMin, &yMax, nullptr, nullptr, nullptr);
    auto* second = new CTqCoordinateSystem(chart->GetMagnification());
    second->CopyFrom(first);
    second->AddAxis(allSeconds ? E_AXIS_TIME_AXIS : E_AXIS_VALUE_AXIS_X, xMin, xMax, E_AXIS_LOCATION_STANDARD,
                    TqChartLoadString(2475, "s"), 0);
    second->AddAxis(E_AXIS_VALUE_AXIS_Y, yMin, yMax, E_AXIS_LOCATION_NOSTANDARD, CString(), 0);
    FollowAxisDef(second, secondary);
    second->SetMagnification(first->GetMagnification());
    if (anyPrimary) {
      second->SetDrawAxis(0, 1);
      second->SetDrawGrid(0);
      first->SetDrawAxis(1, 1);
      first->SetDrawGrid(1);
    } else {
      second->SetDrawAxis(1, 1);
      first->SetDrawAxis(0, 0);
      first->SetDrawGrid(0);
    }
    if (m_calendar) {
      second->SetDateDrawing(1);
      second->SetStartTime(&Origin());
    }
    // The chart holds the new system from here on, so it is not deleted in this class unless it is
    // first removed from the chart, as above.
    chart->AddCoordinateSystem(second);
    return;
  }
  CTqCoordinateSystem* s0 = chart->GetCoordinateSystemByNum(0);
  CTqCoordinateSystem* s1 = chart->GetCoordinateSystemByNum(1);
  if (!s0 || !s1) return;
  if (anyPrimary) {
    s1->SetDrawAxis(0, 1);
    s1->SetDrawGrid(0);
    s0->SetDrawAxis(1, 1);
    s0->SetDrawGrid(1);
  } else {
    s1->SetDrawAxis(1, 1);
    s1->SetDrawGrid(1);
    s0->SetDrawAxis(0, 0);
  }
  FollowAxisDef(s1, secondary);
}

// Loads one file in three steps: it creates and sets up an overlay for each definition that names
// the file, walks through the file once to distribute the values, then converts units and marks
// the overlays valid. False is returned for a refused file type and ends the whole load. A file
// that does not open or has no readable time axis gives true, so the load goes on, and its
// definitions get no overlay.
bool CTqTSOverlayList::_LoadFile(CTqChart* chart, const CString& fileName, CTqTSItemDef* items, int count,
                                 std::vector<CTqTSOverlay*>& overlays, double& runMin, double& runMax,
                                 bool& primarySet, bool& secondarySet) {
  SOpenFile f;
  if (!f.Open(fileName)) return true;
  if (!AcceptedFileType(f.header)) {
    ReportFileType();
    return false;
  }
  grdGetAppVersionNo(f.header);
  m_fileTitle = grdGetFileTitle(f.header);
  m_deleteValFloat = grdGetDeleteValFloat(f.header);
  m_deleteValDouble = grdGetDeleteValDouble(f.header);

  SFileAxis axis;
  if (!_ReadTimeAxis(f.header, axis)) return true;
  const bool calendarFile = axis.type == XFIO_TIME_EQ_CALENDAR || axis.type == XFIO_TIME_NEQ_CALENDAR;
  const bool equidistant = axis.type == XFIO_TIME_EQ || axis.type == XFIO_TIME_EQ_CALENDAR;
  // The count sizes arrays and a pointer range below, so a negative one is taken as 0.
  const int steps = std::max(axis.steps, 0);
  double start = calendarFile ? 0.0 : axis.start;
  // 25 equidistant steps of 3600 from 0 end at 24 * 3600 = 86400; a non-equidistant axis from 10
  // with a span of 50 ends at 60. A calendar file begins at 0 here, because its date is added
  // further down.
  double end = equidistant ? start + (steps - 1) * axis.stepOrSpan : start + axis.stepOrSpan;
  double step = equidistant ? axis.stepOrSpan : 0.0;
  int32_t timeUnit = axis.unit;
  CString timeUnitKey = axis.unitText ? axis.unitText : "";
  if (timeUnit == 0) {
    timeUnit = kSeconds;
    qtyGetUnitKey(kSeconds, &timeUnitKey);
  } else {
    start = qtyConvertUnit(timeUnit, start, kSeconds);
    end = qtyConvertUnit(timeUnit, end, kSeconds);
    step = qtyConvertUnit(timeUnit, step, kSeconds);
  }
  if (HasText(axis.date) || HasText(axis.time)) {
    const double fileStart = (ParseStart(axis.date, axis.time) - Origin()).GetTotalSeconds();
    // The date offset is already in seconds, so it is added after the unit conversion. An offset
    // of 1000000 and an end of 86400 give a series from 1000000 to 1086400.
    start = fileStart;
    end = fileStart + end;
  }
  runMin = std::min(runMin, end);
  runMax = std::max(runMax, end);

  const int noOfItems = grdGetNoOfItems(f.header);
  // Per item of the file: the definitions that show it, and the buffer one
  // read of it lands in.
  std::vector<std::vector<int>> shownBy(static_cast<size_t>(std::max(noOfItems, 0)) + 1);
  // shownBy above has one slot more than the file has items, as it is indexed by item numbers from
  // 1; the vectors from here on are indexed by definition.
  std::vector<std::unique_ptr<CRawVector>> buffers(static_cast<size_t>(count));
  std::vector<int> elements(static_cast<size_t>(count), 0);
  std::vector<int32_t> recordedUnit(static_cast<size_t>(count), 0);

  for (int i = 0; i < count; ++i) {
    CTqTSItemDef& def = items[i];
    if (def.m_fileName != fileName) continue;
    CTqTSOverlay* overlay = CreateTSOverlay();
    overlays[static_cast<size_t>(i)] = overlay;
    chart->AddOverlay(overlay);
    GrdItem* item = grdItemD(f.header, def.m_itemNo);
    // The buffer and the delete value follow the value type the file
    // records for the item, whatever the definition says, so that a read
    // never outgrows its buffer.
    int valueType = def.m_dataType;
    if (item) grdGetItemInfo(item, nullptr, nullptr, nullptr, nullptr, nullptr, &valueType);
    // Missing values are found by exact comparison. A float widened to double is seldom equal to
    // the double of the same decimal number, so a float item needs the float delete value.
    overlay->SetDeleteValue(valueType == XFIO_FLOAT ? static_cast<double>(m_deleteValFloat)
                                                    : m_deleteValDouble);
    overlay->RequestDrawingIndex(i);
    if (def.m_secondaryYAxis) overlay->SetCoordinateSystemNumber(1);
    overlay->AllocateData(steps);
    // AllocateData leaves zeros, which would be drawn as real values; with this fill a step that
    // is not read counts as missing.
    std::fill(overlay->GetDataPtr(), overlay->GetDataPtr() + steps, overlay->GetDeleteValue());
    overlay->SetHorizontalRange(start, end);
    if (calendarFile)
      overlay->SetTimeAxisInfo(axis.date ? axis.date : "", axis.time ? axis.time : "", timeUnitKey, timeUnit);
    else
      overlay->SetTimeAxisInfo(timeUnitKey, timeUnit);
    overlay->SetItemInfo(def);
    overlay->GetPointPresentation()->CopyFrom(&def.m_pointPresentation);
    overlay->GetLinePresentation()->CopyFrom(&def.m_linePresentation);
    // The overlay stays on the chart with missing values throughout and adds nothing to the
    // vertical extent.
    if (!item) continue;

    double min = 0.0, max = 0.0;
    int unused = 0;
    // The conversion is on while the statistics and the item information are read, so that the
    // range refers to the unit the series is shown in.
    grdSetItemUnitConversion(item, def.m_unitConvType, def.m_unit);
    grdGetItemStatsGlobal(item, &min, &max, &unused);
    SynchronizeItemInfo(item, &def);
    // The definition now carries the file's item type and unit: the overlay
    // takes them, so that a direction item is known as one.
    overlay->SetItemInfo(def);
    WidenRange(min, max);
    // An automatic type is written back into the host's definition, which therefore holds the type
    // in use after the load.
    if (def.m_timeSeriesTypeAuto) def.m_timeSeriesType = grdGetItemValueType(item);
    overlay->SetTimeSeriesType(def.m_timeSeriesType);
    overlay->SetVerticalRange(min, max);
    overlay->SetMarkerDensity(def.m_horizontalSpacing, def.m_phaseShift);
    // A direction item enters the extent with the fixed band from -1 to 0 instead of the range of
    // its values.
    if (overlay->IsDirectionItem()) {
      min = -1.0;
      max = 0.0;
    }
    if (def.m_secondaryYAxis)
      MergeExtent(min, max, secondarySet, m_y2Min, m_y2Max);
    else
      MergeExtent(min, max, primarySet, m_yMin, m_yMax);

    // Other value types (32-bit integers) get no buffer: their values stay missing.
    if (valueType == XFIO_FLOAT || valueType == XFIO_DOUBLE)
      buffers[static_cast<size_t>(i)].reset(CRawVector::Create(static_cast<xfioSimpleType>(valueType)));
    elements[static_cast<size_t>(i)] = grdGetItemElements(item);
    if (buffers[static_cast<size_t>(i)])
      buffers[static_cast<size_t>(i)]->Resize(elements[static_cast<size_t>(i)]);
    // Switched off before the reading loop: the values arrive as stored and are converted once, as
    // whole arrays, after it. Left on, they could be converted twice.
    grdSetItemUnitConversion(item, 0, 0);
    // With the conversion off the file reports the unit it stores the values in.
    grdGetItemInfo(item, nullptr, nullptr, nullptr, &recordedUnit[static_cast<size_t>(i)], nullptr, nullptr);
    if (def.m_itemNo >= 1 && def.m_itemNo <= noOfItems)
      shownBy[static_cast<size_t>(def.m_itemNo)].push_back(i);
  }

  // Every item once per time step, fanned out to the definitions that show it.
  bool readOk = grdFindBlockDynamic(f.header, f.file) == XFIO_OK || steps == 0;
  // The file is read in sequence, so each item of a step has to be read or skipped in turn. A
  // failure ends both loops, and the values of the steps not reached keep the delete value.
  for (int s = 0; s < steps && readOk; ++s) {
    for (int k = 1; k <= noOfItems && readOk; ++k) {
      const std::vector<int>& defs = shownBy[static_cast<size_t>(k)];
      // Definitions that show the same item share the buffer of the first one, which fits them all
      // because type and element count come from the file's item.
      CRawVector* buffer = defs.empty() ? nullptr : buffers[static_cast<size_t>(defs.front())].get();
      if (!buffer) {
        readOk = grdSkipItem(f.header, f.file) == XFIO_OK;
        continue;
      }
      double time = 0.0;
      if (grdReadItemTimeStep(f.header, f.file, &time, buffer->GetData()) != XFIO_OK) {
        readOk = false;
        break;
      }
      if (timeUnit != kSeconds) time = qtyConvertUnit(timeUnit, time, kSeconds);
      const int n = elements[static_cast<size_t>(defs.front())];
      for (int i : defs) {
        CTqTSOverlay* overlay = overlays[static_cast<size_t>(i)];
        const int index = items[i].GetJKLindex();
        // An index outside 0 to n - 1 gives a missing value instead of a read beyond the buffer.
        overlay->GetDataPtr()[s] =
            (index >= 0 && index < n) ? buffer->GetValue(index) : overlay->GetDeleteValue();
        // Equidistant times are computed from the step number, so rounding does not add up: start
        // 0 and step 600 give 1800 for s = 3. Otherwise the time read from the file is added to
        // the start.
        overlay->GetTimePtr()[s] = equidistant ? start + s * step : start + time;
      }
    }
  }

  for (int i = 0; i < count; ++i) {
    CTqTSOverlay* overlay = overlays[static_cast<size_t>(i)];
    // overlays also holds the series of files loaded earlier; without the name test their values
    // would be converted a second time.
    if (!overlay || items[i].m_fileName != fileName) continue;
    CTqTSItemDef& def = items[i];
    const int32_t fromUnit = recordedUnit[static_cast<size_t>(i)];
    if (def.m_unitConvType == 1) {
      // The delete value is passed along so that the conversion can tell missing values from data.
      qtyConvertItemArrayToUserUnitD(def.m_itemType, fromUnit, overlay->GetDataPtr(),
                                     overlay->GetNoOfTimeSteps(), overlay->GetDeleteValue());
    } else if (def.m_unitConvType == 2) {
      qtyConvertItemArrayD(fromUnit, def.m_unit, overlay->GetDataPtr(), overlay->GetNoOfTimeSteps(),
                           overlay->GetDeleteValue());
    } else if (grdItemD(f.header, def.m_itemNo)) {
      // Values as stored: the overlay shows the unit the file stores them in;
      // the host's definition keeps the unit it was given.
      CTqTSItemDef shown = def;
      shown.m_unit = fromUnit;
      qtyGetUnitKey(fromUnit, &shown.m_unitKey);
      overlay->SetItemInfo(shown);
    }
    buffers[static_cast<size_t>(i)].reset();
    overlay->SetDataValid(1);
  }
  return true;
}

// Copies what the file says about an item into the definition. Conversion type 1 replaces item
// type, unit, value type and range, the unit being the user unit of the item type; the other
// conversion types change nothing but the range. The range is widened as in _LoadFile, so a
// constant series has a height here too.
void CTqTSOverlayList::SynchronizeItemInfo(GrdItem* item, CTqTSItemDef* def) {
  if (!item || !def) return;
  double min = 0.0, max = 0.0;
  int unused = 0;
  if (def->m_unitConvType == 1) {
    int32_t itemType = 999, unit = 0;
    const char* itemTypeText = nullptr;
    int dataType = def->m_dataType;
    grdGetItemInfo(item, &itemType, &itemTypeText, nullptr, &unit, nullptr, &dataType);
    grdGetItemStatsGlobal(item, &min, &max, &unused);
    WidenRange(min, max);
    int userUnit = unit;
    qtyGetItemUserUnit(itemType, &userUnit);
    def->m_itemType = itemType;
    def->m_itemTypeKey = itemTypeText ? itemTypeText : "";
    def->m_unit = userUnit;
    qtyGetUnitKey(userUnit, &def->m_unitKey);
    def->m_min = min;
    def->m_max = max;
    def->m_dataType = dataType;
    return;
  }
  grdGetItemStatsGlobal(item, &min, &max, &unused);
  WidenRange(min, max);
  def->m_min = min;
  def->m_max = max;
}

void CTqTSOverlayList::GetAxisExtreme(CTqTimeAxisDef* def) {
  if (!def) return;
  if (m_calendar) {
    def->m_calendarAxis = 1;
    def->m_dateTimeMin = m_startDate;
    // Just the length of the loaded range is used: m_tMin counts from Origin, an offset that
    // m_startDate already contains.
    const double days = qtyConvertUnit(kSeconds, m_tMax - m_tMin, 1403);
    def->m_dateTimeMax = m_startDate + CTqDateTimeSpan(days);
  } else {
    def->m_calendarAxis = 0;
    def->m_relTimeMin = m_tMin;
    def->m_relTimeMax = m_tMax;
  }
  def->m_yMin = m_yMin;
  def->m_yMax = m_yMax;
}

// Moves the vertical views along when a new load changes the extent. On entry extent must still
// hold the previous extent, because the position of the view is worked out against it; on return
// it holds the new one. Manual vertical axes keep their range.
void CTqTSOverlayList::UpdateViewAndExtent(CTqTimeAxisDef* extent, CTqTimeAxisDef* primaryView,
                                           CTqTimeAxisDef* secondaryView) {
  if (!extent) return;
  const double o0 = extent->m_yMin, o1 = extent->m_yMax;
  GetAxisExtreme(extent);
  // GetAxisExtreme has just overwritten the vertical limits; the previous ones go back until the
  // last two lines set the new ones.
  extent->m_yMin = o0;
  extent->m_yMax = o1;
  auto differs = [](double a, double b) {
    const double scale = std::max(std::fabs(a), std::fabs(b));
    // Compares relative to the larger value, so rounding noise does not count as a change: 100 and
    // 100.0000001 differ by about 1e-9 and do count.
    return a != b && (scale == 0.0 || std::fabs(a - b) / scale > 1e-12);
  };
  const bool changed = differs(o0, m_yMin) || differs(o1, m_yMax);
  if (changed && primaryView && o1 != o0) {
    // The view is kept as fractions of the old extent: a view of 2 to 8 in 0 to 10 gives 0.2 and
    // 0.8, which in a new extent of 0 to 50 becomes 10 to 40. An old extent without height is
    // excluded above, as it would divide by zero.
    const double f1 = (primaryView->m_yMax - o0) / (o1 - o0);
    const double f0 = (primaryView->m_yMin - o0) / (o1 - o0);
    if (primaryView->IsValid() && primaryView->GetYAxisType() != E_YAXIS_VALUE_AXIS_MANUAL_Y) {
      primaryView->m_yMax = m_yMin + (m_yMax - m_yMin) * f1;
      primaryView->m_yMin = m_yMin + (m_yMax - m_yMin) * f0;
    }
    if (secondaryView && secondaryView->IsValid() &&
        secondaryView->GetYAxisType() != E_YAXIS_VALUE_AXIS_MANUAL_Y) {
      // The second view takes the fractions of the primary view, applied to the secondary extent.
      secondaryView->m_yMax = m_y2Min + (m_y2Max - m_y2Min) * f1;
      secondaryView->m_yMin = m_y2Min + (m_y2Max - m_y2Min) * f0;
    }
  }
  extent->m_yMin = m_yMin;
  extent->m_yMax = m_yMax;
}
