#include "bench/mesh_metamorphic/transformations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>

namespace tqmeta {
namespace {

STransformed Identity(const SMesh& m) {
  STransformed t;
  t.mesh = m;
  t.nodeOf.resize(m.x.size());
  std::iota(t.nodeOf.begin(), t.nodeOf.end(), 0);
  t.elementOf.resize(m.corners.size());
  std::iota(t.elementOf.begin(), t.elementOf.end(), 0);
  return t;
}

void Move(STransformed& t, const SAffine& step) {
  for (size_t i = 0; i < t.mesh.x.size(); ++i) {
    const CTqPoint p = step.Apply(t.mesh.x[i], t.mesh.y[i]);
    t.mesh.x[i] = p.x;
    t.mesh.y[i] = p.y;
  }
  const SAffine& s = t.affine;  // step after s
  SAffine r;
  r.a = step.a * s.a + step.b * s.d;
  r.b = step.a * s.b + step.b * s.e;
  r.c = step.a * s.c + step.b * s.f + step.c;
  r.d = step.d * s.a + step.e * s.d;
  r.e = step.d * s.b + step.e * s.e;
  r.f = step.d * s.c + step.e * s.f + step.f;
  t.affine = r;
}

void Stretch(Rng& rng, STransformed& t) {
  const double factors[] = {2, 10, 100, 999, 1001, 2000, 1e4, 1e5};
  const double k = (rng() & 3) ? factors[rng() % 8] : std::exp(Uniform(rng, 0, std::log(1e5)));
  SAffine s;
  if (rng() & 1) {
    s.a = k;
    t.detail += "x by " + std::to_string(k) + " ";
  } else {
    s.e = k;
    t.detail += "y by " + std::to_string(k) + " ";
  }
  Move(t, s);
}

void ToUtm(Rng& rng, STransformed& t) {
  const double x0 = *std::min_element(t.mesh.x.begin(), t.mesh.x.end());
  const double y0 = *std::min_element(t.mesh.y.begin(), t.mesh.y.end());
  SAffine s;
  s.c = Uniform(rng, 400000, 600000) - x0;
  s.f = Uniform(rng, 6000000, 6200000) - y0;
  t.detail += "to utm ";
  Move(t, s);
}

void Turn(Rng& rng, STransformed& t) {
  const double quarter[] = {90, 180, 270};
  const double degrees = (rng() & 3) ? Uniform(rng, -180, 180) : quarter[rng() % 3];
  const double r = degrees * 3.141592653589793 / 180;
  SAffine s;
  s.a = std::cos(r);
  s.b = -std::sin(r);
  s.d = std::sin(r);
  s.e = std::cos(r);
  if (degrees == 90 || degrees == 180 || degrees == 270) {  // exact quarters
    s.a = s.e = degrees == 180 ? -1 : 0;
    s.b = degrees == 90 ? -1 : degrees == 270 ? 1 : 0;
    s.d = -s.b;
  }
  t.detail += "turned " + std::to_string(degrees) + " ";
  Move(t, s);
}

// One ulp towards +infinity or -infinity.
double Ulp(Rng& rng, double v) { return std::nextafter(v, (rng() & 1) ? HUGE_VAL : -HUGE_VAL); }

// Where each element's corners start in the connectivity.
std::vector<size_t> Starts(const SMesh& m) {
  std::vector<size_t> start;
  for (size_t e = 0, p = 0; e < m.corners.size(); p += size_t(m.corners[e]), ++e) start.push_back(p);
  return start;
}

void AddElement(SMesh& m, std::initializer_list<int> corners) {
  m.corners.push_back(int(corners.size()));
  m.connectivity.insert(m.connectivity.end(), corners);
}

// Element-wise copies of m's nodes, each moved by a share of the reach of
// copies (a thousandth of the least width along x and height along y of the
// elements at the node; the mesh's elements run along the axes): inside it
// (up to 0.3 of it along each axis), or a little outside it (2.5 to 4 times
// it along one axis), each copy at random where how is 2.
SMesh OffsetCopies(Rng& rng, const SMesh& m, int how) {
  std::vector<double> rx(m.x.size(), HUGE_VAL), ry(m.x.size(), HUGE_VAL);
  for (size_t e = 0, p = 0; e < m.corners.size(); p += size_t(m.corners[e]), ++e) {
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    for (int k = 0; k < m.corners[e]; ++k) {
      const size_t i = size_t(m.connectivity[p + size_t(k)] - 1);
      x0 = std::min(x0, m.x[i]), x1 = std::max(x1, m.x[i]), y0 = std::min(y0, m.y[i]),
      y1 = std::max(y1, m.y[i]);
    }
    for (int k = 0; k < m.corners[e]; ++k) {
      const size_t i = size_t(m.connectivity[p + size_t(k)] - 1);
      rx[i] = std::min(rx[i], 1e-3 * (x1 - x0));
      ry[i] = std::min(ry[i], 1e-3 * (y1 - y0));
    }
  }
  SMesh w = m;
  w.x.clear(), w.y.clear(), w.z.clear(), w.connectivity.clear();
  for (int corner : m.connectivity) {
    const size_t i = size_t(corner - 1);
    double u = Uniform(rng, -0.3, 0.3), v = Uniform(rng, -0.3, 0.3);
    if (how == 1 || (how == 2 && (rng() & 1))) {
      const double out = Uniform(rng, 2.5, 4) * ((rng() & 1) ? 1 : -1);
      ((rng() & 1) ? u : v) = out;
    }
    w.x.push_back(m.x[i] + u * rx[i]);
    w.y.push_back(m.y[i] + v * ry[i]);
    w.z.push_back(m.z[i]);
    w.connectivity.push_back(int(w.x.size()));
  }
  return w;
}

}  // namespace

STransformed Transform(const SCase& c, const std::string& name, Rng& rng) {
  const SMesh& m = c.mesh;
  STransformed t = Identity(m);
  if (name == "stretch") {
    Stretch(rng, t);
  } else if (name == "utm") {
    ToUtm(rng, t);
  } else if (name == "origin") {
    SAffine s;
    s.c = -*std::min_element(m.x.begin(), m.x.end());
    s.f = -*std::min_element(m.y.begin(), m.y.end());
    t.detail = "to the origin";
    Move(t, s);
  } else if (name == "turn") {
    Turn(rng, t);
  } else if (name == "mirror") {
    SAffine s;
    if (rng() & 1)
      s.a = -1;
    else
      s.e = -1;
    t.detail = s.a < 0 ? "x mirrored" : "y mirrored";
    Move(t, s);
  } else if (name == "stretch+utm") {
    Stretch(rng, t);
    ToUtm(rng, t);
  } else if (name == "stretch+turn") {
    Stretch(rng, t);
    Turn(rng, t);
  } else if (name == "elementwise") {
    const bool ulp = rng() & 1;
    t.detail = ulp ? "copies one ulp apart" : "exact copies";
    SMesh& w = t.mesh;
    w.x.clear(), w.y.clear(), w.z.clear(), w.connectivity.clear();
    t.nodeOf.clear();
    for (int corner : m.connectivity) {
      const size_t i = size_t(corner - 1);
      w.x.push_back(ulp && (rng() & 1) ? Ulp(rng, m.x[i]) : m.x[i]);
      w.y.push_back(ulp && (rng() & 1) ? Ulp(rng, m.y[i]) : m.y[i]);
      w.z.push_back(m.z[i]);
      t.nodeOf.push_back(int(i));
      w.connectivity.push_back(int(w.x.size()));
    }
  } else if (name == "quads") {
    // Single precision instead of one ulp off from numbers of their own:
    // the other transformations of a seed draw what they drew before.
    // Not on a flat field at a level, whose lines hug the flat closer than
    // such a corner lies off.
    int how = int(rng() % 3);
    if (how == 2 && c.field != "flat" && (Rng(c.seed * 977 + 3)() & 1)) how = 3;
    t.detail = how == 0   ? "fourth corner the third"
               : how == 1 ? "fourth corner the first"
               : how == 2 ? "fourth corner one ulp off the third"
                          : "fourth corner the third rounded to single precision";
    t.repeatedCorner = true;
    SMesh& w = t.mesh;
    w.corners.clear(), w.connectivity.clear();
    for (size_t e = 0, p = 0; e < m.corners.size(); p += size_t(m.corners[e]), ++e) {
      const int* v = &m.connectivity[p];
      if (m.corners[e] == 4) {
        w.corners.push_back(4);
        w.connectivity.insert(w.connectivity.end(), v, v + 4);
        continue;
      }
      int fourth = how == 1 ? v[0] : v[2];
      if (how == 2 || how == 3) {
        const size_t i = size_t(v[2] - 1);
        if (how == 2) {
          w.x.push_back(Ulp(rng, m.x[i]));
          w.y.push_back(m.y[i]);
        } else {
          // The lines may move by as much as the corner.
          w.x.push_back(double(float(m.x[i])));
          w.y.push_back(double(float(m.y[i])));
          t.slackX = std::max(t.slackX, std::fabs(w.x.back() - m.x[i]));
          t.slackY = std::max(t.slackY, std::fabs(w.y.back() - m.y[i]));
        }
        w.z.push_back(m.z[i]);
        t.nodeOf.push_back(int(i));
        fourth = int(w.x.size());
      }
      w.corners.push_back(4);
      w.connectivity.insert(w.connectivity.end(), {v[0], v[1], v[2], fourth});
    }
  } else if (name == "shuffle") {
    t.detail = "elements, nodes and first corners shuffled";
    std::vector<int> order(m.x.size()), place(m.x.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    SMesh& w = t.mesh;
    for (size_t i = 0; i < order.size(); ++i) {
      place[size_t(order[i])] = int(i);
      w.x[i] = m.x[size_t(order[i])];
      w.y[i] = m.y[size_t(order[i])];
      w.z[i] = m.z[size_t(order[i])];
      t.nodeOf[i] = order[i];
    }
    std::vector<size_t> start;
    for (size_t e = 0, p = 0; e < m.corners.size(); p += size_t(m.corners[e]), ++e) start.push_back(p);
    std::vector<int> elements(m.corners.size());
    std::iota(elements.begin(), elements.end(), 0);
    std::shuffle(elements.begin(), elements.end(), rng);
    w.corners.clear(), w.connectivity.clear(), w.cellValues.clear();
    for (int e : elements) {
      const int n = m.corners[size_t(e)];
      const int first = Pick(rng, 0, n - 1);
      w.corners.push_back(n);
      for (int k = 0; k < n; ++k)
        w.connectivity.push_back(
            place[size_t(m.connectivity[start[size_t(e)] + size_t((first + k) % n)] - 1)] + 1);
      if (m.cells) w.cellValues.push_back(m.cellValues[size_t(e)]);
    }
    t.elementOf = elements;
  } else if (name == "orient") {
    // Clockwise elements, each then started at another corner where none is
    // dry, as `shuffle` does.
    const int how = int(rng() % 3);
    t.detail = how == 0   ? "every element clockwise"
               : how == 1 ? "every other element clockwise"
                          : "elements clockwise at random";
    t.detail += ", first corners moved";
    SMesh& w = t.mesh;
    w.connectivity.clear();
    for (size_t e = 0, p = 0; e < m.corners.size(); p += size_t(m.corners[e]), ++e) {
      const int n = m.corners[e];
      std::vector<int> v(m.connectivity.begin() + long(p), m.connectivity.begin() + long(p) + n);
      if (how == 0 || (how == 1 && (e & 1)) || (how == 2 && (rng() & 1))) {
        // A quadrangle mirrored across either pair of sides.
        if (n == 4 && (rng() & 1))
          v = {v[1], v[0], v[3], v[2]};
        else
          std::reverse(v.begin() + 1, v.end());
      }
      const int first = Pick(rng, 0, n - 1);
      for (int k = 0; k < n; ++k) w.connectivity.push_back(v[size_t((first + k) % n)]);
    }
  } else if (name == "shear") {
    SAffine s;
    const double k = ((rng() & 1) ? 1 : -1) * std::exp(Uniform(rng, std::log(0.05), std::log(20.0)));
    if (rng() & 1)
      s.b = k;
    else
      s.d = k;
    t.detail = (s.b != 0 ? "x plus y times " : "y plus x times ") + std::to_string(k) + " ";
    Move(t, s);
    if (rng() & 1) ToUtm(rng, t);
  } else if (name == "affine") {
    // A stretch between two turns, sheared after.
    Turn(rng, t);
    Stretch(rng, t);
    Turn(rng, t);
    if (rng() & 1) {
      SAffine s;
      s.b = Uniform(rng, -2, 2);
      t.detail += "x plus y times " + std::to_string(s.b);
      Move(t, s);
    }
  } else if (name == "copies") {
    // The copies compared with the same copies turned (and at utm): a turn
    // changes nothing of which copies are one place.
    const int how = int(rng() % 3);
    t.detail = how == 0   ? "element-wise copies inside the reach, "
               : how == 1 ? "element-wise copies a little outside the reach, "
                          : "element-wise copies inside or a little outside the reach, ";
    t.reference = OffsetCopies(rng, m, how);
    t.hasReference = t.positionsApart = true;
    t.mesh = t.reference;
    t.nodeOf.resize(t.mesh.x.size());
    std::iota(t.nodeOf.begin(), t.nodeOf.end(), 0);
    Turn(rng, t);
    if (rng() % 3 == 0) ToUtm(rng, t);
  } else if (name == "zero-area" || name == "collinear") {
    // collinear: a node on a side (its value where the side's plane has
    // it), the triangle on one side of it split there, and a triangle of
    // the side's ends and the node (corners on one line) between that and
    // the element across. zero-area: a triangle over a side of its two ends
    // and an exact copy of one end, or the other end named twice.
    t.cellsDiffer = t.extraLines = true;
    SMesh& w = t.mesh;
    const std::vector<size_t> start = Starts(m);
    std::map<std::pair<int, int>, int> sideCount;
    for (size_t e = 0; e < m.corners.size(); ++e)
      for (int k = 0; k < m.corners[e]; ++k) {
        const int a = m.connectivity[start[e] + size_t(k)],
                  b = m.connectivity[start[e] + size_t((k + 1) % m.corners[e])];
        ++sideCount[{std::min(a, b), std::max(a, b)}];
      }
    auto wet = [&m](int node) { return m.z[size_t(node - 1)] != kDelete; };
    std::vector<std::pair<size_t, int>> splits;  // triangle, side
    for (size_t e = 0; e < m.corners.size(); ++e) {
      if (m.corners[e] != 3) continue;
      const int* v = &m.connectivity[start[e]];
      if (!wet(v[0]) || !wet(v[1]) || !wet(v[2])) continue;
      for (int k = 0; k < 3; ++k)
        if (sideCount[{std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3])}] == 2)
          splits.push_back({e, k});
    }
    if (name == "collinear" && !splits.empty()) {
      const auto [e, k] = splits[rng() % splits.size()];
      const int* v = &m.connectivity[start[e]];
      const int a = v[k], b = v[(k + 1) % 3], r = v[(k + 2) % 3];
      const float za = m.z[size_t(a - 1)], zb = m.z[size_t(b - 1)];
      float zm = za;
      double s = Uniform(rng, 0.25, 0.75);
      if (za != zb) {
        zm = float(za + s * (zb - za));
        s = (double(zm) - za) / (double(zb) - za);
      }
      w.x.push_back(m.x[size_t(a - 1)] + s * (m.x[size_t(b - 1)] - m.x[size_t(a - 1)]));
      w.y.push_back(m.y[size_t(a - 1)] + s * (m.y[size_t(b - 1)] - m.y[size_t(a - 1)]));
      w.z.push_back(zm);
      t.nodeOf.push_back(-1);
      const int mid = int(w.x.size());
      w.corners.clear(), w.connectivity.clear();
      for (size_t f = 0; f < m.corners.size(); ++f) {
        if (f == e) {
          AddElement(w, {a, mid, r});
          AddElement(w, {mid, b, r});
          AddElement(w, {b, a, mid});
          continue;
        }
        w.corners.push_back(m.corners[f]);
        w.connectivity.insert(w.connectivity.end(), m.connectivity.begin() + long(start[f]),
                              m.connectivity.begin() + long(start[f]) + m.corners[f]);
      }
      char text[160];
      std::snprintf(text, sizeof text, "node %d on the side %d-%d at %.3f of it, triangle %zu split there",
                    mid, a, b, s, e + 1);
      t.detail = text;
    } else {
      const size_t e = rng() % m.corners.size();
      const int n = m.corners[e], k = Pick(rng, 0, n - 1);
      const int a = m.connectivity[start[e] + size_t(k)], b = m.connectivity[start[e] + size_t((k + 1) % n)];
      int third = b;
      if (rng() & 1) {
        w.x.push_back(m.x[size_t(a - 1)]);
        w.y.push_back(m.y[size_t(a - 1)]);
        w.z.push_back(m.z[size_t(a - 1)]);
        t.nodeOf.push_back(a - 1);
        third = int(w.x.size());
      }
      AddElement(w, {b, a, third});
      char text[160];
      std::snprintf(text, sizeof text, "a triangle of no area over the side %d-%d of element %zu, %s", a, b,
                    e + 1, third == b ? "its end named twice" : "its end copied");
      t.detail = text;
    }
    t.elementOf.assign(w.corners.size(), -1);
  } else if (name == "repeated") {
    // A repeated element adds no line: its pieces may be drawn twice (each
    // piece of it again, lying on the line it belongs to), and no other
    // line changes.
    t.cellsDiffer = t.extraLines = t.drawnTwice = true;
    SMesh& w = t.mesh;
    const std::vector<size_t> start = Starts(m);
    const int count = Pick(rng, 1, 3);
    std::set<size_t> again;
    for (int k = 0; k < count; ++k) again.insert(rng() % m.corners.size());
    w.corners.clear(), w.connectivity.clear();
    t.elementOf.clear();
    t.detail = "elements written twice:";
    for (size_t f = 0; f < m.corners.size(); ++f)
      for (int copy = 0; copy < (again.count(f) ? 2 : 1); ++copy) {
        w.corners.push_back(m.corners[f]);
        w.connectivity.insert(w.connectivity.end(), m.connectivity.begin() + long(start[f]),
                              m.connectivity.begin() + long(start[f]) + m.corners[f]);
        t.elementOf.push_back(copy ? -1 : int(f));
        if (copy) t.detail += " " + std::to_string(f + 1);
      }
  } else if (name == "non-finite") {
    // Coordinates that are not numbers or infinite at one to three nodes:
    // the mesh without the elements at them.
    const int count = Pick(rng, 1, 3);
    const std::vector<size_t> start = Starts(m);
    std::set<size_t> bad;
    for (int k = 0; k < count; ++k) bad.insert(rng() % m.x.size());
    SMesh& w = t.mesh;
    t.detail = "not finite:";
    const double nan = std::nan(""), inf = HUGE_VAL;
    for (size_t i : bad) {
      const int how = int(rng() % 5);
      const char* const names[] = {"x nan", "y nan", "x and y nan", "y inf", "x -inf"};
      if (how == 0 || how == 2) w.x[i] = nan;
      if (how == 1 || how == 2) w.y[i] = nan;
      if (how == 3) w.y[i] = inf;
      if (how == 4) w.x[i] = -inf;
      t.detail += " node " + std::to_string(i + 1) + " " + names[how];
      t.nodeOf[i] = -1;
    }
    SMesh& r = t.reference;
    r = m;
    r.corners.clear(), r.connectivity.clear(), r.cellValues.clear();
    for (size_t e = 0; e < m.corners.size(); ++e) {
      bool keep = true;
      for (int k = 0; k < m.corners[e]; ++k)
        keep = keep && !bad.count(size_t(m.connectivity[start[e] + size_t(k)] - 1));
      t.elementOf[e] = keep ? int(r.corners.size()) : -1;
      if (!keep) continue;
      r.corners.push_back(m.corners[e]);
      r.connectivity.insert(r.connectivity.end(), m.connectivity.begin() + long(start[e]),
                            m.connectivity.begin() + long(start[e]) + m.corners[e]);
      if (m.cells) r.cellValues.push_back(m.cellValues[e]);
    }
    t.hasReference = true;
  } else if (name == "cells") {
    // Each cell the mean of its wet corners, dry where none is: the cells a
    // finite-volume mesh made from these node values holds.
    t.detail = "node values given as cell values";
    t.valuesOnly = true;
    SMesh& w = t.mesh;
    w.cells = true;
    w.cellValues.clear();
    for (size_t e = 0, p = 0; e < m.corners.size(); p += size_t(m.corners[e]), ++e) {
      double sum = 0;
      int wet = 0;
      for (int k = 0; k < m.corners[e]; ++k) {
        const float v = m.z[size_t(m.connectivity[p + size_t(k)] - 1)];
        if (v != kDelete) sum += v, ++wet;
      }
      w.cellValues.push_back(wet ? float(sum / wet) : kDelete);
    }
  }
  return t;
}

}  // namespace tqmeta
