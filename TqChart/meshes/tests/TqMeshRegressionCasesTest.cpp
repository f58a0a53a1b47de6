// The mesh isoline cases kept with the regression inputs (fixtures/mesh-*.txt),
// one test per file: each case read as a host hands such a mesh over and
// drawn on every road its file names. Where a file gives one mesh at two
// aspect ratios, the lines of the one are those of the other stretched, on
// every road and in the overlay's own drawing; so too for a mixed mesh
// stretched from 1:1 to 1:100,000.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqFvolIsolineProbes.h"
#include "TqMeshChart.h"
#include "TqMeshFixtures.h"
#include "platform/gdi/DC.h"

namespace {

const float kDelete = 1e-35f;

// One case of a file: a line `mesh <id> <nodes> <elements> <levels>
// <roads>`, the view (0: the whole mesh), the levels, a line `x y z` per
// node (z nan or -1e30: no value), a line per element (its corner count,
// then its corners from 1) and, where a road works on cell values, one
// value per element (nan or -1e30: a dry cell).
struct SCase {
  std::string id;
  std::set<std::string> roads;
  std::vector<float> levels;
  tqmesh::MeshArrays mesh;
  std::vector<float> cells;
  float missing;  // what the nodes and cells without a value hold
};

double Number(const std::string& word) {
  double v = NAN;
  std::from_chars(word.data(), word.data() + word.size(), v);
  return v;
}

// A value; none (nan, -1e30) as `missing`.
float Value(const std::string& word, float missing) {
  const double v = Number(word);
  return std::isnan(v) || v <= -1e29 ? missing : float(v);
}

std::vector<SCase> ReadCases(const std::string& name, float missing = kDelete) {
  std::ifstream in(TQ_SOURCE_DIR "/TqChart/meshes/tests/fixtures/" + name);
  std::vector<SCase> cases;
  std::string word, x, y;
  while (in >> word && word == "mesh") {
    SCase c;
    c.missing = missing;
    size_t nodes = 0, elements = 0, levels = 0;
    std::string roads, view;
    in >> c.id >> nodes >> elements >> levels >> roads >> view;
    std::stringstream list(roads);
    for (std::string road; std::getline(list, road, ',');) c.roads.insert(road);
    for (size_t l = 0; l < levels && in >> word; ++l) c.levels.push_back(float(Number(word)));
    for (size_t i = 0; i < nodes && in >> x >> y >> word; ++i)
      c.mesh.AddNode(Number(x), Number(y), Value(word, missing));
    for (size_t e = 0; e < elements; ++e) {
      int n = 0;
      in >> n;
      c.mesh.nodesPerElement.push_back(n);
      for (int k = 0, corner = 0; k < n && in >> corner; ++k) c.mesh.connectivity.push_back(corner);
    }
    if (c.roads.count("fvolcellv") || c.roads.count("fvolcellvpos"))
      for (size_t e = 0; e < elements && in >> word; ++e) c.cells.push_back(Value(word, missing));
    if (!in) break;
    cases.push_back(std::move(c));
  }
  EXPECT_TRUE(in.eof() && !cases.empty()) << name << " read up to case " << cases.size();
  return cases;
}

// The box of the nodes at finite places.
CTqRectangle Box(const tqmesh::MeshArrays& m) {
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  for (size_t i = 0; i < m.x.size(); ++i) {
    if (!std::isfinite(m.x[i]) || !std::isfinite(m.y[i])) continue;
    x0 = std::min(x0, m.x[i]);
    x1 = std::max(x1, m.x[i]);
    y0 = std::min(y0, m.y[i]);
    y1 = std::max(y1, m.y[i]);
  }
  return CTqRectangle(x0, y0, x1, y1);
}

// Keeps the world segments the overlay's own drawing hands to the chart.
template <class Overlay>
class Recording : public Overlay {
 public:
  int AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    drawn.push_back({CTqPoint(x0, y0), CTqPoint(x1, y1)});
    return Overlay::AddLineExtended(set, x0, y0, x1, y1, clip);
  }
  std::vector<std::pair<CTqPoint, CTqPoint>> drawn;
};

using Line = tqmesh::IsoLine;
// A road's lines, per level, and the overlay's own drawing as segments.
struct SDrawn {
  std::vector<std::vector<Line>> lines;
  bool traced = false;  // the finite-volume overlay's lines were traced, not walked
  std::vector<std::pair<CTqPoint, CTqPoint>> segments;
  CTqRectangle box;  // the nodes'
};

std::vector<std::vector<Line>> Chained(CTqIsolineOverlay& iso, const CTqRectangle& view,
                                       const std::vector<float>& levels) {
  iso.CreateIsolines(view, levels);
  iso.ConnectIsolines();
  return tqmesh::Polylines(iso);
}

// The case's mesh as the road makes it: finite element on the node values
// (fem...), finite volume on the node values (fvolfe, fvolfepos, fvolnode) or on the
// cell values (fvolcellv...).
bool FiniteVolume(const std::string& road) { return road.rfind("fvol", 0) == 0; }

void Make(const SCase& c, const std::string& road, CTqFemGridData& mesh) {
  // As a host does: the mesh's construction set the library's own.
  CTqVertexElement::SetDeleteValue(c.missing);
  tqmesh::MeshArrays m = c.mesh;
  std::vector<float> cells = c.cells;
  if (road.rfind("fvolcellv", 0) == 0)
    static_cast<CTqFvolGridData&>(mesh).CreateNodesAndElements(
        int(m.x.size()), int(m.nodesPerElement.size()), m.x.data(), m.y.data(), m.nodesPerElement.data(),
        m.connectivity.data(), cells.data());
  else
    m.Build(mesh);
}

// The lines of one road and the drawing of its overlay, over the nodes' box
// grown by a hundredth each way on 20 x 20 pixels whatever its aspect, so
// that a mesh stretched along an axis is the same mesh on the device. The
// road fvolfetrace is fvolfe on 4 x 4 pixels, where no quadrangle is cut
// into parts, so that the trace may serve.
SDrawn Draw(const SCase& c, const std::string& road) {
  SDrawn out;
  out.box = Box(c.mesh);
  const double w = out.box.x1 - out.box.x0, h = out.box.y1 - out.box.y0;
  const CTqRectangle view(out.box.x0 - w / 100, out.box.y0 - h / 100, out.box.x1 + w / 100,
                          out.box.y1 + h / 100);
  const double pixels = road == "fvolfetrace" ? 4 : 20;
  tqmesh::LinearChart chart(pixels / (view.x1 - view.x0), pixels / (view.y1 - view.y0), view.x0, view.y1);
  chart.SetViewDirect(view.x0, view.y0, view.x1, view.y1);
  std::unique_ptr<CTqFemGridData> mesh(FiniteVolume(road) ? new CTqFvolGridData : new CTqFemGridData);
  Make(c, road, *mesh);
  auto* palette = new CTqPalette;
  palette->SetColorCount(int(c.levels.size()));
  for (size_t i = 0; i < c.levels.size(); ++i) palette->GetValues()[i] = c.levels[i];
  palette->SetPaletteType(CTqPalette::LandWaterFixed);
  palette->SetLandValue(1e30f);
  palette->SetLandAbove(1);
  std::unique_ptr<CTqFemGridOverlay> layer;
  if (FiniteVolume(road)) {
    auto* fvol = new Recording<CTqFvolGridOverlay>;
    fvol->EnableDrawAsFiniteElement(road.rfind("fvolfe", 0) == 0);
    layer.reset(fvol);
  } else {
    layer.reset(new Recording<CTqFemGridOverlay>);
  }
  layer->SetParent(&chart);
  layer->SetGridData(mesh.get());
  delete layer->SwapCurrentPalette(palette);
  layer->SetShadingType(CTqIMapOverlay::NoShading);
  layer->EnableIsoline(1);
  layer->EnableIsolineLabelDraw(0);
  layer->EnableBorder(0);
  layer->SetSmoothEdge(0);
  {
    std::unique_ptr<CTqIsolineOverlay> iso;
    if (road == "femwalk")
      iso.reset(new tqmesh::WalkedFemIsolines(layer.get()));
    else if (road == "fempos")
      iso.reset(new tqmesh::ByPositionFemIsolines(layer.get()));
    else if (road == "fvolcellvpos" || road == "fvolfepos")
      iso.reset(new tqmesh::ByPositionFvolIsolines(static_cast<CTqFvolGridOverlay*>(layer.get())));
    else if (road == "fvolfewalk")
      iso.reset(new tqmesh::WalkedFvolIsolines(static_cast<CTqFvolGridOverlay*>(layer.get())));
    else if (road == "fvolfe" || road == "fvolfetrace")
      iso.reset(new tqmesh::ProbedFvolIsolines(static_cast<CTqFvolGridOverlay*>(layer.get())));
    else
      iso.reset(layer->CreateIsolineOverlay());
    out.lines = Chained(*iso, view, c.levels);
    if (auto* probed = dynamic_cast<tqmesh::ProbedFvolIsolines*>(iso.get())) out.traced = probed->traced;
  }
  CTqImage image;
  CDC dc;
  if (image.CreateNewBitmap(21, 21, 24, 0) && dc.CreateCompatibleDC(nullptr)) {
    CBitmap* old = dc.SelectObject(&image);
    layer->Draw(&dc);
    dc.SelectObject(old);
  }
  if (auto* fvol = dynamic_cast<Recording<CTqFvolGridOverlay>*>(layer.get())) out.segments = fvol->drawn;
  if (auto* fem = dynamic_cast<Recording<CTqFemGridOverlay>*>(layer.get())) out.segments = fem->drawn;
  layer->SetGridData(nullptr);
  layer->SetParent(nullptr);
  return out;
}

// A point within the box as fractions of its width and height.
CTqPoint Unit(const CTqPoint& p, const CTqRectangle& box) {
  return CTqPoint((p.x - box.x0) / (box.x1 - box.x0), (p.y - box.y0) / (box.y1 - box.y0));
}

// Whether the segments of a and b (each within its box) pair up, every
// end within `apart` of its fellow's, as fractions of the boxes.
bool SameSegments(std::vector<std::pair<CTqPoint, CTqPoint>> a, const CTqRectangle& boxA,
                  std::vector<std::pair<CTqPoint, CTqPoint>> b, const CTqRectangle& boxB,
                  double apart = 1e-6) {
  if (a.size() != b.size()) return false;
  auto near = [apart](const CTqPoint& p, const CTqPoint& q) {
    return std::fabs(p.x - q.x) <= apart && std::fabs(p.y - q.y) <= apart;
  };
  std::vector<bool> used(b.size(), false);
  for (const auto& [p, q] : a) {
    const CTqPoint u = Unit(p, boxA), v = Unit(q, boxA);
    bool found = false;
    for (size_t j = 0; j < b.size() && !found; ++j) {
      const CTqPoint s = Unit(b[j].first, boxB), t = Unit(b[j].second, boxB);
      if (!used[j] && ((near(u, s) && near(v, t)) || (near(u, t) && near(v, s)))) used[j] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

// Per level: the line count, how many are closed, and the vertex counts, sorted.
std::vector<std::pair<std::vector<size_t>, size_t>> Shapes(const std::vector<std::vector<Line>>& lines) {
  std::vector<std::pair<std::vector<size_t>, size_t>> all;
  for (const auto& level : lines) {
    all.emplace_back();
    for (const Line& line : level) {
      all.back().first.push_back(line.vertices.size());
      all.back().second += line.closed;
    }
    std::sort(all.back().first.begin(), all.back().first.end());
  }
  return all;
}

std::vector<std::pair<CTqPoint, CTqPoint>> Segments(const std::vector<Line>& level) {
  std::vector<std::pair<CTqPoint, CTqPoint>> all;
  for (const Line& line : level) {
    for (size_t v = 1; v < line.vertices.size(); ++v)
      all.emplace_back(line.vertices[v - 1], line.vertices[v]);
    // A ring's closing segment: where a ring starts hangs on the element order.
    if (line.closed && line.vertices.size() > 1)
      all.emplace_back(line.vertices.back(), line.vertices.front());
  }
  return all;
}

// The lines of b are those of a stretched to b's box: as many per level, as
// many closed, of as many vertices, every segment in place; and so is the
// overlay's own drawing.
// `apart`: as fractions of the boxes' sides.
void ExpectStretched(const SDrawn& a, const SDrawn& b, double apart = 1e-6) {
  ASSERT_EQ(a.lines.size(), b.lines.size());
  EXPECT_EQ(Shapes(a.lines), Shapes(b.lines));
  for (size_t l = 0; l < a.lines.size(); ++l)
    EXPECT_TRUE(SameSegments(Segments(a.lines[l]), a.box, Segments(b.lines[l]), b.box, apart))
        << "level " << l;
  EXPECT_TRUE(SameSegments(a.segments, a.box, b.segments, b.box, apart)) << "the overlay's own drawing";
}

size_t LineCount(const std::vector<std::vector<Line>>& lines) {
  size_t n = 0;
  for (const auto& level : lines) n += level.size();
  return n;
}

// The case's mesh written otherwise, as files in the field write meshes:
// "clockwise" lists every element's corners the other way round,
// "alternate" every other element's, "turned" starts every triangle at its
// next corner and every quadrangle at its opposite one (one with a corner
// without a value not), "turned by one" starts every element at its next
// corner, dry or not, "reversed" gives the elements (and their cell
// values) in the opposite order.
SCase Rewritten(const SCase& c, const std::string& how) {
  SCase out = c;
  out.id = c.id + " " + how;
  out.mesh.nodesPerElement.clear();
  out.mesh.connectivity.clear();
  out.cells.clear();
  std::vector<std::vector<int>> elements;
  size_t at = 0;
  for (const int n : c.mesh.nodesPerElement) {
    elements.emplace_back(c.mesh.connectivity.begin() + long(at),
                          c.mesh.connectivity.begin() + long(at + size_t(n)));
    at += size_t(n);
  }
  std::vector<size_t> order(elements.size());
  std::iota(order.begin(), order.end(), size_t(0));
  if (how == "reversed") std::reverse(order.begin(), order.end());
  for (const size_t i : order) {
    std::vector<int> e = elements[i];
    if (how == "clockwise" || (how == "alternate" && i % 2 == 1)) std::reverse(e.begin(), e.end());
    const bool dry =
        std::any_of(e.begin(), e.end(), [&](int n) { return c.mesh.z[size_t(n - 1)] == c.missing; });
    if (how == "turned" && e.size() == 3) std::rotate(e.begin(), e.begin() + 1, e.end());
    if (how == "turned" && e.size() == 4 && !dry) std::rotate(e.begin(), e.begin() + 2, e.end());
    if (how == "turned by one") std::rotate(e.begin(), e.begin() + 1, e.end());
    out.mesh.nodesPerElement.push_back(int(e.size()));
    out.mesh.connectivity.insert(out.mesh.connectivity.end(), e.begin(), e.end());
    if (i < c.cells.size()) out.cells.push_back(c.cells[i]);
  }
  return out;
}

// The roads on node values.
const char* const kNodeRoads[] = {"fem",        "femwalk",   "fempos",     "fvolfe",
                                  "fvolfewalk", "fvolfepos", "fvolfetrace"};

class TqMeshRegressionCases : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TQCHART_NO_REGISTRY", "1", 1); }
  // Each case of the file on each road it names.
  static void EachRoad(const std::vector<SCase>& cases,
                       const std::function<void(const SCase&, const std::string&, const SDrawn&)>& check) {
    for (const SCase& c : cases)
      for (const std::string& road : c.roads) {
        SCOPED_TRACE(c.id + " on " + road);
        check(c, road, Draw(c, road));
      }
  }
  // Each case written otherwise (see Rewritten) gives the lines of the
  // case as written, on every road on node values (on the case's own where
  // it holds cell values), and so does the overlay's own drawing.
  static void ExpectAlikeRewritten(const std::vector<SCase>& cases) {
    for (const SCase& c : cases) {
      std::set<std::string> roads = c.roads;
      if (c.cells.empty()) roads.insert(std::begin(kNodeRoads), std::end(kNodeRoads));
      for (const std::string& road : roads) {
        const SDrawn as = Draw(c, road);
        for (const char* how : {"clockwise", "alternate", "turned", "turned by one", "reversed"}) {
          SCOPED_TRACE(c.id + " " + how + " on " + road);
          ExpectStretched(as, Draw(Rewritten(c, how), road), 1e-9);
        }
      }
    }
  }
  // The file's cases are one mesh at other aspect ratios: each road's lines
  // of every case are those of the first stretched.
  static void ExpectAlikeStretched(const std::vector<SCase>& cases) {
    ASSERT_GE(cases.size(), 2u);
    for (const std::string& road : cases[0].roads) {
      const SDrawn first = Draw(cases[0], road);
      for (size_t i = 1; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].id + " beside " + cases[0].id + " on " + road);
        ExpectStretched(first, Draw(cases[i], road));
      }
    }
  }
};

// An element-wise mixed mesh of triangles and quadrangles, its triangles
// written with three corners, or with four, the third or the first given
// again as a node of its own: 3 lines on every road, where a repeated
// corner standing alone broke them into 13 and 10.
TEST_F(TqMeshRegressionCases, ElementwiseMixedRepeatedCornerLinesInPieces) {
  EachRoad(ReadCases("mesh-elementwise-mixed-repeated-corner-lines-in-pieces.txt"),
           [](const SCase&, const std::string&, const SDrawn& d) { EXPECT_EQ(LineCount(d.lines), 3u); });
}

// A mixed mesh with a dry patch: the finite-volume overlay drawn as finite
// elements gives the finite-element overlay's lines on the same node values
// (1 at the lowest level), where it drew 36 there.
TEST_F(TqMeshRegressionCases, FvAsElementsDryNodesExtraLines) {
  const std::vector<SCase> cases = ReadCases("mesh-fv-as-elements-dry-nodes-extra-lines.txt");
  ASSERT_EQ(cases.size(), 1u);
  const SDrawn fem = Draw(cases[0], "fem"), fvol = Draw(cases[0], "fvolfe");
  ASSERT_EQ(fem.lines.size(), 13u);
  EXPECT_EQ(fem.lines[0].size(), 1u);
  // As many lines per level, as many of them closed (the vertices differ
  // where the two cut their quadrangles into other parts).
  for (size_t l = 0; l < fem.lines.size(); ++l) {
    EXPECT_EQ(fvol.lines[l].size(), fem.lines[l].size()) << "level " << l;
    EXPECT_EQ(Shapes(fvol.lines)[l].second, Shapes(fem.lines)[l].second) << "level " << l;
  }
}

// Cells 1000 m long, 1 m or 0.1 m wide, values along the cells only: one
// line of 19 vertices at every ratio, traced and chained by position, where
// past 1:1000 the short sides were taken for repeated corners and the line
// came in closed rings of 3 vertices.
TEST_F(TqMeshRegressionCases, ThinCellsFvCellValuesClosedPieces) {
  const std::vector<SCase> cases = ReadCases("mesh-thin-cells-fv-cell-values-closed-pieces.txt");
  EachRoad(cases, [](const SCase&, const std::string&, const SDrawn& d) {
    ASSERT_EQ(d.lines.size(), 1u);
    ASSERT_EQ(d.lines[0].size(), 1u);
    EXPECT_FALSE(d.lines[0][0].closed);
    EXPECT_EQ(d.lines[0][0].vertices.size(), 19u);
  });
  ExpectAlikeStretched(cases);
}

// The node values derived from cells 1000 m long and 1 m wide are those of
// their rows, 0.25 / 1.25 / 4.25 / 9.25 / 12.25, at 1:999 and 1:1001: a
// stretch changes no node value, where past 1:1000 the corners of a cell's
// short side were pooled as one place.
TEST_F(TqMeshRegressionCases, ThinCellsFvNodeValuesMoveWithAspect) {
  const std::vector<SCase> cases = ReadCases("mesh-thin-cells-fv-node-values-move-with-aspect.txt");
  const double rows[5] = {0.25, 1.25, 4.25, 9.25, 12.25};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.id);
    CTqFvolGridData mesh;
    Make(c, "fvolcellv", mesh);
    const CTqArray1D<CTqTriNode>* nodes = mesh.GetNodes(nullptr, nullptr);
    ASSERT_EQ(nodes->count, 15);
    for (int i = 0; i < nodes->count; ++i) EXPECT_NEAR(nodes->data[i].z, rows[i / 3], 1e-9) << "node " << i;
  }
  ExpectAlikeStretched(cases);
}

// Three quadrangles 1000 m x 1 m with a dry node: level 5 leaves the top
// side at (500500, top), and the lines at 1:1001 and at 1:20,000,000 are
// those at 1:999 stretched, where the first quadrangle was taken for a
// triangle and its line moved into the half beside the dry node, off the
// top side (at 1:20,000,000 its short side passed for a rounding).
TEST_F(TqMeshRegressionCases, ThinQuadDryCornerLineMoves) {
  const std::vector<SCase> cases = ReadCases("mesh-thin-quad-dry-corner-line-moves.txt");
  EachRoad(cases, [](const SCase&, const std::string&, const SDrawn& d) {
    ASSERT_EQ(d.lines.size(), 2u);
    ASSERT_EQ(d.lines[0].size(), 1u);
    const std::vector<CTqPoint>& v = d.lines[0][0].vertices;
    ASSERT_GE(v.size(), 2u);
    const CTqPoint top = v.front().y > v.back().y ? v.front() : v.back();
    EXPECT_NEAR(top.x, 500500, 1e-3);
    EXPECT_NEAR(top.y, d.box.y1, 1e-9);
  });
  ExpectAlikeStretched(cases);
}

// Eight thin elements, quadrangles 1000 m long with a dry node at the west
// end of the first, second and fourth, and triangles: two lines on every
// road at 1:2000 and at 1:10000, the one the other stretched. The level
// crosses the fully wet third quadrangle, joining the pieces of the second
// and fourth into one line that runs through all three; the first
// quadrangle's piece ends short of the dry node. Where the short sides were
// taken for repeated corners, the fourth quadrangle was cut as a triangle
// (3 lines at 1:2000) and at 1:10000 the first's piece was joined to the
// fourth's across the cells between.
TEST_F(TqMeshRegressionCases, ThinDryLinesJoinedAcrossCells) {
  const std::vector<SCase> cases = ReadCases("mesh-thin-dry-lines-joined-across-cells.txt");
  EachRoad(cases, [](const SCase&, const std::string&, const SDrawn& d) {
    ASSERT_EQ(d.lines.size(), 1u);
    ASSERT_EQ(d.lines[0].size(), 2u);
    // Rows of the west nodes, as fractions of the height: 0.03, 0.28, 0.47, 0.72, 1.
    for (const Line& line : d.lines[0]) {
      double lo = 1, hi = 0;
      for (const CTqPoint& p : line.vertices) {
        lo = std::min(lo, Unit(p, d.box).y);
        hi = std::max(hi, Unit(p, d.box).y);
      }
      EXPECT_TRUE((hi < 0.28) || (lo > 0.28 && lo < 0.47 && hi > 0.72)) << lo << " .. " << hi;
    }
  });
  ExpectAlikeStretched(cases);
}

// Two quadrangles made from node values, one node dry (the missing value
// -1e30, or the library's 1e-35): the partly dry cell takes the mean of its
// wet corners, 21.5, the range counts the cells' values alone (20.75 ..
// 21.5), and no road draws a line at levels below every wet value, where
// the cell took the dry value into its mean (-2.5e29, or 16.125) and cell
// mode drew round it.
TEST_F(TqMeshRegressionCases, FvFromNodeValuesDryCornerCellValue) {
  for (const float missing : {-1e30f, kDelete}) {
    SCOPED_TRACE(testing::Message() << "missing value " << missing);
    const std::vector<SCase> cases = ReadCases("mesh-fv-from-node-values-dry-corner-cell-value.txt", missing);
    ASSERT_EQ(cases.size(), 1u);
    CTqFvolGridData mesh;
    Make(cases[0], "fvolnode", mesh);
    CTqArray1D<CTqVertexElement*>* cells = mesh.GetElements();
    ASSERT_EQ(cells->count, 2);
    EXPECT_DOUBLE_EQ(cells->data[0]->GetMassCenter()->z, 20.75);
    EXPECT_DOUBLE_EQ(cells->data[1]->GetMassCenter()->z, 21.5);
    double lo = 0, hi = 0;
    mesh.GetZRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 20.75);
    EXPECT_DOUBLE_EQ(hi, 21.5);
    EachRoad(cases, [](const SCase&, const std::string&, const SDrawn& d) {
      EXPECT_EQ(LineCount(d.lines), 0u);
      EXPECT_TRUE(d.segments.empty());
    });
  }
}

// How a picture of a mesh is painted: by which overlay (the finite-volume
// one made from the node values, in cell mode or drawn as finite elements),
// shaded or as box contours, in classes or blended, smooth edges on or off.
struct SPainting {
  bool fvol, asElements, box, continuous, smooth;
};

std::string Name(const SPainting& p) {
  return std::string(p.fvol ? (p.asElements ? "fvol as elements" : "fvol cells") : "fem") +
         (p.box ? ", box contours" : ", shaded") + (p.continuous ? ", blended" : ", classes") +
         (p.smooth ? ", smooth edges" : "");
}

const COLORREF kCanvas = RGB(200, 200, 200), kMissing = RGB(255, 255, 0);

// The case's mesh ([0, 20] x [0, 20]) painted on 81 x 81 pixels, whose
// points fall on its outline and on its inner sides x = 10 and y = 10 (and
// on the triangles' diagonals), over a canvas of a colour the overlay never
// paints.
std::vector<COLORREF> Picture(const SCase& c, const SPainting& p) {
  const int size = 81;
  tqmesh::LinearChart chart(4, 4, 0, 20);
  chart.SetViewDirect(0, 0, 20, 20);
  std::unique_ptr<CTqFemGridData> mesh(p.fvol ? new CTqFvolGridData : new CTqFemGridData);
  Make(c, p.fvol ? "fvolnode" : "fem", *mesh);
  std::unique_ptr<CTqFemGridOverlay> layer;
  if (p.fvol) {
    auto* fvol = new CTqFvolGridOverlay;
    fvol->EnableDrawAsFiniteElement(p.asElements);
    layer.reset(fvol);
  } else {
    layer.reset(new CTqFemGridOverlay);
  }
  layer->SetParent(&chart);
  layer->SetGridData(mesh.get());
  auto* palette = new CTqPalette;
  palette->SetColorCount(3);
  const float levels[3] = {5.3f, 12.0f, 20.0f};
  for (int i = 0; i < 3; ++i) {
    (*palette)[i] = tqmesh::kClass[i];
    palette->GetValues()[i] = levels[i];
  }
  palette->SetPaletteType(CTqPalette::LandWaterFixed);
  palette->SetLandValue(1000);
  palette->SetLandAbove(1);
  palette->SetDeleteColor(kMissing);
  delete layer->SwapCurrentPalette(palette);
  layer->SetShadingType(p.box ? CTqIMapOverlay::BoxContour : CTqIMapOverlay::ShadedContour);
  layer->SetBoxContourType(CTqIMapOverlay::BoxContourRasterized);
  layer->SetColoringType(p.continuous ? CTqIMapOverlay::ContinuousColoring
                                      : CTqIMapOverlay::DiscreteColoring);
  layer->SetShadingColorType(CTqImage::CopyColorsWithTransparancy);
  layer->SetSmoothEdge(p.smooth);
  layer->EnableIsoline(0);
  layer->EnableBorder(0);
  std::vector<COLORREF> pixels;
  CTqImage canvas;
  CDC dc;
  if (canvas.CreateNewBitmap(size, size, 24, 0) && dc.CreateCompatibleDC(nullptr)) {
    CBitmap* old = dc.SelectObject(&canvas);
    const CRect all(0, 0, size, size);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
    layer->Draw(&dc);
    // The bitmap's rows run bottom up, blue, green, red.
    const BYTE* bits = canvas.GetBits();
    const size_t scan = size_t(canvas.GetScanLineWidth());
    for (int r = 0; r < size; ++r)
      for (int col = 0; col < size; ++col) {
        const BYTE* q = bits + size_t(size - 1 - r) * scan + 3 * size_t(col);
        pixels.push_back(RGB(q[2], q[1], q[0]));
      }
    dc.SelectObject(old);
  }
  layer->SetGridData(nullptr);
  layer->SetParent(nullptr);
  return pixels;
}

// The case's elements each starting at another corner (all but every
// fourth), and also in the reverse order.
SCase Rewritten(SCase c, bool reversed) {
  std::vector<int> all;
  size_t at = 0;
  for (size_t e = 0; e < c.mesh.nodesPerElement.size(); ++e) {
    const size_t n = size_t(c.mesh.nodesPerElement[e]);
    for (size_t k = 0; k < n; ++k) all.push_back(c.mesh.connectivity[at + (k + 1 + e) % n]);
    at += n;
  }
  c.mesh.connectivity = all;
  c.id += ", other first corners";
  if (!reversed) return c;
  std::vector<int> back;
  for (size_t e = c.mesh.nodesPerElement.size(); e-- > 0;) {
    at -= size_t(c.mesh.nodesPerElement[e]);
    back.insert(back.end(), all.begin() + long(at), all.begin() + long(at) + c.mesh.nodesPerElement[e]);
  }
  c.mesh.connectivity = back;
  std::reverse(c.mesh.nodesPerElement.begin(), c.mesh.nodesPerElement.end());
  c.id += ", reversed";
  return c;
}

// 2 x 2 quadrangles and 8 triangles, counter-clockwise and clockwise, shaded
// and as box contours by both overlays: every pixel of the mesh is painted,
// those on its outline and inner sides too, and each picture is that of the
// counter-clockwise mesh, whatever corner each element starts at and in
// whatever order the elements come (a pixel on a side of two elements takes
// the colour of the one above it or left of it). Where the side tests
// took a point on a side of a clockwise element for outside, the rows and
// columns along its sides were left in the missing-value colour.
TEST_F(TqMeshRegressionCases, ClockwiseShadingSidesUnpainted) {
  const std::vector<SCase> cases = ReadCases("mesh-clockwise-shading-sides-unpainted.txt");
  ASSERT_EQ(cases.size(), 4u);  // quadrangles and triangles, each counter-clockwise, then clockwise
  std::vector<SPainting> paintings;
  for (const bool box : {false, true})
    for (const bool continuous : {false, true}) {
      paintings.push_back({false, false, box, continuous, false});
      for (const bool smooth : {false, true}) paintings.push_back({true, true, box, continuous, smooth});
    }
  paintings.push_back({true, false, false, false, false});
  for (const SPainting& p : paintings) {
    SCOPED_TRACE(Name(p));
    std::vector<COLORREF> twin;
    for (size_t i = 0; i < cases.size(); ++i) {
      if (i % 2 == 0) twin = Picture(cases[i], p);
      std::vector<SCase> writings = {cases[i], Rewritten(cases[i], false)};
      if (i % 2 == 0) writings.erase(writings.begin());
      writings.push_back(Rewritten(cases[i], true));
      for (const SCase& c : writings) {
        SCOPED_TRACE(c.id);
        const std::vector<COLORREF> picture = Picture(c, p);
        ASSERT_EQ(picture.size(), 81u * 81u);
        EXPECT_EQ(std::count(picture.begin(), picture.end(), kCanvas) +
                      std::count(picture.begin(), picture.end(), kMissing),
                  0);
        EXPECT_TRUE(picture == twin);
      }
    }
  }
}

// A mixed mesh of 8 x 6 square cells 1000 m a side at UTM, element-wise, its
// triangles written with four corners, the fourth a copy of the third one
// ulp off, with a dry patch, stretched along y from 1:1 to 1:100,000: on
// the finite-element roads on its node values (traced, walked, and the
// finite-volume overlay drawn as finite elements) the lines are those of
// the mesh at 1:1 stretched, and so is the overlays' own drawing. (The
// search by position leaves a line in two where two elements' crossings of
// a side, one ulp apart, fall in two search cells: here at 1:999.) Where a short side was taken for a
// repeated corner, every ratio past 1:1000 moved the lines.
TEST_F(TqMeshRegressionCases, AMeshStretchedAlongAnAxisGivesItsLinesStretched) {
  const tqmesh::MeshArrays unit = tqmesh::RandomMesh(
      8, 6, 11, [](double x, double y) { return (x - 4.2) * (x - 4.2) + 3 * (y - 3.1) * (y - 3.1); }, 0.0);
  auto stretched = [&](double height) {
    SCase c;
    c.id = "1:" + std::to_string(std::lround(1000 / height));
    c.missing = kDelete;
    c.levels = {1.5f, 4.0f, 7.3f, 12.0f, 20.5f};
    c.roads = {"fem", "femwalk", "fvolfe"};
    size_t at = 0;
    for (const int corners : unit.nodesPerElement) {
      std::vector<int> own;
      for (int k = 0; k < corners; ++k) {
        const size_t n = size_t(unit.connectivity[at + size_t(k)] - 1);
        const bool dry = (unit.x[n] < 1.5 && unit.y[n] < 1.5) || n == 40;
        own.push_back(c.mesh.AddNode(500000 + 1000 * unit.x[n], 6100000 + height * unit.y[n],
                                     dry ? kDelete : unit.z[n]));
      }
      if (corners == 3) {
        const size_t third = size_t(own[2] - 1);
        own.push_back(
            c.mesh.AddNode(c.mesh.x[third], std::nextafter(c.mesh.y[third], HUGE_VAL), c.mesh.z[third]));
      }
      c.mesh.nodesPerElement.push_back(int(own.size()));
      c.mesh.connectivity.insert(c.mesh.connectivity.end(), own.begin(), own.end());
      at += size_t(corners);
    }
    return c;
  };
  const SCase square = stretched(1000);
  for (const double ratio : {999.0, 1001.0, 1e4, 1e5}) {
    const SCase thin = stretched(1000 / ratio);
    for (const std::string& road : square.roads) {
      SCOPED_TRACE(thin.id + " on " + road);
      ExpectStretched(Draw(square, road), Draw(thin, road), 1e-5);
    }
  }
}

// Element-wise squares of 10 m at UTM, every other element's corners 8 mm
// off: one line a level on the roads that name sides by their nodes,
// axis-aligned and turned 30 or 45 degrees, where turned the copies lay
// beyond a reach measured along the axes and the lines ended at every seam
// (9 to 12 a level). Chained by position, the ends 8 mm apart stay apart,
// turned as not.
TEST_F(TqMeshRegressionCases, TurnedElementwiseCopiesApart) {
  const std::vector<SCase> cases = ReadCases("mesh-turned-elementwise-copies-apart.txt");
  ASSERT_EQ(cases.size(), 3u);
  const std::vector<size_t> byPosition = Shapes(Draw(cases[0], "fempos").lines)[0].first;
  EachRoad(cases, [&](const SCase&, const std::string& road, const SDrawn& d) {
    ASSERT_EQ(d.lines.size(), 3u);
    if (road == "fempos") {
      EXPECT_EQ(Shapes(d.lines)[0].first.size(), byPosition.size());
      return;
    }
    for (size_t l = 0; l < d.lines.size(); ++l) EXPECT_EQ(d.lines[l].size(), 1u) << "level " << l;
  });
}

// Element-wise triangles of 10 m at (1000.3, 2000.7) written with four
// corners, the fourth the third, or the third rounded to single precision
// (6.9e-5 m off): one corner either way, one line a level on every road,
// where the rounded corner made a side of its own and a line end at every
// seam (15 to 21 lines a level). Chained by position too (finite element
// and finite volume), where the quadrangle contoured whole crossed its
// side to the rounded corner off its neighbour's crossing.
TEST_F(TqMeshRegressionCases, FourthCornerSinglePrecisionCopy) {
  std::vector<SCase> cases = ReadCases("mesh-fourth-corner-single-precision-copy.txt");
  ASSERT_EQ(cases.size(), 2u);
  for (SCase& c : cases) c.roads.insert("fvolfepos");
  EachRoad(cases, [](const SCase&, const std::string&, const SDrawn& d) {
    ASSERT_EQ(d.lines.size(), 3u);
    for (size_t l = 0; l < d.lines.size(); ++l) EXPECT_EQ(d.lines[l].size(), 1u) << "level " << l;
  });
}

// Two boundary layers of 7 and 15 mm under cells of 1.6 m at (1610, 3356),
// triangles written with four corners, the fourth the third rounded to
// single precision: up to 1.2e-4 m off, some 1.5 % of the thin layer across
// it but a ten-thousandth of the triangle. The lines of the triangles
// written with three corners on every road, where the rounded corner made a
// side of its own, which its neighbour does not share, and the lines ended
// there: chained by position, walked by named sides (which took the
// quadrangle's side to the rounded corner) and traced (which followed it).
TEST_F(TqMeshRegressionCases, ThinLayerFourthCornerSinglePrecision) {
  SCase triangles;
  triangles.id = "triangles";
  triangles.roads.insert(std::begin(kNodeRoads), std::end(kNodeRoads));
  triangles.levels = {3.3f, 7.7f, 11.1f};
  triangles.missing = kDelete;
  const double x0 = 1609.9708846573828, y0 = 3356.1473493997159, rows[3] = {0, 0.0071, 0.0221};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 5; ++j)
      triangles.mesh.AddNode(x0 + 1.6 * j, y0 + rows[k], float(2.5 * j + 100 * rows[k] + (j * k % 3) * 0.4));
  SCase quadrangles = triangles;
  quadrangles.id = "the fourth corner the third in single precision";
  std::vector<int> roundedOf(triangles.mesh.x.size(), 0);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 4; ++j) {
      // Cell (j, k) split along either diagonal, in turn.
      const int a = 5 * k + j + 1, b = a + 1, c = a + 6, d = a + 5;
      const bool other = (j + k) % 2;
      for (const std::array<int, 3>& t :
           {std::array<int, 3>{a, b, other ? d : c}, std::array<int, 3>{other ? b : a, c, d}}) {
        triangles.mesh.AddElement({t[0], t[1], t[2]});
        // A node rounded for one triangle only: two copies rounded alike
        // lie at one point, which leaves the walk, and so the trace, empty.
        const size_t n = size_t(t[2] - 1);
        if (roundedOf[n]) {
          quadrangles.mesh.AddElement({t[0], t[1], t[2]});
          continue;
        }
        roundedOf[n] = quadrangles.mesh.AddNode(double(float(triangles.mesh.x[n])),
                                                double(float(triangles.mesh.y[n])), triangles.mesh.z[n]);
        quadrangles.mesh.AddElement({t[0], t[1], t[2], roundedOf[n]});
      }
    }
  for (const std::string& road : triangles.roads) {
    SCOPED_TRACE(road);
    const SDrawn as = Draw(triangles, road), rounded = Draw(quadrangles, road);
    EXPECT_EQ(Shapes(as.lines), Shapes(rounded.lines));
    EXPECT_EQ(LineCount(as.lines), 3u);
  }
}

// Two by two quadrangles round a node of value 0, one of them written
// clockwise: one closed ring on every road, where the trace of the
// finite-volume overlay drawn as finite elements took the clockwise one's
// sides, which it walks the same way as its neighbours, for sides between
// other nodes and opened the ring there.
TEST_F(TqMeshRegressionCases, FvolfeClockwiseQuadrangleRingOpened) {
  std::vector<SCase> cases = ReadCases("mesh-fvolfe-clockwise-quadrangle-ring-opened.txt");
  for (SCase& c : cases) c.roads.insert("fvolfetrace");
  EachRoad(cases, [](const SCase&, const std::string& road, const SDrawn& d) {
    ASSERT_EQ(d.lines.size(), 1u);
    ASSERT_EQ(d.lines[0].size(), 1u);
    EXPECT_TRUE(d.lines[0][0].closed);
    if (road == "fvolfetrace") {
      EXPECT_TRUE(d.traced);
    }
  });
  ASSERT_EQ(cases.size(), 2u);
  ExpectStretched(Draw(cases[1], "fvolfetrace"), Draw(cases[0], "fvolfetrace"), 1e-9);
}

// Four triangles round a node without a value, two of the three at it
// written clockwise: the two lines of the triangles written
// counter-clockwise on every road, where the cuts off the dry corner of two
// triangles that list it the same way round took one name, and the
// chaining joined two pieces across them by a segment no element gives.
TEST_F(TqMeshRegressionCases, MixedOrientationDryNodePiecesJoined) {
  const std::vector<SCase> cases = ReadCases("mesh-mixed-orientation-dry-node-pieces-joined.txt");
  ASSERT_EQ(cases.size(), 2u);
  EachRoad(cases,
           [](const SCase&, const std::string&, const SDrawn& d) { EXPECT_EQ(LineCount(d.lines), 2u); });
  for (const std::string& road : cases[0].roads) {
    SCOPED_TRACE(road);
    ExpectStretched(Draw(cases[0], road), Draw(cases[1], road), 1e-9);
  }
}

// A triangle of zero area, its third corner in the middle of the side
// between the other two, where a neighbour is split in two: one line on
// every road, where the trace ended it at the zero-area triangle's side that
// runs the same way as its neighbour's.
TEST_F(TqMeshRegressionCases, FvolfeZeroAreaTriangleLineSplit) {
  std::vector<SCase> cases = ReadCases("mesh-fvolfe-zero-area-triangle-line-split.txt");
  for (SCase& c : cases) c.roads.insert("fvolfetrace");
  EachRoad(cases, [](const SCase&, const std::string& road, const SDrawn& d) {
    EXPECT_EQ(LineCount(d.lines), 1u);
    if (road == "fvolfetrace") {
      EXPECT_TRUE(d.traced);
    }
  });
}

// Orientation, the corner each element starts at and the order of the
// elements change no line on any road, dry nodes and degenerate elements
// among them.
TEST_F(TqMeshRegressionCases, OrientationStartCornerAndElementOrderChangeNoLine) {
  for (const char* file :
       {"mesh-fvolfe-clockwise-quadrangle-ring-opened.txt",
        "mesh-mixed-orientation-dry-node-pieces-joined.txt", "mesh-fvolfe-zero-area-triangle-line-split.txt",
        "mesh-thin-dry-lines-joined-across-cells.txt"}) {
    SCOPED_TRACE(file);
    ExpectAlikeRewritten(ReadCases(file));
  }
}

// A triangle with a corner at no finite place (x or y not a number, or
// infinite), its other corners inside a mesh of four quadrangles, listed
// first: every road gives the lines of the mesh without it, and neither
// search finds it at a point of the quadrangle its finite corners lie in.
// (Its own nodes: a corner at no finite place shared with other elements
// is the node groups' to bear.)
TEST_F(TqMeshRegressionCases, ElementWithANonFiniteCornerLeftOut) {
  const std::vector<SCase> cases = ReadCases("mesh-fvolfe-clockwise-quadrangle-ring-opened.txt");
  ASSERT_EQ(cases.size(), 2u);
  const SCase& base = cases[1];
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  for (const auto& [x, y] :
       {std::pair{nan, 5.0}, std::pair{5.0, nan}, std::pair{5.0, inf}, std::pair{-inf, 5.0}}) {
    SCase c = base;
    c.id = testing::PrintToString(std::pair{x, y});
    const int a = c.mesh.AddNode(x, y, 20), b = c.mesh.AddNode(4, 6, 0), d = c.mesh.AddNode(6, 4, 10);
    c.mesh.nodesPerElement.insert(c.mesh.nodesPerElement.begin(), 3);
    c.mesh.connectivity.insert(c.mesh.connectivity.begin(), {a, b, d});
    for (const char* road : kNodeRoads) {
      SCOPED_TRACE(c.id + " on " + road);
      ExpectStretched(Draw(base, road), Draw(c, road), 1e-9);
    }
    SCOPED_TRACE(c.id);
    CTqFemGridData mesh;
    Make(c, "fem", mesh);
    CTqVertexElement* found = nullptr;
    ASSERT_TRUE(mesh.GetElementLocator().Find(mesh.GetElements(), 5.2, 4.9, found));
    EXPECT_EQ(found, mesh.GetElements()->data[1]);
    const std::vector<int>* candidates = mesh.GetElementSearch().GetCandidates(5.2, 4.9);
    ASSERT_NE(candidates, nullptr);
    EXPECT_EQ(std::count(candidates->begin(), candidates->end(), 0), 0);
  }
}

// Two triangles whose shared corner has x or y not a number, or y
// infinite: making the mesh ends no program, and every road leaves both
// out, as the element walk does, drawing nothing, where the node groups
// took the class of a reach that was not a number and wrote out of range.
TEST_F(TqMeshRegressionCases, NodeNonFiniteCoordinateCrash) {
  std::vector<SCase> cases = ReadCases("mesh-node-non-finite-coordinate-crash.txt");
  ASSERT_EQ(cases.size(), 4u);
  for (SCase& c : cases) c.roads.insert(std::begin(kNodeRoads), std::end(kNodeRoads));
  EachRoad(cases, [](const SCase&, const std::string&, const SDrawn& d) {
    EXPECT_EQ(LineCount(d.lines), 0u);
    EXPECT_TRUE(d.segments.empty());
  });
}

}  // namespace
