/*
 * Adds label settings to the point presentation and stores everything in one section with its own
 * name. Base keywords come first, then the point keywords, then the label keywords, which m_text
 * writes and reads under the names supplied by TextKeys. If that section is missing, reading is
 * handed to the point class.
 */
#include "TqChart/foundation/TqShapePointPresentation.h"

#include "TqChart/foundation/TqLoadOrder.h"
#include "suite/pset2004/pset2004.h"

IMPLEMENT_DYNAMIC(CTqShapePointPresentation, CTqPointPresentation)

const CString CTqShapePointPresentation::ID_SHAPE_POINT_OBJECT TQ_INIT_TEXT("Velmora_Shape_Point_Object");
const CString CTqShapePointPresentation::ID_POINT_DRAW_TEXT TQ_INIT_TEXT("Draw_Text");
const CString CTqShapePointPresentation::ID_POINT_TXCOLOR TQ_INIT_TEXT("Text_Color");
const CString CTqShapePointPresentation::ID_POINT_TXCOLOR_STYLE TQ_INIT_TEXT("Text_Color_Style");
const CString CTqShapePointPresentation::ID_POINT_TXBKMODE TQ_INIT_TEXT("Text_Bk_Mode");

namespace {
// The order must follow the members of SKeys, with the colour style before the colour. All four
// are CString references, so a swap would still compile but would store values under the wrong
// names. The references stay valid after the return because they refer to static strings.
CTqShapeTextSettings::SKeys TextKeys() {
  return {CTqShapePointPresentation::ID_POINT_DRAW_TEXT, CTqShapePointPresentation::ID_POINT_TXCOLOR_STYLE,
          CTqShapePointPresentation::ID_POINT_TXCOLOR, CTqShapePointPresentation::ID_POINT_TXBKMODE};
}
}  // namespace

CTqShapePointPresentation::CTqShapePointPresentation() = default;

CTqShapePointPresentation::CTqShapePointPresentation(EPointType type, float sizeMm, EPointStyle style,
                                                     const CString& title, const CString& registryKey,
                                                     COLORREF color, int displayOn, int drawText,
                                                     int textColorStyle, COLORREF textColor, int textBkMode)
    : CTqPointPresentation(type, sizeMm, style, title, registryKey, color, displayOn),
      m_text{drawText, textColorStyle, textColor, textBkMode} {}

CTqShapePointPresentation::CTqShapePointPresentation(const CTqShapePointPresentation* other)
    : CTqShapePointPresentation() {
  // Leaves the defaults set by the delegated constructor.
  if (!other) return;
  // From the millimetres, so the pixel size is derived again.
  pointType = other->pointType;
  SetSizeIn_mm(other->sizeInMm);
  pointStyle = other->pointStyle;
  _copyBase(*other);
  m_text = other->m_text;
}

CTqShapePointPresentation::~CTqShapePointPresentation() = default;

void CTqShapePointPresentation::CopyFrom(const CTqShapePointPresentation* other) {
  if (!other || other == this) return;
  // The base CopyFrom knows nothing of the labels, so they are copied here.
  m_text = other->m_text;
  CTqPointPresentation::CopyFrom(other);
}

void CTqShapePointPresentation::SafeCopyFrom(CTqPresentation* other) {
  // A plain point presentation fails this test and is ignored as a whole; its point settings are
  // not taken either.
  if (other && other->IsKindOf(RUNTIME_CLASS(CTqShapePointPresentation)))
    CopyFrom(static_cast<CTqShapePointPresentation*>(other));
}

void CTqShapePointPresentation::WriteObjectDefToPset(void* builder) {
  psetAddSection(builder, ID_SHAPE_POINT_OBJECT);
  _writeBase(builder);
  _writePointKeywords(builder);
  m_text.Write(builder, TextKeys());
  psetEndSection(builder);
}

void CTqShapePointPresentation::ReadObjectDefFromPset(void* node) {
  void* section = psetSectionByNameNum(node, ID_SHAPE_POINT_OBJECT, 1);
  if (!section) {
    CTqPointPresentation::ReadObjectDefFromPset(node);
    return;
  }
  // The section is already found, so the helpers read from it directly, in the order in which they
  // were written.
  _readBase(section);
  _readPointKeywords(section);
  m_text.Read(section, TextKeys());
}
