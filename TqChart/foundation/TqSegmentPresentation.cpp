/*
 * Keeps the related drawing settings of a line in step and stores them as one section of a
 * parameter file. Thickness is held in pixels and in millimetres, and each thickness setter
 * derives the other unit; the style setter likewise derives the fill flag. The file holds the
 * millimetres and the style, and reading passes them back through the setters to rebuild the
 * derived values. The two line keyword helpers leave opening and closing the section to their
 * caller, so a derived class can use them inside a section of its own.
 */
#include "TqChart/foundation/TqSegmentPresentation.h"

#include "TqChart/foundation/TqLoadOrder.h"
#include "TqChart/foundation/TqPsetHelpers.h"

IMPLEMENT_DYNAMIC(CTqSegmentPresentation, CTqPresentation)

const CString CTqSegmentPresentation::ID_LINE_OBJECT TQ_INIT_TEXT("Velmora_Line_Object");
const CString CTqSegmentPresentation::ID_LINE_THICKNESS TQ_INIT_TEXT("Line_Thickness");
const CString CTqSegmentPresentation::ID_LINE_STYLE TQ_INIT_TEXT("Line_Style");
const CString CTqSegmentPresentation::ID_POLYGON_STYLE TQ_INIT_TEXT("Line_Polygon_Style");

namespace {
constexpr int kFilledBelowCurveStyle = 4;
}  // namespace

CTqSegmentPresentation::CTqSegmentPresentation()
    : thickness(0),
      thicknessInMm(0.0f),
      style(0),
      filledBelowCurve(0),
      polygonStyle(E_LINE_POLY_TRANSPARENT) {}

CTqSegmentPresentation::CTqSegmentPresentation(int thicknessPixels, int lineStyle, const CString& title,
                                               const CString& registryKey, COLORREF color, int displayOn)
    : CTqPresentation(title, registryKey, color, displayOn),
      thickness(thicknessPixels),
      thicknessInMm(pixels2mm(thicknessPixels)),
      style(0),
      filledBelowCurve(0),
      polygonStyle(E_LINE_POLY_TRANSPARENT) {
  // Set through the setter, not the initializer, so that filledBelowCurve follows: style 4 gives
  // 1, style 3 gives 0.
  SetStyle(lineStyle);
}

CTqSegmentPresentation::CTqSegmentPresentation(float thicknessMm, int lineStyle, const CString& title,
                                               const CString& registryKey, COLORREF color, int displayOn)
    : CTqPresentation(title, registryKey, color, displayOn),
      thickness(mm2pixels(thicknessMm)),
      thicknessInMm(thicknessMm),
      style(0),
      filledBelowCurve(0),
      polygonStyle(E_LINE_POLY_TRANSPARENT) {
  SetStyle(lineStyle);
}

CTqSegmentPresentation::CTqSegmentPresentation(const CTqSegmentPresentation* other)
    : CTqSegmentPresentation() {
  // The delegated constructor has already set the defaults, which are what remains when other is
  // null.
  CopyFrom(other);
}

CTqSegmentPresentation::~CTqSegmentPresentation() = default;

int CTqSegmentPresentation::SetThickness(int px) {
  const int previous = thickness;
  thickness = px;
  thicknessInMm = pixels2mm(px);
  // Pixels are whole numbers, so handing this value back later need not restore a thickness that
  // was set in millimetres.
  return previous;
}

float CTqSegmentPresentation::SetThicknessIn_mm(float mm) {
  const float previous = thicknessInMm;
  thicknessInMm = mm;
  thickness = mm2pixels(mm);
  return previous;
}

int CTqSegmentPresentation::SetStyle(int newStyle) {
  const int previous = style;
  style = newStyle;
  filledBelowCurve = newStyle == kFilledBelowCurveStyle ? 1 : 0;
  return previous;
}

CTqSegmentPresentation::ELinePolyStyle CTqSegmentPresentation::SetPolygonStyle(ELinePolyStyle newStyle) {
  const ELinePolyStyle previous = polygonStyle;
  polygonStyle = newStyle;
  return previous;
}

void CTqSegmentPresentation::CopyFrom(const CTqSegmentPresentation* other) {
  if (!other || other == this) return;
  // Both units are copied as they stand, without a conversion that could round one of them.
  thickness = other->thickness;
  thicknessInMm = other->thicknessInMm;
  SetStyle(other->style);
  polygonStyle = other->polygonStyle;
  _copyBase(*other);
}

void CTqSegmentPresentation::SafeCopyFrom(CTqPresentation* other) {
  // Null or a presentation of another kind changes nothing. Objects of derived classes pass the
  // test too, but just their line and base settings are taken.
  if (other && other->IsKindOf(RUNTIME_CLASS(CTqSegmentPresentation))) {
    CopyFrom(static_cast<CTqSegmentPresentation*>(other));
  }
}

void CTqSegmentPresentation::WriteObjectDefToPset(void* builder) {
  psetAddSection(builder, ID_LINE_OBJECT);
  _writeBase(builder);
  _writeLineKeywords(builder);
  psetEndSection(builder);
}

void CTqSegmentPresentation::_writeLineKeywords(void* builder) const {
  psetAddKeyword(builder, ID_LINE_THICKNESS);
  psetAddFloat(builder, thicknessInMm);
  psetAddKeyword(builder, ID_LINE_STYLE);
  psetAddInt(builder, style);
  psetAddKeyword(builder, ID_POLYGON_STYLE);
  psetAddInt(builder, polygonStyle);
}

void CTqSegmentPresentation::ReadObjectDefFromPset(void* node) {
  // Without a line section the object keeps all its settings.
  void* section = psetSectionByNameNum(node, ID_LINE_OBJECT, 1);
  if (!section) return;
  _readBase(section);
  _readLineKeywords(section);
}

void CTqSegmentPresentation::_readLineKeywords(void* section) {
  // The pixel thickness and the fill flag are not in the file; these setters derive them again.
  SetThicknessIn_mm(psetGetFloat(TqPsetFirstParam(section, ID_LINE_THICKNESS)));
  SetStyle(psetGetInt(TqPsetFirstParam(section, ID_LINE_STYLE)));
  // Older sections carry no polygon style; the current one is kept then.
  if (void* keyword = psetKeywordByNameNum(section, ID_POLYGON_STYLE, 1)) {
    polygonStyle = static_cast<ELinePolyStyle>(psetGetInt(psetParamByNum(keyword, 1)));
  }
}
