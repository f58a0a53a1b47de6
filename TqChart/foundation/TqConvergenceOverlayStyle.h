// CTqConvergenceOverlayStyle: the storable style of the convergence overlay. Declared here with its key
// constants; the geographic overlays complete it.
#pragma once

#include "platform/core/AfxString.h"

class CTqConvergenceOverlayStyle {
 public:
  static const CString ID_DEFINITION;             // "Convergence_Definition"
  static const CString ID_DISPLAY;                // "Display"
  static const CString ID_POSITION;               // "Position"
  static const CString ID_OVERLAY_DRAWING_ORDER;  // "OverlayDrawingOrder"
};
