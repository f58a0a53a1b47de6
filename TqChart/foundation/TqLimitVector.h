// CTqLimitVector: a vector from a start point cut to a fraction of its length.
// Vector overlays keep arrows longer than their limit this way (f = limit / speed).
#pragma once

class CTqLimitVector {
 public:
  CTqLimitVector(double x0, double y0, double x1, double y1, double f);
  CTqLimitVector(const CTqLimitVector& other);
  CTqLimitVector& operator=(const CTqLimitVector& other);
  virtual ~CTqLimitVector();

  double x0;
  double y0;
  double x1;
  double y1;

 protected:
  void _copy(const CTqLimitVector& other);
};
