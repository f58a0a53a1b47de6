// Pseudo-Laplacian weights of values placed around a point.
//
// With (dx, dy) the offset of each value's place from the point, the sums
// Ixx = sum dx^2, Iyy = sum dy^2, Ixy = sum dx dy, Rx = sum dx, Ry = sum dy
// and D = Ixx Iyy - Ixy^2, the weight 1 + lx dx + ly dy with
// lx = (Ixy Ry - Iyy Rx) / D and ly = (Ixy Rx - Ixx Ry) / D balances the
// offsets (sum w dx = sum w dy = 0), so that the weighted mean reproduces a
// linear field; it is clamped to [0, 2].
//
// Where the offsets cannot be balanced (two of them, or all on one line
// beside the point) the weights are 0 in exact arithmetic and rounding noise
// in practice: noise that changes with where the values lie and makes the
// mean any mix of them. A weight counts as none when it is not above
// kNoise times what rounding can leave of it: the size of its terms
// (1 + |lx dx| + |ly dy|) times how much the solve magnifies errors
// (Ixx Iyy / |D|). Both are ratios of the offsets alone, so the decision does
// not depend on where the values lie, only on their arrangement. kNoise
// covers offsets taken between coordinates up to some 4e9 times larger
// (1 cm cells at UTM northings), whose own rounding enters the weights;
// the positive weights of a node surrounded by cells of random shapes stay
// 60 times above the bound or more. A weight that small changes the mean
// by less than it;
// where all are that small the caller falls back to inverse distances.
#pragma once

#include <algorithm>
#include <cmath>

struct STqLaplaceMoments {
  double xx = 0.0, yy = 0.0, xy = 0.0, rx = 0.0, ry = 0.0;

  void Add(double dx, double dy) {
    xx += dx * dx;
    yy += dy * dy;
    xy += dx * dy;
    rx += dx;
    ry += dy;
  }

  // The clamped weight of the value at offset (dx, dy) among those added;
  // 0 when D is 0 or the weight is rounding noise.
  double Weight(double dx, double dy) const {
    constexpr double kNoise = 1e-5;
    const double det = xx * yy - xy * xy;
    if (det == 0.0) return 0.0;
    const double lx = (xy * ry - yy * rx) / det, ly = (xy * rx - xx * ry) / det;
    const double w = std::clamp(1.0 + lx * dx + ly * dy, 0.0, 2.0);
    const double noise =
        kNoise * (1.0 + std::fabs(lx * dx) + std::fabs(ly * dy)) * (xx * yy / std::fabs(det));
    return w > noise ? w : 0.0;
  }
};
