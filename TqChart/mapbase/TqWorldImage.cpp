/*
 * Keeps an image's world rectangle and rotation, and computes the bounds of a turned rectangle.
 */
#include "TqChart/mapbase/TqWorldImage.h"

#include <algorithm>
#include <cmath>

CTqWorldImage::CTqWorldImage() : m_worldCoords(0, 0, 10000, 10000), m_rotation(0.0) {}

CTqWorldImage::~CTqWorldImage() = default;

void CTqWorldImage::SetRotation(double angle, bool degrees) {
  if (degrees) angle = angle * M_PI / 180.0;
  m_rotation = angle;
  while (m_rotation > M_PI) m_rotation -= 2 * M_PI;
}

// With a quarter turn about (0,0), a rectangle from (0,0) to (2,1) becomes (-1,0) to (0,2).
// Turning back by inverse bounds the bounds, so oblique angles do not restore the original.
void CTqWorldImage::RotateRectangle(double cx, double cy, CTqRectangle& r, int inverse) const {
  const double s = inverse ? -std::sin(m_rotation) : std::sin(m_rotation);
  const double c = std::cos(m_rotation);
  const double xs[4] = {r.x0, r.x1, r.x1, r.x0};
  const double ys[4] = {r.y0, r.y0, r.y1, r.y1};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (int k = 0; k < 4; ++k) {
    const double x = cx + (xs[k] - cx) * c - (ys[k] - cy) * s;
    const double y = cy + (xs[k] - cx) * s + (ys[k] - cy) * c;
    // The first corner seeds the bounds.
    x0 = k ? std::min(x0, x) : x;
    x1 = k ? std::max(x1, x) : x;
    y0 = k ? std::min(y0, y) : y;
    y1 = k ? std::max(y1, y) : y;
  }
  r = CTqRectangle(x0, y0, x1, y1);
}
