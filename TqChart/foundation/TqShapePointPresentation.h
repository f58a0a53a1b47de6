// CTqShapePointPresentation: the point presentation of the shape layers. Declared here with its key
// constants; the shape layers complete it.
#pragma once

#include "TqChart/foundation/TqPointPresentation.h"
#include "platform/core/AfxString.h"

class CTqShapePointPresentation : public CTqPointPresentation {
 public:
  static const CString ID_SHAPE_POINT_OBJECT;   // "Velmora_Shape_Point_Object"
  static const CString ID_POINT_DRAW_TEXT;      // "Draw_Text"
  static const CString ID_POINT_TXCOLOR;        // "Text_Color"
  static const CString ID_POINT_TXCOLOR_STYLE;  // "Text_Color_Style"
  static const CString ID_POINT_TXBKMODE;       // "Text_Bk_Mode"
};
