/*
 * Stores, copies and restores the drawing attributes of a flag, adding a flag type to what the
 * point presentation already holds. Reading and writing use a section of their own in which the
 * inherited base and point keywords come first and the flag type follows. Copying likewise handles
 * the flag type here and leaves the rest to the point presentation.
 */
#include "TqChart/foundation/TqFlagPresentation.h"

#include "TqChart/foundation/TqLoadOrder.h"
#include "TqChart/foundation/TqPsetHelpers.h"

IMPLEMENT_DYNAMIC(CTqFlagPresentation, CTqPointPresentation)

const CString CTqFlagPresentation::ID_FLAG_OBJECT TQ_INIT_TEXT("Velmora_Flag_Object");
const CString CTqFlagPresentation::ID_FLAG_TYPE TQ_INIT_TEXT("Flag_Type");

namespace {
constexpr float kDefaultFlagSizeMm = 4.0f;
}  // namespace

CTqFlagPresentation::CTqFlagPresentation() : flagType(EFlagType{1}) {
  pointType = E_CIRCLE;
  SetSizeIn_mm(kDefaultFlagSizeMm);
  pointStyle = E_POINT_COLOR_FILLED_BLACK_OUTLINE;
}

CTqFlagPresentation::CTqFlagPresentation(EFlagType type, float sizeMm, const CString& title,
                                         const CString& registryKey, COLORREF color, int displayOn)
    : CTqPointPresentation(E_CIRCLE, sizeMm, E_POINT_COLOR_FILLED_BLACK_OUTLINE, title, registryKey, color,
                           displayOn),
      flagType(type) {}

// Delegating to the default constructor first gives every member a value, so a null source yields
// a default flag.
CTqFlagPresentation::CTqFlagPresentation(const CTqFlagPresentation* other) : CTqFlagPresentation() {
  CopyFrom(other);
}

CTqFlagPresentation::~CTqFlagPresentation() = default;

CTqFlagPresentation::EFlagType CTqFlagPresentation::SetFlagType(EFlagType type) {
  const EFlagType previous = flagType;
  flagType = type;
  return previous;
}

// A null source or the object itself changes nothing. The base call is qualified because this
// CopyFrom hides the inherited one.
void CTqFlagPresentation::CopyFrom(const CTqFlagPresentation* other) {
  if (!other || other == this) return;
  flagType = other->flagType;
  CTqPointPresentation::CopyFrom(other);
}

// The run-time class check makes the downcast valid; a null pointer or a presentation of another
// kind leaves this object unchanged.
void CTqFlagPresentation::SafeCopyFrom(CTqPresentation* other) {
  if (other && other->IsKindOf(RUNTIME_CLASS(CTqFlagPresentation))) {
    CopyFrom(static_cast<CTqFlagPresentation*>(other));
  }
}

void CTqFlagPresentation::WriteObjectDefToPset(void* builder) {
  // The cast to const selects the const overload, which does the writing. Without it the call
  // would resolve to this same method and recurse without end.
  static_cast<const CTqFlagPresentation*>(this)->WriteObjectDefToPset(builder);
}

void CTqFlagPresentation::WriteObjectDefToPset(void* builder) const {
  psetAddSection(builder, ID_FLAG_OBJECT);
  _writeBase(builder);
  _writePointKeywords(builder);
  psetAddKeyword(builder, ID_FLAG_TYPE);
  psetAddInt(builder, flagType);
  psetEndSection(builder);
}

// Without a flag section the presentation keeps its present values. The helpers get the section
// rather than the node, since the point keywords are repeated inside it.
void CTqFlagPresentation::ReadObjectDefFromPset(void* node) {
  void* section = psetSectionByNameNum(node, ID_FLAG_OBJECT, 1);
  if (!section) return;
  _readBase(section);
  _readPointKeywords(section);
  flagType = EFlagType{psetGetInt(TqPsetFirstParam(section, ID_FLAG_TYPE))};
}
