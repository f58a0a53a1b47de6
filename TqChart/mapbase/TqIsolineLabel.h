// CTqIsolineLabel: the level text placed along a contour segment.
//
// The box is the rotated text rectangle in world coordinates; its node
// pointers refer to the label's own four corner nodes, so a copy re-points
// them at its own nodes.
#pragma once

#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "platform/core/AfxString.h"

class CTqIsolineLabel {
 public:
  CTqIsolineLabel();
  CTqIsolineLabel(const CString& text, double x, double y, double angle);
  CTqIsolineLabel(const CTqIsolineLabel& other);
  CTqIsolineLabel& operator=(const CTqIsolineLabel& other);
  virtual ~CTqIsolineLabel();

  // Corner order: back-bottom, front-bottom, front-top, back-top
  // (counter-clockwise with y up; "front" is the text direction).
  enum ECorner { BackBottom = 0, FrontBottom = 1, FrontTop = 2, BackTop = 3 };

  double m_x;  // anchor, world: the midpoint of the labelled segment
  double m_y;
  double m_angle;  // degrees, within [-90, 90]
  double m_width;  // box length along the text, world units
  CString m_text;
  CTqQuadrangle m_box;
  CTqTriNode m_nodes[4];  // box corners, world, z 0
  int m_levelIndex;
  unsigned int m_textAlign;  // GDI alignment flags; 0 for isoline labels

 private:
  void _linkBox();
};
