/*
 * Keeps the symbol, size and fill style of a point and moves them to and from a parameter file.
 * The size is held in both pixels and millimetres, and the constructors and size setters derive
 * one from the other. Only millimetres are written, so reading works out the pixels again. Writing
 * opens a section, puts the base keywords before the point keywords and closes it; reading looks
 * up the same section.
 */
#include "TqChart/foundation/TqPointPresentation.h"

#include <algorithm>
#include <cmath>

#include "TqChart/foundation/TqLoadOrder.h"
#include "TqChart/foundation/TqPsetHelpers.h"

IMPLEMENT_DYNAMIC(CTqPointPresentation, CTqPresentation)

const CString CTqPointPresentation::ID_POINT_OBJECT TQ_INIT_TEXT("Velmora_Point_Object");
const CString CTqPointPresentation::ID_POINT_TYPE TQ_INIT_TEXT("Point_Type");
const CString CTqPointPresentation::ID_POINT_SIZE TQ_INIT_TEXT("Point_Size");
const CString CTqPointPresentation::ID_POINT_STYLE TQ_INIT_TEXT("Point_Style");

CTqPointPresentation::CTqPointPresentation()
    : pointType(E_CROSS), size(2), sizeInMm(pixels2mm(2)), pointStyle(E_POINT_TRANSPARENT) {}

CTqPointPresentation::CTqPointPresentation(EPointType type, int sizePixels, EPointStyle style,
                                           const CString& title, const CString& registryKey, COLORREF color,
                                           int displayOn)
    : CTqPresentation(title, registryKey, color, displayOn),
      pointType(type),
      size(sizePixels),
      sizeInMm(pixels2mm(sizePixels)),
      pointStyle(style) {}

CTqPointPresentation::CTqPointPresentation(EPointType type, float sizeMm, EPointStyle style,
                                           const CString& title, const CString& registryKey, COLORREF color,
                                           int displayOn)
    : CTqPresentation(title, registryKey, color, displayOn),
      pointType(type),
      size(mm2pixels(sizeMm)),
      sizeInMm(sizeMm),
      pointStyle(style) {}

// The default constructor runs first, so a null source leaves a transparent cross of 2 pixels.
CTqPointPresentation::CTqPointPresentation(const CTqPointPresentation* other) : CTqPointPresentation() {
  CopyFrom(other);
}

CTqPointPresentation::~CTqPointPresentation() = default;

CTqChartDef::EPointType CTqPointPresentation::SetPointType(EPointType type) {
  const EPointType previous = pointType;
  pointType = type;
  return previous;
}

CTqPointPresentation::EPointStyle CTqPointPresentation::SetPointStyle(EPointStyle style) {
  const EPointStyle previous = pointStyle;
  pointStyle = style;
  return previous;
}

// Both size fields change together; assigning one directly would leave the drawn and the stored
// size apart.
int CTqPointPresentation::SetSize(int px) {
  const int previous = size;
  size = px;
  sizeInMm = pixels2mm(px);
  return previous;
}

float CTqPointPresentation::SetSizeIn_mm(float mm) {
  const float previous = sizeInMm;
  sizeInMm = mm;
  size = mm2pixels(mm);
  return previous;
}

// The absolute differences let the rectangle's corners come in either order. With sides 500 and
// 300, size 10 gives 500 * 10 / 1000 = 5, while size 4 gives 2, the smallest result.
int CTqPointPresentation::GetSizeInPixels(const CTqRectangle& r) const {
  const double side = std::max(std::fabs(r.y1 - r.y0), std::fabs(r.x1 - r.x0));
  const int pixels = static_cast<int>(std::trunc(side * size / 1000.0));
  return pixels < 3 ? 2 : pixels;
}

// Copies both sizes as they stand, without converting again, so no rounding creeps in. A null
// source or the object itself changes nothing.
void CTqPointPresentation::CopyFrom(const CTqPointPresentation* other) {
  if (!other || other == this) return;
  pointType = other->pointType;
  size = other->size;
  sizeInMm = other->sizeInMm;
  pointStyle = other->pointStyle;
  _copyBase(*other);
}

// The runtime class check makes the downcast valid; a null or a presentation of another kind is
// ignored.
void CTqPointPresentation::SafeCopyFrom(CTqPresentation* other) {
  if (other && other->IsKindOf(RUNTIME_CLASS(CTqPointPresentation))) {
    CopyFrom(static_cast<CTqPointPresentation*>(other));
  }
}

void CTqPointPresentation::_writePointKeywords(void* builder) const {
  psetAddKeyword(builder, ID_POINT_TYPE);
  psetAddInt(builder, pointType);
  psetAddKeyword(builder, ID_POINT_SIZE);
  psetAddFloat(builder, sizeInMm);
  psetAddKeyword(builder, ID_POINT_STYLE);
  psetAddInt(builder, pointStyle);
}

// The size goes through the setter because the file holds millimetres and the pixel size must
// follow.
void CTqPointPresentation::_readPointKeywords(void* section) {
  pointType = static_cast<EPointType>(psetGetInt(TqPsetFirstParam(section, ID_POINT_TYPE)));
  SetSizeIn_mm(psetGetFloat(TqPsetFirstParam(section, ID_POINT_SIZE)));
  pointStyle = static_cast<EPointStyle>(psetGetInt(TqPsetFirstParam(section, ID_POINT_STYLE)));
}

void CTqPointPresentation::WriteObjectDefToPset(void* builder) {
  psetAddSection(builder, ID_POINT_OBJECT);
  _writeBase(builder);
  _writePointKeywords(builder);
  psetEndSection(builder);
}

// Without the section the object keeps all its present settings.
void CTqPointPresentation::ReadObjectDefFromPset(void* node) {
  void* section = psetSectionByNameNum(node, ID_POINT_OBJECT, 1);
  if (!section) return;
  _readBase(section);
  _readPointKeywords(section);
}
