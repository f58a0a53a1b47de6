// Pseudo-Laplacian weights of values placed around a point.
//
// With (dx, dy) the offset of each value's place from the point, the sums
// Ixx = sum dx^2, Iyy = sum dy^2, Ixy = sum dx dy, Rx = sum dx, Ry = sum dy
// and D = Ixx Iyy - Ixy^2, the weight 1 + lx dx + ly dy with
// lx = (Ixy Ry - Iyy Rx) / D and ly = (Ixy Rx - Ixx Ry) / D balances the
// offsets (sum w dx = sum w dy = 0), so that the weighted mean reproduces a
// linear field; it is clamped to [0, 2]. The weight is unchanged by any
// linear map of the offsets (a turn, a mirror, a stretch of one axis). The
// sums are taken in the axes of the arrangement (its longest and narrowest
// widths), found from a first pass over the offsets: in the axes of the
// coordinates a thin arrangement turned (cells of 1:500 and more) loses its
// narrow width to the cancellation in D, by rounding to some eps times the
// square of its thinness, where in its own axes nothing cancels.
//
// Where the offsets cannot be balanced (two of them, or all on one line
// beside the point) the weights are 0 in exact arithmetic and rounding noise
// in practice: noise that changes with where the values lie and makes the
// mean any mix of them. A weight counts as none when it is not above kNoise
// times what rounding can leave of it, with M the matrix of the sums and
// R = (Rx, Ry):
// - the size of its terms, 1 + sqrt(R' M^-1 R) sqrt(d' M^-1 d), which bounds
//   1 + |lx dx + ly dy| and is itself unchanged by a linear map, times
// - the rounding of the solve, n eps Ixx Iyy / D for n offsets (near n eps
//   in the arrangement's axes), plus
// - the rounding of the offsets: each is taken between coordinates no larger
//   than (X, Y), the point's plus the arrangement's size sqrt(Ixx + Iyy), and
//   is off by up to (eps X, eps Y), which moves the weights by that error
//   measured across M, sqrt(e' M^-1 e) at its worst sign; a stretch of one
//   axis scales the error with the offsets, and a move to UTM raises it as it
//   does the coordinates' own rounding.
// The noise of offsets that cannot be balanced stays 8 times below the bound
// or more (4 times for offsets on one line through the point, where D is 0
// exactly), at the origin and at UTM; the positive weights (0.01 and more) of
// 1 cm cells at UTM, and of cell fans 1:100,000 thin turned any way (100 m
// long at UTM), stay 70 times above it or more. A weight that small changes
// the mean by less than it; where all are that small the caller falls back
// to inverse distances.
//
// Those distances are measured across the arrangement, sqrt(d' M^-1 d), which
// a linear map of the offsets leaves alone as it does the weights (M becomes
// A M A', d becomes A d): plain lengths change their ratios under a stretch or
// a shear, and so did the mean of a border node's cells. Two offsets that
// cannot be balanced are both 1 across their own arrangement, so their values
// take the plain mean. Where the arrangement has no width beyond rounding (one
// offset, or all on one line through the point) the distance is the plain
// length, whose ratios along that line a linear map keeps.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

struct STqLaplaceMoments {
  double xx = 0.0, yy = 0.0, xy = 0.0, rx = 0.0, ry = 0.0;  // in the axes the sums are taken in
  // Those axes, turned by the angle of cosine c and sine s from the coordinates'; near ones do as well.
  float c = 1.0f, s = 0.0f;
  int count = 0;

  // Adds the value placed at offset (dx, dy) from the point.
  void Add(double dx, double dy) {
    const double u = c * dx + s * dy, v = c * dy - s * dx;
    xx += u * u;
    yy += v * v;
    xy += u * v;
    rx += u;
    ry += v;
    ++count;
  }

  // Turns the axes to those of the offsets added so far in the coordinates'
  // axes (a Jacobi rotation that clears Ixy) and clears the sums: the offsets
  // are then added again.
  void TakeAxes() {
    double t = 0.0;
    if (xy != 0.0) {
      const double zeta = (yy - xx) / (2.0 * xy);
      t = -std::copysign(1.0, zeta) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
    }
    const double cosine = 1.0 / std::sqrt(1.0 + t * t);
    c = float(cosine);
    s = float(t * cosine);
    xx = yy = xy = rx = ry = 0.0;
    count = 0;
  }

  struct SWeight {
    double weight;    // clamped, 0 where it is rounding noise
    double distance;  // for the inverse-distance mean where no weight is left
  };

  // The clamped weight of the value at offset (dx, dy) from the point (x, y)
  // among those added; 0 when D is not above 0 or the weight is rounding noise.
  double Weight(double x, double y, double dx, double dy) const { return Weigh(x, y, dx, dy).weight; }

  // The weight and the distance of the value at offset (dx, dy) from the point (x, y).
  SWeight Weigh(double x, double y, double dx, double dy) const {
    constexpr double kNoise = 16.0;
    // Offsets whose rounding, measured across M, passes this have no width beyond rounding.
    constexpr double kFlat = 1e-3;
    const double det = xx * yy - xy * xy;
    if (!(det > 0.0)) return {0.0, std::sqrt(dx * dx + dy * dy)};
    const double u = c * dx + s * dy, v = c * dy - s * dx;
    const double inverse = 1.0 / det;
    const double lx = (xy * ry - yy * rx) * inverse, ly = (xy * rx - xx * ry) * inverse;
    // e' M^-1 e for e = (p, q) in the sums' axes.
    auto form = [&](double p, double q) {
      return std::max(0.0, (yy * p * p - 2.0 * xy * p * q + xx * q * q) * inverse);
    };
    const double w = std::clamp(1.0 + lx * u + ly * v, 0.0, 2.0);
    // R' M^-1 R = -(lx Rx + ly Ry); both forms are 0 or more in exact arithmetic.
    const double sumForm = std::max(0.0, -(lx * rx + ly * ry));
    const double across = form(u, v);
    const double terms = 1.0 + std::sqrt(sumForm * across);
    const double solve = count * DBL_EPSILON * (xx * yy * inverse);
    // The offsets were taken between coordinates up to the point's plus the
    // arrangement's size; their error box (eps X, eps Y) at its worst corner.
    const double size = std::sqrt(xx + yy);
    const double ex = DBL_EPSILON * (std::fabs(x) + size), ey = DBL_EPSILON * (std::fabs(y) + size);
    const double offsets =
        std::sqrt(std::max(form(c * ex + s * ey, c * ey - s * ex), form(c * ex - s * ey, -c * ey - s * ex)));
    const double noise = kNoise * terms * (solve + offsets);
    return {w > noise ? w : 0.0, offsets > kFlat ? std::sqrt(dx * dx + dy * dy) : std::sqrt(across)};
  }
};
