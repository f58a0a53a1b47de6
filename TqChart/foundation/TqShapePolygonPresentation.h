// CTqShapePolygonPresentation: the polygon and polyline presentation of the shape layers. Declared here
// with its key constants; the shape layers complete it.
#pragma once

#include "TqChart/foundation/TqSegmentPresentation.h"
#include "platform/core/AfxString.h"

class CTqShapePolygonPresentation : public CTqSegmentPresentation {
 public:
  static const CString ID_SHAPE_POLYGON_OBJECT;   // "Velmora_Shape_Polygon_Object"
  static const CString ID_POLYGON_DRAW_TEXT;      // "Draw_Text"
  static const CString ID_POLYGON_TXCOLOR;        // "Text_Color"
  static const CString ID_POLYGON_TXCOLOR_STYLE;  // "Text_Color_Style"
  static const CString ID_POLYGON_TXBKMODE;       // "Text_Bk_Mode"
};
