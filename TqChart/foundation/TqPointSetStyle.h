// CTqPointSetStyle: a point presentation with the spacing of its symbols
// along a curve and the offset of the first one, both in millimetres.
#pragma once

class CTqPointPresentation;

class CTqPointSetStyle {
 public:
  CTqPointSetStyle() : presentation(nullptr), spacing(0.0), offset(0.0) {}
  CTqPointSetStyle(const CTqPointPresentation* p, double spacing, double offset)
      : presentation(p), spacing(spacing), offset(offset) {}
  CTqPointSetStyle(const CTqPointSetStyle& other) = default;
  CTqPointSetStyle& operator=(const CTqPointSetStyle& other) = default;
  virtual ~CTqPointSetStyle();

  const CTqPointPresentation* presentation;  // not owned; kept alive by the caller
  double spacing;                            // millimetres between two symbols
  double offset;                             // millimetres from the start to the first symbol
};
