/*
 * Implements the geometry and comparisons of a segment held as two end points. The on-segment test
 * combines a distance to the line through the ends with a strip test between them, while equality
 * and ordering rest on the operators of the point class.
 */
#include "TqChart/foundation/TqLineSegment.h"

#include <algorithm>
#include <cmath>

#include "TqChart/foundation/TqContinuousLine.h"
#include "TqChart/foundation/TqStrip.h"

CTqLineSegment::CTqLineSegment(const CTqLineSegment& other) { _copy(other); }

CTqLineSegment& CTqLineSegment::operator=(const CTqLineSegment& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqLineSegment::~CTqLineSegment() = default;

void CTqLineSegment::_copy(const CTqLineSegment& other) {
  begin.x = other.begin.x;
  begin.y = other.begin.y;
  end.x = other.end.x;
  end.y = other.end.y;
}

CTqPoint CTqLineSegment::GetCenter() const {
  return CTqPoint((begin.x + end.x) / 2.0, (begin.y + end.y) / 2.0);
}

double CTqLineSegment::GetLength() const { return std::hypot(end.x - begin.x, end.y - begin.y); }

CTqPoint CTqLineSegment::GetOpposite(const CTqPoint& p) const { return begin == p ? end : begin; }

// The comparison is exact and concerns the origin, not the length: a segment from (1, 1) to (1, 1)
// is not null.
bool CTqLineSegment::IsNull() const {
  return begin.x == 0.0 && begin.y == 0.0 && end.x == 0.0 && end.y == 0.0;
}

bool CTqLineSegment::IsInside(const CTqPoint& p) const { return IsInside(p.x, p.y); }

bool CTqLineSegment::IsInside(double x, double y) const {
  // The tolerance grows with the larger coordinate: at (2000, 500) it is 2e-5. At the origin that
  // product would be 0, so a fixed 1e-8 is used.
  const double t = (x == 0.0 && y == 0.0) ? 1e-8 : 1e-8 * std::max(std::fabs(x), std::fabs(y));
  const CTqContinuousLine line(begin, end);
  // Written as a negated comparison so that a NaN distance is rejected too.
  if (!(line.GetDistance(x, y) <= t)) return false;
  // Closeness to the line does not limit the position along it, so the strip test rules out points
  // beyond the ends.
  return CTqStrip(begin, end).IsInside(x, y);
}

bool CTqLineSegment::operator==(const CTqLineSegment& other) const {
  return begin == other.begin && end == other.end;
}

bool CTqLineSegment::operator!=(const CTqLineSegment& other) const { return !(*this == other); }

// Orders by the begin points; the end points decide only when the begins compare equal.
bool CTqLineSegment::operator<(const CTqLineSegment& other) const {
  if (begin < other.begin) return true;
  return begin == other.begin && end < other.end;
}
