// CTqTrueNorthOverlayStyle: the storable style of the north arrow. Declared here with its key
// constants; the geographic overlays complete it.
#pragma once

#include "platform/core/AfxString.h"

class CTqTrueNorthOverlayStyle {
 public:
  static const CString ID_DEFINITION;             // "North_Arrow_Definition"
  static const CString ID_DISPLAY;                // "Display"
  static const CString ID_NORTHARROWTYPE;         // "North_Arrow_Type"
  static const CString ID_POSITION;               // "Position"
  static const CString ID_OVERLAY_DRAWING_ORDER;  // "OverlayDrawingOrder"
};
