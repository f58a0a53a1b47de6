#include "TqChart/mapbase/TqQuadrangle.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "TqChart/mapbase/TqDeleteValue.h"

int CTqQuadrangle::Type = 25;

namespace {

// The point k / n of the way from a to b: a at 0, b at n, and the same
// number from either end (Between(b, a, n - k, n)).
double Between(double a, double b, int k, int n) {
  if (k == 0) return a;
  if (k == n) return b;
  return (double(n - k) * a + double(k) * b) / double(n);
}

// The bilinear map of corners n[0..3] (N1 to N4), as the coefficients a
// quadrangle keeps.
struct SBilinear {
  double ax0, ax1, ax2, ax3, ay0, ay1, ay2, ay3;
  bool parallelogram;
};

SBilinear Bilinear(const CTqTriNode* const* n) {
  const CTqTriNode &n1 = *n[0], &n2 = *n[1], &n3 = *n[2], &n4 = *n[3];
  SBilinear m{};
  m.ax0 = n1.x;
  m.ax1 = n2.x - n1.x;
  m.ax2 = n4.x - n1.x;
  m.ax3 = n3.x - n2.x + n1.x - n4.x;
  m.ay0 = n1.y;
  m.ay1 = n2.y - n1.y;
  m.ay2 = n4.y - n1.y;
  m.ay3 = n3.y - n2.y + n1.y - n4.y;
  // Relative to the size of the coordinates, so that large projected values
  // still count as a parallelogram.
  const double sx = std::max({std::fabs(n1.x), std::fabs(n2.x), std::fabs(n3.x), std::fabs(n4.x)});
  const double sy = std::max({std::fabs(n1.y), std::fabs(n2.y), std::fabs(n3.y), std::fabs(n4.y)});
  m.parallelogram = sx != 0.0 && sy != 0.0 && std::fabs(m.ax3) / sx < 1e-12 && std::fabs(m.ay3) / sy < 1e-12;
  return m;
}

// World (x, y) to local (s, t) in place by map m; no clipping.
inline void Rectify(const SBilinear& m, double& x, double& y) {
  double s, t;
  if (m.parallelogram) {
    const double d = m.ax1 * m.ay2 - m.ax2 * m.ay1;
    s = ((x - m.ax0) * m.ay2 - (y - m.ay0) * m.ax2) / d;
    t = ((y - m.ay0) * m.ax1 - (x - m.ax0) * m.ay1) / d;
  } else {
    const double a = m.ay1 * m.ax3 - m.ax1 * m.ay3;
    const double b = m.ay3 * x - m.ax3 * y - m.ax0 * m.ay3 + m.ay0 * m.ax3 + m.ax2 * m.ay1 - m.ay2 * m.ax1;
    const double c = m.ay2 * x - m.ax2 * y + m.ax2 * m.ay0 - m.ay2 * m.ax0;
    if (a != 0.0) {
      // The numerically stable pair of roots: Q / 2A and 2C / Q.
      const double r = std::sqrt(std::max(b * b - 4.0 * a * c, 0.0));
      const double q = b >= 0.0 ? -b - r : r - b;
      // The root in 0..1, or else the nearer to it: at a corner or on a
      // side the quadrangle's own root may lie a rounding outside, where the
      // other one lies anywhere.
      const double first = q / (2.0 * a), second = 2.0 * c / q;
      auto outside = [](double v) { return v == v ? std::max({-v, v - 1.0, 0.0}) : HUGE_VAL; };
      s = outside(second) < outside(first) ? second : first;
    } else {
      s = -c / b;
    }
    // t along the coordinate the line of constant s runs along the more: a
    // side upright but for a rounding leaves the other's difference a rounding.
    const double dx = s * m.ax3 + m.ax2, dy = s * m.ay3 + m.ay2;
    t = std::fabs(dx) >= std::fabs(dy) ? (x - m.ax0 - s * m.ax1) / dx : (y - m.ay0 - s * m.ay1) / dy;
  }
  x = s;
  y = t;
}

}  // namespace

CTqQuadrangle::CTqQuadrangle(bool femDelete)
    : CTqVertexElement(4),
      m_ax0(0.0),
      m_ax1(0.0),
      m_ax2(0.0),
      m_ax3(0.0),
      m_ay0(0.0),
      m_ay1(0.0),
      m_ay2(0.0),
      m_ay3(0.0),
      m_deleteValueMask(0),
      m_isParallelogram(false),
      m_femDelete(femDelete) {}

CTqQuadrangle::CTqQuadrangle(CTqTriNode* N1, CTqTriNode* N2, CTqTriNode* N3, CTqTriNode* N4, bool femDelete)
    : CTqQuadrangle(femDelete) {
  m_nodes[0] = N1;
  m_nodes[1] = N2;
  m_nodes[2] = N3;
  m_nodes[3] = N4;
  UpdateDerivedData();
}

CTqQuadrangle::CTqQuadrangle(CTqTriNode** nodes, bool femDelete)
    : CTqQuadrangle(nodes[0], nodes[1], nodes[2], nodes[3], femDelete) {}

CTqQuadrangle::~CTqQuadrangle() = default;

void CTqQuadrangle::SetNodes(CTqTriNode** nodes) {
  for (int k = 0; k < 4; ++k) m_nodes[k] = nodes[k];
  m_deleteValueMask = 0;
  m_isParallelogram = false;
  UpdateDerivedData();
}

void CTqQuadrangle::SetNodes(CTqTriNode* nodes) {
  CTqTriNode* pointers[4] = {nodes, nodes + 1, nodes + 2, nodes + 3};
  SetNodes(pointers);
}

void CTqQuadrangle::SetFEMDeleteValue(bool femDelete) { m_femDelete = femDelete; }

void CTqQuadrangle::_CalculateCoefficients() {
  const SBilinear m = Bilinear(m_nodes);
  m_ax0 = m.ax0;
  m_ax1 = m.ax1;
  m_ax2 = m.ax2;
  m_ax3 = m.ax3;
  m_ay0 = m.ay0;
  m_ay1 = m.ay1;
  m_ay2 = m.ay2;
  m_ay3 = m.ay3;
  m_isParallelogram = m.parallelogram;
}

void CTqQuadrangle::_CalculateDeleteValueMask() {
  const double del = s_deleteValue;
  m_deleteValueMask = (TqIsDeleteValue(m_nodes[0]->z, del) ? 1 : 0) |
                      (TqIsDeleteValue(m_nodes[1]->z, del) ? 2 : 0) |
                      (TqIsDeleteValue(m_nodes[3]->z, del) ? 4 : 0) |
                      (TqIsDeleteValue(m_nodes[2]->z, del) ? 8 : 0) | (m_femDelete ? 16 : 0);
}

void CTqQuadrangle::_Rectify(double& x, double& y) const {
  Rectify(SBilinear{m_ax0, m_ax1, m_ax2, m_ax3, m_ay0, m_ay1, m_ay2, m_ay3, m_isParallelogram}, x, y);
}

double CTqQuadrangle::_LocalValue(const SShares& shares, bool box, const CTqTriNode* const* nodes, int mask) {
  const double del = s_deleteValue;
  const double z1 = nodes[0]->z, z2 = nodes[1]->z, z3 = nodes[2]->z, z4 = nodes[3]->z;
  const double s0 = shares.s0, s1 = shares.s1, t0 = shares.t0, t1 = shares.t1;
  const double sTotal = shares.sTotal, tTotal = shares.tTotal;
  const double w1 = s0 * t0, w2 = s1 * t0, w3 = s1 * t1, w4 = s0 * t1;
  const double whole = sTotal * tTotal;
  // Every corner with a value, the common case: none of the cut terms below.
  if ((mask & 15) == 0) {
    if (z1 == z2 && z2 == z3 && z3 == z4) return z1;
    return box ? (z1 + z2 + z3 + z4) / 4 : (w1 * z1 + w2 * z2 + w3 * z3 + w4 * z4) / whole;
  }
  // Every cut is decided alike at each corner, so that the corner an element
  // starts at and the way round it runs move no cut: a point belongs to the
  // valid part wherever it lies on its border (a middle line, the line
  // between two side middles), and the shares are compared with one another
  // rather than s and t with a half, which keeps the comparison exact at the
  // sub-nodes. Grid style: the open quarter at a missing corner is cut away;
  // nearS0 is "s < 0.5", nearS1 "s > 0.5".
  const bool nearS0 = s1 < s0, nearS1 = s0 < s1, nearT0 = t1 < t0, nearT1 = t0 < t1;
  // Finite-element style: the corner's distance s + t (N1), (1 - s) + t (N2),
  // (1 - s) + (1 - t) (N3) or s + (1 - t) (N4), below a half where cut away;
  // as twice the distance times sTotal tTotal against sTotal tTotal.
  const double d1 = 2 * (s1 * tTotal + t1 * sTotal), d2 = 2 * (s0 * tTotal + t1 * sTotal),
               d3 = 2 * (s0 * tTotal + t0 * sTotal), d4 = 2 * (s1 * tTotal + t0 * sTotal);
  switch (mask) {
    case 1:
    case 17:
      if (mask == 1 ? (nearS0 && nearT0) : d1 < whole) return del;
      return box ? (z2 + z3 + z4) / 3 : (w2 * z2 + w3 * z3 + w4 * z4) / (w2 + w3 + w4);
    case 2:
    case 18:
      if (mask == 2 ? (nearS1 && nearT0) : d2 < whole) return del;
      return box ? (z1 + z3 + z4) / 3 : (w1 * z1 + w3 * z3 + w4 * z4) / (w1 + w3 + w4);
    case 4:
    case 20:
      if (mask == 4 ? (nearS0 && nearT1) : d4 < whole) return del;
      return box ? (z1 + z2 + z3) / 3 : (w1 * z1 + w2 * z2 + w3 * z3) / (w1 + w2 + w3);
    case 8:
    case 24:
      if (mask == 8 ? (nearS1 && nearT1) : d3 < whole) return del;
      return box ? (z1 + z2 + z4) / 3 : (w1 * z1 + w2 * z2 + w4 * z4) / (w1 + w2 + w4);
    case 3:
    case 19:
      if (nearT0) return del;
      return box ? (z3 + z4) / 2 : (s0 * z4 + s1 * z3) / sTotal;
    case 5:
    case 21:
      if (nearS0) return del;
      return box ? (z2 + z3) / 2 : (t0 * z2 + t1 * z3) / tTotal;
    case 10:
    case 26:
      if (nearS1) return del;
      return box ? (z1 + z4) / 2 : (t0 * z1 + t1 * z4) / tTotal;
    case 12:
    case 28:
      if (nearT1) return del;
      return box ? (z1 + z2) / 2 : (s0 * z1 + s1 * z2) / sTotal;
    case 6:
      if ((nearS1 && nearT0) || (nearS0 && nearT1)) return del;
      if (!box) return (w1 * z1 + w3 * z3) / (w1 + w3);
      // N1's quarter; the middle itself counts as N3's.
      return (nearS0 || nearT0) ? z1 : z3;
    case 22:
      // The box value leaves out the band's edges too (as the value does not).
      if (box) return d1 >= whole && d3 >= whole ? del : d1 < d3 ? z1 : z3;
      if (d1 > whole && d3 > whole) return del;
      return (w1 * z1 + w3 * z3) / (w1 + w3);
    case 9:
      if ((nearS0 && nearT0) || (nearS1 && nearT1)) return del;
      if (!box) return (w2 * z2 + w4 * z4) / (w2 + w4);
      // N2's quarter; the middle itself counts as N4's.
      return (nearS1 || nearT0) ? z2 : z4;
    case 25:
      if (box) return d2 >= whole && d4 >= whole ? del : d2 < d4 ? z2 : z4;
      if (d2 > whole && d4 > whole) return del;
      return (w2 * z2 + w4 * z4) / (w2 + w4);
    case 7:
      return (nearS0 || nearT0) ? del : z3;
    case 23:
      return d3 > whole ? del : z3;
    case 11:
      return (nearS1 || nearT0) ? del : z4;
    case 27:
      return d4 > whole ? del : z4;
    case 13:
      return (nearS0 || nearT1) ? del : z2;
    case 29:
      return d2 > whole ? del : z2;
    case 14:
      return (nearS1 || nearT1) ? del : z1;
    case 30:
      return d1 > whole ? del : z1;
    default:  // 15, 31: every corner missing
      return del;
  }
}

double CTqQuadrangle::_Value(double x, double y, bool box) const {
  // A corner cut off in finite-element style: see _ValueInOneOrder.
  if (m_deleteValueMask > 16) return _ValueInOneOrder(x, y, box);
  if (m_zMin == m_zMax) return m_zMin;
  _Rectify(x, y);
  return _LocalValue(SShares{1 - x, x, 1, 1 - y, y, 1}, box, m_nodes, m_deleteValueMask);
}

double CTqQuadrangle::_ValueInOneOrder(double x, double y, bool box) const {
  // The corners from the least (by x, then y, then node) towards the lesser
  // of its two neighbours: the same four in the same order however the
  // element is written.
  auto less = [](const CTqTriNode* a, const CTqTriNode* b) {
    return a->x != b->x ? a->x < b->x : a->y != b->y ? a->y < b->y : std::less<const CTqTriNode*>()(a, b);
  };
  int first = 0;
  for (int k = 1; k < 4; ++k)
    if (less(m_nodes[k], m_nodes[first])) first = k;
  const int step = less(m_nodes[(first + 3) & 3], m_nodes[(first + 1) & 3]) ? 3 : 1;
  // The delete mask's bit of each corner in ring order (N1, N2, N3, N4).
  static constexpr int kBit[4] = {1, 2, 8, 4};
  const CTqTriNode* nodes[4];
  int mask = m_deleteValueMask & 16;
  for (int k = 0; k < 4; ++k) {
    const int from = (first + k * step) & 3;
    nodes[k] = m_nodes[from];
    if (m_deleteValueMask & kBit[from]) mask |= kBit[k];
  }
  Rectify(Bilinear(nodes), x, y);
  return _LocalValue(SShares{1 - x, x, 1, 1 - y, y, 1}, box, nodes, mask);
}

double CTqQuadrangle::GetValue(double x, double y) const { return _Value(x, y, false); }

double CTqQuadrangle::GetBoxValue(double x, double y) const { return _Value(x, y, true); }

double CTqQuadrangle::GetArea() const {
  const CTqTriNode &n1 = *m_nodes[0], &n2 = *m_nodes[1], &n3 = *m_nodes[2], &n4 = *m_nodes[3];
  return std::fabs((n3.y - n1.y) * n2.x + (n2.y - n4.y) * n1.x + (n4.y - n2.y) * n3.x +
                   (n1.y - n3.y) * n4.x) /
         2.0;
}

int CTqQuadrangle::XDeleteGetNoPolygons() const {
  switch (m_deleteValueMask) {
    case 6:
    case 9:
    case 22:
    case 25:
      return 2;
    default:
      return 1;
  }
}

int CTqQuadrangle::XDeleteGetNoVertices(int) const {
  switch (m_deleteValueMask) {
    case 1:
    case 2:
    case 4:
    case 8:
      return 6;
    case 17:
    case 18:
    case 20:
    case 24:
      return 5;
    case 22:
    case 23:
    case 25:
    case 27:
    case 29:
    case 30:
      return 3;
    case 15:
    case 31:
      return 0;
    default:
      return 4;
  }
}

double CTqQuadrangle::XDeleteGetVertices(int polygon, const CTqTriNode** vertices,
                                         std::set<CTqTriNode>& cutNodes) const {
  const CTqTriNode *n1 = m_nodes[0], *n2 = m_nodes[1], *n3 = m_nodes[2], *n4 = m_nodes[3];
  const double z1 = n1->z, z2 = n2->z, z3 = n3->z, z4 = n4->z;
  // The midpoint of a and b keeps a's id; a cut point already in the set is reused.
  auto mid = [&cutNodes](const CTqTriNode* a, const CTqTriNode* b) {
    return &*cutNodes.insert(CTqTriNode((a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2, a->id))
                 .first;
  };
  auto fill = [vertices](std::initializer_list<const CTqTriNode*> list) {
    int k = 0;
    for (const CTqTriNode* n : list) vertices[k++] = n;
  };
  const CTqTriNode* c = &m_massCenter;
  const int mask = m_deleteValueMask;
  const bool twoPolygons = mask == 6 || mask == 9 || mask == 22 || mask == 25;
  if (twoPolygons && polygon != 0 && polygon != 1) return s_deleteValue;

  switch (mask) {
    case 0:
    case 16:
      fill({n1, n2, n3, n4});
      return c->z;
    case 1:
      fill({mid(n1, n2), n2, n3, n4, mid(n4, n1), c});
      return (z2 + z3 + z4) / 3;
    case 2:
      fill({n1, mid(n1, n2), c, mid(n2, n3), n3, n4});
      return (z1 + z3 + z4) / 3;
    case 4:
      fill({n1, n2, n3, mid(n3, n4), c, mid(n4, n1)});
      return (z1 + z2 + z3) / 3;
    case 8:
      fill({n1, n2, mid(n2, n3), c, mid(n3, n4), n4});
      return (z1 + z2 + z4) / 3;
    case 17:
      fill({mid(n1, n2), n2, n3, n4, mid(n4, n1)});
      return (z2 + z3 + z4) / 3;
    case 18:
      fill({n1, mid(n1, n2), mid(n2, n3), n3, n4});
      return (z1 + z3 + z4) / 3;
    case 20:
      fill({n1, n2, n3, mid(n3, n4), mid(n4, n1)});
      return (z1 + z2 + z3) / 3;
    case 24:
      fill({n1, n2, mid(n2, n3), mid(n3, n4), n4});
      return (z1 + z2 + z4) / 3;
    case 3:
    case 19:
      fill({mid(n4, n1), mid(n2, n3), n3, n4});
      return (z3 + z4) / 2;
    case 5:
    case 21:
      fill({mid(n1, n2), n2, n3, mid(n3, n4)});
      return (z2 + z3) / 2;
    case 10:
    case 26:
      fill({n1, mid(n1, n2), mid(n3, n4), n4});
      return (z1 + z4) / 2;
    case 12:
    case 28:
      fill({n1, n2, mid(n2, n3), mid(n4, n1)});
      return (z1 + z2) / 2;
    case 6:
      if (polygon == 0) {
        fill({n1, mid(n1, n2), c, mid(n4, n1)});
        return z1;
      }
      fill({c, mid(n2, n3), n3, mid(n3, n4)});
      return z3;
    case 22:
      if (polygon == 0) {
        fill({n1, mid(n1, n2), mid(n4, n1)});
        return z1;
      }
      fill({mid(n2, n3), n3, mid(n3, n4)});
      return z3;
    case 9:
      if (polygon == 0) {
        fill({mid(n1, n2), n2, mid(n2, n3), c});
        return z2;
      }
      fill({mid(n4, n1), c, mid(n3, n4), n4});
      return z4;
    case 25:
      if (polygon == 0) {
        fill({mid(n1, n2), n2, mid(n2, n3)});
        return z2;
      }
      fill({mid(n4, n1), mid(n3, n4), n4});
      return z4;
    case 7:
      fill({c, mid(n2, n3), n3, mid(n3, n4)});
      return z3;
    case 23:
      fill({mid(n2, n3), n3, mid(n3, n4)});
      return z3;
    case 11:
      fill({mid(n4, n1), c, mid(n3, n4), n4});
      return z4;
    case 27:
      fill({mid(n4, n1), mid(n3, n4), n4});
      return z4;
    case 13:
      fill({mid(n1, n2), n2, mid(n2, n3), c});
      return z2;
    case 29:
      fill({mid(n1, n2), n2, mid(n2, n3)});
      return z2;
    case 14:
      fill({n1, mid(n1, n2), c, mid(n4, n1)});
      return z1;
    case 30:
      fill({n1, mid(n1, n2), mid(n4, n1)});
      return z1;
    default:  // 15, 31
      return s_deleteValue;
  }
}

CTqArray2D<CTqTriNode>* CTqQuadrangle::GetSubQuadrangles(int ns, int nt) const {
  if (ns < 1 || nt < 1) return nullptr;
  auto* nodes = new CTqArray2D<CTqTriNode>();
  if (!nodes->Create(ns + 1, nt + 1, 0, 0)) {
    delete nodes;
    return nullptr;
  }
  const CTqTriNode &n1 = *m_nodes[0], &n2 = *m_nodes[1], &n3 = *m_nodes[2], &n4 = *m_nodes[3];
  auto place = [&](int j, int i, double x, double y) {
    const SShares shares{double(ns - j), double(j), double(ns), double(nt - i), double(i), double(nt)};
    const double z = m_zMin == m_zMax ? m_zMin : _LocalValue(shares, false, m_nodes, m_deleteValueMask);
    (*nodes)(j, i).SetData(x, y, z);
  };
  // A sub-node on a side depends on that side's two nodes alone, so that the
  // elements sharing the side place it on one point: the lower and upper
  // sides (N1 to N2, N4 to N3) j / ns of the way along, the left and right
  // ones (N1 to N4, N2 to N3) i / nt.
  for (int j = 0; j <= ns; ++j) {
    place(j, 0, Between(n1.x, n2.x, j, ns), Between(n1.y, n2.y, j, ns));
    place(j, nt, Between(n4.x, n3.x, j, ns), Between(n4.y, n3.y, j, ns));
  }
  for (int i = 1; i < nt; ++i) {
    place(0, i, Between(n1.x, n4.x, i, nt), Between(n1.y, n4.y, i, nt));
    place(ns, i, Between(n2.x, n3.x, i, nt), Between(n2.y, n3.y, i, nt));
  }
  // Inside, the mean of the way between the lower and upper sides' points
  // and of the way between the left and right sides' points, so that the
  // corner the quadrangle starts at and the way round it runs round no
  // sub-node otherwise. The side points are taken once each, from the
  // array's first and last rows and columns.
  for (int i = 1; i < nt; ++i) {
    const CTqTriNode &left = (*nodes)(0, i), &right = (*nodes)(ns, i);
    for (int j = 1; j < ns; ++j) {
      const CTqTriNode &lower = (*nodes)(j, 0), &upper = (*nodes)(j, nt);
      place(j, i, (Between(lower.x, upper.x, i, nt) + Between(left.x, right.x, j, ns)) / 2,
            (Between(lower.y, upper.y, i, nt) + Between(left.y, right.y, j, ns)) / 2);
    }
  }
  return nodes;
}
