// The angle of a text turned along a line, so that it reads upright.
#pragma once

#include <cmath>

// The direction (degrees, counter-clockwise) folded into [-90, 90]: a line
// has two directions, and the text takes the one that never reads upside
// down. The chart's text primitive keeps the side of the vertical an angle
// lies on when it maps it to the device, so the text is upright there too.
// An angle that is not finite is returned as it is.
inline double TqUprightTextAngle(double degrees) {
  if (!std::isfinite(degrees)) return degrees;
  double a = std::fmod(degrees, 360.0);
  if (a > 180.0)
    a -= 360.0;
  else if (a <= -180.0)
    a += 360.0;
  if (a > 90.0)
    a -= 180.0;
  else if (a < -90.0)
    a += 180.0;
  return a;
}
