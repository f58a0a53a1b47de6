/*
 * Holds the fields shared by the presentations and moves them to and from a parameter-file
 * section. _writeBase and _readBase must agree on keywords and value types, as they find each
 * other's data by name. The public read, write and copy methods are empty here; derived classes
 * override them and can use the protected base helpers for the shared part. The unit conversions
 * depend on no object.
 */
#include "TqChart/foundation/TqPresentation.h"

#include <algorithm>
#include <climits>

#include "TqChart/foundation/TqLoadOrder.h"
#include "TqChart/foundation/TqPsetHelpers.h"

IMPLEMENT_DYNAMIC(CTqPresentation, CObject)

const CString CTqPresentation::ID_BASE_TITLE TQ_INIT_TEXT("Base_Title");
// After renaming a keyword, a section written under the old name reads as if the value were
// missing.
const CString CTqPresentation::ID_REG_KEY TQ_INIT_TEXT("Base_Reg_Key");
const CString CTqPresentation::ID_COLOR_RED TQ_INIT_TEXT("Base_Col_Red");
const CString CTqPresentation::ID_COLOR_GREEN TQ_INIT_TEXT("Base_Col_Green");
const CString CTqPresentation::ID_COLOR_BLUE TQ_INIT_TEXT("Base_Col_Blue");
const CString CTqPresentation::ID_DISPLAY_ON TQ_INIT_TEXT("Base_Display_On");

CTqPresentation::CTqPresentation() : color(0), displayOn(1), userData(nullptr) {}

CTqPresentation::CTqPresentation(const CString& title, const CString& registryKey, COLORREF color,
                                 int displayOn)
    : title(title), registryKey(registryKey), color(color), displayOn(displayOn), userData(nullptr) {}

CTqPresentation::~CTqPresentation() = default;

void CTqPresentation::ReadObjectDefFromPset(void* /*node*/) {}

void CTqPresentation::WriteObjectDefToPset(void* /*builder*/) {}

void CTqPresentation::SafeCopyFrom(CTqPresentation* /*other*/) {}

// Like the other setters here, hands back the replaced value so that a caller can restore it.
CString CTqPresentation::SetTitle(const CString& text) {
  CString previous = title;
  title = text;
  return previous;
}

CString CTqPresentation::SetRegistryKey(const CString& key) {
  CString previous = registryKey;
  registryKey = key;
  return previous;
}

COLORREF CTqPresentation::SetColor(COLORREF c) {
  const COLORREF previous = color;
  color = c;
  return previous;
}

int CTqPresentation::SetDisplayOn(int on) {
  const int previous = displayOn;
  displayOn = on;
  return previous;
}

int CTqPresentation::mm2pixels(float mm) {
  const float product = mm * 96.0f;  // single precision: 25.4 mm comes out just below 96 pixels
  const double pixels = product / 25.4;
  // Sizes read from files may be anything: beyond the int range they stop at its ends, NaN is 0.
  if (!(pixels == pixels)) return 0;
  // The clamp comes before the cast because converting an out-of-range double to int is undefined.
  // The cast truncates: 10 mm is 37.8 pixels and gives 37.
  return static_cast<int>(std::clamp(pixels, double(INT_MIN), double(INT_MAX)));
}

// Not an exact inverse of mm2pixels: 37 pixels give about 9.79 mm, not 10.
float CTqPresentation::pixels2mm(int px) { return static_cast<float>(px * 25.4 / 96); }

// A value call names no keyword, so each must directly follow the keyword it belongs to.
void CTqPresentation::_writeBase(void* builder) const {
  psetAddKeyword(builder, ID_BASE_TITLE);
  psetAddString(builder, title);
  psetAddKeyword(builder, ID_REG_KEY);
  psetAddString(builder, registryKey);
  psetAddKeyword(builder, ID_COLOR_RED);
  psetAddInt(builder, GetRValue(color));
  psetAddKeyword(builder, ID_COLOR_GREEN);
  psetAddInt(builder, GetGValue(color));
  psetAddKeyword(builder, ID_COLOR_BLUE);
  psetAddInt(builder, GetBValue(color));
  psetAddKeyword(builder, ID_DISPLAY_ON);
  psetAddBool(builder, displayOn);
}

// A missing keyword does not keep the current value: the text becomes empty, the colour part 0 and
// the display flag off.
void CTqPresentation::_readBase(void* section) {
  title = psetGetString(TqPsetFirstParam(section, ID_BASE_TITLE));
  registryKey = psetGetString(TqPsetFirstParam(section, ID_REG_KEY));
  // Only the low byte counts, so a stored 300 becomes 44.
  const BYTE red = static_cast<BYTE>(psetGetInt(TqPsetFirstParam(section, ID_COLOR_RED)) & 0xFF);
  const BYTE green = static_cast<BYTE>(psetGetInt(TqPsetFirstParam(section, ID_COLOR_GREEN)) & 0xFF);
  const BYTE blue = static_cast<BYTE>(psetGetInt(TqPsetFirstParam(section, ID_COLOR_BLUE)) & 0xFF);
  color = RGB(red, green, blue);
  displayOn = psetGetBool(TqPsetFirstParam(section, ID_DISPLAY_ON));
}

void CTqPresentation::_copyBase(const CTqPresentation& other) {
  title = other.title;
  registryKey = other.registryKey;
  color = other.color;
  displayOn = other.displayOn;
}
