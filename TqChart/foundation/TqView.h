// CTqView: the chart's view record: a world rectangle stored in its own parameter-file
// section. Declared here with its key constants; the chart frame completes it.
#pragma once

#include "TqChart/foundation/TqRectangle.h"
#include "platform/core/AfxString.h"

class CTqView : public CTqRectangle {
 public:
  static const CString ID_VIEW;  // "TQ_View_Definition"
  static const CString ID_X0;    // "x0"
  static const CString ID_Y0;    // "y0"
  static const CString ID_X1;    // "x1"
  static const CString ID_Y1;    // "y1"
};
