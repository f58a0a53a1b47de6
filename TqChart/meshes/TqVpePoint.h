// CTqVpePoint: one named point with its drawing settings, as the point overlay
// draws it. All members are public; the host fills them.
#pragma once

#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/TqPointPresentation.h"
#include "platform/core/AfxObject.h"
#include "platform/core/AfxString.h"

class CTqVpePoint : public CObject {
 public:
  CTqVpePoint() = default;
  ~CTqVpePoint() override;

  CString m_name;  // a file path or name that identifies the point
  double m_x = 0.0;
  double m_y = 0.0;
  int m_displayText = 1;
  COLORREF m_color = 255;    // red
  float m_thickness = 1.0f;  // millimetres
  int m_penStyle = 0;        // line style of CTqSegmentPresentation
  int m_size = 4;            // millimetres
  CTqChartDef::EPointType m_pointType = CTqChartDef::E_CROSS;
  CTqPointPresentation::EPointStyle m_pointStyle = CTqPointPresentation::E_POINT_COLOR_FILLED;
  int m_clip = 1;
  CString m_projection;  // projection text of the position
};
