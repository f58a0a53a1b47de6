/*
 * Decides from the signs of two dot products, one taken at each end, whether a point projects onto
 * a segment.
 */
#include "TqChart/foundation/TqStrip.h"

CTqStrip::CTqStrip(const CTqPoint& a, const CTqPoint& b) : x0(a.x), y0(a.y), x1(b.x), y1(b.y) {}

CTqStrip::CTqStrip(double x0, double y0, double x1, double y1) : x0(x0), y0(y0), x1(x1), y1(y1) {}

CTqStrip::CTqStrip(const CTqStrip& other) : x0(0.0), y0(0.0), x1(0.0), y1(0.0) { _copy(other); }

CTqStrip& CTqStrip::operator=(const CTqStrip& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqStrip::~CTqStrip() = default;

void CTqStrip::_copy(const CTqStrip& other) {
  x0 = other.x0;
  y0 = other.y0;
  x1 = other.x1;
  y1 = other.y1;
}

bool CTqStrip::IsInside(double x, double y) const {
  // For ends (0,0) and (4,0), point (1,9) gives 4 and 12, inside; (5,0) gives 20 and -4, outside.
  return (x1 - x0) * (x - x0) + (y1 - y0) * (y - y0) >= 0.0 &&
         (x0 - x1) * (x - x1) + (y0 - y1) * (y - y1) >= 0.0;
}
