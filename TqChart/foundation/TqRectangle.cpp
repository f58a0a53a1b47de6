/*
 * Treats a rectangle as two opposite corners that may be stored in either order. The setters, Grow
 * and Inflate sort the object itself, while the tests and operators work on sorted copies and
 * leave it as it is. Get hands out the corners as stored, so its caller may see x0 > x1.
 */
#include "TqChart/foundation/TqRectangle.h"

#include <algorithm>
#include <cmath>
#include <utility>

CTqRectangle::~CTqRectangle() = default;

CTqRectangle CTqRectangle::_sorted() const {
  CTqRectangle r(*this);
  r.Sort();
  return r;
}

void CTqRectangle::Get(double& outX0, double& outY0, double& outX1, double& outY1) const {
  outX0 = x0;
  outY0 = y0;
  outX1 = x1;
  outY1 = y1;
}

void CTqRectangle::Set(double newX0, double newY0, double newX1, double newY1) {
  x0 = newX0;
  y0 = newY0;
  x1 = newX1;
  y1 = newY1;
  Sort();
}

void CTqRectangle::SetXRange(double newX0, double newX1) {
  x0 = newX0;
  x1 = newX1;
  // Sorts both axes, so a swapped y range is put in order here too.
  Sort();
}

void CTqRectangle::SetYRange(double newY0, double newY1) {
  y0 = newY0;
  y1 = newY1;
  Sort();
}

void CTqRectangle::Sort() {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
}

double CTqRectangle::GetWidth() const { return std::fabs(x1 - x0); }

double CTqRectangle::GetHeight() const { return std::fabs(y1 - y0); }

double CTqRectangle::GetArea() const { return std::fabs((x1 - x0) * (y1 - y0)); }

// Written as a negation so that a NaN area counts as null as well.
bool CTqRectangle::IsNULL() const { return !(GetArea() > 0.0); }

void CTqRectangle::Grow(double d) {
  // With swapped corners a positive d would move the edges inwards.
  Sort();
  x0 -= d;
  y0 -= d;
  x1 += d;
  y1 += d;
}

void CTqRectangle::Inflate(double percent, bool uniform) {
  Sort();
  const double f = percent / 100.0;
  const double dx = (x1 - x0) * f;
  const double dy = (y1 - y0) * f;
  if (uniform) {
    // The percentage applies per side, and the larger change wins in both directions. For 200 by
    // 100, 10 percent adds 20 on each side, giving 240 by 140; -10 percent takes min(-20, -10) and
    // gives 160 by 60.
    Grow(f > 0.0 ? std::max(dx, dy) : std::min(dx, dy));
  } else {
    x0 -= dx;
    x1 += dx;
    y0 -= dy;
    y1 += dy;
  }
}

bool CTqRectangle::IsOverlapping(const CTqRectangle& r, bool touching) const {
  const CTqRectangle a = _sorted();
  const CTqRectangle b = r._sorted();
  // Ranges 0..1 and 1..2 share only an edge and overlap just in this case.
  if (touching) return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

CTqRectangle CTqRectangle::Intersect(const CTqRectangle& r) const {
  const CTqRectangle a = _sorted();
  const CTqRectangle b = r._sorted();
  // Without this test the disjoint ranges 0..1 and 3..4 would produce 3..1.
  if (!a.IsOverlapping(b, false)) return CTqRectangle();
  return CTqRectangle(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1));
}

bool CTqRectangle::IsInside(double x, double y) const {
  const CTqRectangle a = _sorted();
  return a.x0 <= x && x <= a.x1 && a.y0 <= y && y <= a.y1;
}

bool CTqRectangle::IsInside(const CTqPoint& p) const { return IsInside(p.x, p.y); }

bool CTqRectangle::IsInside(const CTqRectangle& r) const {
  const CTqRectangle b = r._sorted();
  // Two opposite corners suffice for axis-parallel sides; edges count as inside, so a rectangle
  // contains itself.
  return IsInside(b.x0, b.y0) && IsInside(b.x1, b.y1);
}

bool CTqRectangle::operator==(const CTqRectangle& r) const {
  const CTqRectangle a = _sorted();
  const CTqRectangle b = r._sorted();
  // Exact comparison without tolerance, but (0, 0, 2, 2) equals (2, 2, 0, 0).
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool CTqRectangle::operator!=(const CTqRectangle& r) const { return !(*this == r); }

CTqRectangle CTqRectangle::operator+(const CTqRectangle& r) const {
  const CTqRectangle a = _sorted();
  const CTqRectangle b = r._sorted();
  // The common bounding box, including any gap between the two. A default rectangle is not
  // neutral: it draws the origin into the result.
  return CTqRectangle(std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1));
}

CTqRectangle CTqRectangle::operator+(const CTqPoint& p) const {
  const CTqRectangle a = _sorted();
  // Adding a point shifts the rectangle by it and does not extend it to the point.
  return CTqRectangle(a.x0 + p.x, a.y0 + p.y, a.x1 + p.x, a.y1 + p.y);
}
