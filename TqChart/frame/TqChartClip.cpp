// Clipping of the chart: Cohen-Sutherland for lines, Sutherland-Hodgman for
// polygons, clamping of rectangles, view tests and GDI clipping to the pixel
// area. The clippers take the corners as given (x0 left, x1 right, y0 lower,
// y1 upper); in pixel space y0 is the top row and the same code holds.
#include "TqChart.h"
#include "TqCoordinateSystem.h"
#include "platform/gdi/DC.h"

namespace {
// One bit for each side, so a corner region is the sum of two: above and to the right gives 4 + 2
// = 6. Zero means inside.
constexpr int kAbove = 4;
constexpr int kBelow = 8;
constexpr int kRight = 2;
constexpr int kLeft = 1;
}  // namespace

// The comparisons are strict, so a point on an edge gets 0 and counts as inside, as in InsideView.
// With a rectangle of 0..10 both ways, (12, -3) gives 8 + 2 = 10.
int CTqChart::_OutCode(double x, double y, const CTqRectangle* rect) const {
  int code = 0;
  if (y > rect->y1)
    code = kAbove;
  else if (y < rect->y0)
    code = kBelow;
  if (x > rect->x1)
    code |= kRight;
  else if (x < rect->x0)
    code |= kLeft;
  return code;
}

int CTqChart::ClipLine(double* x0, double* y0, double* x1, double* y1) const {
  return ClipLine(x0, y0, x1, y1, m_view);
}

// Moves the ends in the caller's variables, which may have changed even when the result is 0. With
// a rectangle of 0..10 both ways, the line (-5, 0) to (15, 20) has its start moved to (0, 5) and
// then its end to (5, 10).
int CTqChart::ClipLine(double* x0, double* y0, double* x1, double* y1, const CTqRectangle& rect) const {
  if ((*x0 < rect.x0 && *x1 < rect.x0) || (*x0 > rect.x1 && *x1 > rect.x1) ||
      (*y0 < rect.y0 && *y1 < rect.y0) || (*y0 > rect.y1 && *y1 > rect.y1))
    return 0;
  // The end point being moved is (*ax, *ay); the roles swap once it is inside.
  double* ax = x0;
  double* ay = y0;
  double* bx = x1;
  double* by = y1;
  int c0 = _OutCode(*ax, *ay, &rect);
  int c1 = _OutCode(*bx, *by, &rect);
  int steps0 = 0;
  int steps1 = 0;
  int* stepsA = &steps0;
  int* stepsB = &steps1;
  while (c0 || c1) {
    // Ends that have met outside the rectangle leave no line, and going on would divide zero by
    // zero.
    if (*ax == *bx && *ay == *by) return 0;
    if (c0 == 0) {
      std::swap(ax, bx);
      std::swap(ay, by);
      std::swap(c0, c1);
      std::swap(stepsA, stepsB);
    }
    if (c0 & (kAbove | kBelow)) {
      const double yb = (c0 & kAbove) ? rect.y1 : rect.y0;
      *ax = *ax + (yb - *ay) / (*by - *ay) * (*bx - *ax);
      *ay = yb;
    } else {
      const double xb = (c0 & kRight) ? rect.x1 : rect.x0;
      *ay = *ay + (xb - *ax) / (*bx - *ax) * (*by - *ay);
      *ax = xb;
    }
    // Two boundaries are enough for a line that meets the rectangle.
    if (++*stepsA >= 3) return 0;
    c0 = _OutCode(*ax, *ay, &rect);
  }
  // A line that only touches a corner has shrunk to one point by now and gives 0, as does a
  // zero-length line inside the rectangle.
  return (*x0 != *x1 || *y0 != *y1) ? 1 : 0;
}

// The sign of the cross product of the edge and the vector from edge[0] to p. For the edge (0, 0)
// to (10, 0), the point (3, 2) gives 20 and is inside, (3, -2) gives -20 and is outside.
int CTqChart::InsideBoundary(const CTqPoint& p, const CTqPoint* const edge) const {
  return (edge[1].x - edge[0].x) * (p.y - edge[0].y) + (edge[0].y - edge[1].y) * (p.x - edge[0].x) >= 0 ? 1
                                                                                                        : 0;
}

// Where the line through p and q meets the line through the edge; t runs from 0 at q to 1 at p.
// The caller passes points on different sides of the edge, so the two lines are not parallel and
// the divisor is not 0.
CTqPoint CTqChart::_Intersect(const CTqPoint& p, const CTqPoint& q, const CTqPoint* const edge) const {
  const CTqPoint& e0 = edge[0];
  const CTqPoint& e1 = edge[1];
  const double t = ((q.x - e0.x) * (e1.y - e0.y) - (q.y - e0.y) * (e1.x - e0.x)) /
                   ((q.x - p.x) * (e1.y - e0.y) - (q.y - p.y) * (e1.x - e0.x));
  return CTqPoint(q.x + t * (p.x - q.x), q.y + t * (p.y - q.y));
}

// Compares bounding boxes only and reads points[0] unchecked, so count must be at least 1. A
// triangle lying diagonally off a corner can pass and still be clipped to nothing.
bool CTqChart::_IsInsideRect(const CTqPoint* points, int count, const CTqRectangle& rect) const {
  CTqRectangle box(points[0].x, points[0].y, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) {
    box.x0 = std::min(box.x0, points[i].x);
    box.x1 = std::max(box.x1, points[i].x);
    box.y0 = std::min(box.y0, points[i].y);
    box.y1 = std::max(box.y1, points[i].y);
  }
  return box.IsOverlapping(rect, false);
}

// Appends to out without clearing it. The two vectors must be different objects, because
// `previous` and the loop refer to elements of in while out grows.
void CTqChart::_OneSideClipPolygon(const std::vector<CTqPoint>& in, std::vector<CTqPoint>& out,
                                   const CTqPoint* const edge) const {
  if (in.empty()) return;
  // Starting with the last point makes the closing side of the polygon the first one tested.
  const CTqPoint* previous = &in.back();
  for (const CTqPoint& current : in) {
    const bool previousInside = InsideBoundary(*previous, edge);
    if (InsideBoundary(current, edge)) {
      // The crossing goes in before the point itself, which keeps the outline in order when it
      // comes back inside.
      if (!previousInside) out.push_back(_Intersect(*previous, current, edge));
      out.push_back(current);
    } else if (previousInside) {
      out.push_back(_Intersect(*previous, current, edge));
    }
    previous = &current;
  }
}

int CTqChart::ClipPolygon(const CTqPoint* points, int count, std::vector<CTqPoint>& out) const {
  return ClipPolygon(points, count, out, m_view);
}

int CTqChart::ClipPolygon(const CTqPoint* points, int count, std::vector<CTqPoint>& out,
                          const CTqRectangle& rect) const {
  if (count <= 0 || !points || !_IsInsideRect(points, count, rect)) return 0;
  std::vector<CTqPoint> a(points, points + count);
  std::vector<CTqPoint> b;
  // Counter-clockwise for y up: the inside of each edge lies on its left.
  const CTqPoint lower[2] = {CTqPoint(rect.x0, rect.y0), CTqPoint(rect.x1, rect.y0)};
  const CTqPoint right[2] = {CTqPoint(rect.x1, rect.y0), CTqPoint(rect.x1, rect.y1)};
  const CTqPoint upper[2] = {CTqPoint(rect.x1, rect.y1), CTqPoint(rect.x0, rect.y1)};
  const CTqPoint left[2] = {CTqPoint(rect.x0, rect.y1), CTqPoint(rect.x0, rect.y0)};
  _OneSideClipPolygon(a, b, lower);
  // The passes append, so a and b must be emptied before each takes the next result. The last pass
  // writes to the caller's vector, whose earlier points stay. The result is 1 even if no point is
  // left, so callers check the size.
  a.clear();
  _OneSideClipPolygon(b, a, right);
  b.clear();
  _OneSideClipPolygon(a, b, upper);
  _OneSideClipPolygon(b, out, left);
  return 1;
}

// Expects x0 <= x1 and y0 <= y1; swapped corners give 0. A rectangle that only touches the area
// still gives 1, with no width or height left.
int CTqChart::ClipToView(int* x0, int* y0, int* x1, int* y1) const {
  if (!m_activeCoordinateSystem) return 0;
  RECT area;
  m_activeCoordinateSystem->GetArea(&area);
  *x0 = std::max(*x0, static_cast<int>(area.left));
  *y0 = std::max(*y0, static_cast<int>(area.top));
  *x1 = std::min(*x1, static_cast<int>(area.right));
  *y1 = std::min(*y1, static_cast<int>(area.bottom));
  return (*x1 >= *x0 && *y1 >= *y0) ? 1 : 0;
}

int CTqChart::ClipToView(double* x0, double* y0, double* x1, double* y1) const {
  if (!m_activeCoordinateSystem) return 0;
  *x0 = std::max(*x0, m_view.x0);
  *y0 = std::max(*y0, m_view.y0);
  *x1 = std::min(*x1, m_view.x1);
  *y1 = std::min(*y1, m_view.y1);
  return (*x0 > *x1 || *y1 < *y0) ? 0 : 1;
}

int CTqChart::InsideView(double x, double y, const CTqRectangle* rect) const {
  const CTqRectangle& r = rect ? *rect : m_view;
  return (r.x0 <= x && x <= r.x1 && r.y0 <= y && y <= r.y1) ? 1 : 0;
}

void CTqChart::SetClippingToView(CDC* dc, LONG dx, LONG dy) {
  if (!m_activeCoordinateSystem || !dc) return;
  // There is room for one saved box, so calls cannot be nested: a second one before
  // RestoreClipping would overwrite the first box.
  dc->GetClipBox(&m_savedClipBox);
  m_activeCoordinateSystem->GetArea(&m_clipRect);
  m_clipRect.left += dx;
  m_clipRect.right += dx;
  m_clipRect.top += dy;
  m_clipRect.bottom += dy;
  dc->IntersectClipRect(&m_clipRect);
}

// Belongs after a SetClippingToView that had an active system, since it applies whatever box was
// saved last. The DC keeps its own copy of the region, so the local one can be deleted.
void CTqChart::RestoreClipping(CDC* dc) {
  if (!dc) return;
  CRgn region;
  region.CreateRectRgn(m_savedClipBox.left, m_savedClipBox.top, m_savedClipBox.right, m_savedClipBox.bottom);
  dc->SelectClipRgn(&region);
  region.DeleteObject();
}

int CTqChart::IsValidPoint(float x, float y, float undefined) const {
  return (x != undefined && y != undefined) ? 1 : 0;
}
int CTqChart::IsValidPoint(double x, float y, double undefinedX, float undefinedY) const {
  return (x != undefinedX && y != undefinedY) ? 1 : 0;
}
int CTqChart::IsValidPoint(double x, double y, double undefined) const {
  return (x != undefined && y != undefined) ? 1 : 0;
}

CTqRectangle CTqChart::_PixelArea() const {
  RECT area{0, 0, 0, 0};
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->GetArea(&area);
  return CTqRectangle(area.left, area.top, area.right, area.bottom);
}

// The counter goes back to 0 only when it exceeds the threshold, and the excess is dropped: with a
// threshold of 10, a count of 8 plus 2 stays at 10, while 8 plus 3 becomes 0.
void CTqChart::_CountPrimitives(int n) {
  m_flushCount += n;
  if (m_flushCount > m_flushThreshold) m_flushCount = 0;
}
