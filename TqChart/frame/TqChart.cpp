/*
 * Keeps a chart's ordered list of overlays and its list of coordinate systems, sets both up and
 * paints them onto a device context. Create builds a coordinate system, lists it, makes it active
 * and gives it axes before the data area and view are set. Draw then works from back to front:
 * overlays in list order, their watermarks, the frame, the coordinate systems and last the active
 * overlays. The chart owns what its lists hold and deletes it on destruction, while an object
 * taken out singly belongs to the caller again. Font and magnification are held here and passed on
 * to every listed system, so a change must go through the setters to reach them.
 */
#include "TqChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "TqActiveOverlay.h"
#include "TqChart/foundation/TqLibraryTexts.h"
#include "TqChartProcess.h"
#include "TqCoordinateSystem.h"
#include "TqCustomAxis.h"
#include "TqOverlay.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TqNumericLocale.h"
#include "platform/gdi/Wnd.h"
#include "suite/Norhavenfl/NorhavenRegistry.h"

namespace {

// GetFontFromRegistry and SetFontToRegistry share this key, so the value names and the text form
// used by one must match the other.
const char kFontKey[] = "Chart\\Font Settings\\Graphical Font";

}  // namespace

// Reads the font values that the registry holds; a value it lacks keeps what
// `font` has (the default font), and the face name is cut to fit its field.
void CTqChart::GetFontFromRegistry(LOGFONTA* font) {
  // With the registry switched off, the caller's font stays exactly as it was passed in.
  if (TqChartRegistryDisabled()) return;
  CNorhavenRegistry registry(1, 1, 1);
  if (!registry.Open(kFontKey, 0)) {
    CString message;
    message.Format(TqChartLoadString(2481, "Error! Couldn't open registry key \"%s\""), kFontKey);
    AfxMessageBox(message, MB_OK);
  }
  // LONG and BYTE fields need separate tables because each entry writes through a typed pointer
  // into the caller's font.
  struct SLongValue {
    const char* name;
    LONG* field;
  };
  const SLongValue longs[] = {{"lfHeight", &font->lfHeight},
                              {"lfWidth", &font->lfWidth},
                              {"lfEscapement", &font->lfEscapement},
                              {"lfOrientation", &font->lfOrientation},
                              {"lfWeight", &font->lfWeight}};
  struct SByteValue {
    const char* name;
    BYTE* field;
  };
  const SByteValue bytes[] = {{"lfItalic", &font->lfItalic},
                              {"lfUnderline", &font->lfUnderline},
                              {"lfStrikeOut", &font->lfStrikeOut},
                              {"lfCharSet", &font->lfCharSet},
                              {"lfOutPrecision", &font->lfOutPrecision},
                              {"lfClipPrecision", &font->lfClipPrecision},
                              {"lfQuality", &font->lfQuality},
                              {"lfPitchAndFamily", &font->lfPitchAndFamily}};
  CString text;
  // Numbers are stored as decimal text. A value that is present but does not start with a number
  // still replaces the default, since atoi yields 0 for it.
  for (const SLongValue& value : longs)
    if (registry.Read(value.name, text, "", 0)) *value.field = std::atoi(text);
  // The cast keeps the low 8 bits, so a stored 256 would arrive as 0.
  for (const SByteValue& value : bytes)
    if (registry.Read(value.name, text, "", 0)) *value.field = static_cast<BYTE>(std::atoi(text));
  if (registry.Read("lfFaceName", text, "", 0)) {
    // Clearing the field first removes the tail of a longer default name and leaves a final zero,
    // which strncpy does not write when it copies its full limit.
    std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
    std::strncpy(font->lfFaceName, text, sizeof font->lfFaceName - 1);
  }
  registry.Close();
}

// Stores the thirteen numbers as decimal text and then the face name, the form that
// GetFontFromRegistry parses back.
void CTqChart::SetFontToRegistry(LOGFONTA* font) {
  if (TqChartRegistryDisabled()) return;
  CNorhavenRegistry registry(1, 1, 1);
  if (!registry.Open(kFontKey, 0)) {
    CString message;
    message.Format(TqChartLoadString(2481, "Error! Couldn't open registry key \"%s\""), kFontKey);
    AfxMessageBox(message, MB_OK);
  }
  // An int holds both the LONG and the BYTE fields, so here one table of copies is enough, unlike
  // the pointer tables of the reader.
  const std::pair<const char*, int> numbers[] = {{"lfHeight", font->lfHeight},
                                                 {"lfWidth", font->lfWidth},
                                                 {"lfEscapement", font->lfEscapement},
                                                 {"lfOrientation", font->lfOrientation},
                                                 {"lfWeight", font->lfWeight},
                                                 {"lfItalic", font->lfItalic},
                                                 {"lfUnderline", font->lfUnderline},
                                                 {"lfStrikeOut", font->lfStrikeOut},
                                                 {"lfCharSet", font->lfCharSet},
                                                 {"lfOutPrecision", font->lfOutPrecision},
                                                 {"lfClipPrecision", font->lfClipPrecision},
                                                 {"lfQuality", font->lfQuality},
                                                 {"lfPitchAndFamily", font->lfPitchAndFamily}};
  // The longest 32-bit value, "-2147483648", takes 11 characters and a terminator, so it fits.
  char text[16];
  for (const auto& [name, value] : numbers) {
    std::snprintf(text, sizeof text, "%d", value);
    registry.Write(name, text);
  }
  // The extra byte stays zero and ends the string even if the name fills all LF_FACESIZE
  // characters of the field.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  registry.Write("lfFaceName", face);
  registry.Close();
}

namespace {

// An extent without width would leave the chart without a data area and view
// (both refuse empty rectangles), so that everything maps to one pixel: it is
// widened by 0.5 each way, as an empty value range is. So is one too narrow to
// lay out (pixels per unit beyond the double range, as for a denormal width).
void WidenEmptyExtent(double& from, double& to) {
  // Widths below this are treated like a width of zero: 5 to 5 becomes 4.5 to 5.5. A reversed
  // extent such as 3 to 1 has a real width and passes through unchanged, still reversed.
  constexpr double kNarrowest = 1e-290;
  if (from != to && !(std::fabs(to - from) < kNarrowest)) return;
  from -= 0.5;
  to += 0.5;
}

// A negative position counts as 0.
int64_t ClampPosition(int64_t position) { return position < 0 ? 0 : position; }

}  // namespace

CTqChart::CTqChart()
    : m_arrowHeadBase(1.0 - 0.3 * std::sqrt(8.0 / 9.0)),
      m_arrowHeadHalfWidth(0.3 * (1.0 / 3.0)),
      m_flushThreshold(TqChartProcess().flushThreshold) {}

// Deletes whatever is still listed, overlays first, while the coordinate systems still exist.
// Anything that must outlive the chart has to be removed from its list beforehand.
CTqChart::~CTqChart() {
  for (auto it = m_overlays.begin(); it != m_overlays.end(); it = m_overlays.erase(it)) delete *it;
  for (auto it = m_coordinateSystems.begin(); it != m_coordinateSystems.end();
       it = m_coordinateSystems.erase(it))
    delete *it;
}

// ---- Creation ----

void CTqChart::Create(CWnd* parent, EAxisType xType, double xMin, double xMax, const CString& xLabel,
                      CTqConvert* xConvert, EAxisType yType, double yMin, double yMax, const CString& yLabel,
                      CTqConvert* yConvert, EAxisType y2Type, double y2Min, double y2Max,
                      const CString& y2Label, CTqConvert* y2Convert) {
  // After a failed startup nothing is built and m_created is left untouched, so callers should
  // check IsCreated.
  if (TqChartProcess().startupFailed) return;
  // Widening comes before everything else so that the axes, the data area and the view all receive
  // the same extents.
  WidenEmptyExtent(xMin, xMax);
  WidenEmptyExtent(yMin, yMax);
  m_parentWnd = parent;
  // Without a parent there is no DC to measure on: the systems are still built, but no font is set
  // on them here.
  CDC* dc = parent ? parent->GetDC() : nullptr;
  CreateDefaultFont();
  auto* system = new CTqCoordinateSystem(m_magnification);
  system->Create(parent, CTqCoordinateSystem::E_FREE_ASPECT, 0.0);
  // The system has to be listed before it can be made active, because SetActiveCoordinateSystem
  // refuses one that is not in the list.
  AddCoordinateSystem(system);
  SetActiveCoordinateSystem(system);
  // Only a CTqCustomAxis takes a converter. For any other axis type, or if no axis is found, the
  // cast gives null and the converter is not used.
  auto giveConverter = [](CTqCoordinateSystem* cs, int type, CTqConvert* convert) {
    if (auto* custom = dynamic_cast<CTqCustomAxis*>(cs->GetAxis(type))) custom->SetConvertObject(convert);
  };
  m_activeCoordinateSystem->AddAxis(xType, xMin, xMax, E_AXIS_LOCATION_STANDARD, xLabel, 0);
  m_activeCoordinateSystem->AddAxis(yType, yMin, yMax, E_AXIS_LOCATION_STANDARD, yLabel, 0);
  giveConverter(m_activeCoordinateSystem, xType, xConvert);
  giveConverter(m_activeCoordinateSystem, yType, yConvert);
  if (dc) m_activeCoordinateSystem->SetFont(&m_logFont, dc);
  _OrderedDataAreaAndView(xMin, yMin, xMax, yMax);
  // A y2Type of 0 means no second vertical axis. Otherwise a second system starts as a copy of the
  // first and receives its own x axis and the y2 axis. It is listed but not made active, so the
  // first system goes on supplying the chart's view.
  if (y2Type != 0) {
    auto* second = new CTqCoordinateSystem(m_magnification);
    second->CopyFrom(m_activeCoordinateSystem);
    // The x range is passed in ascending order here, so 10 to 0 becomes 0 to 10, whereas the first
    // system's axis got the caller's order.
    second->AddAxis(xType, std::min(xMin, xMax), std::max(xMin, xMax), E_AXIS_LOCATION_STANDARD, xLabel, 0);
    second->AddAxis(y2Type, y2Min, y2Max, E_AXIS_LOCATION_NOSTANDARD, y2Label, 0);
    second->SetDrawAxis(0, 1);
    second->SetDrawGrid(0);
    AddCoordinateSystem(second);
    giveConverter(second, xType, xConvert);
    giveConverter(second, y2Type, y2Convert);
    if (dc) second->SetFont(&m_logFont, dc);
    second->AutoSize();
    m_activeCoordinateSystem->AutoSize();
  }
  if (dc) parent->ReleaseDC(dc);
  m_created = 1;
}

// This form derives the axis pair from the plot type instead of taking the axis types one by one.
// The unnamed int parameter has no effect.
void CTqChart::Create(CWnd* parent, EPlotType type, double x0, double y0, double x1, double y1,
                      const CString& xLabel, const CString& yLabel, int, int scientific) {
  if (TqChartProcess().startupFailed) return;
  WidenEmptyExtent(x0, x1);
  WidenEmptyExtent(y0, y1);
  m_parentWnd = parent;
  CDC* dc = parent ? parent->GetDC() : nullptr;
  CreateDefaultFont();
  auto* system = new CTqCoordinateSystem(m_magnification);
  if (type == E_XY_FIXED_ASPECT_PLOT)
    system->Create(parent, CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  else
    system->Create(parent, CTqCoordinateSystem::E_FREE_ASPECT, 0.0);
  AddCoordinateSystem(system);
  SetActiveCoordinateSystem(system);
  struct SAxes {
    EAxisType horizontal;
    EAxisType vertical;
  };
  // Indexed by type - 1, so the rows must stay in the order of the EPlotType values, which have to
  // run from 1 to 6 here. Type 4, for example, takes the row with a linear x axis and a
  // logarithmic y axis.
  static const SAxes kAxes[] = {
      {E_AXIS_TIME_AXIS, E_AXIS_VALUE_AXIS_Y},          {E_AXIS_VALUE_AXIS_X, E_AXIS_VALUE_AXIS_Y},
      {E_AXIS_VALUE_AXIS_X, E_AXIS_VALUE_AXIS_Y},       {E_AXIS_VALUE_AXIS_X, E_AXIS_VALUE_AXIS_LOGY},
      {E_AXIS_VALUE_AXIS_LOGX, E_AXIS_VALUE_AXIS_LOGY}, {E_AXIS_TIME_AXIS, E_AXIS_VALUE_AXIS_LOGY}};
  // The check keeps the index inside the table. A type outside the range gets no axes, yet its
  // font, data area and view are still set below.
  if (type >= E_TIME_PLOT && type <= E_TIME_LOGY_PLOT) {
    const SAxes& axes = kAxes[type - 1];
    m_activeCoordinateSystem->AddAxis(axes.horizontal, x0, x1, E_AXIS_LOCATION_STANDARD, xLabel, 0);
    // The scientific setting reaches only a logarithmic vertical axis; a linear one is given 0.
    m_activeCoordinateSystem->AddAxis(axes.vertical, y0, y1, E_AXIS_LOCATION_STANDARD, yLabel,
                                      axes.vertical == E_AXIS_VALUE_AXIS_LOGY ? scientific : 0);
  }
  if (dc) {
    m_activeCoordinateSystem->SetFont(&m_logFont, dc);
    parent->ReleaseDC(dc);
  }
  _OrderedDataAreaAndView(x0, y0, x1, y1);
  m_created = 1;
}

// The data area and the view receive ascending corners, so x from 10 to 2 becomes 2 to 10. Only
// the local copies are swapped, which lets the axes keep the direction the caller asked for.
void CTqChart::_OrderedDataAreaAndView(double x0, double y0, double x1, double y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  SetDataArea(x0, y0, x1, y1, 0);
  SetView(x0, y0, x1, y1, 1);
}

int CTqChart::IsCreated() const { return m_created; }

// ---- Overlays ----

std::list<CTqOverlay*>::iterator CTqChart::_FindOverlay(const CTqOverlay* overlay) {
  // Compares addresses only and never dereferences the argument, so a null or unlisted pointer
  // simply yields end().
  return std::find(m_overlays.begin(), m_overlays.end(), overlay);
}

std::list<CTqOverlay*>::const_iterator CTqChart::_FindOverlay(const CTqOverlay* overlay) const {
  return std::find(m_overlays.begin(), m_overlays.end(), overlay);
}

// With three overlays, position -2 gives the first, 2 the last and 3 gives end(), which callers
// must test before dereferencing.
std::list<CTqOverlay*>::iterator CTqChart::_OverlayAt(int64_t position) {
  position = ClampPosition(position);
  if (position >= static_cast<int64_t>(m_overlays.size())) return m_overlays.end();
  return std::next(m_overlays.begin(), position);
}

std::list<CTqOverlay*>::const_iterator CTqChart::_OverlayAt(int64_t position) const {
  position = ClampPosition(position);
  if (position >= static_cast<int64_t>(m_overlays.size())) return m_overlays.end();
  return std::next(m_overlays.begin(), position);
}

// The one place where an overlay enters the list, so that each listed overlay has this chart set
// as its parent. Callers have already ruled out null and duplicates.
void CTqChart::_Insert(std::list<CTqOverlay*>::iterator where, CTqOverlay* overlay) {
  if (m_overlays.size() >= m_overlays.max_size()) throw std::length_error("list too long");
  m_overlays.insert(where, overlay);
  overlay->SetParent(this);
}

// Refusing an overlay that is already listed matters for ownership: a second entry would make the
// destructor delete it twice.
void CTqChart::AddOverlay(CTqOverlay* overlay) {
  if (!overlay || _FindOverlay(overlay) != m_overlays.end()) return;
  _Insert(m_overlays.end(), overlay);
}

// A null reference puts the overlay at the front. If the reference is not listed, nothing is
// inserted and the caller still owns the overlay.
void CTqChart::InsertOverlayAfter(const CTqOverlay* reference, CTqOverlay* overlay) {
  if (!overlay || _FindOverlay(overlay) != m_overlays.end()) return;
  if (!reference) return _Insert(m_overlays.begin(), overlay);
  auto it = _FindOverlay(reference);
  if (it != m_overlays.end()) _Insert(std::next(it), overlay);
}

// Mirrors InsertOverlayAfter: here a null reference means the end of the list, and an unlisted one
// again inserts nothing.
void CTqChart::InsertOverlayBefore(const CTqOverlay* reference, CTqOverlay* overlay) {
  if (!overlay || _FindOverlay(overlay) != m_overlays.end()) return;
  if (!reference) return _Insert(m_overlays.end(), overlay);
  auto it = _FindOverlay(reference);
  if (it != m_overlays.end()) _Insert(it, overlay);
}

// A position past the end inserts nothing, so an empty list cannot be filled this way; a negative
// position refers to the first overlay.
void CTqChart::InsertOverlayAfterByNum(int64_t position, CTqOverlay* overlay) {
  auto it = _OverlayAt(position);
  if (it != m_overlays.end()) InsertOverlayAfter(*it, overlay);
}

void CTqChart::InsertOverlayBeforeByNum(int64_t position, CTqOverlay* overlay) {
  auto it = _OverlayAt(position);
  if (it != m_overlays.end()) InsertOverlayBefore(*it, overlay);
}

// Hands ownership back to the caller with the parent cleared. Null means the overlay was not
// listed, and then it is not touched.
CTqOverlay* CTqChart::RemoveOverlay(CTqOverlay* overlay) {
  auto it = _FindOverlay(overlay);
  if (it == m_overlays.end()) return nullptr;
  m_overlays.erase(it);
  overlay->SetParent(nullptr);
  return overlay;
}

CTqOverlay* CTqChart::RemoveOverlayByNum(int64_t position) {
  auto it = _OverlayAt(position);
  return it == m_overlays.end() ? nullptr : RemoveOverlay(*it);
}

// With deleteThem false the objects live on, so the caller must hold its own pointers to them or
// they can no longer be reached.
void CTqChart::RemoveAllOverlays(bool deleteThem) {
  while (!m_overlays.empty()) {
    if (deleteThem) delete m_overlays.front();
    m_overlays.pop_front();
  }
}

// Exchanges the two pointers inside the list, so neither overlay leaves it and their parents stay
// as they are. If either one is not listed, nothing changes.
void CTqChart::SwapOverlays(CTqOverlay* a, CTqOverlay* b) {
  auto ia = _FindOverlay(a);
  auto ib = _FindOverlay(b);
  if (ia != m_overlays.end() && ib != m_overlays.end()) std::iter_swap(ia, ib);
}

void CTqChart::SwapOverlaysByNum(int64_t i, int64_t j) {
  auto ia = _OverlayAt(i);
  auto ib = _OverlayAt(j);
  if (ia != m_overlays.end() && ib != m_overlays.end()) std::iter_swap(ia, ib);
}

// The lookup runs before the call, so a null or unlisted overlay gives 0 and is never
// dereferenced.
int CTqChart::SetDisplayOverlay(CTqOverlay* overlay, int display) {
  return _FindOverlay(overlay) == m_overlays.end() ? 0 : overlay->SetDisplay(display);
}

int CTqChart::SetDisplayOverlayByNum(int64_t position, int display) {
  auto it = _OverlayAt(position);
  return it == m_overlays.end() ? 0 : (*it)->SetDisplay(display);
}

int CTqChart::GetDisplayOverlay(CTqOverlay* overlay) const {
  return _FindOverlay(overlay) == m_overlays.end() ? 0 : overlay->GetDisplay();
}

int CTqChart::GetDisplayOverlayByNum(int64_t position) const {
  auto it = _OverlayAt(position);
  return it == m_overlays.end() ? 0 : (*it)->GetDisplay();
}

// Null asks for the last overlay, so a caller can walk backwards by starting with null and passing
// in each result. It must stop at the null that follows the first overlay, since passing that in
// would start over.
CTqOverlay* CTqChart::GetPreviousOverlay(CTqOverlay* overlay) const {
  if (!overlay) return m_overlays.empty() ? nullptr : m_overlays.back();
  auto it = _FindOverlay(overlay);
  if (it == m_overlays.end() || it == m_overlays.begin()) return nullptr;
  return *std::prev(it);
}

// The forward counterpart: null gives the first overlay, and the last one, like an unlisted one,
// gives null.
CTqOverlay* CTqChart::GetNextOverlay(CTqOverlay* overlay) const {
  if (!overlay) return m_overlays.empty() ? nullptr : m_overlays.front();
  auto it = _FindOverlay(overlay);
  if (it == m_overlays.end() || std::next(it) == m_overlays.end()) return nullptr;
  return *std::next(it);
}

CTqOverlay* CTqChart::GetOverlayByNum(int64_t position) const {
  auto it = _OverlayAt(position);
  return it == m_overlays.end() ? nullptr : *it;
}

// Positions count from 0, and -1 stands for an overlay that is not listed.
int64_t CTqChart::GetOverlayIndex(CTqOverlay* overlay) const {
  auto it = _FindOverlay(overlay);
  return it == m_overlays.end() ? -1 : std::distance(m_overlays.begin(), it);
}

int64_t CTqChart::GetOverlayCount() const { return static_cast<int64_t>(m_overlays.size()); }

void CTqChart::SortOverlaysByDrawingIndex() {
  // Stable selection: of equal indices the one nearer the front goes first;
  // every index from 999999 up counts as 999999.
  std::list<CTqOverlay*> sorted;
  // Each pass moves one overlay out, and the cap of 999999 lies below the starting value of
  // 1000000, so some overlay is chosen every time and the loop ends. Indices 5, 2, 5 come out as
  // 2, first 5, second 5.
  while (GetOverlayCount() > 0) {
    int64_t smallest = 1000000;
    CTqOverlay* chosen = nullptr;
    for (CTqOverlay* overlay : m_overlays) {
      const int64_t index = std::min<int64_t>(overlay->GetRequestedDrawingIndex(), 999999);
      if (index < smallest) {
        smallest = index;
        chosen = overlay;
      }
    }
    sorted.push_back(RemoveOverlay(chosen));
  }
  // Going through RemoveOverlay and AddOverlay means that each overlay loses its parent for a
  // while and gets it back here.
  for (CTqOverlay* overlay : sorted) AddOverlay(overlay);
}

// ---- Coordinate systems ----

std::list<CTqCoordinateSystem*>::iterator CTqChart::_SystemAt(int64_t position) {
  position = ClampPosition(position);
  if (position >= static_cast<int64_t>(m_coordinateSystems.size())) return m_coordinateSystems.end();
  return std::next(m_coordinateSystems.begin(), position);
}

std::list<CTqCoordinateSystem*>::const_iterator CTqChart::_SystemAt(int64_t position) const {
  position = ClampPosition(position);
  if (position >= static_cast<int64_t>(m_coordinateSystems.size())) return m_coordinateSystems.end();
  return std::next(m_coordinateSystems.begin(), position);
}

// A system joining later takes over the chart's current magnification at once. Null and already
// listed systems are ignored, which keeps each one from being deleted twice.
void CTqChart::AddCoordinateSystem(CTqCoordinateSystem* system) {
  if (!system ||
      std::find(m_coordinateSystems.begin(), m_coordinateSystems.end(), system) != m_coordinateSystems.end())
    return;
  if (m_coordinateSystems.size() >= m_coordinateSystems.max_size()) throw std::length_error("list too long");
  m_coordinateSystems.push_back(system);
  system->SetParent(this);
  system->SetMagnification(m_magnification);
}

// The active system never outlives its place in the list: when it goes, the
// first remaining system (if any) becomes active.
void CTqChart::_ForgetActiveSystem(CTqCoordinateSystem* system) {
  if (system != m_activeCoordinateSystem) return;
  // Cleared first so that an empty list leaves null behind, the state in which Draw and
  // DrawOverlays do nothing.
  m_activeCoordinateSystem = nullptr;
  if (!m_coordinateSystems.empty()) SetActiveCoordinateSystem(m_coordinateSystems.front());
}

CTqCoordinateSystem* CTqChart::RemoveCoordinateSystem(CTqCoordinateSystem* system) {
  auto it = std::find(m_coordinateSystems.begin(), m_coordinateSystems.end(), system);
  if (it == m_coordinateSystems.end()) return nullptr;
  // The entry must be gone before _ForgetActiveSystem runs, or the removed system could be picked
  // as its own replacement.
  m_coordinateSystems.erase(it);
  system->SetParent(nullptr);
  _ForgetActiveSystem(system);
  return system;
}

CTqCoordinateSystem* CTqChart::RemoveCoordinateSystemByNum(int64_t position) {
  auto it = _SystemAt(position);
  return it == m_coordinateSystems.end() ? nullptr : RemoveCoordinateSystem(*it);
}

void CTqChart::RemoveAllCoordinateSystems(bool deleteThem) {
  while (!m_coordinateSystems.empty()) {
    if (deleteThem) delete m_coordinateSystems.front();
    m_coordinateSystems.pop_front();
  }
  // No system is left to take over, so the pointer is cleared directly; otherwise it would still
  // refer to one that may just have been deleted.
  m_activeCoordinateSystem = nullptr;
}

// Returns 0 for a null or unlisted system and 1 otherwise, also when the system was already
// active. Only a real change copies the system's view into m_view, and if GetView fails the former
// view stays.
int CTqChart::SetActiveCoordinateSystem(CTqCoordinateSystem* system) {
  if (!system ||
      std::find(m_coordinateSystems.begin(), m_coordinateSystems.end(), system) == m_coordinateSystems.end())
    return 0;
  if (system != m_activeCoordinateSystem) {
    m_activeCoordinateSystem = system;
    CTqRectangle view;
    if (system->GetView(&view)) m_view = view;
  }
  return 1;
}

int CTqChart::SetActiveCoordinateSystemByNum(int64_t position) {
  auto it = _SystemAt(position);
  return it == m_coordinateSystems.end() ? 0 : SetActiveCoordinateSystem(*it);
}

CTqCoordinateSystem* CTqChart::GetActiveCoordinateSystem() const { return m_activeCoordinateSystem; }

CTqCoordinateSystem* CTqChart::GetCoordinateSystemByNum(int64_t position) const {
  auto it = _SystemAt(position);
  return it == m_coordinateSystems.end() ? nullptr : *it;
}

int64_t CTqChart::GetCoordinateSystemCount() const {
  return static_cast<int64_t>(m_coordinateSystems.size());
}

// ---- Drawing pass ----

void CTqChart::Draw(CDC* dc) {
  // Restarting the count lets CheckFlushCount measure the work of this pass alone.
  m_flushCount = 0;
  if (!m_activeCoordinateSystem) return;
  // Every system is prepared for this DC, not just the active one, and before the first overlay
  // draws.
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->CalculateDeviceScaleFactor(dc);
  // The next entry is read before the overlay runs.
  for (auto it = m_overlays.begin(); it != m_overlays.end();) {
    // Advancing first lets an overlay take itself off the list while it draws, since erasing a
    // list node leaves iterators to the others valid. It must not remove the entry right after it,
    // which the iterator already refers to.
    CTqOverlay* overlay = *it++;
    if (overlay->GetDisplay() && overlay->IsDataValid()) overlay->Draw(dc);
  }
  // A separate loop makes the watermarks come after the drawing of all overlays, not just after
  // their own.
  for (auto it = m_overlays.begin(); it != m_overlays.end();) {
    CTqOverlay* overlay = *it++;
    if (overlay->GetDisplay() && overlay->IsDataValid()) overlay->DrawWaterMark(dc);
  }
  if (m_frame) {
    RECT all;
    m_activeCoordinateSystem->GetAllRect(&all);
    CRect rect(all);
    // The right and bottom edges of a rectangle are exclusive. For 0 to 100 the last pixel inside
    // is 99, so a frame line drawn there stays within the area.
    rect.right -= 1;
    rect.bottom -= 1;
    DrawFrame(dc, rect, rect);
  }
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->Draw(dc);
  DrawActiveOverlays(dc);
}

void CTqChart::DrawActiveOverlays(CDC* dc) {
  for (auto it = m_overlays.begin(); it != m_overlays.end();) {
    // Overlays of other kinds give null in the cast and are skipped. The iterator moves on before
    // Invalidate runs, for the same reason as in Draw.
    auto* active = dynamic_cast<CTqActiveOverlay*>(*it++);
    if (active && active->IsActive()) active->Invalidate(dc);
  }
}

// Redraws just the overlays that carry the given ID, under the same display and data checks as
// Draw. Watermarks, frame, coordinate systems and active overlays are left out, and the flush
// count carries on from its present value.
void CTqChart::DrawOverlays(CDC* dc, const CString& namedID) {
  if (!m_activeCoordinateSystem) return;
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->CalculateDeviceScaleFactor(dc);
  for (auto it = m_overlays.begin(); it != m_overlays.end();) {
    CTqOverlay* overlay = *it++;
    if (overlay->GetNamedID() == namedID && overlay->GetDisplay() && overlay->IsDataValid())
      overlay->Draw(dc);
  }
}

// All attached rectangles are set to zero size before any overlay computes its layout, so sizes
// from an earlier layout do not carry over. The loop needs the side values to be consecutive from
// E_RECT_LEFT_OF to E_RECT_BELOW.
void CTqChart::ComputeLayout() {
  for (int side = E_RECT_LEFT_OF; side <= E_RECT_BELOW; ++side)
    SetAttachedRectangle(CSize(0, 0), static_cast<ERectanglePosition>(side));
  for (CTqOverlay* overlay : m_overlays) overlay->ComputeLayout();
}

// Returns the former setting so that a caller can put it back later.
int CTqChart::SetFrame(int frame) {
  const int previous = m_frame;
  m_frame = frame;
  return previous;
}

// Handles pending messages once the summed work exceeds the threshold. With a threshold of 100 and
// steps of 60, the second call reaches 120 and pumps; the surplus of 20 is dropped.
void CTqChart::CheckFlushCount(int n) {
  m_flushCount += n;
  if (m_flushCount > m_flushThreshold) {
    // Reset before pumping, so that a call made while messages are being handled counts from zero
    // and does not pump again at once.
    m_flushCount = 0;
    _PumpMessages();
  }
}

// ---- Font ----

void CTqChart::CreateDefaultFont() {
  // Zeroing the whole structure also guarantees a terminated face name, as the copy below leaves
  // the last byte alone.
  m_logFont = LOGFONTA{};
  m_logFont.lfHeight = 90;
  m_logFont.lfWeight = 400;
  m_logFont.lfOutPrecision = 3;
  m_logFont.lfClipPrecision = 2;
  m_logFont.lfQuality = 1;
  m_logFont.lfPitchAndFamily = 34;
  const CString face = TqChartLoadString(2456, "Arial");
  std::strncpy(m_logFont.lfFaceName, face, sizeof m_logFont.lfFaceName - 1);
  // Read last, so that stored values override the defaults set above.
  GetFontFromRegistry(&m_logFont);
}

void CTqChart::GetLogFontCopy(LOGFONTA* font) const {
  if (font) *font = m_logFont;
}

// Keeps a copy, stores it in the registry and passes it to every listed system. A null font
// changes nothing.
void CTqChart::SetFont(LOGFONTA* font, CDC* dc) {
  if (!font) return;
  m_logFont = *font;
  SetFontToRegistry(&m_logFont);
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetFont(&m_logFont, dc);
}

// Changes only the chart's own copy of the font and returns the former size, which the caller must
// give to RescaleFont to restore and free it. The casts drop fractions, 90 * 0.75 = 67.5 becoming
// 67, so scaling by the inverse factor would not bring the old size back reliably.
CTqChart::SFontSize* CTqChart::ScaleFont(double factor) {
  auto* saved = new SFontSize{m_logFont.lfHeight, m_logFont.lfWidth};
  m_logFont.lfHeight = static_cast<LONG>(m_logFont.lfHeight * factor);
  m_logFont.lfWidth = static_cast<LONG>(m_logFont.lfWidth * factor);
  return saved;
}

// Takes ownership of the saved size and deletes it, so each result of ScaleFont may be passed in
// only once.
void CTqChart::RescaleFont(SFontSize* size) {
  if (!size) return;
  m_logFont.lfHeight = size->lfHeight;
  m_logFont.lfWidth = size->lfWidth;
  delete size;
}

float CTqChart::SetMagnification(float magnification) {
  const float previous = m_magnification;
  m_magnification = magnification;
  // All systems get the new magnification before any font is set again below.
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetMagnification(magnification);
  // The character cells follow the magnified font at once when there is a window to measure on.
  if (CDC* dc = m_parentWnd ? m_parentWnd->GetDC() : nullptr) {
    for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetFont(&m_logFont, dc);
    m_parentWnd->ReleaseDC(dc);
  }
  return previous;
}

float CTqChart::GetMagnification() const { return m_magnification; }

// ---- Process-wide settings ----

float CTqChart::GetDeviceScaling() { return TqChartProcess().deviceScaling; }

void CTqChart::SetDeviceScaling(float scaling) {
  // The process-wide value changes first and holds even if the registry is disabled or its key
  // cannot be opened.
  TqChartProcess().deviceScaling = scaling;
  if (TqChartRegistryDisabled()) return;
  CNorhavenRegistry registry(1, 1, 1);
  if (!registry.Open("Chart\\Device Scaling", 0)) return;
  // The largest float needs 39 digits before the point; with sign, point, six decimals and
  // terminator that makes 48 characters.
  char text[64];
  {
    const CTqCNumericScope cNumbers;  // the registry file holds a decimal point whatever the host's locale
    std::snprintf(text, sizeof text, "%f", scaling);
  }
  registry.Write("DeviceScale", text);
  registry.Close();
}

// Only the editor and the plot have a delay setting; every other component type gets 0.
int CTqChart::GetAnimateDelay(EComponentType type) {
  switch (type) {
    case E_EDITOR:
      return TqChartProcess().editorAnimateDelay;
    case E_PLOT:
      return TqChartProcess().plotAnimateDelay;
    default:
      return 0;
  }
}

CString CTqChart::GetXMLreaderLibraryType() { return TqXMLreaderLibraryType; }

// ---- Settings kept by the chart ----

void CTqChart::EnableVerticalTextCentering(int enable) { m_verticalTextCentering = enable; }
// Returns the former alignment, as SetAngleMapping does for its mapping, so that a caller can
// change it for a while and restore it.
CTqChart::ETextListVAlignType CTqChart::SetTextListVAlignType(ETextListVAlignType type) {
  const ETextListVAlignType previous = m_textListVAlign;
  m_textListVAlign = type;
  return previous;
}
CTqChart::ETextListVAlignType CTqChart::GetTextListVAlignType() { return m_textListVAlign; }
CTqChart::EAngleMappingType CTqChart::SetAngleMapping(EAngleMappingType mapping) {
  const EAngleMappingType previous = m_angleMapping;
  m_angleMapping = mapping;
  return previous;
}
CTqChart::EAngleMappingType CTqChart::GetAngleMapping() { return m_angleMapping; }
void CTqChart::EnableViewClipToDataArea(int enable) { m_viewClipToDataArea = enable; }
int CTqChart::GetViewClipToDataArea() const { return m_viewClipToDataArea; }
void CTqChart::SetSmartDrawMaxPixelDist(int pixels) { m_smartDrawMaxPixelDist = pixels; }
int CTqChart::GetSmartDrawMaxPixelDist() const { return m_smartDrawMaxPixelDist; }
void CTqChart::SetSmartDrawNoSegments(int segments) { m_smartDrawNoSegments = segments; }
int CTqChart::GetSmartDrawNoSegments() const { return m_smartDrawNoSegments; }
