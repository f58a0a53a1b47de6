/*
 * Keeps points in an owned array and measures the shape they form. Storage comes from _reserve,
 * the one place that allocates. The area, centre and direction methods go round the ring with (i +
 * 1) % count, so the closing edge needs no repeated first point; both direction methods start from
 * GetMassCenter. The label search goes through _walk instead: FindVisiblePosition asks
 * FindMostStraightPart, which compares segments by _bend.
 */
#include "TqChart/foundation/TqPolygon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace {

constexpr int kDefaultGrowBy = 100;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Brings an angle in degrees into (-90, 90].
double FoldDirection(double degrees) {
  // A turn by 180 degrees describes the same undirected line, so 135 becomes -45. One fold is
  // enough because the callers pass values between -90 and 180.
  if (degrees > 90.0) return degrees - 180.0;
  if (degrees < -90.0) return degrees + 180.0;
  return degrees;
}

}  // namespace

int CTqPolygon::useLinearRegression = 0;

CTqPolygon::CTqPolygon() : CTqPolygon(kDefaultGrowBy) {}

// A step below 1 would never enlarge the storage, so at least one point is added per step.
CTqPolygon::CTqPolygon(LONG step) : growBy(step > 0 ? step : 1), count(0), capacity(0), points(nullptr) {}

CTqPolygon::CTqPolygon(const CTqRectangle& r) : CTqPolygon() {
  AddPoint(CTqPoint(r.x0, r.y0));
  AddPoint(CTqPoint(r.x1, r.y0));
  AddPoint(CTqPoint(r.x1, r.y1));
  AddPoint(CTqPoint(r.x0, r.y1));
}

CTqPolygon::CTqPolygon(POINT* const p, LONG n) : CTqPolygon() {
  if (n > 0 && _reserve(n)) {
    for (LONG i = 0; i < n; ++i) points[i] = CTqPoint(p[i].x, p[i].y);
    count = n;
  }
}

// The members are set first because the assignment reads and frees the old storage.
CTqPolygon::CTqPolygon(const CTqPolygon& other)
    : growBy(other.growBy), count(0), capacity(0), points(nullptr) {
  *this = other;
}

CTqPolygon& CTqPolygon::operator=(const CTqPolygon& other) {
  if (this == &other) return *this;
  // Dropping the old points first makes _reserve copy nothing. It would also destroy the source of
  // a self-assignment, hence the test above. If the allocation fails, the polygon stays empty.
  RemoveAll(1);
  growBy = other.growBy;
  if (other.capacity > 0 && _reserve(other.capacity)) {
    std::copy_n(other.points, other.count, points);
    count = other.count;
  }
  return *this;
}

CTqPolygon::~CTqPolygon() { delete[] points; }

CTqPoint CTqPolygon::GetOrigin() const { return CTqPoint(0.0, 0.0); }

bool CTqPolygon::_reserve(int newCapacity) {
  // Nothing changes until the new array exists, so a failure keeps the old points. newCapacity
  // must be at least count, or the copy would overrun.
  CTqPoint* grown = new (std::nothrow) CTqPoint[newCapacity];
  if (!grown) return false;
  std::copy_n(points, count, grown);
  delete[] points;
  points = grown;
  capacity = newCapacity;
  return true;
}

int CTqPolygon::AddPoint(const CTqPoint& p) {
  if (count + 1 > capacity) {
    // Tested before the addition, since capacity + growBy could overflow int. With the default
    // step the 101st point raises the capacity from 100 to 200.
    if (capacity > INT_MAX - growBy) return 0;
    if (!_reserve(capacity + growBy)) return 0;
  }
  points[count].x = p.x;
  points[count].y = p.y;
  ++count;
  return 1;
}

void CTqPolygon::RemoveAll(int freeStorage) {
  count = 0;
  if (freeStorage && points) {
    delete[] points;
    points = nullptr;
    capacity = 0;
  }
}

double CTqPolygon::GetArea() const {
  if (count < 3) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    const CTqPoint& a = points[i];
    const CTqPoint& b = points[(i + 1) % count];
    // Each term is twice the signed area of the triangle (origin, a, b); for the unit square they
    // add up to 2, halved below to 1.
    sum += a.x * b.y - b.x * a.y;
  }
  return std::fabs(sum / 2.0);
}

int CTqPolygon::IsCounterClockwise() const {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    const CTqPoint& a = points[i];
    const CTqPoint& b = points[(i + 1) % count];
    sum += a.x * b.y - b.x * a.y;
  }
  // The sign gives the orientation with y pointing up; an empty or zero-area polygon yields 0.
  return sum > 0.0 ? 1 : 0;
}

double CTqPolygon::GetPerimeter() const {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    const CTqPoint& a = points[i];
    const CTqPoint& b = points[(i + 1) % count];
    // The closing edge counts too, so two points (0, 0) and (3, 4) give 10, not 5.
    sum += std::hypot(b.x - a.x, b.y - a.y);
  }
  return sum;
}

CTqPoint CTqPolygon::GetMassCenter() const {
  double h = 0.0;
  double sx = 0.0;
  double sy = 0.0;
  for (int i = 0; i < count; ++i) {
    const CTqPoint& a = points[i];
    const CTqPoint& b = points[(i + 1) % count];
    const double hi = a.x * b.y - b.x * a.y;
    h += hi;
    sx += (a.x + b.x) * hi;
    sy += (a.y + b.y) * hi;
  }
  // h is twice the signed area, so 3h is the usual six areas. Orientation cancels out: the unit
  // square has sx = 3 and h = 2, or both negated when clockwise, and x = 0.5 either way.
  return CTqPoint(sx / (3.0 * h), sy / (3.0 * h));
}

CTqRectangle CTqPolygon::GetTranscribingRect() const {
  if (count == 0) return CTqRectangle();
  CTqRectangle r(points[0].x, points[0].y, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) {
    r.x0 = std::min(r.x0, points[i].x);
    r.y0 = std::min(r.y0, points[i].y);
    r.x1 = std::max(r.x1, points[i].x);
    r.y1 = std::max(r.y1, points[i].y);
  }
  return r;
}

int CTqPolygon::IsInside(const CTqPoint* p) const { return p ? IsInside(p->x, p->y) : 0; }

int CTqPolygon::IsInside(double x, double y) const {
  if (count == 0) return 0;
  std::vector<double> crossings;
  for (int step = 1; step <= count; ++step) {
    const int ic = step % count;
    const CTqPoint& c = points[ic];
    const CTqPoint& p = points[(ic + count - 1) % count];
    const CTqPoint& s = points[(ic + 1) % count];
    // Strict comparisons leave out edges that end on the line, so a vertex there is handled once,
    // by the block below. They also rule out a zero divisor in the interpolation.
    if ((p.y < y && y < c.y) || (c.y < y && y < p.y)) {
      crossings.push_back(c.x == p.x ? c.x : p.x + (c.x - p.x) * (y - p.y) / (c.y - p.y));
    }
    if (c.y == y) {
      const bool pBelow = p.y < y;
      const bool pAbove = p.y > y;
      const bool sBelow = s.y < y;
      const bool sAbove = s.y > y;
      if ((pBelow && sBelow) || (pAbove && sAbove)) {
        // A local extreme touching the line.
        crossings.push_back(c.x);
        // Two equal entries leave the pairing of the remaining crossings intact.
        crossings.push_back(c.x);
      } else if ((pBelow && sAbove) || (pAbove && sBelow)) {
        crossings.push_back(c.x);
      } else if ((pBelow && s.y == y) || (p.y == y && sBelow)) {
        // A horizontal run entered from below or left downwards.
        crossings.push_back(c.x);
      }
    }
  }
  std::sort(crossings.begin(), crossings.end());
  // Sorted crossings bound the inside stretches in pairs. For the square from (0, 0) to (2, 2), y
  // = 2 collects 0 and 2, so the top edge is inside, while y = 0 collects nothing.
  for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
    if (crossings[i] <= x && x <= crossings[i + 1]) return 1;
  }
  return 0;
}

void CTqPolygon::SetUseLinearRegression(int on) { useLinearRegression = on; }

double CTqPolygon::GetDirection() const {
  return useLinearRegression ? GetDirection_LinearRegression() : GetDirection_95PctConfidenceEllipse();
}

double CTqPolygon::GetDirection_95PctConfidenceEllipse() const {
  const CTqPoint center = GetMassCenter();
  double w = 0.0;
  double sxx = 0.0;
  double syy = 0.0;
  double sxy = 0.0;
  for (int i = 0; i < count; ++i) {
    const CTqPoint& a = points[i];
    const CTqPoint& b = points[(i + 1) % count];
    // Twice the signed area of the triangle (centre, a, b), and its centroid.
    const double m = (a.x - center.x) * (b.y - center.y) - (b.x - center.x) * (a.y - center.y);
    const double tx = (center.x + a.x + b.x) / 3.0 - center.x;
    const double ty = (center.y + a.y + b.y) / 3.0 - center.y;
    w += m;
    sxx += m * tx * tx;
    syy += m * ty * ty;
    sxy += m * tx * ty;
  }
  // A clockwise ring makes all the weights sum negative; without the change of sign atan2 would
  // pick the opposite quadrant and turn the result by 90 degrees.
  if (w < 0.0) {
    sxx = -sxx;
    syy = -syy;
    sxy = -sxy;
  }
  // Main axis of the second moments. A wide shape has sxx > syy and sxy = 0, so atan2 gives 180
  // and the direction is 0; a tall one gives 90.
  return FoldDirection(90.0 - std::atan2(2.0 * sxy, syy - sxx) * kDegreesPerRadian / 2.0);
}

double CTqPolygon::GetDirection_LinearRegression() const {
  const CTqPoint center = GetMassCenter();
  double w = 0.0;
  double sx = 0.0;
  double sy = 0.0;
  double sxx = 0.0;
  double syy = 0.0;
  double sxy = 0.0;
  for (int i = 0; i < count; ++i) {
    const CTqPoint& a = points[i];
    const CTqPoint& b = points[(i + 1) % count];
    const double m = (a.x - center.x) * (b.y - center.y) - (b.x - center.x) * (a.y - center.y);
    const double tx = (center.x + a.x + b.x) / 3.0;
    const double ty = (center.y + a.y + b.y) / 3.0;
    w += m;
    sx += m * tx;
    sy += m * ty;
    sxx += m * tx * tx;
    syy += m * ty * ty;
    sxy += m * tx * ty;
  }
  // Each term multiplies two weighted sums, so the negative weights of a clockwise ring cancel and
  // need no correction here.
  const double dx = sxx * w - sx * sx;
  const double dy = syy * w - sy * sy;
  const double dxy = sxy * w - sx * sy;
  const double ax = FoldDirection(std::atan(dxy / dx) * kDegreesPerRadian);
  const double ay = FoldDirection(90.0 - std::atan(dxy / dy) * kDegreesPerRadian);
  // Blend the two regressions, weighting x-on-y more the steeper the direction.
  double r = std::fabs(dx) > std::fabs(dy) ? ax : ay;
  // The weights c * c and s * s add up to 1, which keeps r between ax and ay. At r = 60 the next
  // value takes a quarter of ax and three quarters of ay.
  for (int i = 0; i < 6; ++i) {
    const double c = std::cos(r / kDegreesPerRadian);
    const double s = std::sin(r / kDegreesPerRadian);
    r = c * c * ax + s * s * ay;
  }
  return r;
}

void CTqPolygon::Inflate(double d) {
  if (count == 0) return;
  // Every vertex moves from the positions before the call.
  std::vector<CTqPoint> before(points, points + count);
  for (int step = 1; step <= count; ++step) {
    const int ic = step % count;
    const CTqPoint& c = before[ic];
    const CTqPoint& p = before[(ic + count - 1) % count];
    const CTqPoint& s = before[(ic + 1) % count];
    const double a = std::atan2(c.y - p.y, c.x - p.x);
    const double b = std::atan2(c.y - s.y, c.x - s.x);
    // h equals sin((a - b) / 2), and d / h is the way along the bisector t that shifts both edges
    // by d. At corner (1, 1) of a counter-clockwise unit square a is 90 and b is 0 degrees, so t
    // is 45, h about 0.707, and the corner moves to (1 + d, 1 + d). Where atan2 wraps and t points
    // inwards, h turns negative and corrects it.
    const double h = std::cos((std::numbers::pi - (a - b)) / 2.0);
    const double t = (a + b) / 2.0;
    points[ic].x = c.x + std::cos(t) * d / h;
    points[ic].y = c.y + std::sin(t) * d / h;
  }
}

int CTqPolygon::MapIndex(int i) const {
  if (count == 0) return i;
  // The mirrored mapping is its own inverse: of five points, 1 maps to 3 and 3 to 1.
  return points[0].x > points[count - 1].x ? count - i - 1 : i;
}

double CTqPolygon::_bend(int k) const {
  // k must be at least 1. At the last point next equals here, and as atan2(0, 0) is 0, the
  // incoming segment is measured against the horizontal.
  const int s = std::min(k + 1, count - 1);
  const CTqPoint& prev = _walk(k - 1);
  const CTqPoint& here = _walk(k);
  const CTqPoint& next = _walk(s);
  double turn = std::atan2(next.y - here.y, next.x - here.x) - std::atan2(here.y - prev.y, here.x - prev.x);
  // Headings of 170 and then -170 degrees differ by -340, which is really a turn of 20.
  if (turn > std::numbers::pi) {
    turn -= 2.0 * std::numbers::pi;
  } else if (turn < -std::numbers::pi) {
    turn += 2.0 * std::numbers::pi;
  }
  const double lengths =
      std::hypot(here.x - prev.x, here.y - prev.y) + std::hypot(next.x - here.x, next.y - here.y);
  // The turn divided by the mean length of the two segments.
  return 2.0 * std::fabs(turn) / lengths;
}

int CTqPolygon::FindMostStraightPart(const CTqRectangle& r) const {
  const int n = count;
  int i0 = -1;
  for (int k = 0; k < n; ++k) {
    if (r.IsInside(_walk(k))) {
      i0 = k;
      break;
    }
  }
  if (i0 < 0) return -1;
  // Only the last point is visible and no segment starts there; FindVisiblePosition rejects this
  // index.
  if (i0 >= n - 1) return i0;
  int best = i0;
  double bestBend = _bend(i0 + 1);
  for (int k = i0 + 1; k <= n - 2; ++k) {
    if (!r.IsInside(_walk(k))) continue;
    const double bend = _bend(k + 1);
    // Strictly less, so the leftmost of equally straight segments wins.
    if (bend < bestBend) {
      best = k;
      bestBend = bend;
    }
  }
  return best;
}

int CTqPolygon::FindVisiblePosition(double width, const CTqRectangle& r, CTqPoint& position,
                                    double& angle) const {
  const int n = count;
  const int a = FindMostStraightPart(r);
  if (a == -1 || a >= n - 1) return 0;
  const CTqPoint& start = _walk(a);
  const CTqPoint& next = _walk(a + 1);
  double e = std::atan2(next.y - start.y, next.x - start.x);
  const double width2 = width * width;
  const double dx = next.x - start.x;
  const double dy = next.y - start.y;
  if (width2 > dx * dx + dy * dy) {
    for (int k = a + 2; k <= n - 1; ++k) {
      const CTqPoint& pk = _walk(k);
      // The segment is shorter than the label, so the largest heading from start to the points
      // under the label is used, up to the first point at least width away. A line that ends
      // sooner still gets a label.
      e = std::max(e, std::atan2(pk.y - start.y, pk.x - start.x));
      const double ex = pk.x - start.x;
      const double ey = pk.y - start.y;
      if (ex * ex + ey * ey >= width2) break;
    }
  }
  position = start;
  angle = e * kDegreesPerRadian;
  return 1;
}

int CTqPolygon::_qsdouble(const void* a, const void* b) {
  // Returning the difference itself would truncate 0.5 to 0 and report unequal values as equal.
  return *static_cast<const double*>(a) - *static_cast<const double*>(b) >= 0.0 ? 1 : -1;
}
