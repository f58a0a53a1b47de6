/*
 * Extends the line presentation with label settings and keeps both in a section named for shape
 * polygons. Writing and reading call the keyword helpers of the line class, not its public
 * methods, because those open or look for a plain line section. The public line reader serves as
 * the fallback when the shape section is missing.
 */
#include "TqChart/foundation/TqShapePolygonPresentation.h"

#include "TqChart/foundation/TqLoadOrder.h"
#include "suite/pset2004/pset2004.h"

IMPLEMENT_DYNAMIC(CTqShapePolygonPresentation, CTqSegmentPresentation)

const CString CTqShapePolygonPresentation::ID_SHAPE_POLYGON_OBJECT TQ_INIT_TEXT(
    "Velmora_Shape_Polygon_Object");
const CString CTqShapePolygonPresentation::ID_POLYGON_DRAW_TEXT TQ_INIT_TEXT("Draw_Text");
const CString CTqShapePolygonPresentation::ID_POLYGON_TXCOLOR TQ_INIT_TEXT("Text_Color");
const CString CTqShapePolygonPresentation::ID_POLYGON_TXCOLOR_STYLE TQ_INIT_TEXT("Text_Color_Style");
const CString CTqShapePolygonPresentation::ID_POLYGON_TXBKMODE TQ_INIT_TEXT("Text_Bk_Mode");

namespace {
// Filled by position, so the entries must stay in the order of SKeys: draw text, colour style,
// colour, background mode.
CTqShapeTextSettings::SKeys TextKeys() {
  return {CTqShapePolygonPresentation::ID_POLYGON_DRAW_TEXT,
          CTqShapePolygonPresentation::ID_POLYGON_TXCOLOR_STYLE,
          CTqShapePolygonPresentation::ID_POLYGON_TXCOLOR, CTqShapePolygonPresentation::ID_POLYGON_TXBKMODE};
}
}  // namespace

CTqShapePolygonPresentation::CTqShapePolygonPresentation() = default;

CTqShapePolygonPresentation::CTqShapePolygonPresentation(float thicknessMm, int lineStyle,
                                                         const CString& title, const CString& registryKey,
                                                         COLORREF color, int displayOn, int drawText,
                                                         int textColorStyle, COLORREF textColor,
                                                         int textBkMode)
    : CTqSegmentPresentation(thicknessMm, lineStyle, title, registryKey, color, displayOn),
      m_text{drawText, textColorStyle, textColor, textBkMode} {}

CTqShapePolygonPresentation::CTqShapePolygonPresentation(const CTqShapePolygonPresentation* other)
    : CTqShapePolygonPresentation() {
  if (!other) return;
  // From the millimetres, so the pixel thickness is derived again.
  SetThicknessIn_mm(other->thicknessInMm);
  // Also derives the fill flag, which therefore needs no copy of its own.
  SetStyle(other->style);
  _copyBase(*other);
  SetPolygonStyle(other->polygonStyle);
  m_text = other->m_text;
}

CTqShapePolygonPresentation::~CTqShapePolygonPresentation() = default;

// The line overload is visible as well, and the static type of the argument selects between them.
// A shape polygon passed through a CTqSegmentPresentation pointer would therefore not bring its
// label settings along.
void CTqShapePolygonPresentation::CopyFrom(const CTqShapePolygonPresentation* other) {
  if (!other || other == this) return;
  m_text = other->m_text;
  CTqSegmentPresentation::CopyFrom(other);
}

void CTqShapePolygonPresentation::SafeCopyFrom(CTqPresentation* other) {
  // The run-time class decides here, so a shape polygon passed as a CTqPresentation pointer is
  // copied with its labels, while a plain line is ignored.
  if (other && other->IsKindOf(RUNTIME_CLASS(CTqShapePolygonPresentation)))
    CopyFrom(static_cast<CTqShapePolygonPresentation*>(other));
}

void CTqShapePolygonPresentation::WriteObjectDefToPset(void* builder) {
  // The keywords must be added between opening and closing the section, since the reader looks for
  // them inside it.
  psetAddSection(builder, ID_SHAPE_POLYGON_OBJECT);
  _writeBase(builder);
  _writeLineKeywords(builder);
  m_text.Write(builder, TextKeys());
  psetEndSection(builder);
}

void CTqShapePolygonPresentation::ReadObjectDefFromPset(void* node) {
  void* section = psetSectionByNameNum(node, ID_SHAPE_POLYGON_OBJECT, 1);
  if (!section) {
    CTqSegmentPresentation::ReadObjectDefFromPset(node);
    return;
  }
  _readBase(section);
  _readLineKeywords(section);
  m_text.Read(section, TextKeys());
}
