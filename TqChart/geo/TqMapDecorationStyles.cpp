// The operations of the storable styles of the grid, convergence and north
// arrow overlays (declared with their key constants in TqChart/foundation).
#include "TqChart/foundation/TqConvergenceOverlayStyle.h"
#include "TqChart/foundation/TqGeoGridOverlayStyle.h"
#include "TqChart/foundation/TqPsetHelpers.h"
#include "TqChart/foundation/TqTrueNorthOverlayStyle.h"
#include "TqChart/geo/TqConvergenceOverlay.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqChart/geo/TqTrueNorthOverlay.h"

namespace {

// A text of the library's own string table, without the language resources swapped in.
CString ModuleString(UINT id, const char* fallback) {
  CString text;
  // LoadString returns zero when the id is not found, so a missing resource yields the English
  // fallback instead of an empty name.
  if (!text.LoadString(id)) text = fallback;
  return text;
}

// The drawing order passed on only when one was stored.
void RequestOrder(CTqOverlay* overlay, int order) {
  // Only -1 means that nothing was stored. An order of 0 is a real position and is requested like
  // any other.
  if (order != -1) overlay->RequestDrawingIndex(order);
}

// The keyword has to be added before its value, because a value becomes a parameter of the keyword
// opened last. The other Add helpers rely on the same order.
void AddBool(void* builder, const CString& keyword, int value) {
  psetAddKeyword(builder, keyword);
  psetAddBool(builder, value);
}

void AddInt(void* builder, const CString& keyword, int value) {
  psetAddKeyword(builder, keyword);
  psetAddInt(builder, value);
}

// Both coordinates go under one keyword, x first. ReadPosition fetches them back by number, 1 for
// x and 2 for y, so the order here and there must stay the same.
void AddPosition(void* builder, const CString& keyword, double x, double y) {
  psetAddKeyword(builder, keyword);
  psetAddDouble(builder, x);
  psetAddDouble(builder, y);
}

// Each reader leaves a field alone when its keyword is missing.
void ReadBool(void* section, const CString& keyword, int& value) {
  if (void* p = TqPsetFirstParam(section, keyword)) value = psetGetBool(p);
}

void ReadInt(void* section, const CString& keyword, int& value) {
  if (void* p = TqPsetFirstParam(section, keyword)) value = psetGetInt(p);
}

// The two parameters are tested separately: a keyword that carries a single number changes x and
// leaves y at its earlier value.
void ReadPosition(void* section, const CString& keyword, double& x, double& y) {
  void* k = psetKeywordByNameNum(section, keyword, 1);
  if (void* p = psetParamByNum(k, 1)) x = psetGetDouble(p);
  if (void* p = psetParamByNum(k, 2)) y = psetGetDouble(p);
}

}  // namespace

// ---- Geographic grid ----

CTqGeoGridOverlayStyle::CTqGeoGridOverlayStyle(CTqGeoGridOverlay* overlay)
    : m_lonLatPresentation(0.15f, 0, ModuleString(2461, "Lon/Lat Lines"), CString(), 0, 1),
      m_projPresentation(0.15f, 0, ModuleString(2462, "Projection Lines"), CString(), 0, 1) {
  // Without an overlay the style keeps its defaults: both line presentations 0.15 thick with
  // colour 0, under the names loaded above.
  if (overlay) GetStyle(overlay);
}
// The presentations are constructed from those of the other style, and the assignment in the body
// then supplies the flags, the projection and the drawing order. A new plain field therefore needs
// adding only in operator=.
CTqGeoGridOverlayStyle::CTqGeoGridOverlayStyle(const CTqGeoGridOverlayStyle& other)
    : CTqOverlayStyle(other),
      m_lonLatPresentation(&other.m_lonLatPresentation),
      m_projPresentation(&other.m_projPresentation) {
  *this = other;
}

CTqGeoGridOverlayStyle& CTqGeoGridOverlayStyle::operator=(const CTqGeoGridOverlayStyle& other) {
  // Keeps SafeCopyFrom from being called with a presentation as both source and target.
  if (this == &other) return *this;
  m_displayLonLat = other.m_displayLonLat;
  m_displayProj = other.m_displayProj;
  m_mapProjection = other.m_mapProjection;
  m_northingPositive = other.m_northingPositive;
  m_thousands = other.m_thousands;
  // SafeCopyFrom takes a non-const pointer, hence the casts on a source that is const here.
  m_lonLatPresentation.SafeCopyFrom(const_cast<CTqSegmentPresentation*>(&other.m_lonLatPresentation));
  m_projPresentation.SafeCopyFrom(const_cast<CTqSegmentPresentation*>(&other.m_projPresentation));
  m_drawingOrder = other.m_drawingOrder;
  return *this;
}
CTqGeoGridOverlayStyle::~CTqGeoGridOverlayStyle() = default;

// Takes the settings over from a grid overlay. The dynamic_cast yields null for a null pointer as
// well as for an overlay of another kind, and in both cases the style stays as it was.
void CTqGeoGridOverlayStyle::GetStyle(CTqOverlay* overlay) {
  auto* grid = dynamic_cast<CTqGeoGridOverlay*>(overlay);
  if (!grid) return;
  m_displayLonLat = grid->IsLonLatGridEnabled();
  m_displayProj = grid->IsMapProjGridEnabled();
  m_mapProjection = grid->GetDisplayProjection();
  m_northingPositive = grid->IsPositiveNorthingEnabled();
  m_thousands = grid->IsEastingNorthingInThousandsEnabled();
  m_lonLatPresentation.SafeCopyFrom(grid->GetLonLatPresentation());
  m_projPresentation.SafeCopyFrom(grid->GetMapProjPresentation());
  m_drawingOrder = static_cast<int>(grid->GetDrawingIndex());
}

// The counterpart of GetStyle: a setting added to one has to be added to the other and to both
// pset methods, or it is lost on the way between overlay and storage.
void CTqGeoGridOverlayStyle::SetStyle(CTqOverlay* overlay) {
  auto* grid = dynamic_cast<CTqGeoGridOverlay*>(overlay);
  if (!grid) return;
  grid->EnableLonLatGrid(m_displayLonLat);
  grid->EnableMapProjGrid(m_displayProj);
  grid->SetDisplayProjection(m_mapProjection);
  grid->EnablePositiveNorthing(m_northingPositive);
  grid->EnableEastingNorthingInThousands(m_thousands);
  // The overlay hands out pointers to its presentations, so the line styles are changed in place
  // by writing through them, not by a setter.
  grid->GetLonLatPresentation()->SafeCopyFrom(&m_lonLatPresentation);
  grid->GetMapProjPresentation()->SafeCopyFrom(&m_projPresentation);
  RequestOrder(grid, m_drawingOrder);
}

// Writes one definition section with the two line styles as sections nested inside it.
// ReadFromPset looks the parts up by name, so their order is free, but the nesting is not: it
// searches for both style sections within the definition.
void CTqGeoGridOverlayStyle::WriteToPset(void* builder) {
  psetAddSection(builder, ID_DEFINITION);
  AddBool(builder, ID_DISPLAY_LON_LAT, m_displayLonLat);
  AddBool(builder, ID_DISPLAY_PROJ, m_displayProj);
  psetAddKeyword(builder, ID_MAP_PROJ);
  psetAddString(builder, m_mapProjection);
  AddBool(builder, ID_NORTH_POSITIVE, m_northingPositive);
  AddBool(builder, ID_EAST_NORTH_THOUSANDS, m_thousands);
  psetAddSection(builder, ID_LON_LAT_STYLE);
  m_lonLatPresentation.WriteObjectDefToPset(builder);
  psetEndSection(builder);
  psetAddSection(builder, ID_PROJ_STYLE);
  m_projPresentation.WriteObjectDefToPset(builder);
  psetEndSection(builder);
  // Both style sections must be closed by now, otherwise this keyword would land in the projection
  // style and not in the definition, where it is looked for.
  AddInt(builder, ID_OVERLAY_DRAWING_ORDER, m_drawingOrder);
  psetEndSection(builder);
}

// Returns 0 and changes nothing when the definition section is missing, else 1. The result says
// nothing about single keywords: a field whose keyword is absent keeps the value it had before the
// call, so reading into a used style mixes old and stored settings.
int CTqGeoGridOverlayStyle::ReadFromPset(void* section) {
  void* definition = psetSectionByNameNum(section, ID_DEFINITION, 1);
  if (!definition) return 0;
  ReadBool(definition, ID_DISPLAY_LON_LAT, m_displayLonLat);
  ReadBool(definition, ID_DISPLAY_PROJ, m_displayProj);
  if (void* p = TqPsetFirstParam(definition, ID_MAP_PROJ)) m_mapProjection = psetGetString(p);
  ReadBool(definition, ID_NORTH_POSITIVE, m_northingPositive);
  // The thousands flag can be stored under either of two keywords. ID_EAST_NORTH_THOUSANDS, the
  // one WriteToPset uses, wins when both are present; ID_EAST_NORTH_KM is consulted only in its
  // absence, so sets that hold just that keyword still load.
  if (psetKeywordByNameNum(definition, ID_EAST_NORTH_THOUSANDS, 1))
    ReadBool(definition, ID_EAST_NORTH_THOUSANDS, m_thousands);
  else
    ReadBool(definition, ID_EAST_NORTH_KM, m_thousands);
  if (void* s = psetSectionByNameNum(definition, ID_LON_LAT_STYLE, 1)) m_lonLatPresentation.ReadObjectDefFromPset(s);
  if (void* s = psetSectionByNameNum(definition, ID_PROJ_STYLE, 1)) m_projPresentation.ReadObjectDefFromPset(s);
  ReadInt(definition, ID_OVERLAY_DRAWING_ORDER, m_drawingOrder);
  return 1;
}

// ---- Convergence ----

CTqConvergenceOverlayStyle::CTqConvergenceOverlayStyle()
    : m_x(CTqConvergenceOverlay::m_deleteValue), m_y(CTqConvergenceOverlay::m_deleteValue) {}
// Delegates first so that the position already holds m_deleteValue. GetStyle may return early for
// a null overlay, and the coordinates are defined even then.
CTqConvergenceOverlayStyle::CTqConvergenceOverlayStyle(CTqConvergenceOverlay* overlay)
    : CTqConvergenceOverlayStyle() {
  GetStyle(overlay);
}
CTqConvergenceOverlayStyle::CTqConvergenceOverlayStyle(const CTqConvergenceOverlayStyle& other) = default;
CTqConvergenceOverlayStyle& CTqConvergenceOverlayStyle::operator=(const CTqConvergenceOverlayStyle& other) =
    default;
CTqConvergenceOverlayStyle::~CTqConvergenceOverlayStyle() = default;

// The overlay's data-valid flag serves as the display switch of this style; there is no separate
// visibility setting.
void CTqConvergenceOverlayStyle::GetStyle(CTqOverlay* overlay) {
  auto* convergence = dynamic_cast<CTqConvergenceOverlay*>(overlay);
  if (!convergence) return;
  m_display = convergence->IsDataValid();
  convergence->GetPosition(&m_x, &m_y);
  m_drawingOrder = static_cast<int>(convergence->GetDrawingIndex());
}

// Passes the position on as it stands, including an m_deleteValue that no overlay or pset has
// replaced.
void CTqConvergenceOverlayStyle::SetStyle(CTqOverlay* overlay) {
  auto* convergence = dynamic_cast<CTqConvergenceOverlay*>(overlay);
  if (!convergence) return;
  convergence->SetDataValid(m_display);
  convergence->SetPosition(m_x, m_y);
  RequestOrder(convergence, m_drawingOrder);
}

// Stores the position even while it holds m_deleteValue, so the marker for an unset position is
// written as an ordinary number pair.
void CTqConvergenceOverlayStyle::WriteToPset(void* builder) {
  psetAddSection(builder, ID_DEFINITION);
  AddBool(builder, ID_DISPLAY, m_display);
  AddPosition(builder, ID_POSITION, m_x, m_y);
  AddInt(builder, ID_OVERLAY_DRAWING_ORDER, m_drawingOrder);
  psetEndSection(builder);
}

// Success depends on the definition section alone. With only ID_DISPLAY in it, for example, the
// display flag changes while position and drawing order stay, and the result is still 1.
int CTqConvergenceOverlayStyle::ReadFromPset(void* section) {
  void* definition = psetSectionByNameNum(section, ID_DEFINITION, 1);
  if (!definition) return 0;
  ReadBool(definition, ID_DISPLAY, m_display);
  ReadPosition(definition, ID_POSITION, m_x, m_y);
  ReadInt(definition, ID_OVERLAY_DRAWING_ORDER, m_drawingOrder);
  return 1;
}

// ---- North arrow ----

CTqTrueNorthOverlayStyle::CTqTrueNorthOverlayStyle(CTqTrueNorthOverlay* overlay)
    : m_x(CTqTrueNorthOverlay::m_deleteValue), m_y(CTqTrueNorthOverlay::m_deleteValue) {
  // The position has been set to m_deleteValue in the initialiser list, so a style made without an
  // overlay carries no real coordinates.
  if (overlay) GetStyle(overlay);
}
CTqTrueNorthOverlayStyle::CTqTrueNorthOverlayStyle(const CTqTrueNorthOverlayStyle& other) = default;
CTqTrueNorthOverlayStyle& CTqTrueNorthOverlayStyle::operator=(const CTqTrueNorthOverlayStyle& other) = default;
CTqTrueNorthOverlayStyle::~CTqTrueNorthOverlayStyle() = default;

// Works like the convergence style, with the needle type in addition. An overlay that is not a
// north arrow leaves all fields untouched.
void CTqTrueNorthOverlayStyle::GetStyle(CTqOverlay* overlay) {
  auto* north = dynamic_cast<CTqTrueNorthOverlay*>(overlay);
  if (!north) return;
  m_needleType = north->GetNeedleType();
  m_display = north->IsDataValid();
  north->GetPosition(&m_x, &m_y);
  m_drawingOrder = static_cast<int>(north->GetDrawingIndex());
}

void CTqTrueNorthOverlayStyle::SetStyle(CTqOverlay* overlay) {
  auto* north = dynamic_cast<CTqTrueNorthOverlay*>(overlay);
  if (!north) return;
  // The style keeps the needle type as a plain integer, the form in which AddInt and ReadInt
  // handle it, so the enum is restored only here.
  north->SetNeedleType(static_cast<CTqTrueNorthOverlay::ENeedleType>(m_needleType));
  north->SetDataValid(m_display);
  north->SetPosition(m_x, m_y);
  RequestOrder(north, m_drawingOrder);
}

// The needle type is stored as its enum number. Renumbering ENeedleType would therefore change the
// arrow shown for sets already stored.
void CTqTrueNorthOverlayStyle::WriteToPset(void* builder) {
  psetAddSection(builder, ID_DEFINITION);
  AddInt(builder, ID_NORTHARROWTYPE, m_needleType);
  AddBool(builder, ID_DISPLAY, m_display);
  AddPosition(builder, ID_POSITION, m_x, m_y);
  AddInt(builder, ID_OVERLAY_DRAWING_ORDER, m_drawingOrder);
  psetEndSection(builder);
}

int CTqTrueNorthOverlayStyle::ReadFromPset(void* section) {
  void* definition = psetSectionByNameNum(section, ID_DEFINITION, 1);
  if (!definition) return 0;
  // Without this keyword the needle type that the style already has remains in force.
  ReadInt(definition, ID_NORTHARROWTYPE, m_needleType);
  ReadBool(definition, ID_DISPLAY, m_display);
  ReadPosition(definition, ID_POSITION, m_x, m_y);
  ReadInt(definition, ID_OVERLAY_DRAWING_ORDER, m_drawingOrder);
  return 1;
}
