// Point symbols, flags and thinned point sets of the chart. A symbol's size
// is its half-size c in pixels (millimetre forms convert first); pixel
// positions go through world coordinates, so a pixel form clips to the view.
#include <cmath>

#include "TqChart.h"
#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqPointSetStyle.h"
#include "TqChartRounding.h"
#include "TqCoordinateSystem.h"
#include "platform/gdi/DC.h"

using tq_primitives::Round;

int CTqChart::_MmToPixels(CDC* dc, float sizeMm) const {
  if (!m_activeCoordinateSystem) return 0;
  return HiMetric2DevPoints(dc, static_cast<int>(sizeMm * 100.0));
}

// Goes from pixels to world coordinates, and the world form turns them back, because the clip test
// works on world values. The float size selects the millimetre overload; an int in its place would
// pick the pixel-size overload and change the unit without any error.
int CTqChart::DrawPoint(CDC* dc, int x, int y, float sizeMm, EPointType type, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  return DrawPoint(dc, wx, wy, sizeMm, type, clip);
}

int CTqChart::DrawPoint(CDC* dc, int x, int y, int sizePixels, EPointType type, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  return DrawPoint(dc, wx, wy, sizePixels, type, clip);
}

// Needs no guard of its own: without a coordinate system the size becomes 0 and the pixel-size
// form returns 0.
int CTqChart::DrawPoint(CDC* dc, double x, double y, float sizeMm, double angle, EPointType type, int clip) {
  return DrawPoint(dc, x, y, _MmToPixels(dc, sizeMm), angle, type, clip);
}

int CTqChart::DrawPoint(CDC* dc, double x, double y, float sizeMm, EPointType type, int clip) {
  return DrawPoint(dc, x, y, _MmToPixels(dc, sizeMm), type, clip);
}

// Clipping tests the centre alone, so a symbol is drawn whole or not at all, and one near the edge
// can reach past the view. The primitive is counted before that test. The result is 0 without a
// coordinate system or when clipped, otherwise 1, even for a type that has no case.
int CTqChart::DrawPoint(CDC* dc, double x, double y, int c, EPointType type, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !InsideView(x, y, nullptr)) return 0;
  int px, py;
  GetPixels(x, y, &px, &py);
  auto stroke = [dc](int x0, int y0, int x1, int y1) {
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
  };
  auto polygon = [dc](std::initializer_list<POINT> points) {
    dc->Polygon(points.begin(), static_cast<int>(points.size()));
  };
  switch (type) {
    case E_CROSS:
      // LineTo leaves out its end pixel, so each arm starts at its tip and aims one pixel past the
      // centre. With px = py = 10 and c = 3 the first arm runs from (7, 7) towards (11, 11) and
      // paints 7 to 10.
      stroke(px - c, py - c, px + 1, py + 1);
      stroke(px - c, py + c, px + 1, py - 1);
      stroke(px + c, py + c, px - 1, py - 1);
      stroke(px + c, py - c, px - 1, py + 1);
      break;
    case E_PLUS:
      stroke(px, py - c, px, py + 1);
      stroke(px - c, py, px + 1, py);
      stroke(px, py + c, px, py - 1);
      stroke(px + c, py, px - 1, py);
      break;
    case E_SQUARE:
      dc->Rectangle(px - c, py - c, px + c, py + c);
      break;
    case E_VERT_RECTANGLE:
      // Sides of 1.4c and 2.8c give an area of 3.92c squared, close to the 4c squared of the
      // square. The diamond, with both diagonals 2.8c, has the same area.
      dc->Rectangle(Round(px - 0.7 * c), Round(py - 1.4 * c), Round(px + 0.7 * c), Round(py + 1.4 * c));
      break;
    case E_HORIZ_RECTANGLE:
      dc->Rectangle(Round(px - 1.4 * c), Round(py - 0.7 * c), Round(px + 1.4 * c), Round(py + 0.7 * c));
      break;
    case E_DIAMOND:
      polygon({{Round(px - 1.4 * c), py},
               {px, Round(py - 1.4 * c)},
               {Round(px + 1.4 * c), py},
               {px, Round(py + 1.4 * c)}});
      break;
    case E_CIRCLE:
      dc->Ellipse(px - c, py - c, px + c, py + c);
      break;
    case E_UP_TRIANGLE:
      // An equilateral triangle of side 2c with its centroid on the point: the apex is 2/sqrt(3) =
      // 1.155 times c away, the base 1/sqrt(3) = 0.577 times c. Screen y grows downwards, so the
      // minus sign puts the apex on top.
      polygon(
          {{px, Round(py - 1.155 * c)}, {px + c, Round(py + 0.577 * c)}, {px - c, Round(py + 0.577 * c)}});
      break;
    case E_DOWN_TRIANGLE:
      polygon(
          {{px, Round(py + 1.155 * c)}, {px - c, Round(py - 0.577 * c)}, {px + c, Round(py - 0.577 * c)}});
      break;
    case E_DOT:
      // Paints one pixel whatever c is, because LineTo stops before px + 1.
      stroke(px, py, px + 1, py);
      break;
    case E_TRAPEZOID:
      polygon({{Round(px - 1.4 * c), Round(py - 0.7 * c)},
               {Round(px + 1.4 * c), Round(py - 0.7 * c)},
               {Round(px + 0.7 * c), Round(py + 0.7 * c)},
               {Round(px - 0.7 * c), Round(py + 0.7 * c)}});
      break;
    default:
      break;
  }
  return 1;
}

// Same guard, count and centre clip as the unrotated form, but the corners are built from polar
// angles and radii, to which the rotation is simply added.
int CTqChart::DrawPoint(CDC* dc, double x, double y, int c, double angle, EPointType type, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !InsideView(x, y, nullptr)) return 0;
  int px, py;
  GetPixels(x, y, &px, &py);
  // This value goes straight into cos and sin, so it has to be in radians.
  const double a = ConvertAngle(angle);
  constexpr double kPi = tq_primitives::kPi;
  // The vertex at polar angle theta (radians, counter-clockwise on screen) and radius r.
  auto vertex = [&](double theta, double r) {
    return POINT{Round(px + r * std::cos(theta)), Round(py - r * std::sin(theta))};
  };
  auto polygon = [&](std::initializer_list<double> angles, double r) {
    std::vector<POINT> points;
    // The angles must follow the outline in order, otherwise the edges of the polygon cross.
    for (double theta : angles) points.push_back(vertex(a + theta, r));
    dc->Polygon(points.data(), static_cast<int>(points.size()));
  };
  // A stroke from one vertex to the opposite one and back.
  auto stroke = [&](double theta, double r) {
    const POINT from = vertex(a + theta, r);
    const POINT to = vertex(a + theta + kPi, r);
    dc->MoveTo(from.x, from.y);
    dc->LineTo(to.x, to.y);
    // The way back paints the pixel at the far end, which the first LineTo leaves out.
    dc->LineTo(from.x, from.y);
  };
  switch (type) {
    case E_CROSS:
      // 1.4c at 45 degrees is 0.99c along each axis, so with a = 0 the tips lie about where the
      // unrotated cross has them.
      stroke(kPi / 4, 1.4 * c);
      stroke(3 * kPi / 4, 1.4 * c);
      break;
    case E_PLUS:
      stroke(0.0, c);
      stroke(kPi / 2, c);
      break;
    case E_SQUARE:
      polygon({kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4}, 1.4 * c);
      break;
    case E_VERT_RECTANGLE:
      // At 60 degrees a radius of 1.6c gives half-sides of 0.8c and 1.39c, near the 0.7c and 1.4c
      // of the unrotated form. The horizontal rectangle uses 30 degrees, which swaps the two.
      polygon({kPi / 3, 2 * kPi / 3, 4 * kPi / 3, 5 * kPi / 3}, 1.6 * c);
      break;
    case E_HORIZ_RECTANGLE:
      polygon({kPi / 6, 5 * kPi / 6, 7 * kPi / 6, 11 * kPi / 6}, 1.6 * c);
      break;
    case E_DIAMOND:
      polygon({0.0, kPi / 2, kPi, 3 * kPi / 2}, 1.4 * c);
      break;
    case E_CIRCLE:
      dc->Ellipse(px - c, py - c, px + c, py + c);
      break;
    case E_UP_TRIANGLE:
      polygon({kPi / 2, 7 * kPi / 6, 11 * kPi / 6}, 1.155 * c);
      break;
    case E_DOWN_TRIANGLE:
      polygon({kPi / 6, 5 * kPi / 6, 3 * kPi / 2}, 1.155 * c);
      break;
    case E_DOT:
      dc->MoveTo(px, py);
      dc->LineTo(px + 1, py);
      break;
    case E_TRAPEZOID: {
      // The corners lie at two different radii, so the polygon helper does not fit. 1.565c at
      // 0.4635 radians gives (1.4c, 0.7c), and 0.99c at 45 degrees below the axis gives (0.7c,
      // 0.7c), the corners of the unrotated trapezoid.
      const POINT points[4] = {vertex(a + 2.6780789833880205, 1.565 * c),
                               vertex(a + 0.46351367020177275, 1.565 * c), vertex(a + 7 * kPi / 4, 0.99 * c),
                               vertex(a + 5 * kPi / 4, 0.99 * c)};
      dc->Polygon(points, 4);
      break;
    }
    default:
      break;
  }
  return 1;
}

int CTqChart::DrawFlag(CDC* dc, int x, int y, float sizeMm, CTqFlagPresentation::EFlagType type, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  return DrawFlag(dc, wx, wy, sizeMm, type, clip);
}

int CTqChart::DrawFlag(CDC* dc, double x, double y, float sizeMm, CTqFlagPresentation::EFlagType type,
                       int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !InsideView(x, y, nullptr)) return 0;
  const int t = static_cast<int>(type);
  // Comes after counting and clipping, so a type outside 1 to 8 still counts as a primitive and
  // returns 1, but draws nothing.
  if (t < 1 || t > 8) return 1;
  int px, py;
  GetPixels(x, y, &px, &py);
  const double e = _MmToPixels(dc, sizeMm);
  const double h = e * 0.5;
  const double q = e * 0.75;
  // Odd types fly to the right, even ones to the left.
  const double w = (t % 2) ? h : -h;
  // The given point is the foot of the pole, which rises by the full size; the cloth hangs on its
  // upper half and is half the size wide.
  dc->MoveTo(px, py);
  dc->LineTo(px, Round(py - e));
  // The two pole corners come first, lower then upper. The switch goes on from the upper one,
  // which keeps the outline from crossing itself.
  std::vector<POINT> cloth = {{px, Round(py - h)}, {px, Round(py - e)}};
  // Types pair up by shape: 1 and 2 give 1, 3 and 4 give 2, 5 and 6 give 3, 7 and 8 give 4.
  switch ((t + 1) / 2) {
    case 1:  // square
      cloth.push_back({Round(px + w), Round(py - e)});
      cloth.push_back({Round(px + w), Round(py - h)});
      break;
    case 2:  // pennant, tip at three quarters of the height
      cloth.push_back({Round(px + w), Round(py - q)});
      break;
    case 3:  // triangle, horizontal edge at the top
      cloth.push_back({Round(px + w), Round(py - e)});
      break;
    default:  // triangle, horizontal edge at half height
      cloth.push_back({Round(px + w), Round(py - h)});
      break;
  }
  dc->Polygon(cloth.data(), static_cast<int>(cloth.size()));
  return 1;
}

// At most one symbol per spacing interval along the screen's x axis, counted
// from the view's left edge plus the offset; the points are expected in
// increasing screen x.
template <class P>
int CTqChart::_DrawPointSet(CDC* dc, int count, const CTqPointSetStyle* style, P point, bool doubleArrays) {
  if (!style) return 0;
  const float sizeMm = style->presentation ? style->presentation->GetSizeIn_mm() : 0.0f;
  const EPointType type = style->presentation ? style->presentation->GetPointType() : E_CROSS;
  int spacing = 0;
  int offset = 0;
  if (m_activeCoordinateSystem) {
    // Adding 0.5 rounds to the nearest hundredth of a millimetre, where _MmToPixels truncates.
    // Without a coordinate system both values stay 0, and the unthinned loop below then gets 0
    // from each DrawPoint.
    spacing = HiMetric2DevPoints(dc, static_cast<int>(style->spacing * 100.0 + 0.5));
    offset = HiMetric2DevPoints(dc, static_cast<int>(style->offset * 100.0 + 0.5));
  }
  int result = 0;
  // Draws every valid point. A small spacing that comes to 0 pixels also ends here, which keeps
  // zero out of the modulo and out of advanceFromGrid, whose loop would not end.
  if (spacing <= 0) {
    for (int i = 0; i < count; ++i) {
      double x, y;
      if (point(i, x, y) && DrawPoint(dc, x, y, sizeMm, type, 1)) result = 1;
    }
    return result;
  }
  while (offset > spacing) offset -= spacing;
  int refX, refY;
  GetPixels(m_view.x0, m_view.y0, &refX, &refY);
  int next = offset;
  int k = 0;
  // Moves next to the first grid position beyond d; k is kept between calls, so the search goes on
  // from the last interval. With spacing 10, offset 3 and a first symbol at d = 14, k is 1 and
  // next starts at 13, then steps to 23.
  auto advanceFromGrid = [&](int d) {
    next = offset + k * spacing;
    while (next <= d) {
      ++k;
      next += spacing;
    }
  };
  for (int i = 0; i < count; ++i) {
    double x, y;
    // Points outside the view are dropped before the spacing test, so they use up no interval.
    if (!point(i, x, y) || !InsideView(x, y, nullptr)) continue;
    int px, py;
    GetPixels(x, y, &px, &py);
    const int d = px - refX;
    // next is the smallest distance from the left edge at which a symbol may appear. It moves only
    // after a symbol was drawn, so a failed one leaves the interval open.
    if (d < next || !DrawPoint(dc, x, y, sizeMm, type, 1)) continue;
    result = 1;
    ++k;
    if (doubleArrays) {
      // Steps from the multiple of spacing at or below d, not from the grid: with spacing 10 and
      // offset 3, d = 12 gives 23, where advanceFromGrid would give 13. A negative offset can
      // leave next at or below d, as offset -5 and d = 17 give 15; the grid search then takes
      // over.
      next = d - (d % spacing) + spacing + offset;
      if (next <= d) advanceFromGrid(d);
    } else {
      advanceFromGrid(d);
    }
  }
  return result;
}

// The callback widens each pair to double but tests the raw array values against the undefined
// markers. A pair that fails the test is skipped and leaves a gap, without ending the set.
int CTqChart::DrawPointSet(CDC* dc, double* xs, float* ys, int count, const CTqPointSetStyle* style,
                           double undefinedX, float undefinedY) {
  return _DrawPointSet(
      dc, count, style,
      [&](int i, double& x, double& y) {
        x = xs[i];
        y = ys[i];
        return IsValidPoint(xs[i], ys[i], undefinedX, undefinedY) != 0;
      },
      false);
}

int CTqChart::DrawPointSet(CDC* dc, float* xs, float* ys, int count, const CTqPointSetStyle* style,
                           float undefined) {
  return _DrawPointSet(
      dc, count, style,
      [&](int i, double& x, double& y) {
        x = xs[i];
        y = ys[i];
        return IsValidPoint(xs[i], ys[i], undefined) != 0;
      },
      false);
}

// The only form that passes true for doubleArrays, so its thinning can keep other points than the
// float forms do for the same data.
int CTqChart::DrawPointSet(CDC* dc, double* xs, double* ys, int count, const CTqPointSetStyle* style,
                           double undefined) {
  return _DrawPointSet(
      dc, count, style,
      [&](int i, double& x, double& y) {
        x = xs[i];
        y = ys[i];
        return IsValidPoint(xs[i], ys[i], undefined) != 0;
      },
      true);
}

// Extents of the unrotated symbol in units of c with y upwards, so the up triangle reaches from
// -0.577 to 1.155. Multiply by c for pixels: with c = 10 the vertical rectangle is 14 wide and 28
// high. These factors must follow those in DrawPoint. A dot has no extent, as its size does not
// depend on c.
CTqRectangle CTqChart::GetPointBoundingRect(CTqChartDef::EPointType type) const {
  switch (type) {
    case E_CROSS:
    case E_PLUS:
    case E_SQUARE:
    case E_CIRCLE:
      return CTqRectangle(-1, -1, 1, 1);
    case E_VERT_RECTANGLE:
      return CTqRectangle(-0.7, -1.4, 0.7, 1.4);
    case E_HORIZ_RECTANGLE:
    case E_TRAPEZOID:
      return CTqRectangle(-1.4, -0.7, 1.4, 0.7);
    case E_DIAMOND:
      return CTqRectangle(-1.4, -1.4, 1.4, 1.4);
    case E_UP_TRIANGLE:
      return CTqRectangle(-1, -0.577, 1, 1.155);
    case E_DOWN_TRIANGLE:
      return CTqRectangle(-1, -1.155, 1, 0.577);
    case E_DOT:
      return CTqRectangle(0, 0, 0, 0);
    default:
      return CTqRectangle();
  }
}
