/*
 * Keeps a text's justification and background style on top of the common presentation fields, and
 * moves them between objects and parameter-file sections. The copy constructor and SafeCopyFrom
 * both go through CopyFrom, which takes the two fields itself and leaves the rest to the base
 * class. Reading and writing share one section, where the base class handles its own part.
 */
#include "TqChart/foundation/TqTextPresentation.h"

#include "TqChart/foundation/TqLoadOrder.h"
#include "TqChart/foundation/TqPsetHelpers.h"

IMPLEMENT_DYNAMIC(CTqTextPresentation, CTqPresentation)

const CString CTqTextPresentation::ID_TEXT_OBJECT TQ_INIT_TEXT("Velmora_Text_Object");
const CString CTqTextPresentation::ID_TEXT_JUST_TYPE TQ_INIT_TEXT("Text_Just_Type");
const CString CTqTextPresentation::ID_TEXT_BK_STYLE TQ_INIT_TEXT("Text_Bk_Style");

// Bottom-centre and transparent. The enums have no enumerators; their fixed int type lets braces
// build a value from a number.
CTqTextPresentation::CTqTextPresentation() : justType(ETextJustType{2}), bkStyle(ETextBkStyle{2}) {}

CTqTextPresentation::CTqTextPresentation(ETextJustType justType, ETextBkStyle bkStyle, const CString& title,
                                         const CString& registryKey, COLORREF color, int displayOn)
    : CTqPresentation(title, registryKey, color, displayOn), justType(justType), bkStyle(bkStyle) {}

// Delegates first, so a null source leaves a default object.
CTqTextPresentation::CTqTextPresentation(const CTqTextPresentation* other) : CTqTextPresentation() {
  CopyFrom(other);
}

CTqTextPresentation::~CTqTextPresentation() = default;

CTqTextPresentation::ETextJustType CTqTextPresentation::SetTextJustType(ETextJustType type) {
  const ETextJustType previous = justType;
  justType = type;
  return previous;
}

CTqTextPresentation::ETextBkStyle CTqTextPresentation::SetTextBkStyle(ETextBkStyle style) {
  const ETextBkStyle previous = bkStyle;
  bkStyle = style;
  return previous;
}

void CTqTextPresentation::CopyFrom(const CTqTextPresentation* other) {
  if (!other || other == this) return;
  justType = other->justType;
  bkStyle = other->bkStyle;
  _copyBase(*other);
}

// A null source or one of another kind changes nothing; a class derived from this one also passes
// the test.
void CTqTextPresentation::SafeCopyFrom(CTqPresentation* other) {
  if (other && other->IsKindOf(RUNTIME_CLASS(CTqTextPresentation))) {
    CopyFrom(static_cast<CTqTextPresentation*>(other));
  }
}

void CTqTextPresentation::WriteObjectDefToPset(void* builder) {
  psetAddSection(builder, ID_TEXT_OBJECT);
  _writeBase(builder);
  psetAddKeyword(builder, ID_TEXT_JUST_TYPE);
  psetAddInt(builder, justType);
  psetAddKeyword(builder, ID_TEXT_BK_STYLE);
  psetAddInt(builder, bkStyle);
  psetEndSection(builder);
}

void CTqTextPresentation::ReadObjectDefFromPset(void* node) {
  void* section = psetSectionByNameNum(node, ID_TEXT_OBJECT, 1);
  // Without the section the object keeps its values, base fields included.
  if (!section) return;
  _readBase(section);
  justType = ETextJustType{psetGetInt(TqPsetFirstParam(section, ID_TEXT_JUST_TYPE))};
  bkStyle = ETextBkStyle{psetGetInt(TqPsetFirstParam(section, ID_TEXT_BK_STYLE))};
}
