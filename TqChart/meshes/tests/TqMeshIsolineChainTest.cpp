// The mesh isoline overlays name the ends of their segments by the element
// side they lie on, so that the isoline base chains them by edges. Chained
// that way, the polylines must be those of the unnamed walk chained by
// position: the same count per level, closed flags and vertices, bit for bit
// and in the same order.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqFvolIsolineProbes.h"
#include "TqMeshChart.h"
#include "TqMeshFixtures.h"

namespace {

const float kDelete = 1e-35f;

using UnnamedFem = tqmesh::ByPositionFemIsolines;
using UnnamedFvol = tqmesh::ByPositionFvolIsolines;

// Walks the mesh once per level and chains each level before the next, as
// a large result is contoured.
class GroupedFem : public CTqIsoFemGridOverlay {
 public:
  explicit GroupedFem(CTqFemGridOverlay* source) : CTqIsoFemGridOverlay(source) { m_heldSegments = 1; }
};

class GroupedFvol : public CTqIsoFvolGridOverlay {
 public:
  explicit GroupedFvol(CTqFvolGridOverlay* source) : CTqIsoFvolGridOverlay(source) { m_heldSegments = 1; }
};

// Walks the mesh element by element and chains the segments, as before
// lines were traced.
using WalkedFem = tqmesh::WalkedFemIsolines;

// Tells whether its isolines were traced (else walked), and how many levels.
class ProbedFem : public CTqIsoFemGridOverlay {
 public:
  explicit ProbedFem(CTqFemGridOverlay* source) : CTqIsoFemGridOverlay(source) {}
  bool traced = false;
  long tracedLevels = 0;

 protected:
  void ComputeIsolines(const CTqRectangle& rect, const float* levels, int count) override {
    traced = _TraceMesh(rect, levels, count);
    tracedLevels = std::count(m_traced.begin(), m_traced.end(), 1);
    if (traced) return;
    m_traceLines = false;
    CTqIsoFemGridOverlay::ComputeIsolines(rect, levels, count);
    m_traceLines = true;
  }
};

// A jittered nx x ny grid over [0, nx] x [0, ny] in triangles whose diagonal
// changes direction from cell to cell, node value f(x, y).
tqmesh::MeshArrays Triangles(int nx, int ny, const std::function<double(double, double)>& f, double jitter) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> shift(-jitter, jitter);
  tqmesh::MeshArrays m;
  for (int k = 0; k <= ny; ++k)
    for (int j = 0; j <= nx; ++j) {
      const bool edge = j == 0 || k == 0 || j == nx || k == ny;
      const double x = j + (edge ? 0.0 : shift(random)), y = k + (edge ? 0.0 : shift(random));
      m.AddNode(x, y, static_cast<float>(f(x, y)));
    }
  tqmesh::AddCutSquares(m, nx, ny);
  return m;
}

double Bowl(double x, double y) { return (x - 4.2) * (x - 4.2) + (y - 3.1) * (y - 3.1); }

// Polylines as the overlay gives them.
using Line = tqmesh::IsoLine;
std::vector<std::vector<Line>> Lines(const CTqIsolineOverlay& iso) { return tqmesh::Polylines(iso); }

// Per level: the closed flags and vertex counts of its lines, sorted.
std::vector<std::vector<std::pair<bool, size_t>>> Shapes(const std::vector<std::vector<Line>>& lines) {
  std::vector<std::vector<std::pair<bool, size_t>>> all;
  for (const auto& level : lines) {
    all.emplace_back();
    for (const Line& line : level) all.back().emplace_back(line.closed, line.vertices.size());
    std::sort(all.back().begin(), all.back().end());
  }
  return all;
}

std::vector<std::vector<Line>> Chained(CTqIsolineOverlay& iso, const CTqRectangle& view,
                                       const std::vector<float>& levels) {
  iso.CreateIsolines(view, levels);
  iso.ConnectIsolines();
  return Lines(iso);
}

// Both the same (vertices within `apart`), and the named chaining had something to join.
void ExpectSame(const std::vector<std::vector<Line>>& named, const std::vector<std::vector<Line>>& unnamed,
                double apart = 0) {
  ASSERT_EQ(named.size(), unnamed.size());
  size_t longest = 0;
  for (size_t l = 0; l < named.size(); ++l) {
    ASSERT_EQ(named[l].size(), unnamed[l].size()) << "level " << l;
    for (size_t p = 0; p < named[l].size(); ++p) {
      const Line& a = named[l][p];
      const Line& b = unnamed[l][p];
      EXPECT_EQ(a.closed, b.closed) << "level " << l << " line " << p;
      ASSERT_EQ(a.vertices.size(), b.vertices.size()) << "level " << l << " line " << p;
      // Equal, or both not a number.
      auto same = [apart](double u, double w) { return std::fabs(u - w) <= apart || (u != u && w != w); };
      for (size_t v = 0; v < a.vertices.size(); ++v) {
        EXPECT_PRED2(same, a.vertices[v].x, b.vertices[v].x)
            << "level " << l << " line " << p << " vertex " << v;
        EXPECT_PRED2(same, a.vertices[v].y, b.vertices[v].y)
            << "level " << l << " line " << p << " vertex " << v;
      }
      longest = std::max(longest, a.vertices.size());
    }
  }
  EXPECT_GE(longest, 4u);
}

// A finite-element layer over the mesh in a small chart.
struct FemLayer {
  explicit FemLayer(CTqFemGridData& mesh) : chart(50, 50, 0, 6) {
    chart.SetViewDirect(0, 0, 8, 6);
    source.SetParent(&chart);
    source.SetGridData(&mesh);
  }
  ~FemLayer() {
    source.SetGridData(nullptr);
    source.SetParent(nullptr);
  }
  tqmesh::LinearChart chart;
  CTqFemGridOverlay source;
};

struct FemCase {
  const char* name;
  std::function<tqmesh::MeshArrays()> mesh;
  std::vector<float> levels;
  CTqRectangle view;
  bool ring;  // some polyline is closed
  // How far the vertices may lie apart: where the parts of two quadrangles
  // meet, each gives its own crossing of the side, which the search by
  // position takes as one.
  double apart = 0;
};

TEST(TqMeshIsolineChain, FiniteElementPolylinesAreThoseChainedByPosition) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const CTqRectangle all(-1, -1, 10, 8);
  const std::vector<FemCase> cases = {
      // Rings around the bowl's foot, and lines ending at the mesh's border.
      {"bowl", [] { return Triangles(8, 6, Bowl, 0.3); }, {1.5f, 4.0f, 7.3f, 12.0f, 20.5f}, all, true},
      {"plane",
       [] {
         return Triangles(
             8, 6, [](double x, double y) { return x + 2 * y; }, 0.3);
       },
       {0.5f, 3.25f, 7.0f, 13.9f},
       all,
       false},
      // Nodes exactly at a level, on an unjittered mesh.
      {"levels at nodes",
       [] {
         return Triangles(
             8, 6, [](double x, double y) { return x + y; }, 0.0);
       },
       {2.0f, 5.0f, 7.5f},
       all,
       false},
      {"noise",
       [] {
         std::mt19937 random(3);
         std::uniform_real_distribution<double> unit(0, 1);
         return Triangles(
             9, 7, [&](double, double) { return unit(random); }, 0.3);
       },
       {0.2f, 0.35f, 0.5f, 0.65f, 0.8f},
       all,
       true},
      // Lines end where nodes hold the delete value: triangles with one such
      // corner are contoured through what remains of them, others not at all.
      {"delete values",
       [] {
         tqmesh::MeshArrays m = Triangles(8, 6, Bowl, 0.3);
         for (int n : {10, 19, 20, 43, 52}) m.z[size_t(n)] = kDelete;
         return m;
       },
       {1.5f, 4.0f, 7.3f, 12.0f},
       all,
       true},
      // A view through the mesh: ends moved onto its border.
      {"clipped",
       [] { return Triangles(8, 6, Bowl, 0.3); },
       {1.5f, 4.0f, 7.3f, 12.0f},
       CTqRectangle(1.3, 0.7, 6.6, 5.2),
       true},
      // Quadrangles contoured whole (values along one direction) beside
      // triangles, and quadrangles cut into parts.
      {"whole quadrangles",
       [] {
         return tqmesh::RandomMesh(
             8, 6, 11, [](double, double y) { return y * y; }, 0.0);
       },
       {0.5f, 4.0f, 10.2f},
       all,
       false},
      {"parted quadrangles",
       [] { return tqmesh::RandomMesh(8, 6, 5, Bowl); },
       {1.5f, 4.0f, 7.3f, 12.0f},
       all,
       true,
       1e-12},
  };
  for (const FemCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTqFemGridData mesh;
    tqmesh::MeshArrays arrays = c.mesh();
    arrays.Build(mesh);
    mesh.SetElementDeleteValue(kDelete);
    mesh.UpdateDerivedData(true);
    FemLayer layer(mesh);
    CTqIsoFemGridOverlay named(&layer.source);
    UnnamedFem unnamed(&layer.source);
    GroupedFem grouped(&layer.source);
    const auto a = Chained(named, c.view, c.levels);
    const auto before = Chained(unnamed, c.view, c.levels);
    ExpectSame(a, before, c.apart);
    ExpectSame(Chained(grouped, c.view, c.levels), before, c.apart);
    bool closed = false;
    for (const auto& level : a)
      for (const Line& line : level) closed |= line.closed;
    EXPECT_EQ(closed, c.ring);
  }
}

// The elements of m whose centre lies outside the box: a mesh with a hole.
tqmesh::MeshArrays WithHole(const tqmesh::MeshArrays& m, const CTqRectangle& hole) {
  tqmesh::MeshArrays out;
  out.x = m.x;
  out.y = m.y;
  out.z = m.z;
  const std::vector<CTqPoint> centres = Centres(m);
  size_t at = 0;
  for (size_t e = 0; e < centres.size(); ++e) {
    const int corners = m.nodesPerElement[e];
    const CTqPoint& c = centres[e];
    if (!(hole.x0 < c.x && c.x < hole.x1 && hole.y0 < c.y && c.y < hole.y1)) {
      out.nodesPerElement.push_back(corners);
      out.connectivity.insert(out.connectivity.end(), m.connectivity.begin() + long(at),
                              m.connectivity.begin() + long(at + size_t(corners)));
    }
    at += size_t(corners);
  }
  return out;
}

// The mesh cut into parts along element sides, as meshes joined from
// several domains come: part(centre) numbers the part of each element, and
// a node used by elements of several parts gets a copy for each part but
// the lowest-numbered one, appended after the nodes (moved by `nudge` of
// its coordinates, with `step` added to its value), which that part's
// elements use.
tqmesh::MeshArrays Unwelded(const tqmesh::MeshArrays& m, const std::function<int(const CTqPoint&)>& part,
                            double nudge = 0.0, float step = 0.0f) {
  const std::vector<CTqPoint> centres = Centres(m);
  std::vector<int> parts, owner(m.x.size(), INT32_MAX);
  size_t at = 0;
  for (size_t e = 0; e < centres.size(); ++e) {
    parts.push_back(part(centres[e]));
    for (int k = 0; k < m.nodesPerElement[e]; ++k) {
      int& o = owner[size_t(m.connectivity[at + size_t(k)] - 1)];
      o = std::min(o, parts.back());
    }
    at += size_t(m.nodesPerElement[e]);
  }
  tqmesh::MeshArrays out = m;
  std::map<std::pair<int, int>, int> copies;  // (node, part) -> copy
  at = 0;
  for (size_t e = 0; e < centres.size(); ++e) {
    for (int k = 0; k < m.nodesPerElement[e]; ++k) {
      int& corner = out.connectivity[at + size_t(k)];
      const size_t n = size_t(corner - 1);
      if (owner[n] == parts[e]) continue;
      auto [it, made] = copies.try_emplace({corner, parts[e]}, 0);
      if (made) it->second = out.AddNode(m.x[n] * (1 + nudge), m.y[n] * (1 + nudge), m.z[n] + step);
      corner = it->second;
    }
    at += size_t(m.nodesPerElement[e]);
  }
  return out;
}

// Two unit squares side by side, each of two triangles, with nodes of
// their own on the line x = 1 where they meet; node value y.
tqmesh::MeshArrays TwoSquares() {
  tqmesh::MeshArrays m;
  for (double left : {0.0, 1.0}) {
    const int a = m.AddNode(left, 0, 0), b = m.AddNode(left + 1, 0, 0);
    const int c = m.AddNode(left + 1, 1, 1), d = m.AddNode(left, 1, 1);
    m.AddElement({a, b, c});
    m.AddElement({a, c, d});
  }
  return m;
}

// Along a line where two parts of a mesh meet, each with nodes of its own,
// isolines go on from part to part as chained by position: in the
// smallest case one polyline, not one per square.
TEST(TqMeshIsolineChain, IsolinesCrossALineWhereNodesAreNotShared) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  CTqFemGridData mesh;
  tqmesh::MeshArrays arrays = TwoSquares();
  arrays.Build(mesh);
  FemLayer layer(mesh);
  const CTqRectangle all(-1, -1, 3, 2);
  CTqIsoFemGridOverlay named(&layer.source);
  UnnamedFem unnamed(&layer.source);
  const auto lines = Chained(named, all, {0.5f});
  ExpectSame(lines, Chained(unnamed, all, {0.5f}));
  ASSERT_EQ(lines[0].size(), 1u);
  EXPECT_FALSE(lines[0][0].closed);
  EXPECT_EQ(lines[0][0].vertices.size(), 5u);

  // Nodes moved together after the first contouring: the next one sees it.
  CTqFemGridData apart;
  tqmesh::MeshArrays moved = TwoSquares();
  for (size_t n = 4; n < 8; ++n) moved.x[n] += 0.5;
  moved.Build(apart);
  FemLayer layerApart(apart);
  CTqIsoFemGridOverlay again(&layerApart.source);
  EXPECT_EQ(Chained(again, all, {0.5f})[0].size(), 2u);
  CTqArray1D<CTqTriNode>* nodes = apart.GetNodes(nullptr, nullptr);
  for (int n = 4; n < 8; ++n) nodes->data[n].x -= 0.5;
  apart.UpdateDerivedData(false);
  UnnamedFem unnamedApart(&layerApart.source);
  ExpectSame(Chained(again, all, {0.5f}), Chained(unnamedApart, all, {0.5f}));
  EXPECT_EQ(Lines(again)[0].size(), 1u);
}

// Walks in parts on several threads, all levels at once or a group at a
// time: the polylines stay those of one unnamed walk on one thread, also
// around holes.
TEST(TqMeshIsolineChain, WalksOnSeveralThreadsKeepThePolylines) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const CTqRectangle all(-1, -1, 10, 8);
  struct Case {
    const char* name;
    tqmesh::MeshArrays mesh;
    std::vector<float> levels;
  };
  std::mt19937 random(13);
  std::uniform_real_distribution<double> unit(0, 1);
  const std::vector<Case> cases = {
      {"noise",
       Triangles(
           8, 6, [&](double, double) { return unit(random); }, 0.3),
       {0.2f, 0.35f, 0.5f, 0.65f}},
      // Rings around the hole's rim and lines ending on it.
      {"hole",
       WithHole(Triangles(8, 6, Bowl, 0.3), CTqRectangle(3.0, 2.0, 5.5, 4.5)),
       {1.5f, 4.0f, 7.3f, 12.0f}},
      {"noise with holes",
       WithHole(WithHole(Triangles(
                             8, 6, [&](double, double) { return unit(random); }, 0.3),
                         CTqRectangle(1, 1, 3, 3)),
                CTqRectangle(5, 2, 7, 5)),
       {0.3f, 0.5f, 0.7f}},
  };
  const int saved = omp_get_max_threads();
  omp_set_num_threads(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTqFemGridData mesh;
    tqmesh::MeshArrays arrays = c.mesh;
    arrays.Build(mesh);
    FemLayer layer(mesh);
    CTqIsoFemGridOverlay named(&layer.source);
    UnnamedFem unnamed(&layer.source);
    GroupedFem grouped(&layer.source);
    TqForceThreadsForTesting(1);
    const auto before = Chained(unnamed, all, c.levels);
    TqForceThreadsForTesting(4);
    ExpectSame(Chained(named, all, c.levels), before);
    ExpectSame(Chained(grouped, all, c.levels), before);
  }
  TqForceThreadsForTesting(0);
  omp_set_num_threads(saved);
}

// A grid of nx x ny square cells of `side` metres from (x0, y0), two
// triangles a cell (cut along the diagonal from (j, k) to (j + 1, k + 1)),
// node (j, k) valued z[k * (nx + 1) + j].
tqmesh::MeshArrays GridTriangles(int nx, int ny, double side, double x0, double y0,
                                 const std::vector<float>& z) {
  tqmesh::MeshArrays m;
  for (int k = 0; k <= ny; ++k)
    for (int j = 0; j <= nx; ++j) m.AddNode(x0 + j * side, y0 + k * side, z[size_t(k * (nx + 1) + j)]);
  auto node = [nx](int j, int k) { return k * (nx + 1) + j + 1; };
  for (int k = 0; k < ny; ++k)
    for (int j = 0; j < nx; ++j) {
      m.AddElement({node(j, k), node(j + 1, k), node(j + 1, k + 1)});
      m.AddElement({node(j, k), node(j + 1, k + 1), node(j, k + 1)});
    }
  return m;
}

// Noise over (nx + 1) x (ny + 1) nodes, every fifth node a float next to
// one of the levels (as the finders move it, 1e-7 higher): the lines
// around it cross its sides some 1e-7 of a side from it.
std::vector<float> NoiseNearLevels(int nx, int ny, const std::vector<float>& levels, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<float> z;
  for (int n = 0; n < (nx + 1) * (ny + 1); ++n) {
    const float level = levels[size_t(n / 5) % levels.size()];
    const float near[3] = {level, std::nextafter(level, 2.0f),
                           std::nextafter(std::nextafter(level, 2.0f), 2.0f)};
    z.push_back(n % 5 ? float(unit(random)) : near[size_t(n / 5) % 3]);
  }
  return z;
}

// What a layer's isolines are on map coordinates: translated, the same
// polylines in the same order, closed or not, with as many vertices, each
// where the translated one lies within a rounding of the larger coordinates;
// none of one vertex, no closed one of two, no vertex repeated.
void ExpectTranslated(const std::vector<std::vector<Line>>& mapped,
                      const std::vector<std::vector<Line>>& near, double dx, double dy) {
  ASSERT_EQ(mapped.size(), near.size());
  for (size_t l = 0; l < near.size(); ++l) {
    ASSERT_EQ(mapped[l].size(), near[l].size()) << "level " << l;
    for (size_t p = 0; p < near[l].size(); ++p) {
      const Line& a = mapped[l][p];
      const Line& b = near[l][p];
      EXPECT_EQ(a.closed, b.closed) << "level " << l << " line " << p;
      ASSERT_EQ(a.vertices.size(), b.vertices.size()) << "level " << l << " line " << p;
      for (size_t v = 0; v < a.vertices.size(); ++v) {
        EXPECT_NEAR(a.vertices[v].x, b.vertices[v].x + dx, 1e-8)
            << "level " << l << " line " << p << " vertex " << v;
        EXPECT_NEAR(a.vertices[v].y, b.vertices[v].y + dy, 1e-8)
            << "level " << l << " line " << p << " vertex " << v;
      }
    }
  }
  for (const auto& level : mapped)
    for (const Line& line : level) {
      EXPECT_GE(line.vertices.size(), line.closed ? 3u : 2u);
      for (size_t v = 1; v < line.vertices.size(); ++v)
        EXPECT_FALSE(line.vertices[v].x == line.vertices[v - 1].x &&
                     line.vertices[v].y == line.vertices[v - 1].y);
    }
}

// A layer of mesh (finite element or volume) in a chart that shows its data
// area, of 50 pixels a side.
template <class Source, class Mesh>
struct PlacedLayer {
  PlacedLayer(Mesh& mesh, const CTqRectangle& area, double side)
      : chart(50 / side, 50 / side, area.x0, area.y1) {
    chart.SetViewDirect(area.x0, area.y0, area.x1, area.y1);
    source.SetParent(&chart);
    source.SetGridData(&mesh);
  }
  ~PlacedLayer() {
    source.SetGridData(nullptr);
    source.SetParent(nullptr);
  }
  tqmesh::LinearChart chart;
  Source source;
};

// The vertices without those that lie within `apart` of the one kept before.
std::vector<CTqPoint> ApartBy(const std::vector<CTqPoint>& vertices, double apart) {
  std::vector<CTqPoint> kept;
  for (const CTqPoint& p : vertices)
    if (kept.empty() || std::abs(p.x - kept.back().x) > apart || std::abs(p.y - kept.back().y) > apart)
      kept.push_back(p);
  return kept;
}

// Two squares meeting along x = 1 with nodes of their own there, whose
// copies differ in value: node value y on the left, y + 0.25 on the right.
// Level 0.5 crosses the seam at (1, 0.5) on the left and at (1, 0.25) on the
// right, and no element joins the two: each square keeps its own line, its
// every vertex on its level, as the search by position gives them, on every
// road and wherever the mesh lies. So too in the cell mode of a finite-volume
// mesh, whose node copies take the values of their own cells.
TEST(TqMeshIsolineChain, SeamCopiesOfOtherValuesEndTheirLinesThere) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const struct {
    const char* name;
    double x0, y0;
  } placements[] = {{"origin", 0, 0}, {"(1000, 1000)", 1000, 1000}, {"UTM", 500000, 6100000}};
  for (const auto& at : placements) {
    SCOPED_TRACE(at.name);
    tqmesh::MeshArrays arrays = TwoSquares();
    for (size_t n = 0; n < arrays.x.size(); ++n) {
      arrays.x[n] += at.x0;
      arrays.y[n] += at.y0;
      if (n >= 4) arrays.z[n] += 0.25f;
    }
    const CTqRectangle view(at.x0 - 1, at.y0 - 1, at.x0 + 3, at.y0 + 2);
    CTqFemGridData mesh;
    arrays.Build(mesh);
    PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, view, 4);
    CTqIsoFemGridOverlay traced(&layer.source);
    WalkedFem walked(&layer.source);
    GroupedFem grouped(&layer.source);
    UnnamedFem unnamed(&layer.source);
    const struct {
      const char* name;
      CTqIsolineOverlay* iso;
    } roads[] = {
        {"traced", &traced}, {"walked", &walked}, {"a level at a time", &grouped}, {"search", &unnamed}};
    for (const auto& road : roads) {
      SCOPED_TRACE(road.name);
      const auto lines = Chained(*road.iso, view, {0.5f});
      ASSERT_EQ(lines[0].size(), 2u);
      for (const Line& line : lines[0]) {
        EXPECT_FALSE(line.closed);
        // The square the line starts in: its level is y = 0.5 on the left, 0.25 on the right.
        const bool right = line.vertices.front().x + line.vertices.back().x > 2 * at.x0 + 2;
        const double y = at.y0 + (right ? 0.25 : 0.5);
        bool seam = false;
        for (const CTqPoint& p : line.vertices) {
          EXPECT_NEAR(p.y, y, 1e-6) << p.x;  // the level as the finders move it
          EXPECT_TRUE(right ? p.x >= at.x0 + 1 : p.x <= at.x0 + 1) << p.x;
          seam = seam || p.x == at.x0 + 1;
        }
        EXPECT_TRUE(seam) << "the crossing of the seam";
      }
    }

    // Cells valued y + 0.25 on the right: each copy of a seam node takes its own cells' values.
    std::vector<float> cells;
    for (const CTqPoint& c : Centres(arrays))
      cells.push_back(float(c.y - at.y0 + (c.x > at.x0 + 1 ? 0.25 : 0)));
    CTqFvolGridData volumes;
    volumes.CreateNodesAndElements(int(arrays.x.size()), int(cells.size()), arrays.x.data(), arrays.y.data(),
                                   arrays.nodesPerElement.data(), arrays.connectivity.data(), cells.data());
    PlacedLayer<CTqFvolGridOverlay, CTqFvolGridData> cellLayer(volumes, view, 4);
    cellLayer.source.EnableDrawAsFiniteElement(0);
    CTqIsoFvolGridOverlay named(&cellLayer.source);
    UnnamedFvol search(&cellLayer.source);
    const auto byName = Chained(named, view, {0.5f}), byPosition = Chained(search, view, {0.5f});
    ASSERT_EQ(byName[0].size(), byPosition[0].size());
    EXPECT_GE(byName[0].size(), 1u);
    // At UTM the chaining by names may keep two crossings a rounding apart
    // (some 1e-8 m) where the search by position takes them as one point.
    const double apart = 1e-6;
    for (size_t i = 0; i < byName[0].size(); ++i) {
      EXPECT_EQ(byName[0][i].closed, byPosition[0][i].closed) << "line " << i;
      const std::vector<CTqPoint> a = ApartBy(byName[0][i].vertices, apart);
      const std::vector<CTqPoint> b = ApartBy(byPosition[0][i].vertices, apart);
      ASSERT_EQ(a.size(), b.size()) << "line " << i;
      for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(a[k].x, b[k].x, apart) << "line " << i << " vertex " << k;
        EXPECT_NEAR(a[k].y, b[k].y, apart) << "line " << i << " vertex " << k;
      }
    }
  }
}

// A mesh of triangles from a grid, placed near the origin and on map
// coordinates (UTM eastings and northings), with 1, 10 and 100 m sides and
// nodes next to the levels: the crossings near such a node lie closer
// together than points count as one on map coordinates, yet every road
// (the trace, the element walk, a level group at a time, the finite-volume
// overlay on cells and as finite elements) gives the lines it gives near
// the origin, where they lie well apart. So too with nodes without values,
// whose triangles are contoured up to the cut halfway to them (and walked,
// not traced).
TEST(TqMeshIsolineChain, MapCoordinatesGiveTheLinesOfTheOrigin) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int nx = 30, ny = 20;
  const std::vector<float> levels = {0.2f, 0.35f, 0.5f, 0.65f, 0.8f};
  const std::vector<float> near = NoiseNearLevels(nx, ny, levels, 5);
  std::vector<float> holes = near;
  for (size_t n = 3; n < holes.size(); n += 11) holes[n] = kDelete;
  struct Place {
    double x0, y0;
  };
  const Place origin{0, 0}, utm{500000, 6100000};
  for (const bool traceable : {true, false}) {
    const std::vector<float>& z = traceable ? near : holes;
    for (double side : {1.0, 10.0, 100.0}) {
      std::vector<std::vector<std::vector<Line>>> atOrigin;
      for (const Place& place : {origin, utm}) {
        SCOPED_TRACE(testing::Message() << "side " << side << " m at " << place.x0 << ", " << place.y0
                                        << (traceable ? "" : ", nodes without values"));
        tqmesh::MeshArrays arrays = GridTriangles(nx, ny, side, place.x0, place.y0, z);
        const CTqRectangle area(place.x0, place.y0, place.x0 + nx * side, place.y0 + ny * side);
        const CTqRectangle view(area.x0 - side, area.y0 - side, area.x1 + side, area.y1 + side);
        std::vector<std::vector<std::vector<Line>>> roads;
        {
          CTqFemGridData mesh;
          arrays.Build(mesh);
          mesh.SetElementDeleteValue(kDelete);
          mesh.UpdateDerivedData(true);
          PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, area, side);
          ProbedFem traced(&layer.source);
          WalkedFem walked(&layer.source);
          GroupedFem grouped(&layer.source);
          roads.push_back(Chained(traced, view, levels));
          EXPECT_EQ(traced.traced, traceable);
          roads.push_back(Chained(walked, view, levels));
          roads.push_back(Chained(grouped, view, levels));
        }
        {
          // Cells valued by the mean of their corners.
          CTqFvolGridData mesh;
          mesh.CreateNodesAndElements(int(arrays.x.size()), int(arrays.nodesPerElement.size()),
                                      arrays.x.data(), arrays.y.data(), arrays.z.data(),
                                      arrays.nodesPerElement.data(), arrays.connectivity.data());
          mesh.SetElementDeleteValue(kDelete);
          mesh.UpdateDerivedData(true);
          PlacedLayer<CTqFvolGridOverlay, CTqFvolGridData> layer(mesh, area, side);
          layer.source.SetSmoothEdge(0);
          for (int finiteElement : {0, 1}) {
            layer.source.EnableDrawAsFiniteElement(finiteElement);
            tqmesh::ProbedFvolIsolines traced(&layer.source);
            tqmesh::WalkedFvolIsolines walked(&layer.source);
            roads.push_back(Chained(traced, view, levels));
            if (traceable) {
              EXPECT_TRUE(traced.traced) << "finite element " << finiteElement;
            }
            roads.push_back(Chained(walked, view, levels));
          }
        }
        for (size_t r = 0; r < roads.size(); ++r) {
          SCOPED_TRACE(testing::Message() << "road " << r);
          if (atOrigin.size() < roads.size())
            atOrigin.push_back(roads[r]);
          else
            ExpectTranslated(roads[r], atOrigin[r], place.x0, place.y0);
        }
      }
    }
  }
}

// Quadrangles with values that change both ways are cut into 6 x 6 parts,
// which name their ends on the quadrangle's sides by its node pairs and
// those between two parts by names of the quadrangle's own: on map
// coordinates with 1 and 10 m sides, the lines are those near the origin.
TEST(TqMeshIsolineChain, QuadranglePartsOnMapCoordinatesGiveTheLinesOfTheOrigin) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int nx = 12, ny = 9;
  const std::vector<float> levels = {0.2f, 0.5f, 0.8f};
  const std::vector<float> z = NoiseNearLevels(nx, ny, levels, 9);
  for (double side : {1.0, 10.0}) {
    std::vector<std::vector<Line>> atOrigin;
    for (const double x0 : {0.0, 500000.0}) {
      const double y0 = x0 > 0 ? 6100000.0 : 0.0;
      SCOPED_TRACE(testing::Message() << "side " << side << " m at " << x0 << ", " << y0);
      tqmesh::MeshArrays arrays;
      for (int k = 0; k <= ny; ++k)
        for (int j = 0; j <= nx; ++j)
          arrays.AddNode(x0 + j * side, y0 + k * side, z[size_t(k * (nx + 1) + j)]);
      for (int k = 0; k < ny; ++k)
        for (int j = 0; j < nx; ++j) {
          const int a = k * (nx + 1) + j + 1;
          arrays.AddElement({a, a + 1, a + nx + 2, a + nx + 1});
        }
      CTqFemGridData mesh;
      arrays.Build(mesh);
      const CTqRectangle area(x0, y0, x0 + nx * side, y0 + ny * side);
      PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, area, side);
      CTqIsoFemGridOverlay iso(&layer.source);
      const auto lines =
          Chained(iso, CTqRectangle(area.x0 - side, area.y0 - side, area.x1 + side, area.y1 + side), levels);
      if (atOrigin.empty())
        atOrigin = lines;
      else
        ExpectTranslated(lines, atOrigin, x0, y0);
    }
  }
}

// The smallest case: a node a hair below the level among six neighbours
// above it. On map coordinates with 1 m sides the six crossings around it
// lie within a few micrometres, closer than points count as one, yet they
// are one ring of six vertices, on every road.
TEST(TqMeshIsolineChain, ARingAroundANodeNearTheLevelStaysOneRing) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const std::vector<float> z = {1, 1, 1, 1, std::nextafter(0.5f, 0.0f), 1, 1, 1, 1};
  tqmesh::MeshArrays arrays = GridTriangles(2, 2, 1.0, 500000, 6100000, z);
  CTqFemGridData mesh;
  arrays.Build(mesh);
  mesh.UpdateDerivedData(true);
  const CTqRectangle area(500000, 6100000, 500002, 6100002);
  PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, area, 1.0);
  ProbedFem traced(&layer.source);
  WalkedFem walked(&layer.source);
  for (CTqIsoFemGridOverlay* iso :
       {static_cast<CTqIsoFemGridOverlay*>(&traced), static_cast<CTqIsoFemGridOverlay*>(&walked)}) {
    const auto lines = Chained(*iso, CTqRectangle(499999, 6099999, 500003, 6100003), {0.5f});
    ASSERT_EQ(lines[0].size(), 1u);
    EXPECT_TRUE(lines[0][0].closed);
    ASSERT_EQ(lines[0][0].vertices.size(), 6u);
    for (const CTqPoint& v : lines[0][0].vertices) {
      EXPECT_NEAR(v.x, 500001, 1e-5);
      EXPECT_NEAR(v.y, 6100001, 1e-5);
    }
  }
  EXPECT_TRUE(traced.traced);
}

// A node a float above the level, so below it as the finders move it,
// among nodes above: the triangles around it hold values above the level
// as given, yet the moved level crosses them. On every road the line that
// passes the node goes on through them, one line (of seven vertices on the
// elements), where it ended on either side of them.
TEST(TqMeshIsolineChain, ALevelMovedIntoTheValuesOfElementsCrossesThem) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const float level = 0.3f, above = std::nextafter(level, 1.0f);
  ASSERT_LT(double(above), level + double(level) / 1e7);
  const std::vector<float> z = {0, 0, 0, 1, above, 1, 1, 1, 1};
  tqmesh::MeshArrays arrays = GridTriangles(2, 2, 1.0, 0, 0, z);
  const CTqRectangle area(0, 0, 2, 2), view(-1, -1, 3, 3);
  std::vector<std::vector<std::vector<Line>>> roads;
  {
    CTqFemGridData mesh;
    arrays.Build(mesh);
    PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, area, 1.0);
    ProbedFem traced(&layer.source);
    WalkedFem walked(&layer.source);
    roads.push_back(Chained(traced, view, {level}));
    EXPECT_TRUE(traced.traced);
    roads.push_back(Chained(walked, view, {level}));
  }
  {
    CTqFvolGridData mesh;
    mesh.CreateNodesAndElements(int(arrays.x.size()), int(arrays.nodesPerElement.size()), arrays.x.data(),
                                arrays.y.data(), arrays.z.data(), arrays.nodesPerElement.data(),
                                arrays.connectivity.data());
    PlacedLayer<CTqFvolGridOverlay, CTqFvolGridData> layer(mesh, area, 1.0);
    layer.source.SetSmoothEdge(0);
    for (int finiteElement : {1, 0}) {
      layer.source.EnableDrawAsFiniteElement(finiteElement);
      tqmesh::ProbedFvolIsolines traced(&layer.source);
      tqmesh::WalkedFvolIsolines walked(&layer.source);
      roads.push_back(Chained(traced, view, {level}));
      EXPECT_TRUE(traced.traced);
      roads.push_back(Chained(walked, view, {level}));
    }
  }
  for (size_t r = 0; r < roads.size(); ++r) {
    SCOPED_TRACE(testing::Message() << "road " << r);
    ASSERT_EQ(roads[r][0].size(), 1u);
    EXPECT_FALSE(roads[r][0][0].closed);
    // On cells, the side triangles to each cell's centre give more vertices.
    if (r < 4) {
      EXPECT_EQ(roads[r][0][0].vertices.size(), 7u);
    }
  }
  ExpectSame(roads[4], roads[5]);
}

// Finite-volume meshes in both modes, with dry cells: in cell mode the side
// triangles of a cell share their sides to its centre. Cells valued at
// their centres (node values derived from them), or nodes valued by the
// mesh's own values (each cell the mean of its corners).
void FiniteVolumeMatchesPosition(tqmesh::MeshArrays arrays, bool nodeValues) {
  std::vector<float> cells;
  for (const CTqPoint& c : Centres(arrays)) cells.push_back(static_cast<float>(Bowl(c.x, c.y)));
  const std::vector<size_t> dry = {3u, 17u, 18u, 30u};
  for (size_t d : dry) cells[d] = kDelete;
  CTqFvolGridData mesh;
  const int nodes = int(arrays.x.size()), elements = int(cells.size());
  if (nodeValues) {
    mesh.CreateNodesAndElements(nodes, elements, arrays.x.data(), arrays.y.data(), arrays.z.data(),
                                arrays.nodesPerElement.data(), arrays.connectivity.data());
    for (size_t d : dry) mesh.GetElements()->data[d]->GetMassCenter()->z = kDelete;
  } else {
    mesh.CreateNodesAndElements(nodes, elements, arrays.x.data(), arrays.y.data(),
                                arrays.nodesPerElement.data(), arrays.connectivity.data(), cells.data());
  }
  tqmesh::LinearChart chart(50, 50, 0, 6);
  chart.SetViewDirect(0, 0, 8, 6);
  CTqFvolGridOverlay source;
  source.SetParent(&chart);
  source.SetGridData(&mesh);
  const std::vector<float> levels = {1.5f, 4.0f, 7.3f, 12.0f};
  for (int finiteElement : {0, 1}) {
    for (int smooth : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "finite element " << finiteElement << ", smooth " << smooth);
      source.EnableDrawAsFiniteElement(finiteElement);
      source.SetSmoothEdge(smooth);
      CTqIsoFvolGridOverlay named(&source);
      UnnamedFvol unnamed(&source);
      GroupedFvol grouped(&source);
      const auto before = Chained(unnamed, CTqRectangle(-1, -1, 10, 8), levels);
      // Quadrangles cut into parts: each gives its own crossing of a side.
      ExpectSame(Chained(named, CTqRectangle(-1, -1, 10, 8), levels), before, 1e-12);
      ExpectSame(Chained(grouped, CTqRectangle(-1, -1, 10, 8), levels), before, 1e-12);
    }
  }
  source.SetGridData(nullptr);
  source.SetParent(nullptr);
}

TEST(TqMeshIsolineChain, FiniteVolumePolylinesAreThoseChainedByPosition) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const tqmesh::MeshArrays welded = tqmesh::RandomMesh(8, 6, 5, Bowl);
  {
    SCOPED_TRACE("cell values");
    FiniteVolumeMatchesPosition(welded, false);
  }
  {
    // The parts on either side of x = 4 keep nodes of their own there.
    SCOPED_TRACE("node values, seam");
    FiniteVolumeMatchesPosition(Unwelded(welded, [](const CTqPoint& c) { return c.x > 4 ? 1 : 0; }), true);
  }
}

// Levels chained while the mesh is walked wait for ConnectIsolines: an
// overlay copied or contoured anew in between keeps what it should.
TEST(TqMeshIsolineChain, LevelsChainedDuringTheWalkWaitForConnect) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  CTqFemGridData mesh;
  tqmesh::MeshArrays arrays = Triangles(8, 6, Bowl, 0.3);
  arrays.Build(mesh);
  FemLayer layer(mesh);
  const CTqRectangle view(-1, -1, 10, 8);
  const std::vector<float> levels = {1.5f, 4.0f, 7.3f, 12.0f, 20.5f};
  CTqIsoFemGridOverlay whole(&layer.source);
  const auto expected = Chained(whole, view, levels);

  GroupedFem grouped(&layer.source);
  // The polylines of the last ConnectIsolines stay until the next one.
  Chained(grouped, view, {2.5f, 9.0f});
  grouped.CreateIsolines(view, levels);
  EXPECT_EQ(grouped.GetIsoLevelCount(), 2);
  GroupedFem copy(grouped);
  grouped.ConnectIsolines();
  copy.ConnectIsolines();
  ExpectSame(Lines(grouped), expected);
  ExpectSame(Lines(copy), expected);
  // Contoured anew before ConnectIsolines: only the new levels count.
  grouped.CreateIsolines(view, {3.0f});
  grouped.CreateIsolines(view, levels);
  grouped.ConnectIsolines();
  ExpectSame(Lines(grouped), expected);
}

// The mesh's elements in another order: `lower-upper` takes every other
// element (the first triangle of each cell) first, `downward` is that
// order reversed, `thirds` takes every third element in three sweeps,
// `by-column` the first triangles column by column and then the second
// ones (`columns` cells to a row), `random` a fixed shuffle.
tqmesh::MeshArrays Reordered(const tqmesh::MeshArrays& m, const std::string& order, size_t columns = 0) {
  std::vector<size_t> starts, sequence;
  size_t at = 0;
  for (int corners : m.nodesPerElement) {
    starts.push_back(at);
    at += size_t(corners);
  }
  for (size_t e = 0; e < starts.size(); ++e) sequence.push_back(e);
  if (order == "lower-upper" || order == "downward") {
    std::stable_partition(sequence.begin(), sequence.end(), [](size_t e) { return e % 2 == 0; });
    if (order == "downward") std::reverse(sequence.begin(), sequence.end());
  } else if (order == "thirds") {
    std::stable_sort(sequence.begin(), sequence.end(), [](size_t a, size_t b) { return a % 3 < b % 3; });
  } else if (order == "by-column") {
    auto key = [columns](size_t e) { return std::make_tuple(e % 2, (e / 2) % columns, (e / 2) / columns); };
    std::sort(sequence.begin(), sequence.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  } else if (order == "random") {
    std::mt19937 random(11);
    for (size_t i = sequence.size() - 1; i > 0; --i)
      std::swap(sequence[i], sequence[size_t(random()) % (i + 1)]);
  }
  tqmesh::MeshArrays out;
  out.x = m.x;
  out.y = m.y;
  out.z = m.z;
  for (size_t e : sequence) {
    out.nodesPerElement.push_back(m.nodesPerElement[e]);
    out.connectivity.insert(out.connectivity.end(), m.connectivity.begin() + long(starts[e]),
                            m.connectivity.begin() + long(starts[e] + size_t(m.nodesPerElement[e])));
  }
  return out;
}

// Each level's polylines as a sorted list, each polyline turned to a form
// that does not depend on where it starts or which way it runs.
std::vector<std::vector<std::pair<bool, std::vector<std::pair<double, double>>>>> AsSets(
    const std::vector<std::vector<Line>>& lines) {
  std::vector<std::vector<std::pair<bool, std::vector<std::pair<double, double>>>>> sets;
  for (const auto& level : lines) {
    sets.emplace_back();
    for (const Line& line : level) {
      std::vector<std::pair<double, double>> v;
      for (const CTqPoint& p : line.vertices) v.emplace_back(p.x, p.y);
      std::vector<std::pair<double, double>> back(v.rbegin(), v.rend());
      if (line.closed) {
        std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
        std::rotate(back.begin(), std::min_element(back.begin(), back.end()), back.end());
      }
      sets.back().emplace_back(line.closed, std::min(v, back));
    }
    std::sort(sets.back().begin(), sets.back().end());
  }
  return sets;
}

// A noise mesh large enough that, with its elements out of the plane's
// order, most segment ends wait long for their partners: in every order
// the polylines are those chained by position in that order (listed by the
// segment that started them), and the same set as cell by cell. So too
// where parts of the mesh meet along lines of all lengths without sharing
// their nodes there, also where four parts meet at one place. Where the
// copies lie within the point tolerance of the nodes they copy, the sides
// are one as the nodes group: the lines are those of the welded mesh, the
// seam's vertices taken from either side. Where the copies hold other
// values, a line goes on across the seam where the level crosses the side
// on both sides of it, whatever the points: in every order as many lines,
// closed or not, of as many vertices.
TEST(TqMeshIsolineChain, ElementOrderChangesOnlyTheListing) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  const tqmesh::MeshArrays cells = Triangles(
      150, 150, [&](double, double) { return unit(random); }, 0.3);
  auto box = [](double x0, double y0, double x1, double y1) {
    return [=](const CTqPoint& c) { return x0 < c.x && c.x < x1 && y0 < c.y && c.y < y1 ? 1 : 0; };
  };
  auto across = [](const CTqPoint& c) { return c.x > 75 ? 1 : 0; };
  // What the lines are in each order: those chained by position (and the
  // set of cell by cell), or those of the welded mesh (`cells`) within the
  // copies' distance, or neither; the last two of the shapes of cell by cell.
  enum Expect { kByPosition, kWelded, kShapes };
  struct Case {
    const char* name;
    tqmesh::MeshArrays mesh;
    std::vector<std::string> orders;
    Expect expect = kByPosition;
  };
  const std::vector<std::string> all = {"cell", "lower-upper", "downward", "thirds", "by-column", "random"};
  const std::vector<std::string> some = {"cell", "lower-upper", "random"};
  const std::vector<Case> cases = {
      {"welded", cells, all},
      {"seam across", Unwelded(cells, across), all},
      {"seam around a block", Unwelded(cells, box(40, 30, 90, 110)), all},
      {"seam around one cell", Unwelded(cells, box(70, 70, 71, 71)), some},
      {"seam along the border", Unwelded(cells, box(-1, 20, 2, 23)), some},
      {"four parts",
       Unwelded(cells, [](const CTqPoint& c) { return (c.x > 60 ? 1 : 0) + (c.y > 90 ? 2 : 0); }), some},
      {"copies within the tolerance", Unwelded(cells, across, 1e-13), some, kWelded},
      {"copies with other values", Unwelded(cells, across, 0.0, 0.125f), some, kShapes},
  };
  const CTqRectangle view(-1, -1, 152, 152);
  const std::vector<float> levels = {0.3f, 0.5f, 0.75f};
  for (const Case& c : cases) {
    std::vector<std::vector<Line>> byCell;
    for (const std::string& order : c.orders) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << order);
      CTqFemGridData mesh;
      tqmesh::MeshArrays arrays = Reordered(c.mesh, order, 150);
      arrays.Build(mesh);
      FemLayer layer(mesh);
      CTqIsoFemGridOverlay named(&layer.source);
      UnnamedFem unnamed(&layer.source);
      GroupedFem grouped(&layer.source);
      const auto lines = Chained(named, view, levels);
      ExpectSame(Chained(grouped, view, levels), lines);
      if (c.expect == kByPosition) ExpectSame(lines, Chained(unnamed, view, levels));
      if (c.expect == kWelded) {
        CTqFemGridData weldedMesh;
        tqmesh::MeshArrays welded = Reordered(cells, order, 150);
        welded.Build(weldedMesh);
        FemLayer weldedLayer(weldedMesh);
        CTqIsoFemGridOverlay one(&weldedLayer.source);
        ExpectTranslated(lines, Chained(one, view, levels), 0, 0);
      }
      if (byCell.empty()) {
        byCell = lines;
      } else if (c.expect == kByPosition) {
        EXPECT_TRUE(AsSets(lines) == AsSets(byCell));
      } else {
        // The order decides whose point the line keeps at the seam.
        EXPECT_TRUE(Shapes(lines) == Shapes(byCell));
      }
    }
  }
}

// The roads of a finite-element layer: traced, walked element by element,
// a level at a time, and the search by position.
struct FemRoads {
  explicit FemRoads(CTqFemGridOverlay* source)
      : traced(source), walked(source), grouped(source), unnamed(source) {}
  template <class Visit>
  void Each(Visit visit) {
    const std::pair<const char*, CTqIsolineOverlay*> roads[] = {
        {"traced", &traced}, {"walked", &walked}, {"a level at a time", &grouped}, {"search", &unnamed}};
    for (const auto& [name, iso] : roads) {
      SCOPED_TRACE(name);
      visit(*iso);
    }
  }
  CTqIsoFemGridOverlay traced;
  WalkedFem walked;
  GroupedFem grouped;
  UnnamedFem unnamed;
};

// Two blocks of two triangles, x from -10 to -0.5 and from 0.5 to 10 and y
// from 0 to 10 units from (x0, y0), node value y in units, a slit of one
// unit between them, and a triangle `far` away that gives the mesh its
// extent. Level 5 crosses each block, and the slit keeps the two lines
// apart, as tricontour gives them: in a mesh of 20 km or 2000 km at the
// origin and at UTM, and in degrees, a 0.6 m slit in a basin of 30
// degrees. The nodes facing each other across the slit are not one place.
TEST(TqMeshIsolineChain, ASlitTheMeshLeavesKeepsItsLinesApart) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const struct {
    const char* name;
    double x0, y0, unit, far;
  } cases[] = {
      {"20 km at the origin", 0, 0, 1, 2e4},    {"20 km at UTM", 500000, 6100000, 1, 2e4},
      {"2000 km at the origin", 0, 0, 1, 2e6},  {"2000 km at UTM", 500000, 6100000, 1, 2e6},
      {"30 degrees", 10, 40, 0.6 / 111320, 30}, {"30 degrees at the origin", 0, 0, 0.6 / 111320, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tqmesh::MeshArrays arrays;
    for (const double left : {-10.0, 0.5}) {
      auto node = [&](double x, double y) {
        return arrays.AddNode(c.x0 + x * c.unit, c.y0 + y * c.unit, float(y));
      };
      const int a = node(left, 0), b = node(left + 9.5, 0), d = node(left + 9.5, 10), e = node(left, 10);
      arrays.AddElement({a, b, d});
      arrays.AddElement({a, d, e});
    }
    const int f = arrays.AddNode(c.x0 + c.far, c.y0 + c.far, 0),
              g = arrays.AddNode(c.x0 + c.far + c.unit, c.y0 + c.far, 0),
              h = arrays.AddNode(c.x0 + c.far, c.y0 + c.far + c.unit, 0);
    arrays.AddElement({f, g, h});
    CTqFemGridData mesh;
    arrays.Build(mesh);
    const CTqRectangle view(c.x0 - 11 * c.unit, c.y0 - c.unit, c.x0 + 11 * c.unit, c.y0 + 11 * c.unit);
    PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, view, 22 * c.unit);
    FemRoads roads(&layer.source);
    roads.Each([&](CTqIsolineOverlay& iso) {
      const auto lines = Chained(iso, view, {5.0f});
      ASSERT_EQ(lines[0].size(), 2u);
      for (const Line& line : lines[0]) {
        EXPECT_FALSE(line.closed);
        EXPECT_EQ(line.vertices.size(), 3u);
        const bool right = line.vertices.front().x > c.x0;
        for (const CTqPoint& p : line.vertices) {
          EXPECT_EQ(p.x > c.x0, right) << p.x;
          EXPECT_NEAR(p.y, c.y0 + 5 * c.unit, 1e-6 * c.unit);
        }
      }
    });
  }
}

// A coast mesh's nodes a few millimetres apart, joined by a side, beside
// 1 m triangles, in a mesh of 20 km: a grid of 1 m triangles over noise,
// every third triangle split at a node 3 to 20 mm from one of its corners
// with that corner's value (as along a coast at the datum), and a triangle
// 20 km away. Such nodes are never one place: at the origin
// every road gives the lines of the search by position, as tricontour gives
// them, and at UTM the same lines moved.
TEST(TqMeshIsolineChain, NodesMillimetresApartBesideMetreTrianglesStayApart) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int nx = 16, ny = 12;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<float> z;
  for (int n = 0; n < (nx + 1) * (ny + 1); ++n) z.push_back(float(unit(random)));
  const std::vector<float> levels = {0.25f, 0.5f, 0.75f};
  std::vector<std::vector<Line>> origin[3];
  const tqmesh::MeshArrays shape = GridTriangles(nx, ny, 1.0, 0, 0, z);
  // Every other split corner on a level, as a coast at the datum.
  for (size_t e = 0; e < shape.nodesPerElement.size(); e += 6)
    z[size_t(shape.connectivity[3 * e] - 1)] = levels[(e / 6) % 3];
  for (const double x0 : {0.0, 500000.0}) {
    SCOPED_TRACE(testing::Message() << "x0 " << x0);
    const double y0 = x0 ? 6100000.0 : 0.0;
    const tqmesh::MeshArrays grid = GridTriangles(nx, ny, 1.0, x0, y0, z);
    tqmesh::MeshArrays arrays = grid;
    arrays.nodesPerElement.clear();
    arrays.connectivity.clear();
    const double apart[] = {0.003, 0.005, 0.008, 0.012, 0.02};
    for (size_t e = 0; e < grid.nodesPerElement.size(); ++e) {
      const int a = grid.connectivity[3 * e], b = grid.connectivity[3 * e + 1],
                c = grid.connectivity[3 * e + 2];
      if (e % 3) {
        arrays.AddElement({a, b, c});
        continue;
      }
      // A node towards the centre from corner a, `d` from it on the larger axis.
      const size_t ia = size_t(a - 1), ib = size_t(b - 1), ic = size_t(c - 1);
      const double cx = (shape.x[ia] + shape.x[ib] + shape.x[ic]) / 3 - shape.x[ia];
      const double cy = (shape.y[ia] + shape.y[ib] + shape.y[ic]) / 3 - shape.y[ia];
      const double d = apart[(e / 3) % 5] / std::max(std::fabs(cx), std::fabs(cy));
      const int p = arrays.AddNode(grid.x[ia] + std::round(d * cx * 1000) / 1000,
                                   grid.y[ia] + std::round(d * cy * 1000) / 1000, grid.z[ia]);
      arrays.AddElement({a, b, p});
      arrays.AddElement({b, c, p});
      arrays.AddElement({c, a, p});
    }
    const int f = arrays.AddNode(x0 + 2e4, y0, 0), g = arrays.AddNode(x0 + 2e4 + 1, y0, 0),
              h = arrays.AddNode(x0 + 2e4, y0 + 1, 0);
    arrays.AddElement({f, g, h});
    CTqFemGridData mesh;
    arrays.Build(mesh);
    const CTqRectangle view(x0 - 1, y0 - 1, x0 + nx + 1, y0 + ny + 1);
    PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, view, nx + 2);
    FemRoads roads(&layer.source);
    CTqIsolineOverlay* const named[] = {&roads.traced, &roads.walked, &roads.grouped};
    for (size_t r = 0; r < 3; ++r) {
      SCOPED_TRACE(testing::Message() << "road " << r);
      const auto lines = Chained(*named[r], view, levels);
      if (x0 == 0) {
        EXPECT_TRUE(AsSets(lines) == AsSets(Chained(roads.unnamed, view, levels)));
        origin[r] = lines;
      } else {
        ExpectTranslated(lines, origin[r], x0, y0);
      }
    }
  }
}

// An element-wise mesh of nx x ny unit cells from (x0, y0), two triangles
// a cell (below and above the diagonal from (j, k) to (j + 1, k + 1)), each
// triangle with nodes of its own valued f(x, y), + 0.25 on the triangles
// `jumped` takes; and the same mesh welded where position and value agree.
struct SElementWise {
  tqmesh::MeshArrays pieces, welded;
};
SElementWise ElementWise(int nx, int ny, double x0, double y0, const std::function<float(int, int)>& f,
                         const std::function<bool(int)>& jumped) {
  SElementWise m;
  std::map<std::tuple<int, int, float>, int> weld;  // (x, y, value) -> node of the welded mesh
  int t = 0;
  for (int k = 0; k < ny; ++k)
    for (int j = 0; j < nx; ++j) {
      const int corners[2][3][2] = {{{j, k}, {j + 1, k}, {j + 1, k + 1}},
                                    {{j, k}, {j + 1, k + 1}, {j, k + 1}}};
      for (const auto& triangle : corners) {
        const float step = jumped(t++) ? 0.25f : 0.0f;
        int own[3], one[3];
        for (int c = 0; c < 3; ++c) {
          const int x = triangle[c][0], y = triangle[c][1];
          const float v = f(x, y) + step;
          own[c] = m.pieces.AddNode(x0 + x, y0 + y, v);
          auto [it, made] = weld.try_emplace({x, y, v}, 0);
          if (made) it->second = m.welded.AddNode(x0 + x, y0 + y, v);
          one[c] = it->second;
        }
        m.pieces.AddElement({own[0], own[1], own[2]});
        m.welded.AddElement({one[0], one[1], one[2]});
      }
    }
  return m;
}

// Element-wise meshes, as discontinuous models write them: two sides join
// where their own copies agree in position and value, whatever other copies
// share the place, so that every road gives the lines of the mesh welded
// where position and value agree (as tricontour gives them there), not
// pieces of them, at the origin and at UTM. Eight triangles over a 2 x 2
// square, node value x + y, three jumped (below the diagonal in the lower
// left and upper right cells, above it in the lower right), level 1.5: 3
// lines. 864 triangles over a bowl, every third jumped, 19 levels: as many
// lines, closed or not, of as many vertices.
TEST(TqMeshIsolineChain, ElementWiseMeshJoinsWhereItsCopiesAgree) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::vector<float> bowlLevels;
  for (int l = 1; l <= 19; ++l) bowlLevels.push_back(float(l) * 0.05f * 250.0f);
  for (const double x0 : {0.0, 500000.0}) {
    SCOPED_TRACE(testing::Message() << "x0 " << x0);
    const double y0 = x0 ? 6100000.0 : 0.0;
    const struct {
      const char* name;
      SElementWise mesh;
      std::vector<float> levels;
      CTqRectangle view;
    } cases[] = {
        {"2 x 2",
         ElementWise(
             2, 2, x0, y0, [](int x, int y) { return float(x + y); },
             [](int t) { return t == 0 || t == 3 || t == 6; }),
         {1.5f},
         CTqRectangle(x0 - 1, y0 - 1, x0 + 3, y0 + 3)},
        {"18 x 24",
         ElementWise(
             18, 24, x0, y0, [](int x, int y) { return float(Bowl(x * 0.5, y * 0.3) * 10); },
             [](int t) { return t % 3 == 0; }),
         bowlLevels, CTqRectangle(x0 - 1, y0 - 1, x0 + 19, y0 + 25)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      CTqFemGridData weldedMesh, piecesMesh;
      tqmesh::MeshArrays welded = c.mesh.welded, pieces = c.mesh.pieces;
      welded.Build(weldedMesh);
      pieces.Build(piecesMesh);
      const double side = c.view.x1 - c.view.x0;
      PlacedLayer<CTqFemGridOverlay, CTqFemGridData> weldedLayer(weldedMesh, c.view, side),
          layer(piecesMesh, c.view, side);
      CTqIsoFemGridOverlay one(&weldedLayer.source);
      const auto expected = Chained(one, c.view, c.levels);
      const bool small = c.levels.size() == 1;
      if (small) {
        EXPECT_EQ(expected[0].size(), 3u);
      }
      FemRoads roads(&layer.source);
      roads.Each([&](CTqIsolineOverlay& iso) {
        // The search by position joins ends a rounding apart at UTM otherwise.
        if (&iso == &roads.unnamed && x0 != 0 && !small) return;
        const auto lines = Chained(iso, c.view, c.levels);
        EXPECT_TRUE(Shapes(lines) == Shapes(expected));
        if (small) {
          EXPECT_TRUE(AsSets(lines) == AsSets(expected));
        }
      });
    }
  }
}

// The lines of a mesh on every road, each road's per level.
std::vector<std::vector<std::vector<Line>>> FemRoadLines(tqmesh::MeshArrays arrays, const CTqRectangle& view,
                                                         const std::vector<float>& levels) {
  CTqFemGridData mesh;
  arrays.Build(mesh);
  PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, view, view.x1 - view.x0);
  FemRoads roads(&layer.source);
  std::vector<std::vector<std::vector<Line>>> lines;
  roads.Each([&](CTqIsolineOverlay& iso) { lines.push_back(Chained(iso, view, levels)); });
  return lines;
}

// The lines of a finite-volume mesh on node values, drawn as finite
// elements and as cells, each traced and walked.
std::vector<std::vector<std::vector<Line>>> FvolRoadLines(tqmesh::MeshArrays arrays, const CTqRectangle& view,
                                                          const std::vector<float>& levels) {
  CTqFvolGridData mesh;
  mesh.CreateNodesAndElements(int(arrays.x.size()), int(arrays.nodesPerElement.size()), arrays.x.data(),
                              arrays.y.data(), arrays.z.data(), arrays.nodesPerElement.data(),
                              arrays.connectivity.data());
  PlacedLayer<CTqFvolGridOverlay, CTqFvolGridData> layer(mesh, view, view.x1 - view.x0);
  layer.source.SetSmoothEdge(0);
  std::vector<std::vector<std::vector<Line>>> lines;
  for (int finiteElement : {1, 0}) {
    layer.source.EnableDrawAsFiniteElement(finiteElement);
    tqmesh::ProbedFvolIsolines traced(&layer.source);
    tqmesh::WalkedFvolIsolines walked(&layer.source);
    UnnamedFvol search(&layer.source);
    lines.push_back(Chained(traced, view, levels));
    lines.push_back(Chained(walked, view, levels));
    lines.push_back(Chained(search, view, levels));
  }
  return lines;
}

// The mesh with every triangle written as four corners, its third twice.
tqmesh::MeshArrays ThirdTwice(const tqmesh::MeshArrays& m) {
  tqmesh::MeshArrays out = m;
  out.nodesPerElement.clear();
  out.connectivity.clear();
  size_t at = 0;
  for (int corners : m.nodesPerElement) {
    const auto c = m.connectivity.begin() + long(at);
    if (corners == 3)
      out.AddElement({c[0], c[1], c[2], c[2]});
    else
      out.AddElement({c[0], c[1], c[2], c[3]});
    at += size_t(corners);
  }
  return out;
}

// Per level: how many lines, and how many of them closed.
std::vector<std::pair<size_t, size_t>> Counts(const std::vector<std::vector<Line>>& lines) {
  std::vector<std::pair<size_t, size_t>> counts;
  for (const auto& level : lines)
    counts.emplace_back(level.size(), size_t(std::count_if(level.begin(), level.end(),
                                                           [](const Line& line) { return line.closed; })));
  return counts;
}

// Triangles written as four corners that name the third twice, as mixed
// meshes are often written: a node named twice is one corner, so that
// element-wise (or with shared nodes) the mesh gives the lines of the same
// triangles written with three corners on every road, finite element and
// finite volume (drawn as finite elements; drawn as cells, where such a
// cell is centred on the mean of its four corners and holds their mean, as
// many lines, as many of them closed), at the origin and at UTM.
TEST(TqMeshIsolineChain, TrianglesWrittenWithFourCornersGiveTheLinesOfThree) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::vector<float> levels;
  for (int l = 1; l <= 19; ++l) levels.push_back(float(l) * 0.05f * 250.0f);
  for (const double x0 : {0.0, 500000.0}) {
    const double y0 = x0 ? 6100000.0 : 0.0;
    const SElementWise mesh = ElementWise(
        18, 24, x0, y0, [](int x, int y) { return float(Bowl(x * 0.5, y * 0.3) * 10); },
        [](int t) { return t % 3 == 0; });
    const CTqRectangle view(x0 - 1, y0 - 1, x0 + 19, y0 + 25);
    for (const auto& [name, three] :
         {std::pair<const char*, const tqmesh::MeshArrays&>{"element-wise", mesh.pieces},
          std::pair<const char*, const tqmesh::MeshArrays&>{"shared nodes", mesh.welded}}) {
      SCOPED_TRACE(testing::Message() << name << ", x0 " << x0);
      const tqmesh::MeshArrays four = ThirdTwice(three);
      const auto fem = FemRoadLines(three, view, levels), femFour = FemRoadLines(four, view, levels);
      for (size_t r = 0; r < fem.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "finite-element road " << r);
        EXPECT_TRUE(AsSets(femFour[r]) == AsSets(fem[r]));
      }
      const auto fvol = FvolRoadLines(three, view, levels), fvolFour = FvolRoadLines(four, view, levels);
      for (size_t r = 0; r < fvol.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "finite-volume road " << r);
        if (r < 3) {
          EXPECT_TRUE(AsSets(fvolFour[r]) == AsSets(fvol[r]));
        } else {
          EXPECT_TRUE(Counts(fvolFour[r]) == Counts(fvol[r]));
        }
      }
    }
  }
}

// Each element of the mesh with nodes of its own.
tqmesh::MeshArrays OwnNodes(const tqmesh::MeshArrays& m) {
  tqmesh::MeshArrays out;
  size_t at = 0;
  for (int corners : m.nodesPerElement) {
    std::vector<int> own;
    for (int k = 0; k < corners; ++k) {
      const size_t n = size_t(m.connectivity[at + size_t(k)] - 1);
      own.push_back(out.AddNode(m.x[n], m.y[n], m.z[n]));
    }
    out.nodesPerElement.push_back(corners);
    out.connectivity.insert(out.connectivity.end(), own.begin(), own.end());
    at += size_t(corners);
  }
  return out;
}

// Twelve nodes on a circle of 80 m around (x0, y0), and nodes A and B 1 cm
// apart at its centre, joined by two slivers (A, B and the top or bottom
// node of the circle); the other triangles fan out from A to the west and
// from B to the east. Node value (y + 0.3 x) / 80 m from the centre.
tqmesh::MeshArrays SliverFan(double x0, double y0) {
  tqmesh::MeshArrays m;
  auto value = [&](double x, double y) { return float((y - y0 + 0.3 * (x - x0)) / 80); };
  const int a = m.AddNode(x0 - 0.005, y0, value(x0 - 0.005, y0));
  const int b = m.AddNode(x0 + 0.005, y0, value(x0 + 0.005, y0));
  int rim[12];
  for (int k = 0; k < 12; ++k) {
    const double x = x0 + 80 * std::cos(M_PI * k / 6), y = y0 + 80 * std::sin(M_PI * k / 6);
    rim[k] = m.AddNode(x, y, value(x, y));
  }
  for (int k = 9; k < 15; ++k) m.AddElement({b, rim[k % 12], rim[(k + 1) % 12]});
  m.AddElement({b, rim[3], a});
  for (int k = 3; k < 9; ++k) m.AddElement({a, rim[k], rim[k + 1]});
  m.AddElement({a, rim[9], b});
  return m;
}

// A sliver among large elements, its corners 1 cm apart beside triangles of
// 80 m: element-wise, or with the slivers a part of their own whose nodes
// the others copy, the copies of A and of B in the large triangles lie
// within each other's reach (8 cm), yet the slivers keep A and B apart: the
// copies of each are one place, and every road gives the lines of the mesh
// with shared nodes (one line a level, one of them across the sliver's short
// side), at the origin and at UTM.
TEST(TqMeshIsolineChain, ASliverAmongLargeElementsKeepsTheLinesWhole) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const std::vector<float> levels = {-0.6f, -0.2f, 0.0f, 0.25f, 0.7f};
  for (const double x0 : {0.0, 500000.0}) {
    const double y0 = x0 ? 6100000.0 : 0.0;
    const tqmesh::MeshArrays shared = SliverFan(x0, y0);
    const CTqRectangle view(x0 - 90, y0 - 90, x0 + 90, y0 + 90);
    const auto expected = FemRoadLines(shared, view, levels);
    for (const auto& level : expected[0]) EXPECT_EQ(level.size(), 1u);
    const struct {
      const char* name;
      tqmesh::MeshArrays mesh;
    } cases[] = {
        {"element-wise", OwnNodes(shared)},
        {"slivers a part of their own",
         Unwelded(shared, [x0](const CTqPoint& c) { return std::fabs(c.x - x0) > 1 ? 1 : 0; })},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", x0 " << x0);
      const auto lines = FemRoadLines(c.mesh, view, levels);
      for (size_t r = 0; r < lines.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "road " << r);
        EXPECT_TRUE(Shapes(lines[r]) == Shapes(expected[r]));
      }
    }
  }
}

// A 4 x 3 cell mesh of triangles and quadrangles as a model wrote it: its
// points, each with its value, and its elements by point.
struct SMixedPoint {
  double x, y;
  float z;
};
const SMixedPoint kMixedPoints[] = {
    {5.478467492858174, -18.867213154181485, -2.18906593f},
    {90.791468550554811, -15.028668940017443, 25.6369686f},
    {104.2654310306872, 119.88839743156845, 6.36016798f},
    {16.510223091108873, 95.347102170475338, 4.64988565f},
    {181.6389409574478, 6.8249765877452129, 26.2120419f},
    {209.17986243935994, 119.23341355104921, 16.0374699f},
    {280.66110542114114, 5.8875804629700044, 1.99877799f},
    {301.7449996586169, 107.42167937922778, 13.3298454f},
    {412.53080956801091, 4.6154044592501551, -9.48746204f},
    {417.40289695151074, 106.01837105071264, 2.20567632f},
    {80.109540006805929, 195.55685695916415, 6.9057765f},
    {12.63414216486129, 207.5378692228376, -1.07019758f},
    {214.29617106350278, 185.40386020089645, 15.4183474f},
    {281.34342301221858, 208.85953360776327, 4.16728401f},
    {409.18621785719779, 201.01417289902903, 5.1584754f},
    {114.52715689399547, 299.43341435327159, -14.8981009f},
    {-12.973775175897639, 292.40967502235821, 9.019804f},
    {201.65844880996366, 315.57951337396003, -10.7599487f},
    {291.98847562149541, 317.36174063825001, 15.3105259f},
    {396.90748884790634, 294.31180786836279, 32.0933266f},
};
const std::vector<std::vector<int>> kMixedElements = {
    {0, 1, 2, 3}, {1, 4, 5},    {1, 5, 2},        {4, 6, 7, 5},     {6, 8, 9},    {6, 9, 7},
    {3, 2, 10},   {3, 10, 11},  {2, 5, 12, 10},   {5, 7, 13},       {5, 13, 12},  {7, 9, 14, 13},
    {11, 10, 15}, {11, 15, 16}, {10, 12, 17, 15}, {12, 13, 18, 17}, {13, 14, 19}, {13, 19, 18},
};

// How the mixed mesh is written: element-wise (each element with nodes of
// its own) or with shared nodes, each triangle with three corners or with
// four, corner `again` (0 the first, 2 the third) given once more as the
// fourth: the same node (named twice) or, `copied`, a node of its own at
// its point with its value, or `ulp`, one ulp off it (a coordinate written
// out and read back).
struct SWriting {
  const char* name;
  bool elementWise;
  int again;  // -1: three corners
  bool copied;
  bool ulp = false;
};
tqmesh::MeshArrays MixedMesh(const SWriting& w, double x0, double y0) {
  tqmesh::MeshArrays m;
  std::vector<int> shared;
  if (!w.elementWise)
    for (const SMixedPoint& p : kMixedPoints) shared.push_back(m.AddNode(x0 + p.x, y0 + p.y, p.z));
  auto node = [&](int point) {
    const SMixedPoint& p = kMixedPoints[point];
    return w.elementWise ? m.AddNode(x0 + p.x, y0 + p.y, p.z) : shared[size_t(point)];
  };
  for (const std::vector<int>& element : kMixedElements) {
    std::vector<int> corners;
    for (int point : element) corners.push_back(node(point));
    if (corners.size() == 3 && w.again >= 0) {
      const SMixedPoint& p = kMixedPoints[element[size_t(w.again)]];
      const double x = w.ulp && w.again == 2 ? std::nextafter(x0 + p.x, HUGE_VAL) : x0 + p.x;
      const double y = w.ulp && w.again == 0 ? std::nextafter(y0 + p.y, -HUGE_VAL) : y0 + p.y;
      corners.push_back(w.copied ? m.AddNode(x, y, p.z) : corners[size_t(w.again)]);
    }
    m.nodesPerElement.push_back(int(corners.size()));
    m.connectivity.insert(m.connectivity.end(), corners.begin(), corners.end());
  }
  return m;
}

// Triangles written as quadrangles with a corner given twice, among real
// quadrangles, as model output writes them (the corner copied exactly or a
// rounding off): on every finite-element road,
// and the finite-volume overlay's drawn as finite elements, each writing
// gives the lines of the mesh with shared nodes and triangles of three
// corners (tricontour's count at each level), not pieces ending where a
// triangle's repeated corner stands alone, at the origin and at UTM.
TEST(TqMeshIsolineChain, MixedMeshesWhoseTrianglesRepeatACornerGiveWholeLines) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const std::vector<float> levels = {-5.0f, 0.5f, 5.75932169f, 12.0f, 20.0f};
  const SWriting writings[] = {
      {"element-wise, three corners", true, -1, false},
      {"element-wise, the third named twice", true, 2, false},
      {"element-wise, the first named twice", true, 0, false},
      {"element-wise, the third copied", true, 2, true},
      {"element-wise, the first copied", true, 0, true},
      {"shared nodes, the third named twice", false, 2, false},
      {"shared nodes, the third copied", false, 2, true},
      {"shared nodes, the first copied", false, 0, true},
      {"element-wise, the third copied one ulp off", true, 2, true, true},
      {"element-wise, the first copied one ulp off", true, 0, true, true},
      {"shared nodes, the third copied one ulp off", false, 2, true, true},
  };
  for (const double x0 : {0.0, 500000.0}) {
    const double y0 = x0 ? 6100000.0 : 0.0;
    const CTqRectangle view(x0 - 20, y0 - 30, x0 + 430, y0 + 330);
    const tqmesh::MeshArrays welded = MixedMesh({"shared nodes, three corners", false, -1, false}, x0, y0);
    const auto fem = FemRoadLines(welded, view, levels);
    const auto fvol = FvolRoadLines(welded, view, levels);
    // As many lines a level as tricontour gives on the mesh with its quadrangles split.
    const size_t tricontour[] = {2, 4, 3, 2, 2};
    for (size_t l = 0; l < levels.size(); ++l) EXPECT_EQ(fem[0][l].size(), tricontour[l]) << "level " << l;
    for (const SWriting& w : writings) {
      SCOPED_TRACE(testing::Message() << w.name << ", x0 " << x0);
      const tqmesh::MeshArrays mesh = MixedMesh(w, x0, y0);
      const auto femLines = FemRoadLines(mesh, view, levels);
      for (size_t r = 0; r < fem.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "finite-element road " << r);
        EXPECT_TRUE(Shapes(femLines[r]) == Shapes(fem[r]));
      }
      // Drawn as finite elements (traced, walked, by position).
      const auto fvolLines = FvolRoadLines(mesh, view, levels);
      for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(testing::Message() << "finite-volume road " << r);
        EXPECT_TRUE(Shapes(fvolLines[r]) == Shapes(fvol[r]));
      }
    }
  }
}

// A triangle with a corner without a value, written with three corners or
// with four (a corner named twice, or copied at its point or one ulp off),
// is cut back from that corner as a triangle: its line at 0.5 runs from
// (1, 0) to (0.5, 1) on every road, finite element and finite volume drawn
// as finite elements. Cut as a quadrangle it ran to (0.67, 0.67).
TEST(TqMeshIsolineChain, TrianglesWithADryCornerWrittenWithFourCornersAreCutAsTriangles) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const tqmesh::STriangleCorner corners[3] = {{0, 0, 0.0f}, {2, 0, 1.0f}, {0, 2, kDelete}};
  const std::vector<float> levels = {0.5f};
  for (const double x0 : {0.0, 500000.0}) {
    const double y0 = x0 ? 6100000.0 : 0.0;
    const CTqRectangle view(x0 - 1, y0 - 1, x0 + 3, y0 + 3);
    for (const auto& w : tqmesh::TriangleWritings()) {
      SCOPED_TRACE(testing::Message() << w.name << ", x0 " << x0);
      const tqmesh::MeshArrays m = tqmesh::WrittenTriangle(corners, w, x0, y0);
      auto roads = FemRoadLines(m, view, levels);
      const auto fvol = FvolRoadLines(m, view, levels);
      roads.insert(roads.end(), fvol.begin(), fvol.begin() + 3);
      for (size_t r = 0; r < roads.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "road " << r);
        ASSERT_EQ(roads[r][0].size(), 1u);
        const std::vector<CTqPoint>& v = roads[r][0][0].vertices;
        ASSERT_EQ(v.size(), 2u);
        const bool forward = v[0].x - x0 > 0.75;
        const CTqPoint a = forward ? v[0] : v[1], b = forward ? v[1] : v[0];
        EXPECT_NEAR(a.x - x0, 1.0, 1e-6);
        EXPECT_NEAR(a.y - y0, 0.0, 1e-6);
        EXPECT_NEAR(b.x - x0, 0.5, 1e-6);
        EXPECT_NEAR(b.y - y0, 1.0, 1e-6);
      }
    }
  }
}

// A mixed mesh with nodes without values (a dry patch in the south-west
// and a node alone) gives the finite-volume overlay drawn as finite
// elements, on the same node values, the lines of the finite-element
// overlay: a quadrangle with a corner without a value takes no part of it
// however small it is on the device, where taking its corners as they are
// drew lines round every such corner at every level. As many lines per
// level, as many of them closed, on every road, with the triangles written
// with three corners or with the third twice, at the origin and at UTM.
TEST(TqMeshIsolineChain, FiniteVolumeAsElementsGivesTheLinesOfTheElementsAroundDryNodes) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const std::vector<float> levels = {1.5f, 4.0f, 7.3f, 12.0f, 20.5f};
  for (const double x0 : {0.0, 500000.0}) {
    const double y0 = x0 ? 6100000.0 : 0.0;
    tqmesh::MeshArrays mixed = tqmesh::RandomMesh(8, 6, 3, Bowl);
    for (size_t i = 0; i < mixed.x.size(); ++i) {
      if ((mixed.x[i] < 2.5 && mixed.y[i] < 2.5) || i == 42) mixed.z[i] = kDelete;
      mixed.x[i] += x0;
      mixed.y[i] += y0;
    }
    const CTqRectangle view(x0 - 1, y0 - 1, x0 + 9, y0 + 7);
    const auto fem = FemRoadLines(mixed, view, levels);
    for (const auto& [name, mesh] :
         {std::pair<const char*, tqmesh::MeshArrays>{"three corners", mixed},
          std::pair<const char*, tqmesh::MeshArrays>{"the third twice", ThirdTwice(mixed)}}) {
      SCOPED_TRACE(testing::Message() << name << ", x0 " << x0);
      const auto fvol = FvolRoadLines(mesh, view, levels);
      for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(testing::Message() << "finite-volume road " << r);
        EXPECT_TRUE(Counts(fvol[r]) == Counts(fem[0]));
      }
    }
  }
}

// Meshes of triangles and quadrangles are traced line by line where the
// walk's polylines can be promised: the same polylines, in the same order,
// as the element walk and the chaining, in any element order, on a view
// that is the data area or cuts through the mesh, around nodes without
// values and where parts of the mesh meet with nodes of their own; meshes
// that cannot be traced (a level, as given or as the finders move it,
// through what remains of a triangle with one corner without a value,
// quadrangles cut into parts or with a corner without a value, a side of
// three triangles, a coordinate that is not a number) are walked. Ends near
// a node or at it are traced like any other.
TEST(TqMeshIsolineChain, TracedLinesAreThoseOfTheElementWalk) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  const tqmesh::MeshArrays noise = Triangles(
      40, 30, [&](double, double) { return unit(random); }, 0.3);
  const tqmesh::MeshArrays bowl = Triangles(8, 6, Bowl, 0.3);
  // Nodes in straight rows: a view's border along one leaves out the
  // elements that only touch it.
  const tqmesh::MeshArrays lattice = Triangles(
      40, 30, [&](double, double) { return unit(random); }, 0.0);
  // Nodes at 0, just above the level 0 as the finders move it, among
  // lower ones: the crossings around them fall on the nodes.
  const tqmesh::MeshArrays atNode = Triangles(
      8, 6, [](double x, double y) { return x + y - 7; }, 0.0);
  tqmesh::MeshArrays withDelete = bowl;
  withDelete.z[20] = kDelete;
  // Land without values west of x = 2.5: the triangles with one such
  // corner hold values from 2.7 to 3.7 elsewhere, crossed by no level.
  tqmesh::MeshArrays land = Triangles(
      8, 6, [](double x, double y) { return x + 0.01 * y * y; }, 0.3);
  for (int k = 0; k <= 6; ++k)
    for (int j = 0; j <= 2; ++j) land.z[size_t(k * 9 + j)] = kDelete;
  // Land without values west of x = 2.5 again; the triangles with one such
  // corner hold 2 but at node (3, 3), a float above the level 1.5: only as
  // the finders move it does that level cross what remains of them.
  tqmesh::MeshArrays floatAbove = Triangles(
      8, 6, [](double x, double) { return x < 2.5 ? kDelete : 2 + 3 * (x - 3); }, 0.0);
  floatAbove.z[3 * 9 + 3] = std::nextafter(1.5f, 2.0f);
  // A third triangle on the side from node (3, 2) to (4, 2): no walk of
  // neighbours holds it.
  tqmesh::MeshArrays threeOnASide = bowl;
  threeOnASide.AddElement({2 * 9 + 3 + 1, 2 * 9 + 4 + 1, 3 * 9 + 4 + 1});
  // The corner node at (0, NaN): its segments' ends compare with nothing.
  tqmesh::MeshArrays notANumber = noise;
  notANumber.y[0] = std::nan("");
  // Values that change from row to row only: every quadrangle is contoured
  // whole, not cut into parts.
  std::vector<double> rowValues;
  for (int k = 0; k <= 30; ++k) rowValues.push_back(unit(random));
  auto byRow = [&](double, double y) { return rowValues[size_t(std::lround(y))]; };
  const tqmesh::MeshArrays rowsMixed = tqmesh::RandomMesh(40, 30, 3, byRow);
  const tqmesh::MeshArrays rowsQuadrangles = tqmesh::RandomMesh(40, 30, 3, byRow, 0.3, 0.0);
  tqmesh::MeshArrays quadrangleWithDelete = rowsQuadrangles;
  quadrangleWithDelete.z[size_t(10 * 41 + 20)] = kDelete;
  const CTqRectangle all(-1, -1, 42, 32), dataArea(0, 0, 40, 30), through(5.5, 4.5, 30.5, 20.5);
  auto seams = [](const CTqPoint& c) { return (c.x > 20 ? 1 : 0) + (c.y > 12.5 ? 2 : 0); };
  struct Case {
    const char* name;
    tqmesh::MeshArrays mesh;
    CTqRectangle view;
    bool traced;
    // When a node is given, its value, as a double, `above` the level 0.5
    // as the finders move it: the ends of the line passing near it lie
    // close to the node, well apart (3e-11) or some of them within the
    // point tolerance of one another (3e-13).
    int node = -1;
    double above = 0;
  };
  const std::vector<Case> cases = {
      {"noise", noise, all, true},
      {"ends near a node", noise, all, true, 3 * 41 + 4, 3e-11},
      {"ends near a node, view through", noise, through, true, 8 * 41 + 9, 3e-11},
      {"ends of two sides within the point tolerance", noise, all, true, 3 * 41 + 4, 3e-13},
      // At the level exactly: below it, the lines through it as the walk gives them.
      {"a node at the level", noise, all, true, 3 * 41 + 4, 0.0},
      {"noise shuffled", Reordered(noise, "random", 40), all, true},
      {"noise lower-upper", Reordered(noise, "lower-upper", 40), all, true},
      {"bowl", bowl, all, true},
      // Nodes on the view's border.
      {"view equal to the data area", noise, dataArea, true},
      {"view equal to the data area, shuffled", Reordered(noise, "random", 40), dataArea, true},
      // Lines cut at the view's border into pieces, each listed by its own
      // earliest element; rings cut open.
      {"view through the mesh", noise, through, true},
      {"view through a shuffled mesh", Reordered(noise, "random", 40), through, true},
      // Lines started and ended only in the elements the view reaches.
      {"small view inside the mesh", noise, CTqRectangle(17.5, 12.2, 21.3, 15.6), true},
      {"view along rows of nodes", Reordered(lattice, "random", 40), CTqRectangle(10, 10, 20, 20), true},
      {"view through the bowl", bowl, CTqRectangle(2.5, 1.5, 6.5, 5.1), true},
      {"view beside the mesh", bowl, CTqRectangle(20, 20, 30, 30), true},
      {"land without values", land, all, true},
      {"land without values, view through", land, CTqRectangle(1.5, 0.5, 6.5, 5.5), true},
      {"nodes at one place", Unwelded(noise, seams), all, true},
      {"nodes at one place, shuffled", Reordered(Unwelded(noise, seams), "random", 40), dataArea, true},
      {"delete value", withDelete, all, false},
      {"a level crossing only as moved what remains of a triangle", floatAbove, all, false},
      {"ends at nodes", atNode, all, true},
      {"quadrangles", rowsQuadrangles, all, true},
      {"quadrangles and triangles", rowsMixed, dataArea, true},
      {"quadrangles and triangles, shuffled", Reordered(rowsMixed, "random", 40), dataArea, true},
      {"view through quadrangles and triangles", rowsMixed, through, true},
      {"quadrangles and triangles, nodes at one place", Unwelded(rowsMixed, seams), all, true},
      {"quadrangles cut into parts", tqmesh::RandomMesh(8, 6, 5, Bowl), all, false},
      {"quadrangle with a delete value", quadrangleWithDelete, all, false},
      {"a side of three triangles", threeOnASide, all, false},
      {"a coordinate not a number", notANumber, all, false},
  };
  const std::vector<float> levels = {0.0f, 0.2f, 0.5f, 1.5f, 4.0f, 7.3f, 12.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTqFemGridData mesh;
    tqmesh::MeshArrays arrays = c.mesh;
    arrays.Build(mesh);
    mesh.SetElementDeleteValue(kDelete);
    if (c.node >= 0) mesh.GetNodes(nullptr, nullptr)->data[c.node].z = 0.5 + 0.5 / 1e7 + c.above;
    mesh.UpdateDerivedData(true);
    FemLayer layer(mesh);
    ProbedFem probed(&layer.source);
    WalkedFem walked(&layer.source);
    const auto lines = Chained(probed, c.view, levels);
    EXPECT_EQ(probed.traced, c.traced);
    if (std::string(c.name) == "view beside the mesh") {
      for (const auto& level : lines) EXPECT_TRUE(level.empty());
      continue;
    }
    ExpectSame(lines, Chained(walked, c.view, levels));
    // Again on the same overlay, and after new values at the same places.
    ExpectSame(Chained(probed, c.view, levels), lines);
    std::vector<float> turned(arrays.z.rbegin(), arrays.z.rend());
    mesh.SetNodeValues(turned.data());
    ExpectSame(Chained(probed, c.view, levels), Chained(walked, c.view, levels));
  }
}

// A level the trace cannot follow (it crosses what remains of a triangle
// with a corner without a value, or a seam whose copies of nodes hold other
// values) is walked alone: the others stay traced, and every level's lines
// are those of the element walk.
TEST(TqMeshIsolineChain, LevelsTheTraceCannotFollowAreWalkedAlone) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  tqmesh::MeshArrays withDelete = Triangles(8, 6, Bowl, 0.3);
  withDelete.z[20] = kDelete;
  // Bowl values from 0 to 26 around (4.2, 3.1); the seam x = 6 lies where they are 3.6 and more.
  const tqmesh::MeshArrays seam = Unwelded(
      Triangles(8, 6, Bowl, 0.0), [](const CTqPoint& c) { return c.x > 6 ? 1 : 0; }, 0.0, 0.25f);
  const std::vector<float> levels = {1.5f, 4.0f, 7.3f, 12.0f, 20.5f};
  for (const auto& [name, arrays] :
       {std::pair<const char*, tqmesh::MeshArrays>{"a corner without a value", withDelete},
        std::pair<const char*, tqmesh::MeshArrays>{"a seam", seam}}) {
    SCOPED_TRACE(name);
    CTqFemGridData mesh;
    tqmesh::MeshArrays copy = arrays;
    copy.Build(mesh);
    mesh.SetElementDeleteValue(kDelete);
    mesh.UpdateDerivedData(true);
    FemLayer layer(mesh);
    ProbedFem probed(&layer.source);
    WalkedFem walked(&layer.source);
    CTqIsoFemGridOverlay iso(&layer.source);
    const CTqRectangle view(-1, -1, 10, 8);
    const auto lines = Chained(walked, view, levels);
    ExpectSame(Chained(probed, view, levels), lines);
    EXPECT_FALSE(probed.traced);
    EXPECT_GT(probed.tracedLevels, 0);
    EXPECT_LT(probed.tracedLevels, long(levels.size()));
    // The walk that follows the trace takes only the levels left.
    ExpectSame(Chained(iso, view, levels), lines);
  }
}

// Drawn as cells, a cell with a corner without a value is contoured through
// what remains of its side triangles beside that corner: a level that may
// cross what remains is walked alone, the others stay traced (all of them
// where no level crosses it), and every level's lines are those of the
// cell walk.
TEST(TqMeshIsolineChain, CellsWithACornerWithoutAValueLeaveTheOtherLevelsTraced) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  // Node (2, 2) among bowl values of some 1.5 to 13.
  tqmesh::MeshArrays bowl = Triangles(8, 6, Bowl, 0.3);
  bowl.z[20] = kDelete;
  tqmesh::MeshArrays mixed = tqmesh::RandomMesh(8, 6, 3, Bowl);
  mixed.z[20] = kDelete;
  // Land without values west of x = 2.5: what remains beside it holds
  // values of 2.7 to 3.7, which no level crosses.
  tqmesh::MeshArrays land = Triangles(
      8, 6, [](double x, double y) { return x + 0.01 * y * y; }, 0.3);
  for (int k = 0; k <= 6; ++k)
    for (int j = 0; j <= 2; ++j) land.z[size_t(k * 9 + j)] = kDelete;
  struct Case {
    const char* name;
    tqmesh::MeshArrays mesh;
    bool all;  // every level traced
  };
  const std::vector<Case> cases = {
      {"cells of three corners", bowl, false},
      {"cells of three and four corners", mixed, false},
      {"land without values", land, true},
  };
  const std::vector<float> levels = {1.5f, 4.0f, 7.3f, 12.0f, 20.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqmesh::MeshArrays arrays = c.mesh;
    CTqFvolGridData mesh;
    mesh.CreateNodesAndElements(int(arrays.x.size()), int(arrays.nodesPerElement.size()), arrays.x.data(),
                                arrays.y.data(), arrays.z.data(), arrays.nodesPerElement.data(),
                                arrays.connectivity.data());
    mesh.SetElementDeleteValue(kDelete);
    mesh.UpdateDerivedData(true);
    // Each cell holds the mean of its corners with values (dry where none has one).
    CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
    for (int e = 0; e < elements->size; ++e) {
      CTqTriNode** raw = elements->data[e]->GetRawData();
      double sum = 0;
      int valued = 0;
      for (int k = 0; k < elements->data[e]->GetNoVertices(); ++k)
        if (raw[k]->z != kDelete) {
          sum += raw[k]->z;
          ++valued;
        }
      elements->data[e]->GetMassCenter()->z = valued ? sum / valued : kDelete;
    }
    tqmesh::LinearChart chart(4, 4, 0, 6);
    chart.SetViewDirect(0, 0, 8, 6);
    CTqFvolGridOverlay source;
    source.SetParent(&chart);
    source.SetGridData(&mesh);
    source.EnableDrawAsFiniteElement(0);
    source.SetSmoothEdge(0);
    {
      tqmesh::ProbedFvolIsolines probed(&source);
      tqmesh::WalkedFvolIsolines walked(&source);
      CTqIsoFvolGridOverlay iso(&source);
      const CTqRectangle view(-1, -1, 10, 8);
      const auto lines = Chained(walked, view, levels);
      ExpectSame(Chained(probed, view, levels), lines);
      EXPECT_EQ(probed.traced, c.all);
      if (!c.all) {
        EXPECT_GT(probed.tracedLevels, 0);
        EXPECT_LT(probed.tracedLevels, long(levels.size()));
      }
      // The walk that follows the trace takes only the levels left.
      ExpectSame(Chained(iso, view, levels), lines);
    }
    source.SetGridData(nullptr);
    source.SetParent(nullptr);
  }
}

// A finite-volume mesh drawn as finite elements leaves its dry cells out:
// traced, the polylines are those of the element walk, on the data area
// and on a view through the mesh, for triangles, quadrangles (noise gives
// saddles, two lines through one cell) and both. Where quadrangles are so
// large on the device that they are cut into parts, the mesh is walked.
// Drawn as cells, the side triangles around each wet cell's centre are
// traced as the cell walk contours them.
TEST(TqMeshIsolineChain, DryCellsAreTracedAsTheyAreWalked) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(0, 1);
  auto noise = [&](double, double) { return unit(random); };
  const tqmesh::MeshArrays triangles = Triangles(30, 20, noise, 0.3);
  const tqmesh::MeshArrays mixed = tqmesh::RandomMesh(30, 20, 9, noise);
  const tqmesh::MeshArrays quadrangles = tqmesh::RandomMesh(30, 20, 9, noise, 0.3, 0.0);
  const CTqRectangle dataArea(0, 0, 30, 20), through(4.5, 3.5, 21.5, 15.5), small(14.5, 10.5, 19.5, 14.5);
  // Pixels per unit: a cell of some 6 pixels is contoured whole, one of 50 is cut into parts.
  constexpr double kSmall = 4, kLarge = 50;
  struct Case {
    const char* name;
    tqmesh::MeshArrays mesh;
    CTqRectangle view;
    double pixels;
    bool traced;
    bool cells = false;  // drawn as cells: each cut into side triangles around its centre
    // Cell 1's first side triangle holds values just above 0.99, so that
    // the level 0.99 lies beyond them, the level as the finders move it
    // (1e-7 higher) within: the cell walk contours it all the same.
    bool nearLevel = false;
    // The nodes left of x = 2 (outside the view through) hold the delete
    // value: the walk contours nothing there, so the trace need not step aside.
    bool deadEdge = false;
  };
  const std::vector<Case> cases = {
      {"triangles", triangles, dataArea, kSmall, true},
      {"triangles, view through", triangles, through, kSmall, true},
      {"triangles, large on the device", triangles, dataArea, kLarge, true},
      {"quadrangles", quadrangles, dataArea, kSmall, true},
      {"quadrangles, view through", quadrangles, through, kSmall, true},
      {"quadrangles and triangles", mixed, dataArea, kSmall, true},
      {"quadrangles and triangles, shuffled", Reordered(mixed, "random", 30), dataArea, kSmall, true},
      {"quadrangles and triangles, view through", mixed, through, kSmall, true},
      {"quadrangles and triangles, small view", mixed, small, kSmall, true},
      {"triangles, corners without values outside the view", triangles, through, kSmall, true, false, false,
       true},
      {"quadrangles, large on the device", quadrangles, dataArea, kLarge, false},
      {"cells of three corners", triangles, dataArea, kSmall, true, true},
      {"cells of three and four corners", mixed, dataArea, kSmall, true, true},
      {"cells of three and four corners, shuffled", Reordered(mixed, "random", 30), dataArea, kSmall, true,
       true},
      {"cells of four corners, view through", quadrangles, through, kLarge, true, true},
      {"cells of three and four corners, small view", mixed, small, kSmall, true, true},
      {"cells, corners without values outside the view", mixed, through, kSmall, true, true, false, true},
      {"cells, a side triangle crossed only by the moved level", quadrangles, dataArea, kSmall, true, true,
       true},
  };
  const std::vector<float> levels = {0.2f, 0.5f, 0.8f, 0.99f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqmesh::MeshArrays arrays = c.mesh;
    if (c.nearLevel) {
      arrays.z[1] = std::nextafter(0.99f, 1.0f);
      arrays.z[2] = std::nextafter(arrays.z[1], 1.0f);
    }
    if (c.deadEdge)
      for (size_t i = 0; i < arrays.x.size(); ++i)
        if (arrays.x[i] < 2) arrays.z[i] = kDelete;
    // A dry block and dry cells scattered.
    const std::vector<CTqPoint> centres = Centres(arrays);
    std::vector<float> cells;
    for (size_t e = 0; e < centres.size(); ++e) cells.push_back(static_cast<float>(unit(random)));
    for (size_t e = 0; e < cells.size(); ++e)
      if ((centres[e].x > 8 && centres[e].x < 14 && centres[e].y > 5 && centres[e].y < 9) || e % 37 == 0)
        cells[e] = kDelete;
    if (c.nearLevel) cells[1] = arrays.z[2];
    CTqFvolGridData mesh;
    mesh.CreateNodesAndElements(int(arrays.x.size()), int(cells.size()), arrays.x.data(), arrays.y.data(),
                                arrays.z.data(), arrays.nodesPerElement.data(), arrays.connectivity.data());
    for (size_t e = 0; e < cells.size(); ++e) mesh.GetElements()->data[e]->GetMassCenter()->z = cells[e];
    tqmesh::LinearChart chart(c.pixels, c.pixels, 0, 20);
    chart.SetViewDirect(0, 0, 30, 20);
    CTqFvolGridOverlay source;
    source.SetParent(&chart);
    source.SetGridData(&mesh);
    source.EnableDrawAsFiniteElement(c.cells ? 0 : 1);
    source.SetSmoothEdge(0);
    {
      tqmesh::ProbedFvolIsolines probed(&source);
      tqmesh::WalkedFvolIsolines walked(&source);
      const auto lines = Chained(probed, c.view, levels);
      EXPECT_EQ(probed.traced, c.traced);
      ExpectSame(lines, Chained(walked, c.view, levels));
    }
    source.SetGridData(nullptr);
    source.SetParent(nullptr);
  }
}

// The mesh with elements written again: each of `again` `times` more
// times, right after itself or all at the end of the list, the copy listed
// as given or turned (clockwise, from its last corner).
tqmesh::MeshArrays WrittenAgain(const tqmesh::MeshArrays& m, const std::vector<size_t>& again, int times,
                                bool atEnd, bool turned) {
  tqmesh::MeshArrays out = m;
  out.nodesPerElement.clear();
  out.connectivity.clear();
  std::vector<std::vector<int>> copies;
  size_t at = 0;
  for (size_t e = 0; e < m.nodesPerElement.size(); ++e) {
    const std::vector<int> corners(m.connectivity.begin() + long(at),
                                   m.connectivity.begin() + long(at) + m.nodesPerElement[e]);
    at += corners.size();
    out.nodesPerElement.push_back(int(corners.size()));
    out.connectivity.insert(out.connectivity.end(), corners.begin(), corners.end());
    if (std::find(again.begin(), again.end(), e) == again.end()) continue;
    const std::vector<int> copy = turned ? std::vector<int>(corners.rbegin(), corners.rend()) : corners;
    for (int t = 0; t < times; ++t) {
      if (atEnd) {
        copies.push_back(copy);
        continue;
      }
      out.nodesPerElement.push_back(int(copy.size()));
      out.connectivity.insert(out.connectivity.end(), copy.begin(), copy.end());
    }
  }
  for (const std::vector<int>& copy : copies) {
    out.nodesPerElement.push_back(int(copy.size()));
    out.connectivity.insert(out.connectivity.end(), copy.begin(), copy.end());
  }
  return out;
}

// An element written twice or more (the same corners again) adds no line
// and changes none: on every finite-element road, and on the finite-volume
// overlay drawn as finite elements, the lines are those of the mesh written
// once, a ring through it one ring and an open line one line, whether the
// copy follows the element or ends the list, runs the same way or the
// other, and where copies lie side by side.
TEST(TqMeshIsolineChain, AnElementWrittenAgainChangesNoLine) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const tqmesh::MeshArrays once = tqmesh::RandomMesh(6, 5, 11, Bowl);
  const std::vector<float> levels = {1.0f, 9.0f};
  const CTqRectangle view(-0.5, -0.5, 6.5, 5.5);
  // The elements each level crosses.
  std::vector<std::vector<size_t>> crossed(levels.size());
  for (size_t e = 0, at = 0; e < once.nodesPerElement.size(); at += size_t(once.nodesPerElement[e++])) {
    float lo = HUGE_VALF, hi = -HUGE_VALF;
    for (int k = 0; k < once.nodesPerElement[e]; ++k) {
      const float z = once.z[size_t(once.connectivity[at + size_t(k)] - 1)];
      lo = std::min(lo, z);
      hi = std::max(hi, z);
    }
    for (size_t l = 0; l < levels.size(); ++l)
      if (lo < levels[l] && levels[l] < hi) crossed[l].push_back(e);
  }
  ASSERT_GT(crossed[0].size(), 4u);
  ASSERT_GT(crossed[1].size(), 4u);
  const auto fem = FemRoadLines(once, view, levels);
  const auto fvol = FvolRoadLines(once, view, levels);
  // A ring at the first level, open lines at the second.
  ASSERT_EQ(Counts(fem[0])[0], std::make_pair(size_t(1), size_t(1)));
  ASSERT_EQ(Counts(fem[0])[1].second, 0u);
  const struct {
    const char* name;
    std::vector<size_t> again;
    int times;
    bool atEnd, turned;
  } cases[] = {
      {"an element of the ring, after itself", {crossed[0][2]}, 1, false, false},
      {"an element of an open line, after itself", {crossed[1][3]}, 1, false, false},
      {"an element of an open line, turned, at the end", {crossed[1][1]}, 1, true, true},
      {"every element of the ring", crossed[0], 1, false, false},
      {"every element of the ring, turned, at the end", crossed[0], 1, true, true},
      {"an element of the ring written three times", {crossed[0][0]}, 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tqmesh::MeshArrays twice = WrittenAgain(once, c.again, c.times, c.atEnd, c.turned);
    const auto femTwice = FemRoadLines(twice, view, levels);
    for (size_t r = 0; r < fem.size(); ++r) {
      SCOPED_TRACE(testing::Message() << "finite-element road " << r);
      EXPECT_TRUE(AsSets(femTwice[r]) == AsSets(fem[r]));
    }
    // Drawn as cells, a copy is a cell of its own.
    const auto fvolTwice = FvolRoadLines(twice, view, levels);
    for (size_t r = 0; r < 3; ++r) {
      SCOPED_TRACE(testing::Message() << "finite-volume road " << r);
      EXPECT_TRUE(AsSets(fvolTwice[r]) == AsSets(fvol[r]));
    }
  }
  // An element with no neighbour but its copy: no line turns back into it.
  tqmesh::MeshArrays lone;
  lone.AddNode(0, 0, 0);
  lone.AddNode(1, 0, 1);
  lone.AddNode(0, 1, 1);
  lone.AddElement({1, 2, 3});
  const CTqRectangle small(-0.5, -0.5, 1.5, 1.5);
  const auto alone = FemRoadLines(lone, small, {0.5f});
  lone.AddElement({1, 3, 2});
  const auto loneTwice = FemRoadLines(lone, small, {0.5f});
  for (size_t r = 0; r < alone.size(); ++r) {
    SCOPED_TRACE(testing::Message() << "an element alone, road " << r);
    EXPECT_TRUE(AsSets(loneTwice[r]) == AsSets(alone[r]));
  }
}

// What a mesh keeps of its elements and nodes (whether it has quadrangles,
// whether a node lies at no finite place) follows every way they change:
// a mixed mesh made with a node at no finite place, made with it finite and
// the node then moved there by the host (XYMinMax, UpdateDerivedData), given
// new elements on the same nodes (SwapElements) and copied gives the lines
// of the mesh made so, bit for bit, on every road: the elements round that
// node left out.
TEST(TqMeshIsolineChain, WhatAMeshHoldsFollowsEveryWayItChanges) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  tqmesh::MeshArrays finite = tqmesh::RandomMesh(10, 8, 3, [](double x, double y) { return Bowl(x, y); });
  const size_t moved = 5 * 11 + 4;  // the node at (4, 5)
  tqmesh::MeshArrays notFinite = finite;
  notFinite.x[moved] = std::nan("");
  std::vector<float> levels;
  for (int l = 1; l <= 9; ++l) levels.push_back(3.0f * float(l));
  const CTqRectangle view(-1, -1, 11, 9);
  auto lines = [&](CTqFemGridData& mesh) {
    PlacedLayer<CTqFemGridOverlay, CTqFemGridData> layer(mesh, view, view.x1 - view.x0);
    FemRoads roads(&layer.source);
    std::vector<std::vector<std::vector<Line>>> all;
    roads.Each([&](CTqIsolineOverlay& iso) { all.push_back(Chained(iso, view, levels)); });
    return all;
  };
  auto same = [](const std::vector<std::vector<std::vector<Line>>>& a,
                 const std::vector<std::vector<std::vector<Line>>>& b) {
    auto equal = [](double u, double w) { return u == w || (u != u && w != w); };
    if (a.size() != b.size()) return false;
    for (size_t r = 0; r < a.size(); ++r) {
      if (a[r].size() != b[r].size()) return false;
      for (size_t l = 0; l < a[r].size(); ++l) {
        if (a[r][l].size() != b[r][l].size()) return false;
        for (size_t p = 0; p < a[r][l].size(); ++p) {
          const Line &u = a[r][l][p], &w = b[r][l][p];
          if (u.closed != w.closed || u.vertices.size() != w.vertices.size()) return false;
          for (size_t v = 0; v < u.vertices.size(); ++v)
            if (!equal(u.vertices[v].x, w.vertices[v].x) || !equal(u.vertices[v].y, w.vertices[v].y))
              return false;
        }
      }
    }
    return true;
  };
  CTqFemGridData made, madeFinite;
  notFinite.Build(made);
  finite.Build(madeFinite);
  const auto expected = lines(made);
  // The node's elements hold lines of their own.
  ASSERT_FALSE(same(lines(madeFinite), expected));

  CTqFemGridData byHost;
  finite.Build(byHost);
  lines(byHost);
  byHost.GetNodes(nullptr, nullptr)->data[moved].x = std::nan("");
  byHost.XYMinMax();
  byHost.UpdateDerivedData(false);

  CTqFemGridData swapped;
  notFinite.Build(swapped);
  {
    CTqArray1D<CTqVertexElement*>* old = swapped.GetElements();
    auto* fresh = new CTqArray1D<CTqVertexElement*>;
    fresh->Create(old->count, 0);
    for (int i = 0; i < old->count; ++i) {
      CTqTriNode** c = old->data[i]->GetRawData();
      fresh->data[i] = old->data[i]->GetNoVertices() == 4
                           ? static_cast<CTqVertexElement*>(new CTqQuadrangle(c[0], c[1], c[2], c[3], true))
                           : new CTqTriangle(c[0], c[1], c[2]);
      fresh->data[i]->SetIDNo(old->data[i]->GetIDNo());
    }
    old = swapped.SwapElements(fresh);
    for (int i = 0; i < old->count; ++i) delete old->data[i];
    delete old;
  }

  CTqFemGridData copied(made);
  const std::pair<const char*, CTqFemGridData*> ways[] = {
      {"the node moved by the host", &byHost}, {"new elements", &swapped}, {"copied", &copied}};
  for (const auto& [name, mesh] : ways) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(same(lines(*mesh), expected));
  }
}

}  // namespace
