// Values inside one grid cell from its four corner values.
//
// Corners are passed counter-clockwise from the lower left: c0 at (j, k), c1 at
// (j + 1, k), c2 at (j + 1, k + 1), c3 at (j, k + 1); s runs from c0 towards c1
// and t from c0 towards c3, both normally in [0, 1].
//
// InterpolateCellValue takes a missing-corner code: bit 0 for c0, bit 1 for
// c1, bit 2 for c3 and bit 3 for c2 (note: bit 2 is the upper-left corner)
// when that corner equals the delete value, plus 16 for smooth edges. It
// interpolates between the valid corners only and answers the delete value in
// the part of the cell nearest the missing corners: a half-cell staircase, or
// diagonal cuts with smooth edges, so that shading and isolines end half way
// between a valid and a missing value. The bounds are strict or not exactly
// as written; callers depend on them at the cut lines.
//
// Both functions are pure and allocation-free: they run once per shaded pixel,
// concurrently.
#pragma once

inline double InterpolateBilinear(const float corners[4], double s, double t) {
  return corners[0] * (1 - s) * (1 - t) + corners[1] * s * (1 - t) + corners[2] * s * t +
         corners[3] * (1 - s) * t;
}

inline double InterpolateCellValue(int code, const float corners[4], float deleteValue, double s, double t) {
  const double D = deleteValue;
  const double c0 = corners[0], c1 = corners[1], c2 = corners[2], c3 = corners[3];
  const double a = (1 - s) * (1 - t), b = s * (1 - t), c = s * t, d = (1 - s) * t;
  switch (code) {
    case 0:
    case 16:
      if (corners[0] == corners[1] && corners[0] == corners[3] && corners[0] == corners[2]) return c0;
      return a * c0 + b * c1 + c * c2 + d * c3;
    case 1:
      return (s < 0.5 && t < 0.5) ? D : (b * c1 + c * c2 + d * c3) / (s + t - s * t);
    case 2:
      return (s >= 0.5 && t < 0.5) ? D : (a * c0 + c * c2 + d * c3) / (1 - s + s * t);
    case 4:
      return (s < 0.5 && t >= 0.5) ? D : (a * c0 + b * c1 + c * c2) / (1 - t + s * t);
    case 8:
      return (s >= 0.5 && t >= 0.5) ? D : (a * c0 + b * c1 + d * c3) / (1 - s * t);
    case 3:
    case 19:
      return t < 0.5 ? D : c3 * (1 - s) + c2 * s;
    case 5:
    case 21:
      return s < 0.5 ? D : c1 * (1 - t) + c2 * t;
    case 10:
    case 26:
      return s >= 0.5 ? D : c0 * (1 - t) + c3 * t;
    case 12:
    case 28:
      return t >= 0.5 ? D : c0 * (1 - s) + c1 * s;
    case 6:
      return ((s < 0.5 && t >= 0.5) || (s >= 0.5 && t < 0.5)) ? D
                                                              : (a * c0 + c * c2) / (2 * s * t + 1 - s - t);
    case 9:
      return ((s < 0.5 && t < 0.5) || (s >= 0.5 && t >= 0.5)) ? D : (b * c1 + d * c3) / (s + t - 2 * s * t);
    case 7:
      return (s < 0.5 || t < 0.5) ? D : c2;
    case 11:
      return (s >= 0.5 || t < 0.5) ? D : c3;
    case 13:
      return (s < 0.5 || t >= 0.5) ? D : c1;
    case 14:
      return (s >= 0.5 || t >= 0.5) ? D : c0;
    case 17:
      return s + t < 0.5 ? D : (b * c1 + c * c2 + d * c3) / (s + t - s * t);
    case 18:
      return s - t >= 0.5 ? D : (a * c0 + c * c2 + d * c3) / (1 - s + s * t);
    case 20:
      return s - t < -0.5 ? D : (a * c0 + b * c1 + c * c2) / (1 - t + s * t);
    case 24:
      return s + t >= 1.5 ? D : (a * c0 + b * c1 + d * c3) / (1 - s * t);
    case 22:
      return (0.5 <= s + t && s + t < 1.5) ? D : (a * c0 + c * c2) / (2 * s * t + 1 - s - t);
    case 25:
      return (-0.5 <= s - t && s - t < 0.5) ? D : (b * c1 + d * c3) / (s + t - 2 * s * t);
    case 23:
      return s + t < 1.5 ? D : c2;
    case 27:
      return s - t > -0.5 ? D : c3;
    case 29:
      return s - t < 0.5 ? D : c1;
    case 30:
      return s + t > 0.5 ? D : c0;
    default:  // 15, 31 and codes out of range
      return D;
  }
}
