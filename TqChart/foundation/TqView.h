// CTqView: the chart's view record, a world rectangle stored in its own
// parameter-file section ("TQ_View_Definition" with the keywords x0, y0, x1, y1).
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

  CTqView() = default;
  CTqView(const CTqView&) = default;
  CTqView& operator=(const CTqView&) = default;
  virtual ~CTqView();

  // Reads the coordinates from the view section of an opened parameter file;
  // a missing section or keyword leaves its coordinates unchanged.
  virtual void ReadProperties(void* file);
  // Writes the view section through a parameter-file builder.
  virtual void WriteProperties(void* builder);
};
