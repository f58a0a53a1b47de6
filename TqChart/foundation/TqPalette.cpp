/*
 * Holds a palette's classes as two parallel owned arrays, colours and values, and moves the
 * palette to and from a stored section. SetColorCount is the one place that allocates the arrays,
 * so copying and reading both go through it before they fill them. The palette type decides where
 * the values come from: fixed types store them with each colour, while the automatic linear and
 * land-water types have them computed from a data range.
 */
#include "TqChart/foundation/TqPalette.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "TqChart/foundation/TqLoadOrder.h"
#include "TqChart/foundation/TqPsetHelpers.h"

// Reading looks these texts up by name, so a changed text no longer finds what was stored under
// the old one.
const CString CTqPalette::ID_DEF_TARGET TQ_INIT_TEXT("Velmora_Palette_Definition");
const CString CTqPalette::ID_TITLE TQ_INIT_TEXT("Palette_Title");
const CString CTqPalette::ID_TYPE TQ_INIT_TEXT("Palette_Type");
const CString CTqPalette::ID_LOCKED TQ_INIT_TEXT("Locked");
const CString CTqPalette::ID_TOPMOST_VALUE TQ_INIT_TEXT("Topmost_Value");
const CString CTqPalette::ID_NICE_VALUE TQ_INIT_TEXT("Nice_Value");
const CString CTqPalette::ID_RGB_DELETE_COLOR TQ_INIT_TEXT("RGB_Delete_Color");
const CString CTqPalette::ID_RGB_LAND_COLOR_VALUE TQ_INIT_TEXT("RGB_Land_Color_Value");
const CString CTqPalette::ID_RGB_LAND_ABOVE TQ_INIT_TEXT("RGB_Land_Above");
const CString CTqPalette::ID_RGB_COLOR_VALUE TQ_INIT_TEXT("RGB_Color_Value");

namespace {

// Writes red, green and blue as three separate parameters, the order ReadColor expects. A value
// added afterwards is therefore parameter 4.
void AddColor(void* builder, COLORREF c) {
  psetAddInt(builder, GetRValue(c));
  psetAddInt(builder, GetGValue(c));
  psetAddInt(builder, GetBValue(c));
}

// Three int parameters from `first` on; the low eight bits of each are used.
COLORREF ReadColor(void* keyword, int first) {
  // The mask wraps larger numbers instead of clamping them: 300 is read as 44.
  return RGB(static_cast<BYTE>(psetGetInt(psetParamByNum(keyword, first)) & 0xFF),
             static_cast<BYTE>(psetGetInt(psetParamByNum(keyword, first + 1)) & 0xFF),
             static_cast<BYTE>(psetGetInt(psetParamByNum(keyword, first + 2)) & 0xFF));
}

}  // namespace

// Starts without classes, so SetColorCount has to run before values can be generated. A COLORREF
// holds red in its lowest byte, so the land colour is a medium green and the delete colour is
// white.
CTqPalette::CTqPalette()
    : title("Palette"),
      type(LinearAuto),
      count(0),
      colors(nullptr),
      values(nullptr),
      landColor(0x008000),
      landValue(10.0f),
      landAbove(1),
      deleteColor(0xFFFFFF),
      locked(0),
      topmostValueShown(0),
      niceValues(1) {}

// The count and pointers are set before _copy because SetColorCount begins by deleting whatever
// they point to.
CTqPalette::CTqPalette(const CTqPalette& other) : count(0), colors(nullptr), values(nullptr) { _copy(other); }

CTqPalette& CTqPalette::operator=(const CTqPalette& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqPalette::~CTqPalette() { _dealloc(); }

// Resets the count together with the pointers, so that no loop over the classes runs into freed
// arrays.
void CTqPalette::_dealloc() {
  delete[] colors;
  delete[] values;
  colors = nullptr;
  values = nullptr;
  count = 0;
}

void CTqPalette::_copy(const CTqPalette& other) {
  // This comes first because it replaces the arrays and sets the count used below. If allocation
  // fails the count is 0 and the copies are skipped. It would also free the source's arrays in a
  // self-copy, which the assignment operator excludes.
  SetColorCount(other.count);
  if (colors && other.colors) std::copy_n(other.colors, count, colors);
  if (values && other.values) std::copy_n(other.values, count, values);
  title = other.title;
  type = other.type;
  landColor = other.landColor;
  landValue = other.landValue;
  landAbove = other.landAbove;
  deleteColor = other.deleteColor;
  locked = other.locked;
  topmostValueShown = other.topmostValueShown;
  niceValues = other.niceValues;
}

// Discards the present classes; the new ones start as black with value 0. An n of zero or less is
// kept as the count with no arrays behind it, so code that divides by the count must first test
// for count <= 0.
void CTqPalette::SetColorCount(int n) {
  _dealloc();
  count = n;
  if (n <= 0) return;
  colors = new (std::nothrow) COLORREF[n]();
  values = new (std::nothrow) float[n]();
  // Without both arrays the palette holds no classes rather than a count it cannot back.
  if (!colors || !values) _dealloc();
}

int CTqPalette::IsAutoScaled() const { return type == LinearAuto || type == LandWaterAuto ? 1 : 0; }

int CTqPalette::IsLandIncluded() const { return type == LandWaterAuto || type == LandWaterFixed ? 1 : 0; }

// The limit itself counts as land in both directions: with a landValue of 10, the value 10 is land
// whether land lies above or below. The palette type is not consulted.
int CTqPalette::IsLandValue(float v) const {
  if (landAbove) return v >= landValue ? 1 : 0;
  return v <= landValue ? 1 : 0;
}

// These types carry their values in the stored section; reader and writer both ask here, so they
// agree on whether parameter 4 is present.
bool CTqPalette::_hasClassValues() const {
  return type == Fixed || type == LandWaterFixed || type == AngleFixed;
}

// Each value is the upper boundary of its class: a range of 0 to 10 with five classes gives 2, 4,
// 6, 8, 10. Note that max comes before min in the arguments. A locked palette, one without
// classes, or one of another type keeps its values.
void CTqPalette::GenerateValuesIfAutoScaled(double max, double min) {
  if (locked || count <= 0 || !values) return;
  double start;
  double step;
  if (type == LinearAuto) {
    start = min;
    step = (max - min) / count;
  } else if (type == LandWaterAuto) {
    // The classes cover only the water side, from the data limit to the land limit. With land
    // above 10, a min of -20 and three classes, the values are -10, 0 and 10; with land below,
    // they run from landValue up to max.
    if (landAbove) {
      start = min;
      step = (landValue - min) / count;
    } else {
      start = landValue;
      step = (max - landValue) / count;
    }
  } else {
    return;
  }
  for (int i = 0; i < count; ++i) {
    // Each boundary is computed from the start rather than from the previous one, so rounding
    // errors do not add up.
    double v = start + (i + 1) * step;
    // A boundary that should be 0 is not left at a floating-point residue.
    if (std::fabs(v) < step / 1e10) v = 0.0;
    values[i] = static_cast<float>(v);
  }
}

// No class count is written: the number of repeated colour keywords conveys it. The land keywords
// appear only for the land-water types, and the reader applies the same condition.
void CTqPalette::WritePaletteToPset(void* builder) const {
  psetAddSection(builder, ID_DEF_TARGET);
  psetAddKeyword(builder, ID_TITLE);
  psetAddString(builder, title);
  psetAddKeyword(builder, ID_TYPE);
  psetAddInt(builder, type);
  psetAddKeyword(builder, ID_LOCKED);
  psetAddBool(builder, locked);
  psetAddKeyword(builder, ID_TOPMOST_VALUE);
  psetAddBool(builder, topmostValueShown);
  psetAddKeyword(builder, ID_NICE_VALUE);
  psetAddBool(builder, niceValues);
  psetAddKeyword(builder, ID_RGB_DELETE_COLOR);
  AddColor(builder, deleteColor);
  if (IsLandIncluded()) {
    psetAddKeyword(builder, ID_RGB_LAND_COLOR_VALUE);
    AddColor(builder, landColor);
    psetAddFloat(builder, landValue);
    psetAddKeyword(builder, ID_RGB_LAND_ABOVE);
    psetAddBool(builder, landAbove);
  }
  for (int i = 0; i < count && colors; ++i) {
    psetAddKeyword(builder, ID_RGB_COLOR_VALUE);
    AddColor(builder, colors[i]);
    if (_hasClassValues()) psetAddFloat(builder, values[i]);
  }
  psetEndSection(builder);
}

// Returns 0 only when the section is missing; a section without colour keywords still returns 1
// and leaves a palette with no classes.
int CTqPalette::ReadPaletteFromPset(void* node) {
  void* section = psetSectionByNameNum(node, ID_DEF_TARGET, 1);
  // A missing section leaves the palette as it was, classes included.
  if (!section) return 0;
  _dealloc();

  if (void* keyword = psetKeywordByNameNum(section, ID_TITLE, 1)) {
    title = psetGetString(psetParamByNum(keyword, 1));
  }
  // The type has to be set before the land and colour keywords are read, because IsLandIncluded
  // and _hasClassValues decide from it which parameters to expect.
  SetPaletteType(static_cast<EPaletteType>(psetGetInt(TqPsetFirstParam(section, ID_TYPE))));
  // This switch and the two after it are optional: when the keyword is absent, the palette keeps
  // its present setting.
  if (void* keyword = psetKeywordByNameNum(section, ID_LOCKED, 1)) {
    locked = psetGetBool(psetParamByNum(keyword, 1));
  }
  if (void* keyword = psetKeywordByNameNum(section, ID_TOPMOST_VALUE, 1)) {
    topmostValueShown = psetGetBool(psetParamByNum(keyword, 1));
  }
  if (void* keyword = psetKeywordByNameNum(section, ID_NICE_VALUE, 1)) {
    niceValues = psetGetBool(psetParamByNum(keyword, 1));
  }
  deleteColor = ReadColor(psetKeywordByNameNum(section, ID_RGB_DELETE_COLOR, 1), 1);
  if (IsLandIncluded()) {
    void* land = psetKeywordByNameNum(section, ID_RGB_LAND_COLOR_VALUE, 1);
    landColor = ReadColor(land, 1);
    landValue = psetGetFloat(psetParamByNum(land, 4));
    if (void* keyword = psetKeywordByNameNum(section, ID_RGB_LAND_ABOVE, 1)) {
      landAbove = psetGetBool(psetParamByNum(keyword, 1));
    }
  }

  void* first = psetKeywordByNameNum(section, ID_RGB_COLOR_VALUE, 1);
  if (!first) return 1;
  // The class count is the number of colour keywords in the section. If the arrays cannot be
  // allocated it falls back to 0 and the loop does not run.
  SetColorCount(psetGetNoInstances(first));
  // Keyword instances are numbered from 1 and the arrays from 0, hence the i - 1.
  for (int i = 1; i <= count && colors; ++i) {
    void* keyword = psetKeywordByNameNum(section, ID_RGB_COLOR_VALUE, i);
    colors[i - 1] = ReadColor(keyword, 1);
    // Auto-scaled palettes get their class values from GenerateValuesIfAutoScaled.
    if (_hasClassValues()) values[i - 1] = psetGetFloat(psetParamByNum(keyword, 4));
  }
  return 1;
}
