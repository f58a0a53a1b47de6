/*
 * Comparisons and value lookup for world points. Plain points are equal within a tolerance, while
 * points carrying extra values compare each coordinate and value exactly. Each != negates the ==
 * of its own class, so the two cannot disagree.
 */
#include "TqChart/foundation/TqPoint.h"

#include "TqChart/foundation/TqTolerance.h"

CTqPoint::~CTqPoint() = default;

bool CTqPoint::operator==(const CTqPoint& other) const {
  return TqNearlyEqual(x, other.x) && TqNearlyEqual(y, other.y);
}

bool CTqPoint::operator!=(const CTqPoint& other) const { return !(*this == other); }

// Exact, unlike ==: x values of 1.0 and 1.0 + 1e-13 count as equal there, yet here the first point
// sorts before the second.
bool CTqPoint::operator<(const CTqPoint& other) const {
  if (x < other.x) return true;
  if (x != other.x) return false;
  return y < other.y;
}

int CTqZPoint::operator==(const CTqZPoint& other) {
  return x == other.x && y == other.y && z == other.z ? 1 : 0;
}

int CTqZPoint::operator!=(const CTqZPoint& other) { return *this == other ? 0 : 1; }

int CTqZCPoint::operator==(const CTqZCPoint& other) {
  return x == other.x && y == other.y && z == other.z && c == other.c ? 1 : 0;
}

int CTqZCPoint::operator!=(const CTqZCPoint& other) { return *this == other ? 0 : 1; }

// Index 2 has no case of its own and reaches z through the default.
double CTqZCPoint::GetValue(int i) const {
  switch (i) {
    case 0:
      return x;
    case 1:
      return y;
    case 3:
      return c;
    default:
      return z;
  }
}

double CTqZCPoint::GetZValue(int useC) const { return useC ? c : z; }

int CTqSpatialLinePoint::operator==(const CTqSpatialLinePoint& other) {
  return x == other.x && y == other.y && value1 == other.value1 && value2 == other.value2 &&
                 value3 == other.value3
             ? 1
             : 0;
}

int CTqSpatialLinePoint::operator!=(const CTqSpatialLinePoint& other) { return *this == other ? 0 : 1; }
