#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqFvolIsolineProbes.h"
#include "TqMeshChart.h"
#include "platform/gdi/DC.h"
#include "suite/TqCart/TqMapProjection.h"

using tqmesh::kCanvas;
using tqmesh::kClass;
using tqmesh::kDelete;

namespace {

const float kDry = 1e-35f;

// Gives the overlay the mesh and draws its isolines at the levels alone: no
// shading, labels, border or smoothing.
template <class Level>
void ShowIsolinesOnly(CTqFvolGridOverlay& overlay, CTqFvolGridData& mesh, Level first, Level last) {
  auto* palette = new CTqPalette;
  palette->SetColorCount(int(last - first));
  for (int i = 0; first != last; ++i, ++first) palette->GetValues()[i] = *first;
  palette->SetPaletteType(CTqPalette::LandWaterFixed);
  palette->SetLandValue(1000);
  palette->SetLandAbove(1);
  delete overlay.SwapCurrentPalette(palette);
  overlay.SetGridData(&mesh);
  overlay.SetShadingType(CTqIMapOverlay::NoShading);
  overlay.EnableIsoline(1);
  overlay.EnableIsolineLabelDraw(0);
  overlay.EnableBorder(0);
  overlay.SetSmoothEdge(0);
}

// Keeps the world segments the overlay hands to the chart.
class RecordingFvolOverlay : public CTqFvolGridOverlay {
 public:
  struct Segment {
    double x0, y0, x1, y1;
  };
  int AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    extended.push_back({x0, y0, x1, y1});
    return CTqFvolGridOverlay::AddLineExtended(set, x0, y0, x1, y1, clip);
  }
  std::vector<Segment> extended;
};

// A finite-volume mesh over [0, 1] x [0, 1] drawn over 41 x 41 pixels: pixel
// (c, r) shows the world point (c / 40, 1 - r / 40). Its 2 x 2 cells hold
// 5 (lower left, class 0), 15 (lower right, class 1), dry (upper left) and
// 25 (upper right, class 2).
class FvolScene : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    overlay.SetParent(&chart);
    delete overlay.SwapCurrentPalette(tqmesh::ThreeClassPalette());
    overlay.EnableBorder(0);
    overlay.SetSmoothEdge(0);
    ASSERT_TRUE(canvasImage.CreateNewBitmap(41, 41, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&canvasImage);
    Build({5, 15, kDry, 25});
    Clear();
  }
  void TearDown() override {
    dc.SelectObject(oldBitmap);
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
  void Build(std::vector<float> cells) {
    double x[9], y[9];
    for (int i = 0; i < 9; ++i) {
      x[i] = 0.5 * (i % 3);
      y[i] = 0.5 * (i / 3);
    }
    int per[4] = {4, 4, 4, 4};
    int connectivity[16] = {1, 2, 5, 4, 2, 3, 6, 5, 4, 5, 8, 7, 5, 6, 9, 8};
    mesh.CreateNodesAndElements(9, 4, x, y, per, connectivity, cells.data());
    overlay.SetGridData(&mesh);
    chart.SetViewDirect(0, 0, 1, 1);
  }
  void Clear() {
    const CRect all(0, 0, 41, 41);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
  }
  COLORREF At(double x, double y) { return dc.GetPixel(std::lround(40 * x), std::lround(40 * (1 - y))); }

  tqmesh::LinearChart chart{40, 40, 0, 1};
  CTqFvolGridData mesh;
  RecordingFvolOverlay overlay;
  CTqImage canvasImage;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

TEST_F(FvolScene, BoxContoursPaintWholeCellsByTheCellValueInBothModes) {
  struct Case {
    const char* name;
    CTqIMapOverlay::EBoxContourType type;
    int finiteElement;
    COLORREF dry;
  } cases[] = {
      {"raster, element mode", CTqIMapOverlay::BoxContourRasterized, 1, kCanvas},
      {"raster, cell mode", CTqIMapOverlay::BoxContourRasterized, 0, kCanvas},
      {"vector, element mode", CTqIMapOverlay::BoxContourVectorized, 1, kDelete},
      {"vector, cell mode", CTqIMapOverlay::BoxContourVectorized, 0, kDelete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    overlay.SetShadingType(CTqIMapOverlay::BoxContour);
    overlay.SetBoxContourType(c.type);
    overlay.EnableDrawAsFiniteElement(c.finiteElement);
    Clear();
    overlay.Draw(&dc);
    // Near the corners too: the cell value, not the node values, decides.
    for (double d : {0.05, 0.25, 0.45}) {
      EXPECT_EQ(At(d, d), kClass[0]);
      EXPECT_EQ(At(1 - d, d), kClass[1]);
      EXPECT_EQ(At(1 - d, 1 - d), kClass[2]);
      EXPECT_EQ(At(d, 1 - d), c.dry);
    }
  }
}

TEST_F(FvolScene, ContinuousBoxContourBlendsTheClassesAroundTheCellValue) {
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.SetColoringType(CTqIMapOverlay::ContinuousColoring);
  overlay.Draw(&dc);
  int i1 = 0, i2 = 0;
  double w1 = 0, w2 = 0;
  overlay.GetColorIndexBracket(15.0f, i1, w1, i2, w2);
  const COLORREF got = At(0.75, 0.25);
  EXPECT_EQ(GetRValue(got), static_cast<int>(GetRValue(kClass[i1]) * w1 + GetRValue(kClass[i2]) * w2));
  EXPECT_EQ(GetGValue(got), static_cast<int>(GetGValue(kClass[i1]) * w1 + GetGValue(kClass[i2]) * w2));
  EXPECT_EQ(GetBValue(got), static_cast<int>(GetBValue(kClass[i1]) * w1 + GetBValue(kClass[i2]) * w2));
  EXPECT_EQ(At(0.25, 0.75), kCanvas);
}

TEST_F(FvolScene, ShadedContoursLeaveDryCellsOut) {
  struct Case {
    const char* name;
    int finiteElement;
    CTqIMapOverlay::EColoringType coloring;
  } cases[] = {
      {"cell mode", 0, CTqIMapOverlay::DiscreteColoring},
      {"cell mode, continuous asked", 0, CTqIMapOverlay::ContinuousColoring},
      {"element mode, discrete", 1, CTqIMapOverlay::DiscreteColoring},
      {"element mode, continuous", 1, CTqIMapOverlay::ContinuousColoring},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
    overlay.SetShadingColorType(CTqImage::CopyColorsWithTransparancy);
    overlay.EnableDrawAsFiniteElement(c.finiteElement);
    overlay.SetColoringType(c.coloring);
    Clear();
    overlay.Draw(&dc);
    for (double d : {0.1, 0.25, 0.4}) EXPECT_EQ(At(d, 1 - d), kCanvas) << d;
    // The lower-left corner node has only the cell of 5.
    if (c.coloring == CTqIMapOverlay::DiscreteColoring || !c.finiteElement) {
      EXPECT_EQ(At(0.02, 0.02), kClass[0]);
    }
  }
}

TEST_F(FvolScene, CellModeShadesTheCellValueAtTheCentre) {
  // Uniform classes far from the corners: at a cell centre the side triangles
  // meet in the cell value, whatever the node values around it.
  Build({5, 25, 25, 25});
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay.EnableDrawAsFiniteElement(0);
  overlay.Draw(&dc);
  EXPECT_EQ(At(0.25, 0.25), kClass[0]);
  EXPECT_EQ(At(0.75, 0.75), kClass[2]);
  // In element mode the same point lies on the node values' surface, above 10.
  Clear();
  overlay.EnableDrawAsFiniteElement(1);
  overlay.Draw(&dc);
  EXPECT_NE(At(0.25, 0.25), kClass[0]);
}

TEST_F(FvolScene, DividersRunBetweenClassesAndAlongDryCells) {
  Build({5, 5, kDry, 25});
  overlay.extended.clear();
  overlay.DrawBoxContourDivider(&dc);
  auto has = [&](double x0, double y0, double x1, double y1) {
    for (const auto& s : overlay.extended)
      if ((s.x0 == x0 && s.y0 == y0 && s.x1 == x1 && s.y1 == y1) ||
          (s.x0 == x1 && s.y0 == y1 && s.x1 == x0 && s.y1 == y0))
        return true;
    return false;
  };
  EXPECT_FALSE(has(0.5, 0, 0.5, 0.5));     // the two cells of 5
  EXPECT_TRUE(has(0.5, 0.5, 1, 0.5));      // 5 below 25
  EXPECT_TRUE(has(0, 0.5, 0.5, 0.5));      // towards the dry cell
  EXPECT_FALSE(has(0, 0.5, 0, 1));         // the dry cell's own sides
  EXPECT_EQ(overlay.extended.size(), 9u);  // six outer sides, three class changes
  overlay.SetColoringType(CTqIMapOverlay::ContinuousColoring);
  overlay.extended.clear();
  overlay.DrawBoxContourDivider(&dc);
  EXPECT_TRUE(overlay.extended.empty());
}

TEST_F(FvolScene, TypesNodeIteratorAndIsolineOverlay) {
  EXPECT_EQ(overlay.GetOverlayType(), CString("Finite Volume Grid Overlay"));
  EXPECT_EQ(CTqFvolGridOverlay().IsDrawAsFiniteElementEnabled(), 1);
  CTqNodeIterator* it = overlay.CreateNodeIterator();
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->FirstNodeIndex(), 0);
  EXPECT_EQ(it->LastNodeIndex(), 3);
  EXPECT_EQ(it->GetNode(3)->z, 25.0);
  EXPECT_EQ(it->GetNode(4), nullptr);
  overlay.DestroyNodeIterator(it);
  std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
  ASSERT_NE(iso, nullptr);
  EXPECT_EQ(iso->GetOverlayType(), CString("Finite Volume Grid Isoline Overlay"));
  EXPECT_EQ(iso->GetZMin(), 5.0);
  EXPECT_EQ(iso->GetZMax(), 25.0);
  CTqFemGridOverlay fem;
  CTqFemGridData femData;
  fem.SetGridData(&femData);
  std::unique_ptr<CTqIsolineOverlay> femIso(fem.CreateIsolineOverlay());
  ASSERT_NE(femIso, nullptr);
  EXPECT_EQ(femIso->GetOverlayType(), CString("Finite Element Grid Isoline Overlay"));
  CTqFvolGridOverlay empty;
  it = empty.CreateNodeIterator();
  EXPECT_EQ(it->FirstNodeIndex(), -1);
  EXPECT_EQ(it->LastNodeIndex(), -1);
  empty.DestroyNodeIterator(it);
  EXPECT_EQ(empty.CreateIsolineOverlay(), nullptr);
}

// ----- isolines on a plane -----

// z = x + 2 y sampled at the centres of 8 x 6 unit cells over [0, 8] x [0, 6];
// cell (3, 2) is dry. Interior nodes get the plane's value under the default
// weighting, so inside [1, 7] x [1, 5] away from the dry cell every isoline
// segment lies on its level line, in either mode.
class FvolPlane : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    std::vector<float> z;
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < 8; ++j)
        z.push_back(j == 3 && k == 2 ? kDry : static_cast<float>(j + 0.5 + 2 * (k + 0.5)));
    mesh.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.5, 0.5, 0.0, 8, 6, 1000, 1.0,
                                1.0, z.data());
    overlay.SetParent(&chart);
    chart.SetViewDirect(0, 0, 8, 6);
    ShowIsolinesOnly(overlay, mesh, levels, levels + 4);
    ASSERT_TRUE(canvasImage.CreateNewBitmap(400, 300, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&canvasImage);
  }
  void TearDown() override {
    dc.SelectObject(oldBitmap);
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
  // Checks one segment: off the dry cell, and on its level line where inside the exact region.
  void Check(double x0, double y0, double x1, double y1, int& exact) {
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    EXPECT_FALSE(mx > 3 && mx < 4 && my > 2 && my < 3) << "segment in the dry cell at " << mx << ", " << my;
    auto inside = [](double x, double y) {
      const bool nearDry = x > 1.999 && x < 5.001 && y > 0.999 && y < 4.001;
      return x >= 1 && x <= 7 && y >= 1 && y <= 5 && !nearDry;
    };
    if (!inside(x0, y0) || !inside(x1, y1)) return;
    const double z0 = x0 + 2 * y0, z1 = x1 + 2 * y1;
    int level = -1;
    for (int i = 0; i < 4; ++i)
      if (std::fabs(z0 - levels[i]) < 1e-4) level = i;
    ASSERT_GE(level, 0) << z0;
    EXPECT_NEAR(z1, levels[level], 1e-4);
    ++exact;
  }

  const float levels[4] = {4.5f, 7.25f, 9.0f, 12.5f};
  tqmesh::LinearChart chart{50, 50, 0, 6};
  CTqFvolGridData mesh;
  RecordingFvolOverlay overlay;
  CTqImage canvasImage;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

TEST_F(FvolPlane, OverlayIsolinesLieOnTheLevelLinesInBothModes) {
  for (int finiteElement : {0, 1}) {
    SCOPED_TRACE(finiteElement);
    overlay.EnableDrawAsFiniteElement(finiteElement);
    overlay.extended.clear();
    overlay.Draw(&dc);
    int exact = 0;
    for (const auto& s : overlay.extended) Check(s.x0, s.y0, s.x1, s.y1, exact);
    EXPECT_GT(exact, 20);
  }
}

TEST_F(FvolPlane, IsolineOverlaysLieOnTheLevelLinesInBothModes) {
  for (int finiteElement : {0, 1}) {
    SCOPED_TRACE(finiteElement);
    overlay.EnableDrawAsFiniteElement(finiteElement);
    std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
    ASSERT_NE(iso, nullptr);
    // The mode is taken when the overlay is made.
    overlay.EnableDrawAsFiniteElement(!finiteElement);
    iso->CreateIsolines(CTqRectangle(0, 0, 8, 6), levels, 4);
    iso->ConnectIsolines();
    int exact = 0;
    for (int l = 0; l < 4; ++l) {
      ASSERT_GT(iso->GetPolylineCount(l), 0) << l;
      for (int p = 0; p < iso->GetPolylineCount(l); ++p) {
        auto* line = iso->GetPolyline(l, p);
        const int n = iso->GetPolylineVertexCount(line);
        std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        iso->GetPolylineVertices(line, x.data(), y.data());
        for (int v = 0; v + 1 < n; ++v) Check(x[v], y[v], x[v + 1], y[v + 1], exact);
      }
    }
    EXPECT_GT(exact, 20);
  }
}

// A pit in cell mode: three unit cells of 9, 3.91 and 8, the middle one's
// corners (from the cells beside them) 5.955 and 6.455 and its centre 3.91.
// Level 5 lies within the middle cell's values only through its centre: it
// rings the centre alone as it does beside level 6.2 (within the corners),
// on the traced and on the walked road.
TEST(TqIsoFvolGridOverlay, APitsRingHangsOnNoOtherLevel) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::vector<float> values = {9, 3.91f, 8};
  CTqFvolGridData mesh;
  mesh.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.5, 0.5, 0.0, 3, 1, 1000, 1.0, 1.0,
                              values.data());
  tqmesh::LinearChart chart{50, 50, 0, 1};
  RecordingFvolOverlay overlay;
  overlay.SetParent(&chart);
  delete overlay.SwapCurrentPalette(tqmesh::ThreeClassPalette());
  overlay.SetGridData(&mesh);
  overlay.SetSmoothEdge(0);
  overlay.EnableDrawAsFiniteElement(0);
  using Line = std::pair<bool, std::vector<CTqPoint>>;  // closed, vertices
  // The lines of the first level.
  auto atFirst = [](CTqIsolineOverlay& iso, const std::vector<float>& levels) {
    iso.CreateIsolines(CTqRectangle(0, 0, 3, 1), levels);
    iso.ConnectIsolines();
    std::vector<Line> lines;
    for (int i = 0; i < iso.GetPolylineCount(0); ++i) {
      CTqIsolineOverlay::CIsoPolyLine* line = iso.GetPolyline(0, i);
      std::vector<CTqPoint> p(size_t(iso.GetPolylineVertexCount(line)));
      iso.GetPolylineVertices(line, p.data());
      lines.emplace_back(iso.IsPolylineClosed(line), p);
    }
    return lines;
  };
  tqmesh::ProbedFvolIsolines traced(&overlay);
  tqmesh::WalkedFvolIsolines walked(&overlay);
  for (CTqIsolineOverlay* iso :
       {static_cast<CTqIsolineOverlay*>(&traced), static_cast<CTqIsolineOverlay*>(&walked)}) {
    SCOPED_TRACE(iso == &traced ? "traced" : "walked");
    const std::vector<Line> alone = atFirst(*iso, {5.0f}), beside = atFirst(*iso, {5.0f, 6.2f});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(alone[0].first);
    for (const CTqPoint& p : alone[0].second) {
      EXPECT_GT(p.x, 1.0);
      EXPECT_LT(p.x, 2.0);
    }
    EXPECT_TRUE(alone == beside);
  }
  EXPECT_TRUE(traced.traced);
  traced.SetParent(nullptr);
  walked.SetParent(nullptr);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

// The overlay's own cell-mode isolines (isolines on, shading off) against the
// isoline overlay made from it: the same segments, whatever other levels are
// drawn. A pit in the middle of three cells (9, 3.91, 8: corners 5.955 and
// 6.455, centre 3.91) rings at level 5 alone, beside a level through other
// cells only (7) and beside one through its corners (6.2); so does its peak
// twin at -5. Then 5 x 4 cells of mixed values with pits and peaks of their
// own, at levels of which some lie within centre values only.
TEST(TqFvolGridOverlay, CellModeIsolinesAreThoseOfTheIsolineOverlay) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  using Segment = std::pair<std::pair<double, double>, std::pair<double, double>>;
  auto key = [](double x0, double y0, double x1, double y1) {
    auto r = [](double v) { return std::round(v * 1e9) / 1e9; };
    const auto a = std::make_pair(r(x0), r(y0)), b = std::make_pair(r(x1), r(y1));
    return a < b ? Segment{a, b} : Segment{b, a};
  };
  const std::vector<float> mixed = {1, 4, 2, 6, 3,  //
                                    5, 0, 5, 9, 4,  //
                                    2, 6, 3, 1, 7,  //
                                    4, 3, 8, 5, 2};
  const struct {
    const char* name;
    int columns, rows;
    std::vector<float> cells, levels;
    bool ring;  // one closed line within the middle cell
  } cases[] = {
      {"pit alone", 3, 1, {9, 3.91f, 8}, {5}, true},
      {"pit beside a level elsewhere", 3, 1, {9, 3.91f, 8}, {5, 7}, false},
      {"pit beside a level at its corners", 3, 1, {9, 3.91f, 8}, {5, 6.2f}, false},
      {"peak alone", 3, 1, {-9, -3.91f, -8}, {-5}, true},
      {"peak beside a level elsewhere", 3, 1, {-9, -3.91f, -8}, {-7, -5}, false},
      {"peak beside a level at its corners", 3, 1, {-9, -3.91f, -8}, {-6.2f, -5}, false},
      {"mixed", 5, 4, mixed, {0.5f, 2.5f, 4.5f, 5.25f, 8.5f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> values = c.cells;
    CTqFvolGridData mesh;
    mesh.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.5, 0.5, 0.0, c.columns, c.rows,
                                1000, 1.0, 1.0, values.data());
    tqmesh::LinearChart chart{50, 50, 0, double(c.rows)};
    chart.SetViewDirect(0, 0, c.columns, c.rows);
    RecordingFvolOverlay overlay;
    overlay.SetParent(&chart);
    ShowIsolinesOnly(overlay, mesh, c.levels.begin(), c.levels.end());
    overlay.EnableDrawAsFiniteElement(0);
    CTqImage image;
    ASSERT_TRUE(image.CreateNewBitmap(50 * c.columns, 50 * c.rows, 24, 0));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&image);
    overlay.Draw(&dc);
    dc.SelectObject(old);
    std::multiset<Segment> drawn, isolines;
    for (const auto& e : overlay.extended)
      if (e.x0 != e.x1 || e.y0 != e.y1) drawn.insert(key(e.x0, e.y0, e.x1, e.y1));
    tqmesh::WalkedFvolIsolines iso(&overlay);
    iso.CreateIsolines(CTqRectangle(-1, -1, c.columns + 1, c.rows + 1), c.levels);
    iso.ConnectIsolines();
    for (int l = 0; l < iso.GetIsoLevelCount(); ++l)
      for (int i = 0; i < iso.GetPolylineCount(l); ++i) {
        CTqIsolineOverlay::CIsoPolyLine* line = iso.GetPolyline(l, i);
        std::vector<CTqPoint> p(size_t(iso.GetPolylineVertexCount(line)));
        iso.GetPolylineVertices(line, p.data());
        const size_t n = p.size(), segments = iso.IsPolylineClosed(line) ? n : n - 1;
        for (size_t e = 0; e < segments; ++e)
          isolines.insert(key(p[e].x, p[e].y, p[(e + 1) % n].x, p[(e + 1) % n].y));
      }
    EXPECT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn == isolines) << drawn.size() << " segments drawn, " << isolines.size()
                                   << " in the isoline overlay";
    if (c.ring) {
      ASSERT_EQ(iso.GetPolylineCount(0), 1);
      EXPECT_TRUE(iso.IsPolylineClosed(iso.GetPolyline(0, 0)));
      for (const Segment& s : drawn) {
        EXPECT_GT(std::min(s.first.first, s.second.first), 1.0);
        EXPECT_LT(std::max(s.first.first, s.second.first), 2.0);
      }
    }
    iso.SetParent(nullptr);
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
}

}  // namespace

namespace {

// The finite-element isoline overlay on the plane z = x + 2 y given at the
// nodes of 6 x 4 unit quadrangles: every vertex of every chained line lies on
// its level, and the lines export like any isoline overlay's.
TEST(TqIsoFemGridOverlay, IsolinesOfAPlaneLieOnTheirLevels) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::vector<double> x, y;
  std::vector<float> z;
  for (int k = 0; k <= 4; ++k)
    for (int j = 0; j <= 6; ++j) {
      x.push_back(j);
      y.push_back(k);
      z.push_back(static_cast<float>(j + 2 * k));
    }
  std::vector<int> per, connectivity;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 6; ++j) {
      const int a = k * 7 + j + 1;
      per.push_back(4);
      connectivity.insert(connectivity.end(), {a, a + 1, a + 8, a + 7});
    }
  CTqFemGridData mesh;
  mesh.CreateNodesAndElements(35, 24, x.data(), y.data(), z.data(), per.data(), connectivity.data());
  tqmesh::LinearChart chart(50, 50, 0, 4);
  chart.SetViewDirect(0, 0, 6, 4);
  CTqFemGridOverlay source;
  source.SetParent(&chart);
  source.SetGridData(&mesh);
  std::unique_ptr<CTqIsolineOverlay> iso(source.CreateIsolineOverlay());
  ASSERT_NE(iso, nullptr);
  EXPECT_EQ(iso->GetZMin(), 0.0);
  EXPECT_EQ(iso->GetZMax(), 14.0);
  // Closer levels than any feathering would keep: all of them appear.
  const float levels[5] = {3.5f, 3.6f, 3.7f, 7.25f, 11.5f};
  iso->CreateIsolines(CTqRectangle(0, 0, 6, 4), levels, 5);
  iso->ConnectIsolines();
  for (int l = 0; l < 5; ++l) {
    ASSERT_GT(iso->GetPolylineCount(l), 0) << l;
    for (int p = 0; p < iso->GetPolylineCount(l); ++p) {
      auto* line = iso->GetPolyline(l, p);
      const int n = iso->GetPolylineVertexCount(line);
      std::vector<double> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
      iso->GetPolylineVertices(line, px.data(), py.data());
      for (int v = 0; v < n; ++v) EXPECT_NEAR(px[v] + 2 * py[v], levels[l], 1e-4);
    }
  }
  const char* root = std::getenv("TQ_TEST_TMP");
  const std::string path =
      std::string(root && *root ? root : "/tmp") + "/fem_iso_" + std::to_string(getpid()) + ".xyz";
  iso->WriteXYZFile(CString(path.c_str()));
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  double a = 0, b = 0, level = 0;
  int flag = 0;
  ASSERT_EQ(std::fscanf(f, "%lf %lf %lf %d", &a, &b, &level, &flag), 4);
  EXPECT_NEAR(a + 2 * b, level, 1e-4);
  std::fclose(f);
  std::remove(path.c_str());
  source.SetGridData(nullptr);
  source.SetParent(nullptr);
}

}  // namespace
