/*
 * Supplies what the drawable kinds share: the visibility test, creation by shapefile type and the
 * label text. The kinds themselves supply the style and the drawing.
 */
#include "TqChart/features/TqShapeGUI.h"

#include "TqChart/features/TqShapePointGUI.h"
#include "TqChart/features/TqShapePolygonGUI.h"
#include "TqChart/foundation/TqPresentation.h"

CTqShapeGUI::CStyles::~CStyles() = default;

CTqShapeGUI::~CTqShapeGUI() = default;

int CTqShapeGUI::IsVisible(CTqShapeOverlay* overlay) {
  const CTqPresentation* style = GetStyle(overlay);
  // A record without a style counts as hidden.
  return style ? style->GetDisplayOn() : 0;
}

CTqShapeGUI* CTqShapeGUI::CreateShape(int shapeType) {
  switch (KindOfShapeType(shapeType)) {
    case E_POINT_KIND:
      return new CTqShapePointGUI;
    case E_POLYLINE_KIND:
      return new CTqShapePolylineGUI;
    case E_POLYGON_KIND:
      return new CTqShapePolygonGUI;
    default:
      return nullptr;
  }
}

CString CTqShapeGUI::GetLabelText() {
  CString text;
  switch (GetAttribType()) {
    case FTString:
      text = GetAttribString();
      break;
    case FTInteger:
      text.Format("%d", GetAttribInteger());
      break;
    case FTDouble:
      text.Format("%lg", GetAttribDouble());
      break;
    default:
      break;
  }
  return text;
}
