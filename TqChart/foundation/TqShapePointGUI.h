// CTqShapePointGUI: the drawable shape point. Declared here with the
// process-wide text it owns; the shape layers complete it.
#pragma once

#include "platform/core/AfxString.h"

class CTqShapePointGUI {
 public:
  // Blanks put before each point label so that it clears the symbol; empty at
  // load, set by the shape-point drawing code.
  static CString _pointLeadingSpace;
};
