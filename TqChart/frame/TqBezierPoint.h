// STqPoint: a Bezier control point in world units.
#pragma once

struct STqPoint {
  double x;
  double y;
};
