// The angle of a text turned along a line, so that it reads upright.
#pragma once

#include <algorithm>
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

// The most a label along a line leans from the page's horizontal, in degrees.
// A text standing near vertical has no side a reader knows as up: a "6" turned
// 85 degrees reads as a "9" turned the other way. Leaning at most this far, it
// reads one way only.
constexpr double kTqMostLabelLean = 60.0;

// The upright angle (TqUprightTextAngle) of a label along a line whose world
// direction is degrees, held within kTqMostLabelLean of the page's horizontal.
// ratio is the chart's aspect ratio (screen y per screen x for one world unit
// each), through which the chart's text primitive maps a world angle to the
// device: the lean is held on the device, and the answer is a world angle
// again. Labels along flatter lines keep their line's angle.
inline double TqReadableLabelAngle(double degrees, double ratio) {
  const double upright = TqUprightTextAngle(degrees);
  if (!std::isfinite(upright)) return upright;
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  if (!(ratio > 0.0) || !std::isfinite(ratio) || ratio == 1.0)
    return std::clamp(upright, -kTqMostLabelLean, kTqMostLabelLean);
  const double device = std::atan2(std::sin(upright * kDegree) * ratio, std::cos(upright * kDegree)) / kDegree;
  if (std::fabs(device) <= kTqMostLabelLean) return upright;
  const double held = std::clamp(device, -kTqMostLabelLean, kTqMostLabelLean) * kDegree;
  return std::atan2(std::sin(held) / ratio, std::cos(held)) / kDegree;
}
