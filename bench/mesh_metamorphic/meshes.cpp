#include "bench/mesh_metamorphic/meshes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tqmeta {
namespace {

const char* const kKinds[] = {"graded", "channel", "boundary-layer", "mixed", "holes"};
// Kinds a seed takes only when asked for (--kind): the seeds of the others keep their meshes.
const char* const kAskedKinds[] = {"regular"};
const char* const kFields[] = {"smooth", "noisy", "flat"};
const char* const kDry[] = {"wet", "nodes-alone", "nodes-patch", "cells-alone", "cells-patch"};

// The positions of a grid's node columns or rows.
std::vector<double> Spacing(int cells, double first, double growth) {
  std::vector<double> at{0};
  for (int i = 0; i < cells; ++i) at.push_back(at.back() + first * std::pow(growth, i));
  return at;
}

// Fills m with the cells of the grid xs x ys (nodes moved inside by up to
// jitter of their cells), each kept where keep says, a quadrangle with
// probability quads, else two triangles on either diagonal. Unused nodes are
// left out.
void Grid(Rng& rng, SMesh& m, const std::vector<double>& xs, const std::vector<double>& ys, double quads,
          const std::function<bool(int, int)>& keep, double jitter = 0.2) {
  const int nx = int(xs.size()) - 1, ny = int(ys.size()) - 1;
  std::vector<int> number(size_t((nx + 1) * (ny + 1)), 0);
  auto node = [&](int i, int j) -> int {
    int& n = number[size_t(j * (nx + 1) + i)];
    if (n) return n;
    double x = xs[size_t(i)], y = ys[size_t(j)];
    if (jitter > 0 && i > 0 && i < nx)
      x += jitter * Uniform(rng, -1, 1) *
           std::min(xs[size_t(i)] - xs[size_t(i - 1)], xs[size_t(i + 1)] - xs[size_t(i)]);
    if (jitter > 0 && j > 0 && j < ny)
      y += jitter * Uniform(rng, -1, 1) *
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

}  // namespace

bool IsKind(const std::string& kind) {
  for (const char* k : kKinds)
    if (kind == k) return true;
  for (const char* k : kAskedKinds)
    if (kind == k) return true;
  return false;
}

SCase MakeCase(uint64_t seed, const std::string& kind) {
  Rng rng(seed * 0x9E3779B97F4A7C15ull + 12345);
  SCase c;
  c.seed = seed;
  c.kind = kKinds[rng() % 5];
  if (!kind.empty()) c.kind = kind;
  c.field = kFields[rng() % 3];
  c.dry = kDry[rng() % 5];
  SMesh& m = c.mesh;
  m.id = "s" + std::to_string(seed);
  const double h = std::exp(Uniform(rng, 0, std::log(300.0)));  // a cell, 1 to 300 m
  auto all = [](int, int) { return true; };
  double sample = 0;  // a regular mesh's raster of samples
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
  } else if (c.kind == "regular") {
    // Square cells of a round size and samples of the pictures on a round
    // raster that divides half a cell: the cuts round a dry node run through
    // the middles of the sides, so samples lie on them exactly. Quadrangles
    // and triangles on either diagonal, and the view over part of the mesh.
    sample = std::ldexp(1.0, Pick(rng, -3, 2));
    const int halves[] = {1, 2, 3, 4, 5, 8, 10};
    const double side = 2 * halves[rng() % 7] * sample;
    Grid(rng, m, Spacing(Pick(rng, 3, 8), side, 1), Spacing(Pick(rng, 3, 6), side, 1), 0.5, all, 0);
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
  // Placed a little off the origin (by whole samples for a regular mesh).
  double ox = Uniform(rng, 100, 5000), oy = Uniform(rng, 100, 5000);
  if (sample > 0) {
    ox = sample * double(Pick(rng, 0, 4000)), oy = sample * double(Pick(rng, 0, 4000));
    // The shading's samples lie on a raster of the view's pixels, less one,
    // a side: from a sample near the mesh's corner, 95 of them a side.
    const double vx = ox + sample * Pick(rng, -8, 8), vy = oy + sample * Pick(rng, -8, 8);
    c.view = CTqRectangle(vx, vy, vx + 95 * sample, vy + 95 * sample);
    c.ownView = true;
  }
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

}  // namespace tqmeta
