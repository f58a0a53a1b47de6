// Small meshes shared by the mesh tests.
#pragma once

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/meshes/TqFemGridData.h"

namespace tqmesh {

// Arrays of a mesh as a host hands them in.
struct MeshArrays {
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<int> nodesPerElement, connectivity;

  int AddNode(double px, double py, float pz) {
    x.push_back(px);
    y.push_back(py);
    z.push_back(pz);
    return static_cast<int>(x.size());  // 1-based
  }
  void AddElement(std::initializer_list<int> corners) {
    nodesPerElement.push_back(static_cast<int>(corners.size()));
    connectivity.insert(connectivity.end(), corners);
  }
  void Build(CTqFemGridData& mesh) {
    mesh.CreateNodesAndElements(static_cast<int>(x.size()), static_cast<int>(nodesPerElement.size()),
                                x.data(), y.data(), z.data(), nodesPerElement.data(), connectivity.data());
  }
};

// The nx x ny squares of a grid whose nodes were added row by row, (nx + 1)
// a row from node 1, each cut in two along a diagonal that changes direction
// from square to square.
inline void AddCutSquares(MeshArrays& m, int nx, int ny) {
  auto node = [nx](int j, int k) { return k * (nx + 1) + j + 1; };
  for (int k = 0; k < ny; ++k)
    for (int j = 0; j < nx; ++j) {
      const int a = node(j, k), b = node(j + 1, k), c = node(j + 1, k + 1), d = node(j, k + 1);
      if ((j + k) % 2) {
        m.AddElement({a, b, c});
        m.AddElement({a, c, d});
      } else {
        m.AddElement({a, b, d});
        m.AddElement({b, c, d});
      }
    }
}

// The mean of each element's corners, element by element.
inline std::vector<CTqPoint> Centres(const MeshArrays& m) {
  std::vector<CTqPoint> centres;
  size_t at = 0;
  for (int corners : m.nodesPerElement) {
    double x = 0, y = 0;
    for (int k = 0; k < corners; ++k) {
      x += m.x[size_t(m.connectivity[at + size_t(k)] - 1)] / corners;
      y += m.y[size_t(m.connectivity[at + size_t(k)] - 1)] / corners;
    }
    at += size_t(corners);
    centres.emplace_back(x, y);
  }
  return centres;
}

// (0, 0), (1, 0), (1, 1), (0, 1) cut along the diagonal from (0, 0) to (1, 1).
inline MeshArrays TwoTriangles(float z1 = 1, float z2 = 2, float z3 = 3, float z4 = 4) {
  MeshArrays m;
  m.AddNode(0, 0, z1);
  m.AddNode(1, 0, z2);
  m.AddNode(1, 1, z3);
  m.AddNode(0, 1, z4);
  m.AddElement({1, 2, 3});
  m.AddElement({1, 3, 4});
  return m;
}

// A corner of a triangle: its point and value.
struct STriangleCorner {
  double x, y;
  float z;
};

// The ways a host writes one triangle: with three corners, or with four
// that give one of them again (the same node, or a node of its own at its
// point or one ulp off).
struct STriangleWriting {
  const char* name;
  std::vector<int> ring;  // corners (0 .. 2) in ring order
  int copied;             // the ring position whose corner is a node of its own, or -1
  bool ulp;               // that copy one ulp off
};

inline const std::vector<STriangleWriting>& TriangleWritings() {
  static const std::vector<STriangleWriting> writings = {
      {"three corners", {0, 1, 2}, -1, false},
      {"the dry corner twice", {0, 1, 2, 2}, -1, false},
      {"the first twice", {0, 1, 2, 0}, -1, false},
      {"a wet corner twice", {2, 0, 1, 1}, -1, false},
      {"the dry corner copied", {0, 1, 2, 2}, 3, false},
      {"a wet corner copied one ulp off", {2, 0, 1, 1}, 3, true},
      {"the dry corner copied one ulp off", {0, 1, 2, 2}, 3, true},
  };
  return writings;
}

// The triangle of the three corners, moved by (x0, y0), written as `w` says.
inline MeshArrays WrittenTriangle(const STriangleCorner (&corners)[3], const STriangleWriting& w,
                                  double x0 = 0, double y0 = 0) {
  MeshArrays m;
  for (const STriangleCorner& c : corners) m.AddNode(x0 + c.x, y0 + c.y, c.z);
  std::vector<int> ring;
  for (size_t k = 0; k < w.ring.size(); ++k) {
    const STriangleCorner& c = corners[w.ring[k]];
    const double x = w.ulp ? std::nextafter(x0 + c.x, HUGE_VAL) : x0 + c.x;
    ring.push_back(int(k) == w.copied ? m.AddNode(x, y0 + c.y, c.z) : w.ring[k] + 1);
  }
  m.nodesPerElement.push_back(int(ring.size()));
  m.connectivity.insert(m.connectivity.end(), ring.begin(), ring.end());
  return m;
}

// A jittered grid of nx x ny cells over [0, nx] x [0, ny], each cell a
// quadrangle or two triangles by chance (split: the chance of two
// triangles), with node value f(x, y). All elements counter-clockwise.
template <class F>
MeshArrays RandomMesh(int nx, int ny, unsigned seed, F f, double jitter = 0.3, double split = 0.5) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> shift(-jitter, jitter);
  std::bernoulli_distribution halves(split);
  MeshArrays m;
  for (int k = 0; k <= ny; ++k) {
    for (int j = 0; j <= nx; ++j) {
      const bool edge = j == 0 || k == 0 || j == nx || k == ny;
      const double x = j + (edge ? 0.0 : shift(random));
      const double y = k + (edge ? 0.0 : shift(random));
      m.AddNode(x, y, static_cast<float>(f(x, y)));
    }
  }
  auto node = [nx](int j, int k) { return k * (nx + 1) + j + 1; };
  for (int k = 0; k < ny; ++k) {
    for (int j = 0; j < nx; ++j) {
      const int a = node(j, k), b = node(j + 1, k), c = node(j + 1, k + 1), d = node(j, k + 1);
      if (halves(random)) {
        m.AddElement({a, b, c});
        m.AddElement({a, c, d});
      } else {
        m.AddElement({a, b, c, d});
      }
    }
  }
  return m;
}

}  // namespace tqmesh
