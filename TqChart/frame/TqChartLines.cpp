// Line and shape primitives of the chart: lines, batched lines, polylines,
// polygons, rectangles, smart lines, Bezier segments, arrows and the arc
// family. Each needs the active coordinate system (the Bezier forms excepted),
// counts itself on the flush counter and returns 1 once it got past its clip
// test.
#include <cmath>

#include "TqBezierPoint.h"
#include "TqChart.h"
#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/foundation/TqPolygon.h"
#include "TqChartRounding.h"
#include "TqCoordinateSystem.h"
#include "platform/gdi/DC.h"

using tq_primitives::Round;

namespace {
// Recursive subdivisions stop at this depth (at most 2^16 pieces), for
// mappings that jump and never meet the tolerance.
constexpr int kMaxSubdivisionDepth = 16;
}  // namespace

// ---- Lines ----

int CTqChart::_DrawPixelLine(CDC* dc, int x0, int y0, int x1, int y1, int clip, bool andBack) {
  // Counted before the clip test, so lines that turn out to be invisible also move the flush
  // counter.
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip) {
    double a = x0, b = y0, c = x1, d = y1;
    if (!ClipLine(&a, &b, &c, &d, _PixelArea())) return 0;
    // The clipped ends are cut to whole pixels towards zero, not rounded. The line may then shrink
    // to a single pixel; nothing is drawn in that case, but the result is still 1.
    x0 = static_cast<int>(a);
    y0 = static_cast<int>(b);
    x1 = static_cast<int>(c);
    y1 = static_cast<int>(d);
  }
  if (x0 != x1 || y0 != y1) {
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
    // LineTo leaves out the pixel it ends on. The stroke back to the start paints that pixel,
    // which is what the Extended forms add.
    if (andBack) dc->LineTo(x0, y0);
  }
  return 1;
}

// Clips against the view in world coordinates before mapping, where _DrawPixelLine clips against
// the pixel area. The coordinates are copies, so the caller's values stay as they were.
int CTqChart::_DrawWorldLine(CDC* dc, double x0, double y0, double x1, double y1, int clip, bool andBack) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !ClipLine(&x0, &y0, &x1, &y1)) return 0;
  int px0, py0, px1, py1;
  GetPixels(x0, y0, &px0, &py0);
  GetPixels(x1, y1, &px1, &py1);
  if (px0 != px1 || py0 != py1) {
    dc->MoveTo(px0, py0);
    dc->LineTo(px1, py1);
    if (andBack) dc->LineTo(px0, py0);
  }
  return 1;
}

int CTqChart::DrawLine(CDC* dc, int x0, int y0, int x1, int y1, int clip) {
  return _DrawPixelLine(dc, x0, y0, x1, y1, clip, false);
}

int CTqChart::DrawLine(CDC* dc, double x0, double y0, double x1, double y1, int clip) {
  return _DrawWorldLine(dc, x0, y0, x1, y1, clip, false);
}

int CTqChart::DrawLineExtended(CDC* dc, int x0, int y0, int x1, int y1, int clip) {
  return _DrawPixelLine(dc, x0, y0, x1, y1, clip, true);
}

int CTqChart::DrawLineExtended(CDC* dc, double x0, double y0, double x1, double y1, int clip) {
  return _DrawWorldLine(dc, x0, y0, x1, y1, clip, true);
}

int CTqChart::AddLine(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) {
  return _AddWorldLine(set, x0, y0, x1, y1, clip, false);
}

int CTqChart::AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) {
  return _AddWorldLine(set, x0, y0, x1, y1, clip, true);
}

// The counterpart of _DrawWorldLine for batches: the same clipping and mapping, but the pixels go
// into the set and no DC is touched here. A line that falls on one pixel is not added, yet gives
// 1.
int CTqChart::_AddWorldLine(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip,
                            bool andBack) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !ClipLine(&x0, &y0, &x1, &y1)) return 0;
  int px0, py0, px1, py1;
  GetPixels(x0, y0, &px0, &py0);
  GetPixels(x1, y1, &px1, &py1);
  if (px0 == px1 && py0 == py1) return 1;
  if (andBack)
    set.AddLineExtended(px0, py0, px1, py1);
  else
    set.AddLine(px0, py0, px1, py1);
  return 1;
}

// ---- Polylines ----

// Inner runs (defined points inside the view, at most 1000 per run, each run
// starting at the last point of the one before) go to one line set; segments
// that cross the view's border are clipped and drawn one by one.
template <class P>
int CTqChart::_DrawPolyLine(CDC* dc, int count, P point) {
  if (!m_activeCoordinateSystem || count < 1) return 0;
  _CountPrimitives(count);
  CTqPolyLineSet set(dc);
  set.SetBigDataThreshold(500000);
  // The point function must run first, because it fills x and y for the view test.
  auto usable = [&](int i) {
    double x, y;
    return point(i, x, y) && InsideView(x, y, nullptr);
  };
  std::vector<POINT> run;
  int i = 0;
  while (i < count) {
    if (!usable(i)) {
      ++i;
      continue;
    }
    int last = i;
    while (last + 1 < count && last - i < 999 && usable(last + 1)) ++last;
    // A usable point with no usable successor makes no line by itself. This also ends the loop:
    // for 2500 usable points the runs are 0 to 999, 999 to 1998 and 1998 to 2499, and then point
    // 2499 stands alone and is passed over.
    if (last == i) {
      ++i;
      continue;
    }
    run.clear();
    for (int k = i; k <= last; ++k) {
      double x, y;
      point(k, x, y);
      int px, py;
      GetPixels(x, y, &px, &py);
      run.push_back(POINT{px, py});
    }
    set.AddPolyLine(run);
    // The next run begins with the last point of this one; without the shared point there would be
    // a gap between the runs.
    i = last;
  }
  set.Draw();
  set.Empty();

  // Second pass, for the segments the runs left out. An undefined point at either end breaks the
  // curve there. Two ends outside the view are not enough to drop a segment, since it may still
  // cross the view.
  for (int k = 0; k + 1 < count; ++k) {
    double x0, y0, x1, y1;
    if (!point(k, x0, y0) || !point(k + 1, x1, y1)) continue;
    // Both ends inside means that the segment is already part of a run; drawing it again would
    // stroke it twice.
    if (InsideView(x0, y0, nullptr) && InsideView(x1, y1, nullptr)) continue;
    if (!ClipLine(&x0, &y0, &x1, &y1)) continue;
    int px0, py0, px1, py1;
    GetPixels(x0, y0, &px0, &py0);
    GetPixels(x1, y1, &px1, &py1);
    if (px0 != px1 || py0 != py1) {
      dc->MoveTo(px0, py0);
      dc->LineTo(px1, py1);
    }
  }
  // The result is 0 on every path and tells nothing about what was drawn.
  return 0;
}

int CTqChart::DrawPolyLine(CDC* dc, const CTqPoint* points, int count, double undefined) {
  return _DrawPolyLine(dc, count, [&](int i, double& x, double& y) {
    x = points[i].x;
    y = points[i].y;
    return IsValidPoint(x, y, undefined) != 0;
  });
}

// The coordinates are widened to double for mapping, but the undefined test uses the array's own
// types, so a float y is compared with a float marker. The other overloads follow the same scheme.
int CTqChart::DrawPolyLine(CDC* dc, double* xs, float* ys, int count, double undefinedX, float undefinedY) {
  return _DrawPolyLine(dc, count, [&](int i, double& x, double& y) {
    x = xs[i];
    y = ys[i];
    return IsValidPoint(xs[i], ys[i], undefinedX, undefinedY) != 0;
  });
}

int CTqChart::DrawPolyLine(CDC* dc, float* xs, float* ys, int count, float undefined) {
  return _DrawPolyLine(dc, count, [&](int i, double& x, double& y) {
    x = xs[i];
    y = ys[i];
    return IsValidPoint(xs[i], ys[i], undefined) != 0;
  });
}

int CTqChart::DrawPolyLine(CDC* dc, double* xs, double* ys, int count, double undefined) {
  return _DrawPolyLine(dc, count, [&](int i, double& x, double& y) {
    x = xs[i];
    y = ys[i];
    return IsValidPoint(xs[i], ys[i], undefined) != 0;
  });
}

// ---- Polygons ----

int CTqChart::DrawPolygon(CDC* dc, POINT* points, int count, int clip) {
  if (!m_activeCoordinateSystem || count < 3) return 0;
  _CountPrimitives(count);
  if (!clip) {
    dc->Polygon(points, count);
    return 1;
  }
  std::vector<CTqPoint> in;
  in.reserve(count);
  for (int i = 0; i < count; ++i) in.emplace_back(points[i].x, points[i].y);
  std::vector<CTqPoint> out;
  // ClipPolygon tests bounding boxes first, so it can succeed and still leave no points. Fewer
  // than three make no area.
  if (!ClipPolygon(in.data(), count, out, _PixelArea()) || out.size() < 3) return 0;
  std::vector<POINT> pixels;
  pixels.reserve(out.size());
  for (const CTqPoint& p : out) pixels.push_back(POINT{static_cast<LONG>(p.x), static_cast<LONG>(p.y)});
  dc->Polygon(pixels.data(), static_cast<int>(pixels.size()));
  return 1;
}

// Clips in world coordinates against the view and then maps the corners that remain. `draw` points
// either at the caller's array or at `clipped`, so `clipped` must live until the mapping is done.
int CTqChart::DrawPolygon(CDC* dc, const CTqPoint* points, int count, int clip) {
  if (!m_activeCoordinateSystem || count < 3) return 0;
  _CountPrimitives(count);
  std::vector<CTqPoint> clipped;
  const CTqPoint* draw = points;
  size_t n = static_cast<size_t>(count);
  if (clip) {
    if (!ClipPolygon(points, count, clipped) || clipped.size() < 3) return 0;
    draw = clipped.data();
    n = clipped.size();
  }
  std::vector<POINT> pixels(n);
  for (size_t i = 0; i < n; ++i) GetPixels(draw[i].x, draw[i].y, &pixels[i].x, &pixels[i].y);
  dc->Polygon(pixels.data(), static_cast<int>(n));
  return 1;
}

int CTqChart::DrawPolygon(CDC* dc, const CTqPolygon* polygon, int clip) {
  std::vector<CTqPoint> points;
  points.reserve(polygon->GetCount());
  for (LONG i = 0; i < polygon->GetCount(); ++i) points.push_back((*polygon)[i]);
  return DrawPolygon(dc, points.data(), static_cast<int>(points.size()), clip);
}

// Turns the polygon about its own origin and then moves that origin to (x, y). If the converted
// angle is a quarter turn, the origin is (1, 1) and the target is (10, 20), the vertex (2, 1)
// becomes the offset (1, 0), is turned to (0, 1) and lands on (10, 21).
int CTqChart::DrawPolygon(CDC* dc, double x, double y, double angle, const CTqPolygon& polygon, int clip) {
  const CTqPoint origin = polygon.GetOrigin();
  const double a = ConvertAngle(angle);
  const double c = std::cos(a);
  const double s = std::sin(a);
  std::vector<CTqPoint> placed;
  placed.reserve(polygon.GetCount());
  for (LONG i = 0; i < polygon.GetCount(); ++i) {
    const double vx = polygon[i].x - origin.x;
    const double vy = polygon[i].y - origin.y;
    placed.emplace_back(vx * c - vy * s + x, vy * c + vx * s + y);
  }
  return DrawPolygon(dc, placed.data(), static_cast<int>(placed.size()), clip);
}

// ---- Rectangles ----

int CTqChart::DrawRectangle(CDC* dc, int x0, int y0, int x1, int y1, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !ClipToView(&x0, &y0, &x1, &y1)) return 0;
  dc->Rectangle(x0, y0, x1, y1);
  return 1;
}

// With clip the corners are clamped to the view, so the outline then runs along the view's border
// where the rectangle was cut. With clip they must be ordered, x0 <= x1 and y0 <= y1, or nothing
// is drawn.
int CTqChart::DrawRectangle(CDC* dc, double x0, double y0, double x1, double y1, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !ClipToView(&x0, &y0, &x1, &y1)) return 0;
  int px0, py0, px1, py1;
  GetPixels(x0, y0, &px0, &py0);
  GetPixels(x1, y1, &px1, &py1);
  // World y grows upwards and pixel rows downwards, so the mapped y1 is the top and the mapped y0
  // the bottom.
  dc->Rectangle(px0, py1, px1, py0);
  return 1;
}

int CTqChart::DrawRectangle(CDC* dc, double x, double y, int width, int height, ERectangleDirection direction,
                            int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  // Only the anchor is tested. The rectangle has a fixed pixel size and may reach beyond the view
  // when its anchor lies near the border.
  if (clip && !InsideView(x, y, nullptr)) return 0;
  int px, py;
  GetPixels(x, y, &px, &py);
  // The values 0 to 3 put the rectangle to the lower right, lower left, upper left and upper right
  // of the anchor, and 4 centres it. With the anchor at (100, 50) and a size of 20 by 10, 4 gives
  // (90, 45) to (110, 55). Other values draw nothing but still return 1.
  switch (static_cast<int>(direction)) {
    case 0:
      dc->Rectangle(px, py, px + width, py + height);
      break;
    case 1:
      dc->Rectangle(px, py, px - width, py + height);
      break;
    case 2:
      dc->Rectangle(px, py, px - width, py - height);
      break;
    case 3:
      dc->Rectangle(px, py, px + width, py - height);
      break;
    case 4:
      dc->Rectangle(Round(px - width * 0.5), Round(py - height * 0.5), Round(px + width * 0.5),
                    Round(py + height * 0.5));
      break;
    default:
      break;
  }
  return 1;
}

// Fills with the given brush and draws no outline. FillRect leaves out the right column and the
// bottom row, so rectangles that share an edge do not overlap.
int CTqChart::DrawFilledRectangle(CDC* dc, int x0, int y0, int x1, int y1, CBrush* brush, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !ClipToView(&x0, &y0, &x1, &y1)) return 0;
  const RECT rect{x0, y0, x1, y1};
  dc->FillRect(&rect, brush);
  return 1;
}

int CTqChart::DrawFilledRectangle(CDC* dc, double x0, double y0, double x1, double y1, CBrush* brush,
                                  int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !ClipToView(&x0, &y0, &x1, &y1)) return 0;
  int px0, py0, px1, py1;
  GetPixels(x0, y0, &px0, &py0);
  GetPixels(x1, y1, &px1, &py1);
  const RECT rect{px0, py1, px1, py0};
  dc->FillRect(&rect, brush);
  return 1;
}

// ---- Smart lines ----

int CTqChart::DrawSmartLine1(CDC* dc, double x0, double y0, double x1, double y1, int clip) {
  if (!m_activeCoordinateSystem) return 0;  // nothing to map the halving tests through
  return _DrawSmartLine1(dc, x0, y0, x1, y1, clip, 0);
}

// Halves the segment until the mapped midpoint lies within the tolerance of
// the pixel midpoint. The halving also ends where the segment's ends are
// neighbouring pixels, or at a fixed depth, so a tolerance below 0 or a
// mapping that jumps cannot recurse without end.
int CTqChart::_DrawSmartLine1(CDC* dc, double x0, double y0, double x1, double y1, int clip, int depth) {
  // The midpoint is halved in world coordinates and then mapped, to be compared with the middle of
  // the two mapped ends. If the ends map to (0, 0) and (100, 0) and the midpoint to (50, 10), the
  // distance is 10 and a tolerance of 1 makes the segment split.
  const double mx = (x0 + x1) / 2;
  const double my = (y0 + y1) / 2;
  int sx, sy, ex, ey, px, py;
  GetPixels(x0, y0, &sx, &sy);
  GetPixels(x1, y1, &ex, &ey);
  GetPixels(mx, my, &px, &py);
  const int dx = (sx + ex) / 2 - px;
  const int dy = (sy + ey) / 2 - py;
  // Halving gains nothing once the ends are neighbouring pixels.
  const bool adjacent = std::abs(ex - sx) + std::abs(ey - sy) <= 1;
  if (std::abs(dx) + std::abs(dy) <= m_smartDrawMaxPixelDist || adjacent || depth >= kMaxSubdivisionDepth) {
    DrawLine(dc, x0, y0, x1, y1, clip);
    return 1;
  }
  // Both halves use the same midpoint, so the pieces join without a gap. The result is 0 after a
  // split and 1 when one straight line was enough.
  _DrawSmartLine1(dc, x0, y0, mx, my, clip, depth + 1);
  _DrawSmartLine1(dc, mx, my, x1, y1, clip, depth + 1);
  return 0;
}

// Draws a fixed number of equal steps in world coordinates, without testing the curvature. With a
// segment count of 0 or less nothing is drawn and the result is 0; otherwise it is 1 as soon as
// one piece gets past DrawLine.
int CTqChart::DrawSmartLine2(CDC* dc, double x0, double y0, double x1, double y1, int clip) {
  const int n = m_smartDrawNoSegments;
  int result = 0;
  double px = x0;
  double py = y0;
  for (int i = 1; i <= n; ++i) {
    // Each point is computed from the start of the line and not from the point before, so rounding
    // errors do not add up along the line.
    const double qx = x0 + i * (x1 - x0) / n;
    const double qy = y0 + i * (y1 - y0) / n;
    if (DrawLine(dc, px, py, qx, qy, clip)) result = 1;
    px = qx;
    py = qy;
  }
  return result;
}

// ---- Bezier segments ----

int CTqChart::DrawBezierSegment(CDC* dc, const STqPoint* points, int) {
  if (!m_activeCoordinateSystem) return 1;
  _CountPrimitives(1);
  POINT pixels[4];
  for (int i = 0; i < 4; ++i) GetPixels(points[i].x, points[i].y, &pixels[i].x, &pixels[i].y);
  if (pixels[0].x != pixels[3].x || pixels[0].y != pixels[3].y) dc->PolyBezier(pixels, 4);
  return 1;
}

int CTqChart::DrawBezierSegmentExtended(CDC* dc, const STqPoint* points, int) {
  if (!m_activeCoordinateSystem) return 1;
  _CountPrimitives(1);
  POINT pixels[4];
  for (int i = 0; i < 4; ++i) GetPixels(points[i].x, points[i].y, &pixels[i].x, &pixels[i].y);
  if (pixels[0].x != pixels[3].x || pixels[0].y != pixels[3].y) {
    dc->PolyBezier(pixels, 4);
    // The same four points in reverse order describe the same curve, so this retraces it from its
    // end to its start.
    const POINT back[4] = {pixels[3], pixels[2], pixels[1], pixels[0]};
    dc->PolyBezier(back, 4);
  }
  return 1;
}

// ---- Arrows ----

namespace {
// The barb ends of an arrow from (x0, y0) with the shaft (dx, dy): at `base`
// of the shaft, displaced sideways by `halfWidth` of its length.
void BarbPoints(double x0, double y0, double dx, double dy, double base, double halfWidth, POINT& b1,
                POINT& b2) {
  // (-dy, dx) is the shaft turned by a quarter, so the head grows with the shaft. For a shaft of
  // (100, 0) from (0, 0), a base of 0.8 and a half width of 0.1, the barbs end at (80, 10) and
  // (80, -10).
  b1 = POINT{Round(x0 + base * dx - halfWidth * dy), Round(y0 + base * dy + halfWidth * dx)};
  b2 = POINT{Round(x0 + base * dx + halfWidth * dy), Round(y0 + base * dy - halfWidth * dx)};
}
}  // namespace

// The head is computed from the full shaft, not from its clipped part, and each barb is clipped by
// itself. If the shaft is clipped away, the head is left out too.
int CTqChart::DrawArrow(CDC* dc, int x0, int y0, int x1, int y1, int clip) {
  if (!DrawLine(dc, x0, y0, x1, y1, clip)) return 0;
  POINT b1, b2;
  BarbPoints(x0, y0, x1 - x0, y1 - y0, m_arrowHeadBase, m_arrowHeadHalfWidth, b1, b2);
  DrawLineExtended(dc, x1, y1, static_cast<int>(b1.x), static_cast<int>(b1.y), clip);
  DrawLineExtended(dc, x1, y1, static_cast<int>(b2.x), static_cast<int>(b2.y), clip);
  return 1;
}

namespace {
// The shaft of an arrow given in world coordinates, drawn in pixels, with its
// tip and the barb points of its head from the unrounded pixel positions;
// false when the shaft is not drawn.
bool DrawWorldShaft(CTqChart* chart, CDC* dc, double x0, double y0, double x1, double y1, int clip,
                    double base, double halfWidth, POINT& tip, POINT& b1, POINT& b2) {
  int px0, py0, px1, py1;
  chart->GetPixels(x0, y0, &px0, &py0);
  chart->GetPixels(x1, y1, &px1, &py1);
  // The barbs are rounded only once, from these exact positions. Taking them from the rounded
  // pixels would add the rounding of the shaft's ends, which shows most on short arrows. tip, b1
  // and b2 are set only when the result is true.
  double ex0, ey0, ex1, ey1;
  chart->GetPixels(x0, y0, &ex0, &ey0);
  chart->GetPixels(x1, y1, &ex1, &ey1);
  if (!chart->DrawLine(dc, px0, py0, px1, py1, clip)) return false;
  tip = POINT{px1, py1};
  BarbPoints(ex0, ey0, ex1 - ex0, ey1 - ey0, base, halfWidth, b1, b2);
  return true;
}
}  // namespace

int CTqChart::DrawArrow(CDC* dc, double x0, double y0, double x1, double y1, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  POINT tip, b1, b2;
  if (!DrawWorldShaft(this, dc, x0, y0, x1, y1, clip, m_arrowHeadBase, m_arrowHeadHalfWidth, tip, b1, b2))
    return 0;
  // The casts choose the pixel overload: four LONG arguments would convert equally well to int and
  // to double, and the call would be ambiguous.
  DrawLineExtended(dc, static_cast<int>(tip.x), static_cast<int>(tip.y), static_cast<int>(b1.x),
                   static_cast<int>(b1.y), clip);
  DrawLineExtended(dc, static_cast<int>(tip.x), static_cast<int>(tip.y), static_cast<int>(b2.x),
                   static_cast<int>(b2.y), clip);
  return 1;
}

namespace {
// The head of a cropped arrow: a triangle filled black, with the caller's pen.
void DrawArrowHead(CTqChart* chart, CDC* dc, POINT b1, POINT b2, POINT tip, int clip) {
  CBrush black;
  black.CreateSolidBrush(RGB(0, 0, 0));
  CBrush* previous = dc->SelectObject(&black);
  POINT head[3] = {b1, b2, tip};
  chart->DrawPolygon(dc, head, 3, clip);
  // The brush must be out of the DC before it is deleted, and the caller gets its own brush back.
  dc->SelectObject(previous);
  black.DeleteObject();
}
}  // namespace

int CTqChart::DrawCroppedArrow(CDC* dc, int x0, int y0, int x1, int y1, int clip) {
  if (!DrawLine(dc, x0, y0, x1, y1, clip)) return 0;
  POINT b1, b2;
  BarbPoints(x0, y0, x1 - x0, y1 - y0, m_arrowHeadBase, m_arrowHeadHalfWidth, b1, b2);
  DrawArrowHead(this, dc, b1, b2, POINT{x1, y1}, clip);
  return 1;
}

int CTqChart::DrawCroppedArrow(CDC* dc, double x0, double y0, double x1, double y1, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  POINT tip, b1, b2;
  if (!DrawWorldShaft(this, dc, x0, y0, x1, y1, clip, m_arrowHeadBase, m_arrowHeadHalfWidth, tip, b1, b2))
    return 0;
  DrawArrowHead(this, dc, b1, b2, tip, clip);
  return 1;
}

// (x, y) is the middle of the arrow, and only this point is tested against the view. The shape is
// turned and scaled in millimetres on the device, so different axis scales do not distort it.
int CTqChart::DrawDirectionArrow(CDC* dc, double x, double y, double angle, float lengthMm, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !InsideView(x, y, nullptr)) return 0;
  int px, py;
  GetPixels(x, y, &px, &py);
  const double a = ConvertAngle(angle);
  // For a length of 10 mm, half is 5: the shaft runs from -5 to 3.6 with a width of 1.2, and the
  // head from 3.6 to 5 with a width of 2.8. A length below 1.4 would put the base of the head
  // behind the tail.
  const double half = lengthMm / 2.0;
  // Along the arrow (u) and across it (v), in millimetres.
  const double shape[7][2] = {{-half, 0.6}, {-half, -0.6},     {half - 1.4, -0.6}, {half - 1.4, -1.4},
                              {half, 0.0},  {half - 1.4, 1.4}, {half - 1.4, 0.6}};
  auto toPixels = [&](double mm) {
    // HiMetric units are hundredths of a millimetre, so 5 mm is passed as 500. The sign is put
    // back afterwards, which makes offsets of equal size round alike on both sides of the middle.
    const int pixels = HiMetric2DevPoints(dc, static_cast<int>(std::fabs(mm) * 100.0));
    return mm < 0 ? -pixels : pixels;
  };
  POINT points[7];
  for (int i = 0; i < 7; ++i) {
    const double r = std::hypot(shape[i][0], shape[i][1]);
    const double theta = std::atan2(shape[i][1], shape[i][0]) + a;
    // The y offset is subtracted because pixel rows grow downwards while angles turn
    // counter-clockwise.
    points[i] = POINT{px + toPixels(r * std::cos(theta)), py - toPixels(r * std::sin(theta))};
  }
  dc->Polygon(points, 7);
  return 1;
}

int CTqChart::DrawDirectionArrow(CDC* dc, int x, int y, double angle, float lengthMm, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  // Goes through world coordinates so that one overload does the work; that one also counts the
  // primitive and tests the view.
  GetWorldCoords(x, y, &wx, &wy);
  return DrawDirectionArrow(dc, wx, wy, angle, lengthMm, clip);
}

// ---- Arcs, chords, pies and ellipses ----

namespace {
enum class EArcKind { kArc, kChord, kPie };

// GDI uses start and end only as directions from the centre of the rectangle, so they need not lie
// on the ellipse.
void ArcCall(CDC* dc, EArcKind kind, const RECT& r, POINT start, POINT end) {
  switch (kind) {
    case EArcKind::kArc:
      dc->Arc(&r, start, end);
      break;
    case EArcKind::kChord:
      dc->Chord(&r, start, end);
      break;
    case EArcKind::kPie:
      dc->Pie(&r, start, end);
      break;
  }
}
}  // namespace

// With clip the GDI call is clipped to the pixel area; visible or not, the
// result is 1 with an active coordinate system.
#define TQ_ARC_FAMILY(Name, Kind)                                                                      \
  int CTqChart::Name(CDC* dc, const CRect& rect, const CPoint& start, const CPoint& end, int clip) {   \
    if (!m_activeCoordinateSystem) return 0;                                                           \
    _CountPrimitives(1);                                                                               \
    if (clip) SetClippingToView(dc, 0, 0);                                                             \
    ArcCall(dc, Kind, rect, start, end);                                                               \
    if (clip) RestoreClipping(dc);                                                                     \
    return 1;                                                                                          \
  }                                                                                                    \
  int CTqChart::Name(CDC* dc, const CTqRectangle& rect, const CTqPoint& start, const CTqPoint& end,    \
                     int clip) {                                                                       \
    if (!m_activeCoordinateSystem) return 0;                                                           \
    int left, bottom, right, top;                                                                      \
    GetPixels(rect.x0, rect.y0, &left, &bottom);                                                       \
    GetPixels(rect.x1, rect.y1, &right, &top);                                                         \
    CPoint s, e;                                                                                       \
    GetPixels(start.x, start.y, &s.x, &s.y);                                                           \
    GetPixels(end.x, end.y, &e.x, &e.y);                                                               \
    return Name(dc, CRect(left, top, right, bottom), s, e, clip);                                      \
  }                                                                                                    \
  int CTqChart::Name(CDC* dc, double cx, double cy, double radius, double startAngle, double endAngle, \
                     int clip) {                                                                       \
    if (!m_activeCoordinateSystem) return 0;                                                           \
    ConvertAngleInterval(startAngle, endAngle);                                                        \
    const CTqRectangle r(cx - radius, cy - radius, cx + radius, cy + radius);                          \
    const CTqPoint s(cx + radius * std::cos(startAngle), cy + radius * std::sin(startAngle));          \
    const CTqPoint e(cx + radius * std::cos(endAngle), cy + radius * std::sin(endAngle));              \
    return Name(dc, r, s, e, clip);                                                                    \
  }

// Each use defines three overloads that call one another: centre and radius become a world
// rectangle with two points, which becomes pixels. Only the pixel form counts the primitive and
// sets the clipping, so both happen once. ConvertAngleInterval swaps the ends when the angle
// mapping reverses, which keeps the sweep on the intended side.
TQ_ARC_FAMILY(DrawArc, EArcKind::kArc)
TQ_ARC_FAMILY(DrawChord, EArcKind::kChord)
TQ_ARC_FAMILY(DrawPie, EArcKind::kPie)
#undef TQ_ARC_FAMILY

int CTqChart::DrawEllipse(CDC* dc, const CRect& rect, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip) SetClippingToView(dc, 0, 0);
  dc->Ellipse(&rect);
  if (clip) RestoreClipping(dc);
  return 1;
}

int CTqChart::DrawEllipse(CDC* dc, const CTqRectangle& rect, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  int left, top, right, bottom;
  GetPixels(rect.x0, rect.y0, &left, &top);
  GetPixels(rect.x1, rect.y1, &right, &bottom);
  return DrawEllipse(dc, CRect(left, top, right, bottom), clip);
}

int CTqChart::DrawEllipseSegment(CDC* dc, double rx, double ry, double cx, double cy, double a0, double a1,
                                 int clip) {
  if (!m_activeCoordinateSystem) return 0;
  // The active system is checked once here, and the recursion relies on it.
  return _DrawEllipseSegment(dc, rx, ry, cx, cy, a0, a1, clip, 0);
}

// Halves the angle interval until the arc's midpoint lies within 0.1 pixel of
// the chord's midpoint; bounded in depth like the smart line.
int CTqChart::_DrawEllipseSegment(CDC* dc, double rx, double ry, double cx, double cy, double a0, double a1,
                                  int clip, int depth) {
  auto at = [&](double degrees, double& x, double& y) {
    // Each angle goes through the current angle mapping, so halving takes place in the caller's
    // degrees and not in converted radians.
    const double a = ConvertAngle(degrees);
    x = cx + rx * std::cos(a);
    y = cy + ry * std::sin(a);
  };
  double sx, sy, ex, ey, mx, my;
  const double m = (a0 + a1) / 2;
  at(a0, sx, sy);
  at(a1, ex, ey);
  at(m, mx, my);
  // Unrounded pixel positions are needed here, because a tolerance of 0.1 could not be measured on
  // whole pixels.
  double pmx, pmy, pcx, pcy;
  GetPixels(mx, my, &pmx, &pmy);
  GetPixels((sx + ex) / 2, (sy + ey) / 2, &pcx, &pcy);
  // Both halves within a pixel: halving gains nothing.
  double psx, psy, pex, pey;
  GetPixels(sx, sy, &psx, &psy);
  GetPixels(ex, ey, &pex, &pey);
  // The way through the midpoint is measured, not the distance between the ends: for 0 to 360
  // degrees the ends coincide, and a test of the ends alone would stop at once and lose the
  // ellipse.
  const bool adjacent = std::fabs(pmx - psx) + std::fabs(pmy - psy) <= 1.0 &&
                        std::fabs(pex - pmx) + std::fabs(pey - pmy) <= 1.0;
  if (std::fabs(pmx - pcx) + std::fabs(pmy - pcy) <= 0.1 || adjacent || depth >= kMaxSubdivisionDepth) {
    // Two lines through the arc's midpoint follow the curve more closely than the single chord. A
    // full circle with a radius of 100 pixels ends up in 128 intervals of 2.8125 degrees, each
    // with its midpoint about 0.03 pixel off the chord.
    DrawLine(dc, sx, sy, mx, my, clip);
    DrawLine(dc, mx, my, ex, ey, clip);
    return 1;
  }
  _DrawEllipseSegment(dc, rx, ry, cx, cy, a0, m, clip, depth + 1);
  _DrawEllipseSegment(dc, rx, ry, cx, cy, m, a1, clip, depth + 1);
  return 0;
}

// Draws the ellipse as line pieces with the current pen and no filling, each piece clipped to the
// view by itself. The rectangle (0, 0) to (10, 4) gives the radii 5 and 2 and the centre (5, 2).
int CTqChart::DrawEllipseOutline(CDC* dc, const CTqRectangle& rect, int clip) {
  return DrawEllipseSegment(dc, (rect.x1 - rect.x0) / 2, (rect.y1 - rect.y0) / 2, (rect.x0 + rect.x1) / 2,
                            (rect.y0 + rect.y1) / 2, 0.0, 360.0, clip);
}

// The frame round the plot: the first rectangle outlined with the current pen
// through a hollow brush. The second rectangle is not used.
int CTqChart::DrawFrame(CDC* dc, const CRect& outer, const CRect&) {
  if (!dc) return 0;
  LOGBRUSH hollow{BS_NULL, 0, 0};
  CBrush brush;
  // Without the hollow brush, Rectangle would fill the inside with the DC's current brush and
  // cover the plot, so the frame is given up if the brush cannot be made.
  if (!brush.CreateBrushIndirect(&hollow)) return 0;
  CBrush* previous = dc->SelectObject(&brush);
  dc->Rectangle(&outer);
  dc->SelectObject(previous);
  brush.DeleteObject();
  return 1;
}
