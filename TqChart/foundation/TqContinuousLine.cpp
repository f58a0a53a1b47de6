/*
 * Represents a line by the coefficients of a*x + b*y + c = 0 and answers distance, projection,
 * side and crossing queries from them. The constructors go through ComputeCoefficients, which
 * scales the equation so that the larger of a and b is 1; the fixed tolerance relies on that
 * scale. The sign of a*x + b*y + c tells the side, and the polygon test uses it to find the edges
 * worth intersecting.
 */
#include "TqChart/foundation/TqContinuousLine.h"

#include <cmath>

#include "TqChart/foundation/TqLineSegment.h"

namespace {
// Absolute tolerance of the on-line, half-plane and parallel tests.
constexpr double kLineTolerance = 1e-12;
}  // namespace

CTqContinuousLine::CTqContinuousLine(double x0, double y0, double x1, double y1) {
  ComputeCoefficients(x0, y0, x1, y1);
}

CTqContinuousLine::CTqContinuousLine(const CTqPoint& p0, const CTqPoint& p1) {
  ComputeCoefficients(p0.x, p0.y, p1.x, p1.y);
}

CTqContinuousLine::CTqContinuousLine(const CTqLineSegment& s) {
  ComputeCoefficients(s.begin.x, s.begin.y, s.end.x, s.end.y);
}

CTqContinuousLine::CTqContinuousLine(const CTqContinuousLine& other) { _copy(other); }

CTqContinuousLine& CTqContinuousLine::operator=(const CTqContinuousLine& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqContinuousLine::~CTqContinuousLine() = default;

void CTqContinuousLine::_copy(const CTqContinuousLine& other) {
  a = other.a;
  b = other.b;
  c = other.c;
}

void CTqContinuousLine::ComputeCoefficients(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  // Dividing by the larger difference keeps steep and vertical lines finite. For (0, 1) and (2,
  // 5), dy = 4 exceeds dx = 2, so a = 1, b = -0.5 and c = 0.5. The points must differ, or dx is 0
  // here too.
  if (std::fabs(dy) > std::fabs(dx)) {
    a = 1.0;
    b = (x0 - x1) / dy;
    c = (y0 * x1 - x0 * y1) / dy;
  } else {
    a = (y0 - y1) / dx;
    b = 1.0;
    c = (x0 * y1 - y0 * x1) / dx;
  }
}

void CTqContinuousLine::GetCoefficients(double& outA, double& outB, double& outC) const {
  outA = a;
  outB = b;
  outC = c;
}

double CTqContinuousLine::GetDistance(double x, double y) const {
  return std::fabs(a * x + b * y + c) / std::hypot(a, b);
}

CTqPoint CTqContinuousLine::GetProjectedPoint(double x, double y) const {
  const double s = a * a + b * b;
  return CTqPoint(((b * x - a * y) * b - c * a) / s, ((a * y - b * x) * a - c * b) / s);
}

bool CTqContinuousLine::Intersect(const CTqContinuousLine& other, CTqPoint& p) const {
  if (&other == this) return false;
  const double d = a * other.b - other.a * b;
  // With coefficients of at most 1 in size, d near 0 means nearly equal directions.
  if (d == 0.0 || std::fabs(d) <= kLineTolerance) return false;
  // Cramer's rule: x = 2 as (1, 0, -2) and y = 3 as (0, 1, -3) give d = 1 and the point (2, 3).
  p = CTqPoint((b * other.c - c * other.b) / d, (other.a * c - a * other.c) / d);
  return true;
}

bool CTqContinuousLine::Intersect(double* const x, double* const y, int n, CTqPoint* const points) const {
  int k = 0;
  for (int j = 0; j < n; ++j) {
    const int next = (j + 1) % n;
    // Only an edge whose ends lie on different sides is intersected. This also skips a repeated
    // vertex, from which no line could be built.
    if (IsInPositiveHalfPlane(x[j], y[j]) == IsInPositiveHalfPlane(x[next], y[next])) continue;
    const CTqContinuousLine edge(x[j], y[j], x[next], y[next]);
    if (Intersect(edge, points[k])) ++k;
    // Stops before a third crossing could be written past the two places in points.
    if (k == 2) return true;
  }
  return k > 0;
}

bool CTqContinuousLine::IsInPositiveHalfPlane(double x, double y) const {
  const double v = a * x + b * y + c;
  if (v == 0.0 || std::fabs(v) <= kLineTolerance) return true;
  return v > 0.0;
}

bool CTqContinuousLine::IsInside(double x, double y) const {
  const double v = a * x + b * y + c;
  return v == 0.0 || std::fabs(v) <= kLineTolerance;
}

// The coefficient that was 1 becomes -1. Points on the line count as positive before and after.
void CTqContinuousLine::ToggleHalfPlanes() {
  a = -a;
  b = -b;
  c = -c;
}
