// CTqTextLegendOverlayStyle: the storable style of the text legend. Declared here with its key
// constants; the legends complete it.
#pragma once

#include "platform/core/AfxString.h"

class CTqTextLegendOverlayStyle {
 public:
  static const CString ID_DEFINITION;             // "Text_Legend_Definition"
  static const CString ID_DISPLAY;                // "Display"
  static const CString ID_OVERLAY_DRAWING_ORDER;  // "OverlayDrawingOrder"
};
