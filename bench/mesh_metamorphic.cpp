// Relations every mesh keeps, checked on random meshes without a peer: a
// mesh stretched, moved, turned, mirrored or written another way gives the
// original's lines moved the same way, the original's node and cell values,
// and the original's shading.
//
// Meshes, each drawn from its seed: `graded` (spacing growing along x),
// `channel` (long cells, 2 to 4 across), `boundary-layer` (layers growing
// from a wall, the first up to 1:500), `mixed` (quadrangles and triangles
// either way) and `holes` (a hole and an island of one cell cut out); each
// cell a quadrangle or two triangles. Fields (float): `smooth`, `noisy`, and
// `flat` (a smooth field whose nodes near one level hold that level exactly).
// Dry parts: none, nodes alone or in a patch (node values), cells alone or in
// a patch (a finite-volume mesh made from its cell values). Levels lie
// between the node values, never on one except the flat's.
//
// Transformations: `stretch` (one axis, 1:2 to 1:100000), `utm` (to 500 km E,
// 6100 km N), `origin` (to the origin), `turn` (any angle), `mirror` (one
// axis), `stretch+utm`, `stretch+turn`, `elementwise` (each element its own
// nodes: exact copies or one ulp apart), `quads` (triangles with a fourth
// corner: the third, the first, or a node one ulp off the third), `shuffle`
// (elements, nodes and each element's first corner) and `cells` (a mesh of
// node values with dry nodes given as cell values, each the mean of its wet
// corners, dry where none is: the cells a finite-volume mesh made from the
// node values holds; only those cell values are compared, the node values
// being derived from them), `orient` (every element clockwise, every other
// one, or each at random: a triangle (a, c, b), a quadrangle (b, a, d, c) or
// (a, d, c, b); each then started at any corner, dry or not), `shear` (x by y or y by x, 1:20 to
// 20:1, sometimes to utm), `affine` (a stretch between two turns, sometimes
// sheared after), `copies` (element-wise copies, each moved inside the reach
// of copies or a little outside it, compared with the same copies turned: a
// turn changes nothing of which copies are one place), `zero-area` (a
// triangle over a side, of its ends and an exact copy of one, or of one end
// named twice), `collinear` (a node on a side, the triangle on one side
// split there, and the triangle of the side's ends and the node between),
// `repeated` (one to three elements written twice) and `non-finite` (a
// coordinate not a number or infinite at one to three nodes, compared with
// the mesh without the elements at them). `quads` also rounds the fourth
// corner to single precision (the lines may move by as much as the corner;
// not on a flat field).
//
// Relations, on every road of bench/TqMeshRoads.h (fe, fvfe and fvcell, each
// traced, walked and by position):
// - lines: per level the same count, each line the transformed original's
//   (closed alike, vertices within 1e-6 of the mesh's extent plus rounding,
//   either direction, any start on a closed line; vertices on the straight
//   piece between their neighbours do not count);
// - values: the finite-volume mesh's node values and cell values those of the
//   nodes and cells each copies (within 1e-5 of the value range);
// - shading: the finite-element overlay's and the finite-volume overlay's
//   discrete shading (cell mode and as finite elements), drawn to an image of
//   the view, the original's class at each pixel away from class edges, the
//   pixel taken back to the original's picture (away: two pixels from an edge
//   in the transformed picture, and two of the original's from the pixel's
//   square taken back, as far as the shading places its samples off the
//   pixels; under a stretch the square taken back can cover the picture,
//   and nothing is compared there);
// - in place: where no coordinate moves (`shuffle`, and `orient` where no
//   quadrangle's first side moves), the shading and the rasterised box
//   contour of each overlay pixel for pixel the original's, on sides and
//   corners that elements share too; only a pixel whose value (the
//   shading's at its sample, the box contour's element's) lies within
//   rounding of a class edge may differ;
// - painting: in each picture of the transformed mesh, every sample of the
//   shading's raster (placed as the shading places them) that lies in an
//   element with all its values is painted, in the class of the element's
//   value there; on a side two such elements share, or exactly on an
//   axis-parallel side of the outline, it is painted too, in any class
//   within one pixel (a sample within rounding of another side of the
//   outline may be left out, and so may one outside within rounding of
//   the lines of sides but of no side, past a sharp corner); within
//   rounding of a class edge either class;
// - degenerate and repeated elements: a degenerate element (zero area,
//   corners on one line) changes no line of
//   the others; a line of no length is not counted. A repeated element's
//   pieces may be drawn twice (a line lying wholly on another is not
//   counted), and no other line changes. Cells split or added are not
//   compared (nor a mesh made from cell values, whose node values weigh them);
// - drawing: the isoline segments the two overlays draw themselves (the same
//   image chart), per level the same length and each transformed segment's
//   middle on an original segment (drawn quadrangles are cut by their size in
//   pixels: not compared under a turn).
// The by-position roads are not compared on a flat field moved to coordinates
// ten times larger (its lines hug the flat closer than positions tell
// apart there). Transformations that write a triangle as a quadrangle keep the
// known difference of its centre (the mean of four corners): cell values and cell-mode lines are not compared
// there, nor anything of a mesh made from cell values (its node values weigh that centre).
//
// Each seed runs in a process of its own: a case that ends it (a crash, a
// sanitizer's report) is a failure of its seed and transformation.
//
// usage: mesh_metamorphic [--seed first[:count]] [--seconds N] [--only t1,t2] [--ci] [--show N] [--out FILE]
//   --seed      the cases' seeds (default 1:200); with --seconds the first seed
//   --seconds   run seeds from the first on until N seconds have passed
//   --only      these transformations alone (each case as the whole run draws it)
//   --ci        the fixed seeds of the tests, and seeds that once failed (exits 1 on any failure)
//   --show      print at most N failures in full (default 5)
//   --out       write each failing case's original and transformed mesh there
// Prints a table: per mesh kind and transformation the cases, the failures,
// the first failing seed and when it failed (the case's number in the run,
// seconds since the start); per road and relation the failures. A failure
// names its seed, case, transformation, road and what differs, and the line
// that reruns it.
#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqImage.h"
#include "bench/TqBenchImageChart.h"
#include "bench/TqMeshRoads.h"
#include "platform/gdi/DC.h"

namespace {

using tqroads::kDelete;
using tqroads::SLine;
using tqroads::SMesh;

// ---- random meshes -------------------------------------------------------

using Rng = std::mt19937_64;

double Uniform(Rng& rng, double a, double b) { return a + (b - a) * double(rng() >> 11) * 0x1.0p-53; }
int Pick(Rng& rng, int a, int b) { return a + int(rng() % uint64_t(b - a + 1)); }  // a..b

const char* const kKinds[] = {"graded", "channel", "boundary-layer", "mixed", "holes"};
const char* const kFields[] = {"smooth", "noisy", "flat"};
const char* const kDry[] = {"wet", "nodes-alone", "nodes-patch", "cells-alone", "cells-patch"};

struct SCase {
  uint64_t seed = 0;
  std::string kind, field, dry;
  SMesh mesh;
  double extentX = 0, extentY = 0;  // of the nodes' box
};

// The positions of a grid's node columns or rows.
std::vector<double> Spacing(int cells, double first, double growth) {
  std::vector<double> at{0};
  for (int i = 0; i < cells; ++i) at.push_back(at.back() + first * std::pow(growth, i));
  return at;
}

// Fills m with the cells of the grid xs x ys (nodes moved inside by up to
// a fifth of their cells), each kept where keep says, a quadrangle with
// probability quads, else two triangles on either diagonal. Unused nodes are
// left out.
void Grid(Rng& rng, SMesh& m, const std::vector<double>& xs, const std::vector<double>& ys, double quads,
          const std::function<bool(int, int)>& keep) {
  const int nx = int(xs.size()) - 1, ny = int(ys.size()) - 1;
  std::vector<int> number(size_t((nx + 1) * (ny + 1)), 0);
  auto node = [&](int i, int j) -> int {
    int& n = number[size_t(j * (nx + 1) + i)];
    if (n) return n;
    double x = xs[size_t(i)], y = ys[size_t(j)];
    if (i > 0 && i < nx)
      x += 0.2 * Uniform(rng, -1, 1) *
           std::min(xs[size_t(i)] - xs[size_t(i - 1)], xs[size_t(i + 1)] - xs[size_t(i)]);
    if (j > 0 && j < ny)
      y += 0.2 * Uniform(rng, -1, 1) *
           std::min(ys[size_t(j)] - ys[size_t(j - 1)], ys[size_t(j + 1)] - ys[size_t(j)]);
    m.x.push_back(x);
    m.y.push_back(y);
    return n = int(m.x.size());
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      if (!keep(i, j)) continue;
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      auto add = [&m](std::initializer_list<int> corners) {
        m.corners.push_back(int(corners.size()));
        m.connectivity.insert(m.connectivity.end(), corners);
      };
      if (Uniform(rng, 0, 1) < quads) {
        add({a, b, c, d});
      } else if (rng() & 1) {
        add({a, b, c});
        add({a, c, d});
      } else {
        add({a, b, d});
        add({b, c, d});
      }
    }
}

// A smooth field over the unit square, different per seed.
std::function<double(double, double)> SmoothField(Rng& rng) {
  const double a = Uniform(rng, 0.3, 1.5), b = Uniform(rng, -1.2, 1.2), phase = Uniform(rng, 0, 6.3);
  const double c = Uniform(rng, 0.2, 1.0), d = Uniform(rng, -1, 1), e = Uniform(rng, -4, 4);
  return [=](double u, double v) {
    return 10 + 5 * std::sin(6.283185307179586 * (a * u + b * v) + phase) +
           3 * std::cos(6.283185307179586 * (c * u - d * v)) + e * u;
  };
}

SCase MakeCase(uint64_t seed) {
  Rng rng(seed * 0x9E3779B97F4A7C15ull + 12345);
  SCase c;
  c.seed = seed;
  c.kind = kKinds[rng() % 5];
  c.field = kFields[rng() % 3];
  c.dry = kDry[rng() % 5];
  SMesh& m = c.mesh;
  m.id = "s" + std::to_string(seed);
  const double h = std::exp(Uniform(rng, 0, std::log(300.0)));  // a cell, 1 to 300 m
  auto all = [](int, int) { return true; };
  if (c.kind == "graded") {
    Grid(rng, m, Spacing(Pick(rng, 3, 8), h, Uniform(rng, 1.1, 1.6)), Spacing(Pick(rng, 3, 7), h, 1), 0.5,
         all);
  } else if (c.kind == "channel") {
    Grid(rng, m, Spacing(Pick(rng, 8, 16), h, 1), Spacing(Pick(rng, 2, 4), h / Uniform(rng, 2, 20), 1), 0.8,
         all);
  } else if (c.kind == "boundary-layer") {
    const double first = h / std::exp(Uniform(rng, std::log(10.0), std::log(500.0)));
    Grid(rng, m, Spacing(Pick(rng, 4, 8), h, 1), Spacing(Pick(rng, 3, 7), first, Uniform(rng, 1.5, 3)), 0.9,
         all);
  } else if (c.kind == "mixed") {
    Grid(rng, m, Spacing(Pick(rng, 3, 8), h, 1), Spacing(Pick(rng, 3, 8), h, 1), 0.5, all);
  } else {
    // A hole of one or two cells and an island: one cell with the ring around it cut out.
    const int nx = Pick(rng, 6, 9), ny = Pick(rng, 6, 8);
    const int ci = Pick(rng, 1, nx - 5) + 1, cj = Pick(rng, 2, ny - 3);
    const int hi = ci + 3, hj = Pick(rng, 1, ny - 2), wide = Pick(rng, 0, 1);
    Grid(rng, m, Spacing(nx, h, 1), Spacing(ny, h, 1), 0.6, [=](int i, int j) {
      const bool ring = std::max(std::abs(i - ci), std::abs(j - cj)) == 1;
      const bool hole = j == hj && (i == hi || (wide && i == hi + 1));
      return !ring && !hole;
    });
  }
  // Placed a little off the origin.
  const double ox = Uniform(rng, 100, 5000), oy = Uniform(rng, 100, 5000);
  for (double& x : m.x) x += ox;
  for (double& y : m.y) y += oy;
  const double x0 = *std::min_element(m.x.begin(), m.x.end()), x1 = *std::max_element(m.x.begin(), m.x.end());
  const double y0 = *std::min_element(m.y.begin(), m.y.end()), y1 = *std::max_element(m.y.begin(), m.y.end());
  c.extentX = x1 - x0;
  c.extentY = y1 - y0;
  const size_t nodes = m.x.size(), elements = m.corners.size();

  // The field at the nodes and at the cells' centres.
  auto smooth = SmoothField(rng);
  auto at = [&](double x, double y) {
    if (c.field == "noisy") return float(Uniform(rng, 0, 20));
    return float(smooth((x - x0) / (x1 - x0), (y - y0) / (y1 - y0)));
  };
  m.cells = c.dry == "cells-alone" || c.dry == "cells-patch" || (c.dry == "wet" && (rng() & 1));
  m.z.assign(nodes, 0);
  for (size_t i = 0; i < nodes; ++i) m.z[i] = at(m.x[i], m.y[i]);
  std::vector<double> cx(elements), cy(elements);
  for (size_t e = 0, p = 0; e < elements; p += size_t(m.corners[e]), ++e) {
    for (int k = 0; k < m.corners[e]; ++k) {
      cx[e] += m.x[size_t(m.connectivity[p + size_t(k)] - 1)] / m.corners[e];
      cy[e] += m.y[size_t(m.connectivity[p + size_t(k)] - 1)] / m.corners[e];
    }
  }
  if (m.cells) {
    for (size_t e = 0; e < elements; ++e) m.cellValues.push_back(at(cx[e], cy[e]));
  }
  std::vector<float>& values = m.cells ? m.cellValues : m.z;

  // Dry parts: one to three alone, or a disc around one of them.
  if (c.dry != "wet") {
    const bool patch = c.dry.find("patch") != std::string::npos;
    const std::vector<double>& px = m.cells ? cx : m.x;
    const std::vector<double>& py = m.cells ? cy : m.y;
    const int count = patch ? 1 : Pick(rng, 1, 3);
    for (int k = 0; k < count; ++k) {
      const size_t centre = size_t(rng() % values.size());
      if (!patch) {
        values[centre] = kDelete;
        continue;
      }
      const double r = Uniform(rng, 0.1, 0.3);
      for (size_t i = 0; i < values.size(); ++i)
        if (std::hypot((px[i] - px[centre]) / (x1 - x0), (py[i] - py[centre]) / (y1 - y0)) <= r)
          values[i] = kDelete;
    }
  }

  // Levels within the wet values, on none of them; the flat field's first
  // level holds the values near it exactly.
  float lo = HUGE_VALF, hi = -HUGE_VALF;
  for (float v : values)
    if (v != kDelete) lo = std::min(lo, v), hi = std::max(hi, v);
  if (lo >= hi) lo = 0, hi = 20;
  const int levelCount = Pick(rng, 1, 4);
  for (int k = 0; k < levelCount; ++k) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const float level = float(Uniform(rng, lo, hi));
      if (std::find(values.begin(), values.end(), level) != values.end()) continue;
      if (std::find(m.levels.begin(), m.levels.end(), level) != m.levels.end()) continue;
      m.levels.push_back(level);
      break;
    }
  }
  std::sort(m.levels.begin(), m.levels.end());
  if (c.field == "flat" && !m.levels.empty()) {
    const float level = m.levels[0], band = 0.08f * (hi - lo);
    for (float& v : values)
      if (v != kDelete && std::fabs(v - level) < band) v = level;
  }
  return c;
}

// ---- transformations ------------------------------------------------------

// x' = a x + b y + c, y' = d x + e y + f.
struct SAffine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  CTqPoint Apply(double x, double y) const { return CTqPoint(a * x + b * y + c, d * x + e * y + f); }
  SAffine Inverse() const {
    const double det = a * e - b * d;
    SAffine i;
    i.a = e / det;
    i.b = -b / det;
    i.d = -d / det;
    i.e = a / det;
    i.c = -(i.a * c + i.b * f);
    i.f = -(i.d * c + i.e * f);
    return i;
  }
  // Whether pixels can follow it: no turn.
  bool AxisParallel() const { return b == 0 && d == 0; }
};

struct STransformed {
  SMesh mesh;
  SAffine affine;
  std::vector<int> nodeOf, elementOf;  // the original's node and element each copies, 0-based
  std::string detail;
  bool valuesOnly = false;      // `cells`: only the finite-volume mesh's cell values
  bool repeatedCorner = false;  // a triangle written as a quadrangle
  // The mesh compared with, in the original's frame, where it is not the
  // original (`copies`: the copies before the turn; `non-finite`: the mesh
  // without the elements at the nodes made not finite). nodeOf and elementOf
  // then name its nodes and elements; -1: nothing to compare.
  bool hasReference = false;
  SMesh reference;
  // Elements split or added (`zero-area`, `collinear`, `repeated`): the cells,
  // and so the cell mode and a mesh made from cell values, are not the same.
  bool cellsDiffer = false;
  // `zero-area`, `collinear`, `repeated`: a line of no length, and a line
  // lying wholly on another of its level (a repeated element's pieces,
  // drawn twice), are not counted.
  bool extraLines = false;
  double slackX = 0, slackY = 0;  // corners moved (rounded to single precision), in the original's frame
  bool drawnTwice = false;        // `repeated`: the overlays draw its pieces twice
  // Stretched (not turned, moved or mirrored): the nodes of a mesh made from
  // cell values whose cells cannot balance their weights take the mean by
  // inverse distances, which a stretch changes; those nodes' values are not
  // compared, nor anything drawn from them.
  std::vector<char> byDistance;
};

const char* const kTransformations[] = {"stretch",     "utm",          "origin",      "turn",      "mirror",
                                        "stretch+utm", "stretch+turn", "elementwise", "quads",     "shuffle",
                                        "cells",       "orient",       "shear",       "affine",    "copies",
                                        "zero-area",   "collinear",    "repeated",    "non-finite"};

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

// The nodes of a `cells` mesh whose wet cells' centres cannot balance the
// pseudo-Laplacian weights (two cells, or centres on one line with the node):
// their values are the inverse-distance mean.
std::vector<char> ByDistance(const SMesh& m) {
  std::vector<std::vector<CTqPoint>> offsets(m.x.size());
  for (size_t e = 0, p = 0; m.cells && e < m.corners.size(); p += size_t(m.corners[e]), ++e) {
    if (m.cellValues[e] == kDelete) continue;
    double cx = 0, cy = 0;
    for (int k = 0; k < m.corners[e]; ++k) {
      cx += m.x[size_t(m.connectivity[p + size_t(k)] - 1)] / m.corners[e];
      cy += m.y[size_t(m.connectivity[p + size_t(k)] - 1)] / m.corners[e];
    }
    for (int k = 0; k < m.corners[e]; ++k) {
      const size_t i = size_t(m.connectivity[p + size_t(k)] - 1);
      offsets[i].push_back(CTqPoint(cx - m.x[i], cy - m.y[i]));
    }
  }
  std::vector<char> out(m.x.size(), 0);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto& d = offsets[i];
    bool line = d.size() >= 2;
    for (size_t k = 1; k < d.size() && line; ++k)
      line = std::fabs(d[0].x * d[k].y - d[0].y * d[k].x) <=
             1e-9 * std::hypot(d[0].x, d[0].y) * std::hypot(d[k].x, d[k].y);
    out[i] = d.size() == 2 || line;
  }
  return out;
}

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
    t.hasReference = true;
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

// ---- relations -------------------------------------------------------------

struct STolerance {
  double x, y;  // in the original's frame
};

// Within tolerance of each other, in the original's frame.
bool Near(const CTqPoint& p, const CTqPoint& q, const STolerance& tol) {
  return std::fabs(p.x - q.x) <= tol.x && std::fabs(p.y - q.y) <= tol.y;
}

// The line without repeated vertices and without those on the straight piece
// between their neighbours (within tolerance). Which of the vertices along a
// nearly straight run go depends on where a closed line starts and on
// rounding: two lines whose simplified vertices differ so are the same line
// where each one's vertices lie on the other (Covered).
std::vector<CTqPoint> Simplified(const SLine& line, const STolerance& tol) {
  std::vector<CTqPoint> out;
  for (const CTqPoint& p : line.points)
    if (out.empty() || !Near(out.back(), p, tol)) out.push_back(p);
  if (line.closed && out.size() > 1 && Near(out.front(), out.back(), tol)) out.pop_back();
  auto onPiece = [&tol](const CTqPoint& a, const CTqPoint& v, const CTqPoint& b) {
    // Distance of v from the piece a-b, in tolerances.
    const double ax = a.x / tol.x, ay = a.y / tol.y, vx = v.x / tol.x, vy = v.y / tol.y, bx = b.x / tol.x,
                 by = b.y / tol.y;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double s = len2 > 0 ? ((vx - ax) * dx + (vy - ay) * dy) / len2 : 0;
    if (s < 0 || s > 1) return false;
    return std::hypot(ax + s * dx - vx, ay + s * dy - vy) <= 1;
  };
  for (bool removed = true; removed && out.size() > 2;) {
    removed = false;
    const size_t n = out.size();
    for (size_t i = line.closed ? 0 : 1; i < (line.closed ? n : n - 1); ++i) {
      if (onPiece(out[(i + n - 1) % n], out[i], out[(i + 1) % n])) {
        out.erase(out.begin() + long(i));
        removed = true;
        break;
      }
    }
  }
  return out;
}

bool SameLine(const std::vector<CTqPoint>& a, const std::vector<CTqPoint>& b, bool closed,
              const STolerance& tol) {
  if (a.size() != b.size()) return false;
  const size_t n = a.size();
  if (n == 0) return true;
  for (size_t start = 0; start < n; ++start) {
    if (!closed && start != 0 && start != n - 1) continue;
    if (!Near(a[0], b[start], tol)) continue;
    for (int dir : {1, -1}) {
      bool same = true;
      for (size_t i = 0; i < n && same; ++i) {
        const size_t j = closed ? (start + n + size_t(dir) * i) % n : (dir > 0 ? start + i : start - i);
        if (!closed && j >= n) same = false;
        same = same && Near(a[i], b[j], tol);
      }
      if (same) return true;
    }
  }
  return false;
}

// Whether every vertex of a lies on the line b (within two tolerances).
bool Covered(const std::vector<CTqPoint>& a, const std::vector<CTqPoint>& b, bool closed,
             const STolerance& tol) {
  if (b.empty()) return a.empty();
  for (const CTqPoint& v : a) {
    bool on = false;
    const size_t pieces = closed ? b.size() : b.size() - 1;
    for (size_t i = 0; i < std::max<size_t>(pieces, 1) && !on; ++i) {
      const CTqPoint &p = b[i], &q = b[(i + 1) % b.size()];
      const double px = p.x / tol.x, py = p.y / tol.y, dx = q.x / tol.x - px, dy = q.y / tol.y - py;
      const double vx = v.x / tol.x, vy = v.y / tol.y, len2 = dx * dx + dy * dy;
      const double s = len2 > 0 ? std::clamp(((vx - px) * dx + (vy - py) * dy) / len2, 0.0, 1.0) : 0;
      on = std::hypot(px + s * dx - vx, py + s * dy - vy) <= 2;
    }
    if (!on) return false;
  }
  return true;
}

std::string Describe(const SLine& line) {
  char text[160];
  const CTqPoint& p = line.points.empty() ? CTqPoint() : line.points.front();
  std::snprintf(text, sizeof text, "%s line of %zu vertices from (%.9g, %.9g)",
                line.closed ? "closed" : "open", line.points.size(), p.x, p.y);
  return text;
}

// What differs between the original's lines of one level and the
// transformed mesh's taken back; empty where nothing does.
std::string CompareLevel(const std::vector<SLine>& original, const std::vector<SLine>& given,
                         const STolerance& tol, bool extraLines) {
  std::vector<SLine> back;
  if (!extraLines) {
    back = given;
  } else {
    // Lines of no length, and lines lying wholly on another that stays, not counted.
    std::vector<std::vector<CTqPoint>> simple;
    for (const SLine& l : given) simple.push_back(Simplified(l, tol));
    std::vector<bool> dropped(given.size(), false);
    for (size_t i = 0; i < given.size(); ++i) {
      if (simple[i].size() <= 1) {
        dropped[i] = true;
        continue;
      }
      for (size_t j = 0; j < given.size() && !dropped[i]; ++j)
        if (j != i && !dropped[j] && simple[j].size() > 1 &&
            Covered(simple[i], simple[j], given[j].closed, tol))
          dropped[i] = true;
    }
    for (size_t i = 0; i < given.size(); ++i)
      if (!dropped[i]) back.push_back(given[i]);
  }
  auto closedCount = [](const std::vector<SLine>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const SLine& l) { return l.closed; });
  };
  char text[200];
  if (original.size() != back.size() || closedCount(original) != closedCount(back)) {
    std::snprintf(text, sizeof text, "%zu lines (%ld closed) where the original has %zu (%ld closed)",
                  back.size(), long(closedCount(back)), original.size(), long(closedCount(original)));
    return text;
  }
  std::vector<std::vector<CTqPoint>> simple;
  for (const SLine& l : original) simple.push_back(Simplified(l, tol));
  std::vector<bool> used(original.size(), false);
  for (const SLine& l : back) {
    const std::vector<CTqPoint> s = Simplified(l, tol);
    bool found = false;
    for (size_t i = 0; i < original.size() && !found; ++i)
      if (!used[i] && original[i].closed == l.closed &&
          (SameLine(s, simple[i], l.closed, tol) ||
           (Covered(s, simple[i], l.closed, tol) && Covered(simple[i], s, l.closed, tol))))
        used[i] = found = true;
    if (!found) return "no twin in the original for the " + Describe(l) + " (taken back)";
  }
  return {};
}

struct SRun {
  std::vector<double> nodeValues;
  std::vector<CTqTriNode> centres;
  std::map<std::string, std::vector<std::vector<SLine>>> roads;
};

SRun Contour(SMesh m) {
  SRun run;
  tqroads::RunMesh(
      m, {},
      [&run](CTqFvolGridData& fvol) {
        CTqArray1D<CTqTriNode>* nodes = fvol.GetNodes(nullptr, nullptr);
        CTqArray1D<CTqVertexElement*>* elements = fvol.GetElements();
        for (int64_t i = 0; nodes && i < nodes->size; ++i) run.nodeValues.push_back(nodes->data[i].z);
        for (int64_t i = 0; elements && i < elements->size; ++i)
          run.centres.push_back(*elements->data[i]->GetMassCenter());
      },
      [&run](const std::string& road, CTqIsolineOverlay& iso) { run.roads[road] = tqroads::Lines(iso); });
  return run;
}

struct SFailure {
  std::string road, relation, what;
};

bool DryValue(double z) { return z == double(kDelete); }

// The values relation: node values and cells as the nodes and cells copied hold them.
void CompareValues(const SRun& a, const SRun& b, const STransformed& t, double range,
                   std::vector<SFailure>& out) {
  const double tol = 1e-5 * range;
  char text[240];
  auto same = [tol](double p, double q) {
    return DryValue(p) == DryValue(q) && (DryValue(p) || std::fabs(p - q) <= tol);
  };
  if (!t.valuesOnly && !(t.repeatedCorner && t.mesh.cells) && !(t.cellsDiffer && t.mesh.cells))
    for (size_t i = 0; i < b.nodeValues.size() && i < t.nodeOf.size(); ++i) {
      if (t.nodeOf[i] < 0) continue;
      if (!t.byDistance.empty() && t.byDistance[size_t(t.nodeOf[i])]) continue;
      const double p = a.nodeValues[size_t(t.nodeOf[i])], q = b.nodeValues[i];
      if (!same(p, q)) {
        std::snprintf(text, sizeof text,
                      "node %zu (the original's %d) holds %.9g where the original holds %.9g", i + 1,
                      t.nodeOf[i] + 1, q, p);
        out.push_back({"mesh", "values", text});
        break;
      }
    }
  if (t.repeatedCorner || t.cellsDiffer) return;
  for (size_t e = 0; e < b.centres.size() && e < t.elementOf.size(); ++e) {
    if (t.elementOf[e] < 0) continue;
    const double p = a.centres[size_t(t.elementOf[e])].z, q = b.centres[e].z;
    if (!same(p, q)) {
      std::snprintf(text, sizeof text,
                    "cell %zu (the original's %d) holds %.9g where the original holds %.9g", e + 1,
                    t.elementOf[e] + 1, q, p);
      out.push_back({"mesh", "values", text});
      break;
    }
  }
}

// blurred: the chaining by position cannot tell apart the ends the lines
// have (a flat field at a level, whose lines hug the flat at a hair's
// breadth: which ends it joins changes with the rounding of the coordinates).
void CompareRoads(const SRun& a, const SRun& b, const STransformed& t, const STolerance& tol, bool blurred,
                  std::vector<SFailure>& out) {
  // Node values, which every road takes, derived from the cells, or changed by a stretch.
  if (t.valuesOnly || !t.byDistance.empty()) return;
  const SAffine back = t.affine.Inverse();
  for (const auto& [road, levels] : a.roads) {
    const bool cellMode = road.rfind("fvcell", 0) == 0;
    if ((t.repeatedCorner || t.cellsDiffer) && (cellMode || t.mesh.cells)) continue;
    if (blurred && road.size() > 4 && road.compare(road.size() - 4, 4, "-pos") == 0) continue;
    const auto& other = b.roads.at(road);
    for (size_t k = 0; k < levels.size(); ++k) {
      std::vector<SLine> taken = other[k];
      for (SLine& l : taken)
        for (CTqPoint& p : l.points) p = back.Apply(p.x, p.y);
      const std::string what = CompareLevel(levels[k], taken, tol, t.extraLines);
      if (!what.empty()) {
        out.push_back({road, "lines", "level " + std::to_string(k) + ": " + what});
        break;
      }
    }
  }
}

// ---- shading and the overlays' own drawing -----------------------------------

const int kImage = 96;  // pixels a side of the pictures

// Twelve classes between the levels' range, as the palette colours them.
CTqPalette* Classes(const std::vector<float>& bounds) {
  auto* p = new CTqPalette;
  p->SetColorCount(int(bounds.size()));
  for (size_t i = 0; i < bounds.size(); ++i) {
    (*p)[int(i)] = RGB(int(20 * i) % 256, int(255 - 20 * i) % 256, int(97 * i) % 256);
    p->GetValues()[i] = bounds[i];
  }
  p->SetPaletteType(CTqPalette::LandWaterFixed);
  p->SetLandValue(1e30f);
  p->SetLandAbove(1);
  p->SetDeleteColor(RGB(255, 255, 0));
  return p;
}

struct SSegment {
  double x0, y0, x1, y1;
};

// Keeps the world segments an overlay draws of its isolines.
template <class Overlay>
class Recording : public Overlay {
 public:
  int AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    segments.push_back({x0, y0, x1, y1});
    return Overlay::AddLineExtended(set, x0, y0, x1, y1, clip);
  }
  std::vector<SSegment> segments;
};

struct SPicture {
  std::vector<COLORREF> pixels;
  std::vector<SSegment> segments;
  std::string painting;  // what the shading leaves unpainted or paints in another class
  // Per pixel: its sample's value within rounding of a class edge (or of a
  // shape whose value is not worked out here), where a rounding may change its class.
  std::vector<char> rounding;
  // The rasterised box contour, and its pixels in elements whose value lies
  // within rounding of a class edge.
  std::vector<COLORREF> box;
  std::vector<char> boxRounding;
};

// The pixels of the box contour whose class a rounding of an element's
// value may change: around each element whose centre value lies within
// rounding of a class edge, or without a value at a corner.
template <class Overlay>
std::vector<char> BoxRounding(Overlay& overlay, CTqFemGridData& data, const CTqRectangle& view) {
  std::vector<char> out(size_t(kImage) * kImage, 0);
  CTqArray1D<CTqVertexElement*>* elements = data.GetElements();
  if (!elements) return out;
  const CTqElementDeleteValueScope scope(data.GetElementDeleteValue());
  const double d = data.GetElementDeleteValue();
  tqbench::ImageChart chart(view, kImage, kImage);
  for (int64_t i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = elements->data[i];
    CTqTriNode** raw = e->GetRawData();
    bool doubt = false;
    for (int k = 0; k < e->GetNoVertices(); ++k) doubt = doubt || TqIsDeleteValue(raw[k]->z, d);
    const double v = e->GetMassCenter()->z, slack = 1e-9 * (std::fabs(v) + 1);
    doubt = doubt || TqIsDeleteValue(v, d) ||
            overlay.GetColorIndex(float(v - slack)) != overlay.GetColorIndex(float(v + slack));
    if (!doubt) continue;
    double c0 = HUGE_VAL, c1 = -HUGE_VAL, r0 = HUGE_VAL, r1 = -HUGE_VAL;
    for (int k = 0; k < e->GetNoVertices(); ++k) {
      double pc = 0, pr = 0;
      chart.GetPixels(raw[k]->x, raw[k]->y, &pc, &pr);
      c0 = std::min(c0, pc), c1 = std::max(c1, pc), r0 = std::min(r0, pr), r1 = std::max(r1, pr);
    }
    if (!(std::isfinite(c0) && std::isfinite(c1) && std::isfinite(r0) && std::isfinite(r1))) continue;
    c0 = std::max(c0, -4.0), r0 = std::max(r0, -4.0), c1 = std::min(c1, kImage + 4.0),
    r1 = std::min(r1, kImage + 4.0);
    for (int r = std::max(0, int(std::floor(r0)) - 2); r <= std::min(kImage - 1, int(std::ceil(r1)) + 2); ++r)
      for (int c = std::max(0, int(std::floor(c0)) - 2); c <= std::min(kImage - 1, int(std::ceil(c1)) + 2);
           ++c)
        out[size_t(r) * kImage + size_t(c)] = 1;
  }
  return out;
}

// Whether the shading paints every sample of its raster that lies in a wet
// element (all corners with a value, and for the finite-volume overlay the
// cell too; on a side too, where no element that is not wet lies), in the
// class of the element's value there (its plane in a triangle, the
// quadrangle's own value, in cell mode the plane of the side triangle of two
// corners and the centre); within rounding of a side or of a class edge in
// any class within one pixel. The raster's samples are placed as the
// shading places them: over the view clipped to the data area, the columns'
// x and the rows' y spread evenly from end to end.
template <class Overlay>
std::string Painted(Overlay& overlay, CTqFemGridData& data, const CTqRectangle& chartView,
                    const std::vector<COLORREF>& pixels, bool fvol, bool cellMode,
                    std::vector<char>& rounding) {
  rounding.assign(size_t(kImage) * kImage, 0);
  CTqRectangle area;
  data.GetDataArea(&area);
  area.Sort();
  const CTqRectangle v(std::max(chartView.x0, area.x0), std::max(chartView.y0, area.y0),
                       std::min(chartView.x1, area.x1), std::min(chartView.y1, area.y1));
  if (!(v.x0 < v.x1 && v.y0 < v.y1)) return {};
  tqbench::ImageChart chart(chartView, kImage, kImage);
  long px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  chart.GetPixels(v.x0, v.y0, &px0, &py0);
  chart.GetPixels(v.x1, v.y1, &px1, &py1);
  const int W = int(px1 - px0 + 1), H = int(py0 - py1 + 1);
  if (W < 2 || H < 2 || px0 < 0 || py1 < 0 || px1 >= kImage || py0 >= kImage) return {};
  const double dx = v.x1 - v.x0, dy = v.y0 - v.y1;
  auto X = [&](int c) { return c * dx / (W - 1) + v.x0; };
  auto Y = [&](int r) { return r * dy / (H - 1) + v.y1; };
  const double cu = (W - 1) / dx, cw = (H - 1) / dy;  // samples per world unit (cw < 0)
  CTqArray1D<CTqVertexElement*>* elements = data.GetElements();
  if (!elements) return {};
  const double d = data.GetElementDeleteValue();
  double big = 0;
  for (int64_t i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = elements->data[i];
    CTqTriNode** raw = e->GetRawData();
    for (int k = 0; k < e->GetNoVertices(); ++k)
      if (std::isfinite(raw[k]->x) && std::isfinite(raw[k]->y))
        big = std::max({big, std::fabs(raw[k]->x), std::fabs(raw[k]->y)});
  }
  const double eps = 1e-6 + 64 * big * 0x1.0p-52 * std::max(cu, -cw);
  enum : unsigned char { kInside = 1, kExcused = 2, kAny = 8, kShared = 16, kOutline = 32 };
  std::vector<unsigned char> state(size_t(W) * size_t(H), 0);
  std::vector<std::array<COLORREF, 4>> classes(state.size());
  std::vector<unsigned char> classCount(state.size(), 0);
  std::vector<int> elementAt(state.size(), 0);
  // Marks the pixel of sample at as one whose class a rounding may change.
  auto mayRound = [&](size_t at) {
    rounding[size_t(py1 + long(at) / W) * kImage + size_t(px0 + long(at) % W)] = 1;
  };
  // The classes of the value and of values a rounding off it, added to a sample's.
  auto colourOf = [&](double value, size_t at) {
    const double slack = 1e-9 * (std::fabs(value) + 1);
    const COLORREF middle = overlay.GetColor(overlay.GetColorIndex(float(value)));
    for (const double v : {value - slack, value, value + slack}) {
      const COLORREF c = overlay.GetColor(overlay.GetColorIndex(float(v)));
      if (c != middle) mayRound(at);
      const auto end = classes[at].begin() + classCount[at];
      if (std::find(classes[at].begin(), end, c) != end) continue;
      if (classCount[at] == classes[at].size()) {
        state[at] |= kAny;
        return;
      }
      classes[at][classCount[at]++] = c;
    }
  };
  // The sides of wet elements, by their ends' places: how many elements have each.
  using SPlace = std::pair<double, double>;
  std::map<std::pair<SPlace, SPlace>, int> sides;
  auto sideKey = [](const CTqTriNode* a, const CTqTriNode* b) {
    const SPlace p(a->x, a->y), q(b->x, b->y);
    return std::make_pair(std::min(p, q), std::max(p, q));
  };
  std::set<std::vector<const CTqTriNode*>> counted;
  for (int pass = 0; pass < 3; ++pass)
    for (int64_t i = 0; i < elements->size; ++i) {
      CTqVertexElement* e = elements->data[i];
      CTqTriNode** raw = e->GetRawData();
      std::vector<const CTqTriNode*> p;
      bool finite = true, wet = !(fvol && TqIsDeleteValue(e->GetMassCenter()->z, d));
      for (int k = 0; k < e->GetNoVertices(); ++k) {
        const CTqTriNode* q = raw[k];
        finite = finite && std::isfinite(q->x) && std::isfinite(q->y);
        wet = wet && !TqIsDeleteValue(q->z, d);
        if (p.empty() || q->x != p.back()->x || q->y != p.back()->y) p.push_back(q);
      }
      if (p.size() > 1 && p.front()->x == p.back()->x && p.front()->y == p.back()->y) p.pop_back();
      if (!finite || p.size() < 3) continue;
      const size_t n = p.size();
      std::vector<double> u(n), w(n);
      for (size_t k = 0; k < n; ++k) u[k] = (p[k]->x - v.x0) * cu, w[k] = (p[k]->y - v.y1) * cw;
      // The shortest and longest side, in pixels and in the world (a view
      // of other scales along x and y shortens sides differently).
      double twice = 0, shortest = HUGE_VAL, longest = 0, shortestWorld = HUGE_VAL, longestWorld = 0;
      for (size_t k = 0; k < n; ++k) {
        const size_t j = (k + 1) % n;
        twice += u[k] * w[j] - u[j] * w[k];
        const double side = std::hypot(u[j] - u[k], w[j] - w[k]);
        shortest = std::min(shortest, side), longest = std::max(longest, side);
        const double world = std::hypot(p[j]->x - p[k]->x, p[j]->y - p[k]->y);
        shortestWorld = std::min(shortestWorld, world), longestWorld = std::max(longestWorld, world);
      }
      if (std::fabs(twice) < 1e-9) continue;
      const double sign = twice > 0 ? 1 : -1;
      bool convex = true;
      for (size_t k = 0; k < n && convex; ++k) {
        const size_t j = (k + 1) % n, l = (k + 2) % n;
        convex = sign * ((u[j] - u[k]) * (w[l] - w[j]) - (w[j] - w[k]) * (u[l] - u[j])) >
                 -1e-12 * longest * longest;
      }
      // Samples of this element's box, in the raster.
      double u0 = HUGE_VAL, u1 = -HUGE_VAL, w0 = HUGE_VAL, w1 = -HUGE_VAL;
      for (size_t k = 0; k < n; ++k)
        u0 = std::min(u0, u[k]), u1 = std::max(u1, u[k]), w0 = std::min(w0, w[k]), w1 = std::max(w1, w[k]);
      const int c0 = std::max(0, int(std::floor(u0 - 1))), c1 = std::min(W - 1, int(std::ceil(u1 + 1)));
      const int r0 = std::max(0, int(std::floor(w0 - 1))), r1 = std::min(H - 1, int(std::ceil(w1 + 1)));
      // A quadrangle with a side of almost no length (a triangle written
      // with a fourth corner a rounding off its third) is shaded as its
      // triangle, whose plane its own value near that side need not follow.
      const bool known = convex && shortest > 1e-3 * longest && shortestWorld > 1e-3 * longestWorld;
      if (pass == 0) {
        // An element written again shares no side with itself: its sides count once.
        std::vector<const CTqTriNode*> corners = p;
        std::sort(corners.begin(), corners.end());
        if (!counted.insert(corners).second) continue;
        for (size_t k = 0; wet && convex && k < n; ++k) ++sides[sideKey(p[k], p[(k + 1) % n])];
        continue;
      }
      // First the samples of elements that are not wet (or not convex), which may take any colour.
      if ((pass == 2) != (wet && convex)) continue;
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          double least = HUGE_VAL;
          unsigned char near = 0;
          bool onSide = false;  // within rounding of a side itself, not of its line alone
          for (size_t k = 0; k < n; ++k) {
            const size_t j = (k + 1) % n;
            const double len = std::hypot(u[j] - u[k], w[j] - w[k]);
            const double off = sign * ((u[j] - u[k]) * (r - w[k]) - (w[j] - w[k]) * (c - u[k])) / len;
            least = std::min(least, off);
            if (std::fabs(off) > eps) continue;
            const double along = ((u[j] - u[k]) * (c - u[k]) + (w[j] - w[k]) * (r - w[k])) / len;
            onSide = onSide || (along >= -eps && along <= len + eps);
            if (sides[sideKey(p[k], p[j])] >= 2) {
              near |= kShared;
              continue;
            }
            // An axis-parallel side of the outline: whether the sample lies on it or inside, exactly.
            const double x = X(c), y = Y(r);
            const CTqTriNode &a = *p[k], &b = *p[j];
            const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            const bool exact = a.x == b.x || a.y == b.y;
            // sign: the corners' turn in the raster, whose rows run down: the opposite of the world's.
            near |= exact && -sign * cross >= 0 ? kShared : kOutline;
          }
          // Outside, within rounding of the lines of two sides but of neither
          // side: past a sharp corner (beyond the tip of a sliver, a
          // stretch of 1:100,000 turned, the lines of its sides pass within
          // a millionth of a pixel of samples some 1e-4 pixels off it).
          if (least < -eps || (least < 0 && !onSide)) continue;
          const size_t at = size_t(r) * size_t(W) + size_t(c);
          if (pass == 1) {  // not wet, or not convex: its samples may take any colour
            state[at] |= kExcused;
            continue;
          }
          // Inside, or within rounding of a side two wet elements share
          // (not of the outline, which rounding may leave a sample outside).
          state[at] |= near;
          if (least > eps) state[at] |= kInside;
          if (!elementAt[at]) elementAt[at] = int(i + 1);
          if (!known) {
            state[at] |= kAny;
            mayRound(at);
            continue;
          }
          const double x = X(c), y = Y(r);
          auto plane = [&](const CTqTriNode& a, const CTqTriNode& b, const CTqTriNode& q) {
            const double det = (b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y);
            const double s = ((x - a.x) * (q.y - a.y) - (q.x - a.x) * (y - a.y)) / det;
            const double t = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
            return a.z + s * (b.z - a.z) + t * (q.z - a.z);
          };
          double value = 0;
          if (cellMode) {
            // The side triangle (corners k, k+1 and the centre) the sample lies in.
            const CTqTriNode& m = *e->GetMassCenter();
            const double mu = (m.x - v.x0) * cu, mw = (m.y - v.y1) * cw;
            size_t side = 0;
            double best = -HUGE_VAL;
            for (size_t k = 0; k < n; ++k) {
              const size_t j = (k + 1) % n;
              const double a1 = sign * ((mu - u[j]) * (r - w[j]) - (mw - w[j]) * (c - u[j]));
              const double a2 = sign * ((u[k] - mu) * (r - mw) - (w[k] - mw) * (c - mu));
              const double fit = std::min(a1, a2);
              if (fit > best) best = fit, side = k;
            }
            value = plane(*p[side], *p[(side + 1) % n], m);
          } else if (n == 3) {
            value = plane(*p[0], *p[1], *p[2]);
          } else {
            value = e->GetValue(x, y);
          }
          colourOf(value, at);
        }
    }
  long unpainted = 0, wrong = 0;
  std::string first;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const size_t at = size_t(r) * size_t(W) + size_t(c);
      const bool loose = !(state[at] & kInside);
      if ((loose && (!(state[at] & kShared) || (state[at] & kOutline))) || (state[at] & kExcused)) continue;
      const COLORREF got = pixels[size_t(py1 + r) * kImage + size_t(px0 + c)];
      const bool blank = got == RGB(200, 200, 200) || got == RGB(255, 255, 0);
      bool ok = !blank;
      if (ok && !(state[at] & kAny)) {
        const auto& want = classes[at];
        ok = std::find(want.begin(), want.begin() + classCount[at], got) != want.begin() + classCount[at];
        for (int dr = -1; dr <= 1 && !ok && loose; ++dr)
          for (int dc = -1; dc <= 1 && !ok; ++dc) {
            const long pr = py1 + r + dr, pc = px0 + c + dc;
            if (pr >= 0 && pc >= 0 && pr < kImage && pc < kImage)
              ok = pixels[size_t(pr) * kImage + size_t(pc)] == got;
            if (dr == 0 && dc == 0) ok = false;
          }
      }
      if (ok) continue;
      (blank ? unpainted : wrong)++;
      if (first.empty()) {
        char text[240];
        std::snprintf(text, sizeof text, "the sample at (%.9g, %.9g) in wet element %d%s is %s", X(c), Y(r),
                      elementAt[at], loose ? " (on a side)" : "", blank ? "unpainted" : "in another class");
        first = text;
      }
    }
  if (first.empty()) return {};
  return first + " (" + std::to_string(unpainted) + " samples unpainted, " + std::to_string(wrong) +
         " in another class)";
}

// Draws the overlay on an image of the view: shading alone, then isolines alone.
template <class Overlay>
SPicture Draw(Overlay& overlay, CTqFemGridData& data, const std::vector<float>& bounds,
              const CTqRectangle& view, bool fvol, bool cellMode) {
  SPicture out;
  tqbench::ImageChart chart(view, kImage, kImage);
  overlay.SetParent(&chart);
  overlay.SetGridData(&data);
  delete overlay.SwapCurrentPalette(Classes(bounds));
  overlay.EnableBorder(0);
  overlay.SetSmoothEdge(0);
  overlay.EnableIsolineLabelDraw(0);
  overlay.SetShadingColorType(CTqImage::CopyColorsWithTransparancy);
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourRasterized);
  overlay.SetColoringType(CTqIMapOverlay::DiscreteColoring);
  CTqImage canvas;
  canvas.CreateNewBitmap(kImage, kImage, 24, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&canvas);
  const CRect all(0, 0, kImage, kImage);
  CBrush grey;
  grey.CreateSolidBrush(RGB(200, 200, 200));
  dc.FillRect(&all, &grey);
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay.EnableIsoline(0);
  overlay.Draw(&dc);
  for (int r = 0; r < kImage; ++r)
    for (int c = 0; c < kImage; ++c) out.pixels.push_back(dc.GetPixel(c, r));
  out.painting = Painted(overlay, data, view, out.pixels, fvol, cellMode, out.rounding);
  dc.FillRect(&all, &grey);
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.Draw(&dc);
  for (int r = 0; r < kImage; ++r)
    for (int c = 0; c < kImage; ++c) out.box.push_back(dc.GetPixel(c, r));
  out.boxRounding = BoxRounding(overlay, data, view);
  overlay.segments.clear();
  overlay.SetShadingType(CTqIMapOverlay::NoShading);
  overlay.EnableIsoline(1);
  overlay.Draw(&dc);
  out.segments = overlay.segments;
  dc.SelectObject(old);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
  return out;
}

// The pictures of a mesh: the finite-element overlay (node values), the
// finite-volume overlay as finite elements and in cell mode.
// bounds: the classes' upper bounds.
std::map<std::string, SPicture> Pictures(SMesh m, const CTqRectangle& view,
                                         const std::vector<float>& bounds) {
  std::map<std::string, SPicture> out;
  CTqFvolGridData fvol;
  tqroads::Make(fvol, m, m.cells);
  if (m.cells) {
    CTqArray1D<CTqTriNode>* nodes = fvol.GetNodes(nullptr, nullptr);
    for (int64_t i = 0; nodes && i < nodes->size; ++i) m.z[size_t(i)] = float(nodes->data[i].z);
  }
  CTqFemGridData fem;
  tqroads::Make(fem, m, false);
  {
    Recording<CTqFemGridOverlay> overlay;
    out["fe-drawn"] = Draw(overlay, fem, bounds, view, false, false);
  }
  for (int asElements = 1; asElements >= 0; --asElements) {
    Recording<CTqFvolGridOverlay> overlay;
    overlay.EnableDrawAsFiniteElement(asElements);
    out[asElements ? "fvfe-drawn" : "fvcell-drawn"] = Draw(overlay, fvol, bounds, view, true, !asElements);
  }
  return out;
}

// The view of the transformed mesh: the box of the original's view moved.
CTqRectangle Moved(const CTqRectangle& view, const SAffine& forward) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (const CTqPoint& corner : {forward.Apply(view.x0, view.y0), forward.Apply(view.x1, view.y0),
                                 forward.Apply(view.x0, view.y1), forward.Apply(view.x1, view.y1)}) {
    x0 = std::min(x0, corner.x), x1 = std::max(x1, corner.x);
    y0 = std::min(y0, corner.y), y1 = std::max(y1, corner.y);
  }
  return CTqRectangle(x0, y0, x1, y1);
}

// Where a picture is one colour: box queries on counts of the pixels that
// differ from their right-hand and their lower neighbour.
class CUniform {
 public:
  explicit CUniform(const std::vector<COLORREF>& p) : m_p(p), m_right(Size()), m_down(Size()) {
    for (int r = 0; r < kImage; ++r)
      for (int c = 0; c < kImage; ++c) {
        const COLORREF v = p[size_t(r * kImage + c)];
        const int right = c + 1 < kImage && p[size_t(r * kImage + c + 1)] != v;
        const int down = r + 1 < kImage && p[size_t((r + 1) * kImage + c)] != v;
        m_right[At(r + 1, c + 1)] = right + m_right[At(r, c + 1)] + m_right[At(r + 1, c)] - m_right[At(r, c)];
        m_down[At(r + 1, c + 1)] = down + m_down[At(r, c + 1)] + m_down[At(r + 1, c)] - m_down[At(r, c)];
      }
  }
  // Whether pixels r0..r1 x c0..c1 lie in the picture and share one colour.
  bool OneColour(int r0, int r1, int c0, int c1) const {
    if (r0 < 0 || c0 < 0 || r1 >= kImage || c1 >= kImage || r0 > r1 || c0 > c1) return false;
    return Sum(m_right, r0, r1, c0, c1 - 1) == 0 && Sum(m_down, r0, r1 - 1, c0, c1) == 0;
  }
  COLORREF operator()(int r, int c) const { return m_p[size_t(r * kImage + c)]; }

 private:
  static size_t Size() { return size_t(kImage + 1) * size_t(kImage + 1); }
  static size_t At(int r, int c) { return size_t(r) * size_t(kImage + 1) + size_t(c); }
  static int Sum(const std::vector<int>& s, int r0, int r1, int c0, int c1) {
    if (r1 < r0 || c1 < c0) return 0;
    return s[At(r1 + 1, c1 + 1)] - s[At(r0, c1 + 1)] - s[At(r1 + 1, c0)] + s[At(r0, c0)];
  }
  const std::vector<COLORREF>& m_p;
  std::vector<int> m_right, m_down;
};

// Pixels a drawn pixel may lie from the point its colour was sampled at: the
// shading samples its own grid over the data area, placed on the chart's
// pixels by their rounded ends, up to a pixel and a half off.
constexpr int kPlacement = 2;

// The classes of both pictures at the transformed picture's pixels, each
// taken back to the original's picture; only away from class edges in both:
// where the transformed pixel's neighbours within kPlacement share its
// colour, and so do all the original's pixels within kPlacement of the
// square they cover taken back (under a stretch or a turn, one pixel of the
// transformed picture covers many of the original's, and both place their
// samples up to kPlacement off the pixels). Pixel (c, r) shows the world
// point the image chart gives it.
std::string ComparePixels(const std::vector<COLORREF>& a, const CTqRectangle& viewA,
                          const std::vector<COLORREF>& b, const CTqRectangle& viewB, const SAffine& back,
                          long& compared) {
  const CUniform ua(a), ub(b);
  tqbench::ImageChart chartA(viewA, kImage, kImage), chartB(viewB, kImage, kImage);
  for (int r = 1; r + 1 < kImage; ++r)
    for (int c = 1; c + 1 < kImage; ++c) {
      if (!ub.OneColour(r - kPlacement, r + kPlacement, c - kPlacement, c + kPlacement)) continue;
      // The square taken back, in the original's pixels.
      double pc0 = HUGE_VAL, pc1 = -HUGE_VAL, pr0 = HUGE_VAL, pr1 = -HUGE_VAL;
      for (const int dr : {-kPlacement, kPlacement})
        for (const int dc : {-kPlacement, kPlacement}) {
          double x = 0, y = 0, pc = 0, pr = 0;
          chartB.GetWorldCoords(c + dc, r + dr, &x, &y);
          const CTqPoint p = back.Apply(x, y);
          chartA.GetPixels(p.x, p.y, &pc, &pr);
          pc0 = std::min(pc0, pc), pc1 = std::max(pc1, pc), pr0 = std::min(pr0, pr), pr1 = std::max(pr1, pr);
        }
      if (!(pc1 - pc0 < kImage && pr1 - pr0 < kImage)) continue;
      const int ca0 = int(std::floor(pc0)) - kPlacement, ca1 = int(std::ceil(pc1)) + kPlacement;
      const int ra0 = int(std::floor(pr0)) - kPlacement, ra1 = int(std::ceil(pr1)) + kPlacement;
      if (!ua.OneColour(ra0, ra1, ca0, ca1)) continue;
      ++compared;
      const COLORREF ours = ua(ra0, ca0), theirs = ub(r, c);
      if (ours != theirs) {
        double x = 0, y = 0;
        chartB.GetWorldCoords(c, r, &x, &y);
        const CTqPoint p = back.Apply(x, y);
        char text[200];
        std::snprintf(text, sizeof text,
                      "at (%.9g, %.9g) (taken back) the original's picture is %06lx, the transformed %06lx",
                      p.x, p.y, static_cast<unsigned long>(ours), static_cast<unsigned long>(theirs));
        return text;
      }
    }
  return {};
}

// Two pictures of one view pixel by pixel, for a mesh written otherwise
// (element order, orientations, first corners) where no coordinate moved:
// each pixel alike, those on sides and corners that elements share too,
// but where a rounding of the value may change its class.
std::string ComparePixelsExactly(const std::vector<COLORREF>& a, const std::vector<char>& aRounding,
                                 const std::vector<COLORREF>& b, const std::vector<char>& bRounding,
                                 const CTqRectangle& view, long& compared) {
  tqbench::ImageChart chart(view, kImage, kImage);
  for (int r = 0; r < kImage; ++r)
    for (int c = 0; c < kImage; ++c) {
      const size_t at = size_t(r) * kImage + size_t(c);
      if (aRounding[at] || bRounding[at]) continue;
      ++compared;
      if (a[at] == b[at]) continue;
      double x = 0, y = 0;
      chart.GetWorldCoords(c, r, &x, &y);
      char text[200];
      std::snprintf(text, sizeof text, "pixel (%d, %d) at (%.9g, %.9g) is %06lx, the original's %06lx", c, r,
                    x, y, static_cast<unsigned long>(b[at]), static_cast<unsigned long>(a[at]));
      return text;
    }
  return {};
}

// The drawn segments of both, per level: each transformed segment's middle,
// taken back, on an original segment.
std::string CompareSegments(const std::vector<SSegment>& a, const std::vector<SSegment>& b,
                            const SAffine& back, const STolerance& tol) {
  auto length = [&tol](const std::vector<SSegment>& s) {
    double sum = 0;
    for (const SSegment& g : s) sum += std::hypot((g.x1 - g.x0) / tol.x, (g.y1 - g.y0) / tol.y);
    return sum;
  };
  std::vector<SSegment> taken;
  for (const SSegment& g : b) {
    const CTqPoint p = back.Apply(g.x0, g.y0), q = back.Apply(g.x1, g.y1);
    taken.push_back({p.x, p.y, q.x, q.y});
  }
  const double la = length(a), lb = length(taken);
  char text[200];
  if (std::fabs(la - lb) > 1e-3 * std::max(la, lb) + 4 * double(a.size() + b.size())) {
    std::snprintf(text, sizeof text,
                  "%zu segments of length %.9g where the original draws %zu of %.9g (in tolerances)",
                  b.size(), lb, a.size(), la);
    return text;
  }
  for (const SSegment& g : taken) {
    // Pieces a few tolerances long (a line hugging a flat at the level) come and go with rounding.
    if (std::hypot((g.x1 - g.x0) / tol.x, (g.y1 - g.y0) / tol.y) < 10) continue;
    const double mx = (g.x0 + g.x1) / 2, my = (g.y0 + g.y1) / 2;
    bool on = false;
    for (size_t i = 0; i < a.size() && !on; ++i) {
      const double ax = a[i].x0 / tol.x, ay = a[i].y0 / tol.y, dx = (a[i].x1 - a[i].x0) / tol.x,
                   dy = (a[i].y1 - a[i].y0) / tol.y, vx = mx / tol.x, vy = my / tol.y;
      const double len2 = dx * dx + dy * dy;
      const double s = len2 > 0 ? std::clamp(((vx - ax) * dx + (vy - ay) * dy) / len2, 0.0, 1.0) : 0;
      on = std::hypot(ax + s * dx - vx, ay + s * dy - vy) <= 4;
    }
    if (!on) {
      std::snprintf(
          text, sizeof text,
          "the segment from (%.9g, %.9g) to (%.9g, %.9g) (taken back) lies on none of the original's", g.x0,
          g.y0, g.x1, g.y1);
      return text;
    }
  }
  return {};
}

// ---- the run -----------------------------------------------------------------

struct SOptions {
  uint64_t first = 1, count = 200;
  double seconds = 0;
  int show = 5;
  bool draw = true;
  std::string out;
  std::set<std::string> only;  // the transformations to run (all when empty)
  // Seeds run after the others, each with the transformations named (all when none is).
  std::vector<std::pair<uint64_t, std::set<std::string>>> also;
};

// Each seed runs in a child process of its own, which tells the parent what
// it found, a line a message, tab between the fields:
//   K kind | T transformation (a case begins) | R road relation (a failure) |
//   F text (a failure in full, newlines as \x1f) | C failed compared (the case ends) | E (the seed ends)
// A case that ends the process (a crash, or a sanitizer's report) is a
// failure of its seed and transformation.
void Say(std::FILE* to, const std::string& line) {
  std::string clean = line;
  std::replace(clean.begin(), clean.end(), '\n', '\x1f');
  std::fprintf(to, "%s\n", clean.c_str());
  std::fflush(to);
}

void RunSeed(uint64_t seed, const SOptions& o, const std::set<std::string>& only, std::FILE* to) {
  const SCase c = MakeCase(seed);
  Say(to, "K\t" + c.kind);
  std::FILE* out = o.out.empty() ? nullptr : std::fopen(o.out.c_str(), "a");
  Say(to, "T\t(original)");
  const SRun original = Contour(c.mesh);
  float lo = HUGE_VALF, hi = -HUGE_VALF;
  for (double v : original.nodeValues)
    if (!DryValue(v)) lo = std::min(lo, float(v)), hi = std::max(hi, float(v));
  const double range = hi > lo ? hi - lo : 1;
  const CTqRectangle view = tqroads::View(c.mesh);
  std::map<std::string, SPicture> pictures;
  // The classes end at the levels; on a flat field the flat's level (the
  // first) lies inside a class, its values the level or a rounding off it.
  std::vector<float> bounds(c.mesh.levels);
  if (c.field == "flat" && !bounds.empty()) bounds[0] -= 0.02f * float(range);
  if (o.draw) pictures = Pictures(c.mesh, view, bounds);
  Say(to, "C\t0\t0");
  Rng rng(seed * 31 + 7);
  for (const char* name : kTransformations) {
    if (std::strcmp(name, "cells") == 0 && (c.mesh.cells || c.dry == "wet")) continue;
    // Split or added elements change the cells a mesh of cell values derives
    // its node values from; on a flat field at a level, whose lines hug the
    // flat, an element added there moves them.
    if ((c.mesh.cells || c.field == "flat") &&
        (std::strcmp(name, "zero-area") == 0 || std::strcmp(name, "collinear") == 0 ||
         std::strcmp(name, "repeated") == 0))
      continue;
    // The transformations draw in turn from one sequence: one left out still draws.
    if (!only.empty() && !only.count(name)) {
      Transform(c, name, rng);
      continue;
    }
    Say(to, std::string("T\t") + name);
    STransformed t = Transform(c, name, rng);
    // Not a turn, mirror or move: distances change.
    const SAffine& f = t.affine;
    const bool isometry = std::fabs(f.a * f.a + f.d * f.d - 1) < 1e-9 &&
                          std::fabs(f.b * f.b + f.e * f.e - 1) < 1e-9 &&
                          std::fabs(f.a * f.b + f.d * f.e) < 1e-9;
    if (c.mesh.cells && !isometry) {
      t.byDistance = ByDistance(c.mesh);
      if (std::none_of(t.byDistance.begin(), t.byDistance.end(), [](char b) { return b; }))
        t.byDistance.clear();
    }
    std::vector<SFailure> failures;
    long compared = 0;
    const SRun reference = t.hasReference ? Contour(t.reference) : SRun();
    const SRun& before = t.hasReference ? reference : original;
    const SRun other = Contour(t.mesh);
    // Rounding: a few ulps of the transformed coordinates, taken back.
    double big = 1;
    for (size_t i = 0; i < t.mesh.x.size(); ++i)
      if (std::isfinite(t.mesh.x[i]) && std::isfinite(t.mesh.y[i]))
        big = std::max({big, std::fabs(t.mesh.x[i]), std::fabs(t.mesh.y[i])});
    const SAffine back = t.affine.Inverse();
    const double spread = 64 * big * 0x1.0p-52;
    const STolerance tol{1e-6 * c.extentX + spread * (std::fabs(back.a) + std::fabs(back.b)) + t.slackX,
                         1e-6 * c.extentY + spread * (std::fabs(back.d) + std::fabs(back.e)) + t.slackY};
    CompareValues(before, other, t, range, failures);
    CompareRoads(before, other, t, tol, c.field == "flat", failures);
    if (o.draw && !t.valuesOnly && t.byDistance.empty()) {
      const CTqRectangle moved = Moved(view, t.affine);
      const auto referencePictures =
          t.hasReference ? Pictures(t.reference, view, bounds) : decltype(pictures)();
      const auto& was = t.hasReference ? referencePictures : pictures;
      const auto drawn = Pictures(t.mesh, moved, bounds);
      for (const auto& [road, picture] : was) {
        const SPicture& now = drawn.at(road);
        if (!now.painting.empty()) failures.push_back({road, "painting", now.painting});
        if ((t.repeatedCorner || t.cellsDiffer) && (road == "fvcell-drawn" || t.mesh.cells)) continue;
        std::string what = ComparePixels(picture.pixels, view, now.pixels, moved, back, compared);
        if (!what.empty()) failures.push_back({road, "shading", what});
        // Written otherwise in place: every pixel alike.
        if ((std::strcmp(name, "shuffle") == 0 || std::strcmp(name, "orient") == 0) && !t.hasReference) {
          what = ComparePixelsExactly(picture.pixels, picture.rounding, now.pixels, now.rounding, view,
                                      compared);
          if (!what.empty()) failures.push_back({road, "shading in place", what});
          what = ComparePixelsExactly(picture.box, picture.boxRounding, now.box, now.boxRounding, view,
                                      compared);
          if (!what.empty()) failures.push_back({road, "box contour in place", what});
        }
        // The overlays cut a quadrangle by its size in pixels: alike only where
        // no turn moves them. On a flat at the level the parts of the cut
        // quadrangles each hold the level or a rounding off it.
        if ((!t.affine.AxisParallel() && road != "fvcell-drawn") || c.field == "flat" || t.drawnTwice)
          continue;
        what = CompareSegments(picture.segments, now.segments, back, tol);
        if (!what.empty()) failures.push_back({road, "drawing", what});
      }
    }
    for (const SFailure& f : failures) Say(to, "R\t" + f.road + "\t" + f.relation);
    if (!failures.empty()) {
      char text[400];
      std::snprintf(text, sizeof text,
                    "FAIL seed %llu: %s mesh, %s field, %s, %zu nodes, %zu elements, levels",
                    (unsigned long long)seed, c.kind.c_str(), c.field.c_str(), c.dry.c_str(), c.mesh.x.size(),
                    c.mesh.corners.size());
      std::string full = text;
      for (float l : c.mesh.levels) {
        std::snprintf(text, sizeof text, " %.9g", double(l));
        full += text;
      }
      full += "\n  transformation " + std::string(name) + ": " + t.detail + "\n";
      for (const SFailure& f : failures) full += "  " + f.road + " " + f.relation + ": " + f.what + "\n";
      std::snprintf(text, sizeof text, "  rerun: mesh_metamorphic --seed %llu:1 --only %s",
                    (unsigned long long)seed, name);
      Say(to, "F\t" + full + text);
      if (out) {
        SMesh a = t.hasReference ? t.reference : c.mesh, b = t.mesh;
        a.id =
            "s" + std::to_string(seed) + (t.hasReference ? "-reference-" + std::string(name) : "-original");
        b.id = "s" + std::to_string(seed) + "-" + name;
        tqroads::Write(out, a);
        tqroads::Write(out, b);
      }
    }
    Say(to, "C\t" + std::to_string(failures.empty() ? 0 : 1) + "\t" + std::to_string(compared));
  }
  if (out) std::fclose(out);
  Say(to, "E");
}

struct SCell {
  long cases = 0, failures = 0;
  uint64_t firstSeed = 0;
  double firstAt = 0;  // seconds into the run
  long firstCase = 0;  // the how-manieth case of the run
};

int Main(const SOptions& o) {
  std::map<std::pair<std::string, std::string>, SCell> table;  // (kind, transformation)
  std::map<std::pair<std::string, std::string>, long> byRoad;  // (road, relation)
  if (!o.out.empty())
    if (std::FILE* out = std::fopen(o.out.c_str(), "w")) std::fclose(out);
  long shown = 0, failedCases = 0, cases = 0, compared = 0;
  uint64_t last = o.first;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::fflush(stdout);
  // The seeds in turn: the first ones, or (--seconds) until the time is up, then the others asked for.
  auto done = [&](uint64_t n) {
    return o.seconds > 0 ? elapsed() >= o.seconds : n >= o.count + o.also.size();
  };
  auto seedAt = [&](uint64_t n) {
    const bool extra = o.seconds <= 0 && n >= o.count;
    return extra ? o.also[size_t(n - o.count)] : std::make_pair(o.first + n, o.only);
  };
  // A child runs the seeds from next on; where one ends it, another goes on after that seed.
  for (uint64_t next = 0; !done(next);) {
    int fds[2];
    if (pipe(fds) != 0) {
      std::perror("pipe");
      return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 2;
    }
    if (child == 0) {
      close(fds[0]);
      std::FILE* to = fdopen(fds[1], "w");
      for (uint64_t n = next; !done(n); ++n) {
        Say(to, "S\t" + std::to_string(n));
        const auto [seed, only] = seedAt(n);
        RunSeed(seed, o, only, to);
      }
      std::fclose(to);
      _exit(0);
    }
    close(fds[1]);
    std::FILE* from = fdopen(fds[0], "r");
    std::string kind = "?", name, line;
    uint64_t seed = 0, at = next;
    bool open = false, ended = true;
    auto finish = [&](bool caseFailed, long pixels) {
      open = false;
      compared += pixels;
      if (name == "(original)" && !caseFailed) return;
      ++cases;
      SCell& cell = table[{kind, name}];
      ++cell.cases;
      if (!caseFailed) return;
      ++failedCases;
      if (!cell.failures++) cell.firstSeed = seed, cell.firstAt = elapsed(), cell.firstCase = cases;
    };
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, from)) {
      line += buffer;
      if (line.empty() || line.back() != '\n') continue;
      line.pop_back();
      std::vector<std::string> f;
      for (size_t from = 0;;) {
        const size_t tab = line.find('\t', from);
        f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      line.clear();
      if (f[0] == "S" && f.size() > 1) {
        at = std::strtoull(f[1].c_str(), nullptr, 10);
        seed = seedAt(at).first;
        last = seed;
        kind = "?", name.clear(), ended = false;
      }
      if (f[0] == "K" && f.size() > 1) kind = f[1];
      if (f[0] == "T" && f.size() > 1) name = f[1], open = true;
      if (f[0] == "R" && f.size() > 2) ++byRoad[{f[1], f[2]}];
      if (f[0] == "C" && f.size() > 2) finish(f[1] != "0", std::atol(f[2].c_str()));
      if (f[0] == "E") ended = true;
      if (f[0] == "F" && f.size() > 1 && shown++ < o.show) {
        std::string text = f[1];
        std::replace(text.begin(), text.end(), '\x1f', '\n');
        std::printf("%s\n  (case %ld of the run, after %.1f s)\n", text.c_str(), cases + 1, elapsed());
        std::fflush(stdout);
      }
    }
    std::fclose(from);
    int status = 0;
    waitpid(child, &status, 0);
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
    // The case under way ended the process.
    char how[80];
    if (WIFSIGNALED(status))
      std::snprintf(how, sizeof how, "signal %d", WTERMSIG(status));
    else
      std::snprintf(how, sizeof how, "exit status %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    if (!open) name = name.empty() ? "(original)" : name + " (after)";
    ++byRoad[{"process", "crash"}];
    finish(true, 0);
    if (shown++ < o.show) {
      std::printf("FAIL seed %llu: %s mesh, transformation %s: the case ended the process (%s)\n",
                  (unsigned long long)seed, kind.c_str(), name.c_str(), how);
      std::printf("  (case %ld of the run, after %.1f s)\n", cases, elapsed());
      std::printf("  rerun: mesh_metamorphic --seed %llu:1 --only %s\n", (unsigned long long)seed,
                  name.c_str());
      std::fflush(stdout);
    }
    next = at + 1;
  }
  const double seconds = elapsed();
  std::printf("\n%-16s %-14s %7s %9s %11s %9s %8s\n", "mesh", "transformation", "cases", "failures",
              "first seed", "at case", "after s");
  for (const auto& [key, cell] : table) {
    std::printf("%-16s %-14s %7ld %9ld ", key.first.c_str(), key.second.c_str(), cell.cases, cell.failures);
    if (cell.failures)
      std::printf("%11llu %9ld %8.1f\n", (unsigned long long)cell.firstSeed, cell.firstCase, cell.firstAt);
    else
      std::printf("%11s %9s %8s\n", "-", "-", "-");
  }
  if (!byRoad.empty()) {
    std::printf("\n%-14s %-9s %9s\n", "road", "relation", "failures");
    for (const auto& [key, n] : byRoad)
      std::printf("%-14s %-9s %9ld\n", key.first.c_str(), key.second.c_str(), n);
  }
  std::printf(
      "\n%ld transformed cases of seeds %llu..%llu in %.1f s (%.1f a second): %ld failing; %ld pixels "
      "compared\n",
      cases, (unsigned long long)o.first, (unsigned long long)(last), seconds,
      cases / std::max(seconds, 1e-9), failedCases, compared);
  return failedCases ? 1 : 0;
}

// A list of names, comma separated.
std::set<std::string> Names(const std::string& list) {
  std::set<std::string> out;
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    if (comma > at) out.insert(list.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  omp_set_num_threads(1);  // small meshes: threads only cost
  SOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--seed") {
      o.first = std::strtoull(value, nullptr, 10);
      const char* colon = std::strchr(value, ':');
      if (colon) o.count = std::strtoull(colon + 1, nullptr, 10);
      ++i;
    } else if (arg == "--seconds") {
      o.seconds = std::strtod(value, nullptr);
      ++i;
    } else if (arg == "--show") {
      o.show = std::atoi(value);
      ++i;
    } else if (arg == "--out") {
      o.out = value;
      ++i;
    } else if (arg == "--only") {
      o.only = Names(value);
      for (const std::string& name : o.only)
        if (std::find_if(std::begin(kTransformations), std::end(kTransformations),
                         [&name](const char* t) { return name == t; }) == std::end(kTransformations)) {
          std::fprintf(stderr, "no transformation %s\n", name.c_str());
          return 2;
        }
      ++i;
    } else if (arg == "--ci") {
      // Seeds 1 to 3, and seeds that found faults: a stretch that welded
      // nodes across a hole (2208); a shuffled closed line whose simplified
      // vertices depended on where it started (2301); a stretch and a turn
      // that welded nodes across a thin layer (3537); a turned picture whose
      // shading samples lay beside a thin element at the mesh's edge (1194);
      // each with the transformations of their time, shear and products of
      // stretches and turns. A mirrored mesh's elements are all clockwise:
      // its shading left unpainted the samples on their sides; seed 1's
      // fourth corners rounded to single precision split its lines.
      const std::set<std::string> early = {"stretch",     "utm",          "origin",      "turn",  "mirror",
                                           "stretch+utm", "stretch+turn", "elementwise", "quads", "shuffle",
                                           "cells",       "shear",        "affine"};
      o.count = 0;
      for (uint64_t seed : {1, 2, 3, 2208, 2301, 3537, 1194}) o.also.push_back({seed, early});
      for (size_t k = 3; k < o.also.size(); ++k)
        o.also[k].second.erase("shear"), o.also[k].second.erase("affine");
      // Cases that found faults: coordinates that are not finite ended the
      // making (54), gave lines and shading through the elements at them (3)
      // or let their cells weigh in their corners' values (2);
      // clockwise elements opened a line of the finite-volume overlay drawn
      // as finite elements (2), and round nodes without a value lost a
      // line's end and joined two pieces (900298); a node on a side, with a
      // triangle of no area, split a line (27); copies inside the reach
      // turned stayed apart (2), copies a little outside it across a thin
      // layer turned were welded (900055); fourth corners rounded to single
      // precision split the lines on every road (5).
      o.also.push_back({54, {"non-finite"}});
      for (const char* name : {"orient", "copies", "non-finite"}) o.also[1].second.insert(name);
      o.also[2].second.insert("non-finite");
      o.also.push_back({900298, {"orient"}});
      o.also.push_back({27, {"collinear"}});
      o.also.push_back({900055, {"copies"}});
      o.also.push_back({5, {"quads"}});
      // The shading left unpainted the samples on the sides of a triangle
      // whose fourth corner is its third one ulp inwards (900011), and
      // painted the samples on a side in the value of a triangle of no area
      // over it (900592) or, in cell mode, of the side of no length a
      // fourth corner that is the first makes (172).
      o.also.push_back({900011, {"quads"}});
      o.also.push_back({900592, {"zero-area"}});
      o.also.push_back({172, {"quads"}});
      // Elements started at any corner or listed the other way round, with
      // corners without a value: the cut round a dry corner moved with the
      // corner it was (1, 70001), and the overlays' own drawing split a
      // quadrangle by its box along its first side (2, already above).
      o.also[0].second.insert("orient");
      o.also.push_back({70001, {"orient", "shuffle"}});
      // An element written twice split the line through it where the sides
      // were chained by name (27, 70001), and chained by position opened a
      // ring through it into a line going twice round (70016).
      for (uint64_t seed : {27, 70001, 70016}) o.also.push_back({seed, {"repeated"}});
      // A pixel on a side two elements share, or at a corner of the outline,
      // took the colour of the later element in the array: shuffled, the box
      // contours (4) and the shading of a mesh of cell values (42) changed.
      o.also.push_back({4, {"shuffle"}});
      o.also.push_back({42, {"shuffle"}});
      // Fourth corners rounded to single precision across a thin boundary
      // layer, some percent of it, split the lines and left shading samples
      // blank on every road (70003) and on the trace (70138).
      o.also.push_back({70003, {"quads"}});
      o.also.push_back({70138, {"quads"}});
      // The painting relation took a sample past the tip of a sliver,
      // within rounding of the lines of its sides, for one on a side (72671).
      o.also.push_back({72671, {"stretch+turn"}});
      // It took a rounded fourth corner's quadrangle, its short side not short
      // in pixels on a view of other scales along x and y, for one whose
      // own value the shading paints (2328).
      o.also.push_back({2328, {"quads"}});
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--seed first[:count]] [--seconds N] [--only t1,t2] [--ci] [--show N] [--out FILE]\n",
          argv[0]);
      return 2;
    }
  }
  return Main(o);
}
