/*
 * Shortens or keeps a vector by scaling its end about its start at construction; f itself is not
 * stored.
 */
#include "TqChart/foundation/TqLimitVector.h"

// Inside the initialisers the names mean the parameters, not the members. From (0, 0) to (10, 0)
// with f = 0.3 the end becomes (3, 0).
CTqLimitVector::CTqLimitVector(double x0, double y0, double x1, double y1, double f)
    : x0(x0), y0(y0), x1(x0 + f * (x1 - x0)), y1(y0 + f * (y1 - y0)) {}

CTqLimitVector::CTqLimitVector(const CTqLimitVector& other) { _copy(other); }

CTqLimitVector& CTqLimitVector::operator=(const CTqLimitVector& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqLimitVector::~CTqLimitVector() = default;

void CTqLimitVector::_copy(const CTqLimitVector& other) {
  x0 = other.x0;
  y0 = other.y0;
  x1 = other.x1;
  y1 = other.y1;
}
