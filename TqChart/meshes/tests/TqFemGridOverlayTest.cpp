#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqImage.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqMeshChart.h"
#include "TqMeshFixtures.h"
#include "platform/gdi/DC.h"

using tqmesh::kCanvas;
using tqmesh::kClass;
using tqmesh::kDelete;
using tqmesh::MeshArrays;

namespace {

// Keeps the world segments and points the overlay hands to the chart.
class RecordingOverlay : public CTqFemGridOverlay {
 public:
  struct Segment {
    double x0, y0, x1, y1;
  };
  int AddLine(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    lines.push_back({x0, y0, x1, y1});
    return CTqFemGridOverlay::AddLine(set, x0, y0, x1, y1, clip);
  }
  int AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    extended.push_back({x0, y0, x1, y1});
    return CTqFemGridOverlay::AddLineExtended(set, x0, y0, x1, y1, clip);
  }
  int DrawPoint(CDC* dc, double x, double y, float sizeMm, EPointType type, int clip) override {
    points.push_back({x, y, x, y});
    return CTqFemGridOverlay::DrawPoint(dc, x, y, sizeMm, type, clip);
  }
  int DrawTextA(CDC* dc, double x, double y, const CString& text, int clip) override {
    texts.push_back(text.GetString());
    return CTqFemGridOverlay::DrawTextA(dc, x, y, text, clip);
  }
  // The drawing road: each step is recorded before it runs.
  void DrawBoxContour(CDC* dc) override {
    calls += "box ";
    CTqFemGridOverlay::DrawBoxContour(dc);
  }
  void DrawBoxContourTransparent(CDC* dc) override {
    calls += "transparent ";
    CTqFemGridOverlay::DrawBoxContourTransparent(dc);
  }
  void DrawBoxContourDivider(CDC* dc) override {
    calls += "divider ";
    CTqFemGridOverlay::DrawBoxContourDivider(dc);
  }
  void DrawShadedContour(CDC* dc) override {
    calls += "shaded ";
    CTqFemGridOverlay::DrawShadedContour(dc);
  }
  void DrawIsolines(CDC* dc) override {
    calls += "isolines ";
    CTqFemGridOverlay::DrawIsolines(dc);
  }
  void DrawMesh(CDC* dc) override {
    calls += "mesh ";
    CTqFemGridOverlay::DrawMesh(dc);
  }
  void DrawBorder(CDC* dc) override {
    calls += "border ";
    CTqFemGridOverlay::DrawBorder(dc);
  }
  void DrawNodes(CDC* dc) override {
    calls += "nodes ";
    CTqFemGridOverlay::DrawNodes(dc);
  }
  int IsDry(CTqVertexElement* e) override { return dry && dry(e); }
  using CTqFemGridOverlay::_CountSegments;

  void Reset() {
    lines.clear();
    extended.clear();
    points.clear();
    texts.clear();
    calls.clear();
  }
  std::vector<Segment> lines, extended, points;
  std::vector<std::string> texts;
  std::string calls;
  std::function<bool(CTqVertexElement*)> dry;
};

// A mesh over [0, 1] x [0, 1] drawn over exactly 41 x 41 pixels: pixel (c, r)
// shows the world point (c / 40, 1 - r / 40).
class MeshScene : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    overlay.SetParent(&chart);
    chart.SetViewDirect(0, 0, 1, 1);
    delete overlay.SwapCurrentPalette(tqmesh::ThreeClassPalette());
    overlay.EnableBorder(0);
    ASSERT_TRUE(canvasImage.CreateNewBitmap(41, 41, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&canvasImage);
    Clear();
  }
  void TearDown() override {
    dc.SelectObject(oldBitmap);
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
  void Clear() {
    const CRect all(0, 0, 41, 41);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
  }
  // The labels the overlay places over the view (0, 0) .. (width, height) at 40 pixels a unit,
  // with the given label slots; the caller deletes them.
  std::list<CTqIsolineLabel*> LabelsOver(double width, double height, int slotsX, int slotsY) {
    tqmesh::LinearChart big(40, 40, 0, height);
    overlay.SetParent(&big);
    big.SetViewDirect(0, 0, width, height);
    overlay.EnableIsolineLabelDraw(1);
    overlay.SetIsolineLabelSlots(slotsX, slotsY);
    std::list<CTqIsolineLabel*> labels;
    overlay.CreateIsolineLabels(&dc, mesh.GetElements(), labels);
    overlay.SetParent(&chart);
    return labels;
  }
  // The pixel showing world (x, y).
  COLORREF At(double x, double y) { return dc.GetPixel(std::lround(40 * x), std::lround(40 * (1 - y))); }
  void Use(MeshArrays m) {
    arrays = std::move(m);
    arrays.Build(mesh);
    overlay.SetGridData(&mesh);
    chart.SetViewDirect(0, 0, 1, 1);
  }
  // Draws the isolines alone (no shading, no labels), recording afresh.
  void DrawIsolinesAlone() {
    overlay.SetShadingType(CTqIMapOverlay::NoShading);
    overlay.EnableIsoline(1);
    overlay.EnableIsolineLabelDraw(0);
    overlay.Reset();
    overlay.Draw(&dc);
  }

  tqmesh::LinearChart chart{40, 40, 0, 1};
  CTqFemGridData mesh;
  MeshArrays arrays;
  RecordingOverlay overlay;
  CTqImage canvasImage;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

// z = 5 + 10 x + 10 y on the unit square's two triangles.
MeshArrays Plane() { return tqmesh::TwoTriangles(5, 15, 25, 15); }

TEST_F(MeshScene, ShadingProbesOnTwoTriangles) {
  Use(Plane());
  struct Probe {
    double x, y;
    COLORREF shaded;
  } probes[] = {{0.1, 0.1, kClass[0]}, {0.5, 0.4, kClass[1]}, {0.9, 0.8, kClass[2]}, {0.2, 0.9, kClass[1]}};
  overlay.Draw(&dc);
  for (const Probe& p : probes) EXPECT_EQ(At(p.x, p.y), p.shaded) << p.x << ", " << p.y;

  // Continuous colouring blends the two classes around the interpolated value.
  Clear();
  overlay.SetColoringType(CTqIMapOverlay::ContinuousColoring);
  overlay.Draw(&dc);
  for (const Probe& p : probes) {
    int i1 = 0, i2 = 0;
    double w1 = 0, w2 = 0;
    overlay.GetColorIndexBracket(static_cast<float>(5 + 10 * p.x + 10 * p.y), i1, w1, i2, w2);
    const COLORREF c1 = kClass[std::min(i1, 2)], c2 = kClass[std::min(i2, 2)];
    const COLORREF got = At(p.x, p.y);
    EXPECT_NEAR(GetRValue(got), GetRValue(c1) * w1 + GetRValue(c2) * w2, 1.01);
    EXPECT_NEAR(GetGValue(got), GetGValue(c1) * w1 + GetGValue(c2) * w2, 1.01);
    EXPECT_NEAR(GetBValue(got), GetBValue(c1) * w1 + GetBValue(c2) * w2, 1.01);
  }
}

// A host that sets no palette gets the library's auto-scaled one, not a plot
// in colour 0: low values and high values differ and neither is black.
TEST_F(MeshScene, WithoutAPaletteTheDefaultOneShades) {
  delete overlay.SwapCurrentPalette(nullptr);
  ASSERT_EQ(overlay.GetCurrentPalette(), nullptr);
  Use(Plane());
  overlay.Draw(&dc);
  ASSERT_NE(overlay.GetCurrentPalette(), nullptr);
  const COLORREF low = At(0.1, 0.1), high = At(0.9, 0.8);
  EXPECT_NE(low, RGB(0, 0, 0));
  EXPECT_NE(high, RGB(0, 0, 0));
  EXPECT_NE(low, high);
  EXPECT_NE(low, kCanvas);
}

TEST_F(MeshScene, BoxContoursColourWholeElementsOrTheirParts) {
  struct Case {
    const char* name;
    CTqIMapOverlay::EBoxContourType type;
    COLORREF deleted;  // what the deleted corner's part shows
  } cases[] = {
      {"raster", CTqIMapOverlay::BoxContourRasterized, kCanvas},
      {"vector", CTqIMapOverlay::BoxContourVectorized, kCanvas},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lower triangle 5, 15, 25 (centre 15); the upper one has its corner (0, 1) deleted.
    Use(tqmesh::TwoTriangles(5, 15, 25, 1e-35f));
    overlay.SetShadingType(CTqIMapOverlay::BoxContour);
    overlay.SetBoxContourType(c.type);
    Clear();
    overlay.Draw(&dc);
    EXPECT_EQ(At(0.9, 0.2), kClass[1]);
    EXPECT_EQ(At(0.6, 0.3), kClass[1]);
    EXPECT_EQ(At(0.05, 0.92), c.deleted);  // next to the deleted corner
    EXPECT_EQ(At(0.45, 0.55), kClass[1]);  // the kept part: between 5 and 25 near the diagonal
  }
}

TEST_F(MeshScene, TransparentBoxesBlendOverWhatLiesBelow) {
  Use(tqmesh::TwoTriangles(1, 1, 1, 1));  // class 0: red (255, 0, 0)
  overlay.SetShadingType(CTqIMapOverlay::BoxContourTransparent);
  overlay.SetTransparencyIntensity(0.5f);
  for (auto box : {CTqIMapOverlay::BoxContourRasterized, CTqIMapOverlay::BoxContourVectorized}) {
    SCOPED_TRACE(box);
    Clear();
    overlay.SetBoxContourType(box);
    overlay.Draw(&dc);
    // Half over grey 200: about (227, 100, 100), inside both triangles.
    for (const COLORREF c : {At(0.7, 0.2), At(0.2, 0.7)}) {
      EXPECT_NEAR(GetRValue(c), 227, 2);
      EXPECT_NEAR(GetGValue(c), 100, 2);
    }
  }
}

TEST_F(MeshScene, UncoveredPixelsStayTransparent) {
  MeshArrays m;
  m.AddNode(0, 0, 5);
  m.AddNode(1, 0, 5);
  m.AddNode(1, 1, 5);
  m.AddElement({1, 2, 3});
  Use(m);
  // The box contour leaves the delete colour out; shading copies it unless its
  // colour type keeps the transparent colour out too.
  struct Case {
    CTqIMapOverlay::EShadingType shading;
    CTqImage::EDrawColorType shadingColours;
    COLORREF uncovered;
  } cases[] = {{CTqIMapOverlay::BoxContour, CTqImage::CopyColors, kCanvas},
               {CTqIMapOverlay::ShadedContour, CTqImage::CopyColors, kDelete},
               {CTqIMapOverlay::ShadedContour, CTqImage::CopyColorsWithTransparancy, kCanvas}};
  for (const Case& c : cases) {
    Clear();
    overlay.SetShadingType(c.shading);
    overlay.SetShadingColorType(c.shadingColours);
    overlay.Draw(&dc);
    EXPECT_EQ(At(0.8, 0.2), kClass[0]) << c.shading;
    EXPECT_EQ(At(0.2, 0.8), c.uncovered) << c.shading;
  }
}

TEST_F(MeshScene, ViewOutsideTheMeshOrBelowTwoPixelsDrawsNothing) {
  Use(Plane());
  chart.SetViewDirect(5, 5, 6, 6);
  overlay.Draw(&dc);
  chart.SetViewDirect(0, 0, 1, 1);
  tqmesh::LinearChart tiny(1.0 / 40, 1.0 / 40, 0, 1);  // the square on a single pixel
  overlay.SetParent(&tiny);
  tiny.SetViewDirect(0, 0, 1, 1);
  overlay.Draw(&dc);
  overlay.SetParent(&chart);
  for (int c = 0; c < 41; c += 4)
    for (int r = 0; r < 41; r += 4) EXPECT_EQ(dc.GetPixel(c, r), kCanvas) << c << ", " << r;
}

// The parallel element loops count the visible elements towards the chart's
// flush threshold once, after the threads are done.
TEST_F(MeshScene, VisibleElementsCountTowardsTheFlushThreshold) {
  Use(Plane());
  const int before = chart.GetFlushCount();
  overlay.DrawShadedContour(&dc);
  EXPECT_EQ(chart.GetFlushCount(), before + 2);
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.DrawBoxContour(&dc);
  EXPECT_EQ(chart.GetFlushCount(), before + 4);
}

TEST_F(MeshScene, PrinterScalingStretchesAReducedImage) {
  Use(Plane());
  overlay.SetPrinting(1, 3);
  overlay.Draw(&dc);
  EXPECT_EQ(At(0.1, 0.1), kClass[0]);
  EXPECT_EQ(At(0.9, 0.8), kClass[2]);
}

// Two meshes with different delete values, side by side: each leaves out only
// what its own delete value marks.
TEST_F(MeshScene, MeshesWithDifferentDeleteValuesDrawSideBySide) {
  const double before = CTqVertexElement::GetDeleteValue();
  CTqFemGridData other;
  MeshArrays left = tqmesh::TwoTriangles(5, 5, 5, -999);  // -999 is an ordinary value here
  Use(left);
  // The host's recipe for a mesh whose missing nodes hold -999: the shared
  // value is set before the nodes are handed in.
  CTqVertexElement::SetDeleteValue(-999.0);
  MeshArrays right = tqmesh::TwoTriangles(5, 5, 5, -999);
  for (double& x : right.x) x += 2;
  right.Build(other);
  CTqVertexElement::SetDeleteValue(before);
  RecordingOverlay second;
  second.SetParent(&chart);
  delete second.SwapCurrentPalette(tqmesh::ThreeClassPalette());
  second.EnableBorder(0);
  second.SetGridData(&other);
  tqmesh::LinearChart wide(40, 40, 0, 1);
  overlay.SetParent(&wide);
  second.SetParent(&wide);
  CTqImage image;
  ASSERT_TRUE(image.CreateNewBitmap(121, 41, 24, 0));
  CDC wideDc;
  ASSERT_TRUE(wideDc.CreateCompatibleDC(nullptr));
  CBitmap* old = wideDc.SelectObject(&image);
  CBrush grey;
  grey.CreateSolidBrush(kCanvas);
  const CRect all(0, 0, 121, 41);
  wideDc.FillRect(&all, &grey);
  wide.SetViewDirect(0, 0, 3, 1);
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  second.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.Draw(&wideDc);
  second.Draw(&wideDc);
  // Near (0, 1): the left mesh paints its value -999 (class 0), the right one nothing.
  EXPECT_EQ(wideDc.GetPixel(2, 2), kClass[0]);
  EXPECT_EQ(wideDc.GetPixel(82, 2), kCanvas);
  EXPECT_EQ(wideDc.GetPixel(118, 38), kClass[0]);
  wideDc.SelectObject(old);
  EXPECT_EQ(CTqVertexElement::GetDeleteValue(), before);
  overlay.SetParent(&chart);
  second.SetGridData(nullptr);
  second.SetParent(nullptr);
}

// Isolines of the plane z = x + 2 y on a mesh of unit squares, some split
// into triangles, over [0, 8] x [0, 6]: every segment lies on its level line
// and the segments of a level add up to the line's length inside the mesh.
TEST_F(MeshScene, IsolinesOfAPlaneLieOnTheAnalyticLines) {
  MeshArrays m = tqmesh::RandomMesh(
      8, 6, 3, [](double x, double y) { return x + 2 * y; }, 0.0);
  Use(m);
  tqmesh::LinearChart big(40, 40, 0, 6);  // quadrangles of 40 pixels are subdivided
  overlay.SetParent(&big);
  big.SetViewDirect(0, 0, 8, 6);
  auto* palette = new CTqPalette;
  palette->SetColorCount(4);
  const float levels[4] = {2.5f, 7.0f, 11.25f, 17.5f};
  for (int i = 0; i < 4; ++i) palette->GetValues()[i] = levels[i];
  palette->SetPaletteType(CTqPalette::LandWaterFixed);
  palette->SetLandValue(1000);
  palette->SetLandAbove(1);
  delete overlay.SwapCurrentPalette(palette);
  overlay.SetShadingType(CTqIMapOverlay::NoShading);
  overlay.EnableIsoline(1);
  overlay.EnableIsolineLabelDraw(0);
  overlay.Reset();
  overlay.Draw(&dc);
  std::map<int, double> lengths;
  for (const auto& s : overlay.extended) {
    const double z0 = s.x0 + 2 * s.y0, z1 = s.x1 + 2 * s.y1;
    int level = -1;
    for (int i = 0; i < 4; ++i)
      if (std::fabs(z0 - levels[i]) < 1e-5) level = i;
    ASSERT_GE(level, 0) << z0;
    EXPECT_NEAR(z1, levels[level], 1e-5);
    lengths[level] += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  }
  // The line x + 2 y = L inside [0, 8] x [0, 6].
  for (int i = 0; i < 4; ++i) {
    const double L = levels[i];
    const double xa = std::max(0.0, L - 12.0), xb = std::min(8.0, L);
    EXPECT_NEAR(lengths[i], (xb - xa) * std::sqrt(1.25), 1e-4) << L;
  }
  overlay.SetParent(&chart);
}

TEST_F(MeshScene, IsolinesLeaveOutDeleteValues) {
  // The upper triangle's corner (0, 1) is deleted: it is contoured as the
  // quadrangle that remains below the cut from (0, 0.5) to (0.5, 1).
  Use(tqmesh::TwoTriangles(5, 15, 25, 1e-35f));
  overlay.SetShadingType(CTqIMapOverlay::NoShading);
  overlay.EnableIsoline(1);
  overlay.EnableIsolineLabelDraw(0);
  overlay.Reset();
  overlay.Draw(&dc);
  bool upper = false;
  for (const auto& s : overlay.extended) {
    EXPECT_LE(s.y0, s.x0 + 0.5 + 1e-9);
    EXPECT_LE(s.y1, s.x1 + 0.5 + 1e-9);
    upper = upper || s.y0 > s.x0 + 1e-9 || s.y1 > s.x1 + 1e-9;
  }
  EXPECT_TRUE(upper);
  // With two deleted corners the upper triangle gives nothing.
  mesh.GetNodes(nullptr, nullptr)->data[2].z = 1e-35f;
  mesh.UpdateDerivedData(false);
  overlay.Reset();
  overlay.Draw(&dc);
  for (const auto& s : overlay.extended) {
    EXPECT_LE(s.y0, s.x0 + 1e-9);
    EXPECT_LE(s.y1, s.x1 + 1e-9);
  }
}

// The meshes' delete value.
const float kMissing = 1e-35f;

// One quadrangle over the unit square, corner values in ring order from (0, 0).
MeshArrays UnitQuadrangle(float z0, float z1, float z2, float z3) {
  MeshArrays m;
  m.AddNode(0, 0, z0);
  m.AddNode(1, 0, z1);
  m.AddNode(1, 1, z2);
  m.AddNode(0, 1, z3);
  m.AddElement({1, 2, 3, 4});
  return m;
}

// A quadrangle under ten pixels wide is contoured whole on its four corners:
// one straight segment from edge to edge per level, the chord of the
// bilinear line. Forty pixels wide it is cut into sub-quadrangles whose
// segment ends lie on the bilinear line. Only level 10 crosses. With a
// corner without a value it is cut into 6 x 6 parts however small, those
// reaching into that corner's cut-off left out, as the isoline overlay cuts
// it: on corners 16, 32, 16 the values outside the cut-off are 16 and more,
// so level 10 draws nothing, where taking the delete value (1e-35) as a
// value drew the chord x + y = 0.625 across the corner.
TEST_F(MeshScene, SmallQuadranglesAreContouredWhole) {
  struct Case {
    const char* label;
    float z0;
    double pixels;          // of the unit square
    double ax, ay, bx, by;  // the chord, for the small quadrangle
  } cases[] = {
      // z = 16 x y: the level line is x y = 10 / 16.
      {"bilinear, small", 0, 4, 1, 0.625, 0.625, 1},
      {"bilinear, large", 0, 40, 0, 0, 0, 0},
      {"deleted corner, small", kMissing, 4, 0, 0, 0, 0},
      {"deleted corner, large", kMissing, 40, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const bool deleted = c.z0 != 0;
    Use(deleted ? UnitQuadrangle(c.z0, 16, 32, 16) : UnitQuadrangle(0, 0, 16, 0));
    tqmesh::LinearChart scaled(c.pixels, c.pixels, 0, 1);
    scaled.SetViewDirect(0, 0, 1, 1);
    overlay.SetParent(&scaled);
    overlay.SetShadingType(CTqIMapOverlay::NoShading);
    overlay.EnableIsoline(1);
    overlay.EnableIsolineLabelDraw(0);
    overlay.Reset();
    overlay.Draw(&dc);
    overlay.SetParent(&chart);
    if (deleted) {
      // Levels 20 and 30 in parts, every end where the wet corners' surface
      // holds the level; level 10 nowhere.
      const CTqVertexElement* element = mesh.GetElements()->data[0];
      EXPECT_GT(overlay.extended.size(), 4u);
      for (const auto& s : overlay.extended)
        for (const auto& [x, y] : {std::pair{s.x0, s.y0}, std::pair{s.x1, s.y1}}) {
          const double v = element->GetValue(x, y);
          EXPECT_TRUE(std::fabs(v - 20) < 0.5 || std::fabs(v - 30) < 0.5) << x << ", " << y << ": " << v;
        }
      continue;
    }
    auto onLine = [](double x, double y) { return x * y - 0.625; };
    if (c.pixels < 10) {
      ASSERT_EQ(overlay.extended.size(), 1u);
      const auto& s = overlay.extended[0];
      const bool forward = std::fabs(s.x0 - c.ax) < 1e-6;
      EXPECT_NEAR(s.x0, forward ? c.ax : c.bx, 1e-6);
      EXPECT_NEAR(s.y0, forward ? c.ay : c.by, 1e-6);
      EXPECT_NEAR(s.x1, forward ? c.bx : c.ax, 1e-6);
      EXPECT_NEAR(s.y1, forward ? c.by : c.ay, 1e-6);
      continue;
    }
    EXPECT_GT(overlay.extended.size(), 2u);
    for (const auto& s : overlay.extended) {
      EXPECT_NEAR(onLine(s.x0, s.y0), 0, 1e-6) << s.x0 << ", " << s.y0;
      EXPECT_NEAR(onLine(s.x1, s.y1), 0, 1e-6) << s.x1 << ", " << s.y1;
    }
  }
}

// A triangle written with four corners is cut back from a corner without a
// value as the triangle it is, on the overlay's own drawing too: corners
// (0, 0) 0, (1, 0) 16 and (0, 1) without a value, one of them given twice
// (the same node, or a copy of its own at its point or one ulp off). The
// triangle keeps the half of its sides away from that corner, and level 10
// runs from (0.625, 0) to (0.3125, 0.5) on the cut; cut back as a
// quadrangle in parts, its line stopped a part short of the cut or ran
// elsewhere.
TEST_F(MeshScene, TrianglesWrittenWithFourCornersAreCutBackAsTriangles) {
  const tqmesh::STriangleCorner corners[3] = {{0, 0, 0.0f}, {1, 0, 16.0f}, {0, 1, kMissing}};
  for (const auto& w : tqmesh::TriangleWritings()) {
    SCOPED_TRACE(w.name);
    Use(tqmesh::WrittenTriangle(corners, w));
    DrawIsolinesAlone();
    ASSERT_FALSE(overlay.extended.empty());
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const auto& s : overlay.extended)
      for (const auto& [x, y] : {std::pair{s.x0, s.y0}, std::pair{s.x1, s.y1}}) {
        EXPECT_NEAR(x, 0.625 * (1 - y), 1e-6) << x << ", " << y;
        low = std::min(low, y);
        high = std::max(high, y);
      }
    EXPECT_NEAR(low, 0, 1e-6);
    EXPECT_NEAR(high, 0.5, 1e-6);
  }
}

// A quadrangle that names a node at two opposite corners (a, b, a, c)
// covers nothing and gives no line (its crossings pair up as points),
// however large on the device, where cut
// into parts it drew stubs of line from its sides inwards: beside it the
// triangle b, d, c alone gives level 10, from (1, 0.5) to (0.5, 1), on the
// overlay's own drawing and on the isoline overlay of a finite-volume mesh of
// the same node values drawn as finite elements, whose parts follow the
// device too.
TEST_F(MeshScene, AQuadrangleNamingANodeAtOppositeCornersGivesNoLine) {
  MeshArrays m;
  m.AddNode(0, 0, 0);
  m.AddNode(1, 0, 16);
  m.AddNode(0, 1, 16);
  m.AddNode(1, 1, 4);
  m.AddElement({1, 2, 1, 3});
  m.AddElement({2, 4, 3});
  auto onTheTriangle = [](double x, double y) { return std::fabs(x + y - 1.5) < 1e-6 && x >= 0.5 - 1e-6; };
  Use(m);
  DrawIsolinesAlone();
  ASSERT_FALSE(overlay.extended.empty());
  for (const auto& s : overlay.extended) {
    if (s.x0 == s.x1 && s.y0 == s.y1) continue;  // a point draws nothing
    EXPECT_PRED2(onTheTriangle, s.x0, s.y0);
    EXPECT_PRED2(onTheTriangle, s.x1, s.y1);
  }
  CTqFvolGridData cells;
  cells.CreateNodesAndElements(int(m.x.size()), int(m.nodesPerElement.size()), m.x.data(), m.y.data(),
                               m.z.data(), m.nodesPerElement.data(), m.connectivity.data());
  CTqFvolGridOverlay source;
  source.SetParent(&chart);
  source.SetGridData(&cells);
  source.SetSmoothEdge(0);
  std::unique_ptr<CTqIsolineOverlay> iso(source.CreateIsolineOverlay());
  const float level = 10;
  iso->CreateIsolines(CTqRectangle(-0.1, -0.1, 1.1, 1.1), &level, 1);
  iso->ConnectIsolines();
  ASSERT_EQ(iso->GetPolylineCount(0), 1);
  std::vector<CTqPoint> line(size_t(iso->GetPolylineVertexCount(iso->GetPolyline(0, 0))));
  iso->GetPolylineVertices(iso->GetPolyline(0, 0), line.data());
  for (const CTqPoint& p : line) EXPECT_PRED2(onTheTriangle, p.x, p.y);
  source.SetGridData(nullptr);
  source.SetParent(nullptr);
}

// The isoline overlay contours a quadrangle whole only when its values vary
// in one direction (equal, to a relative 1e-6, along one pair of opposite
// sides) and no corner is deleted: the level line is then one segment.
// Otherwise it is cut 6 x 6, so the level line, which here stays within one
// row of sub-quadrangles, is chained from six segments.
TEST_F(MeshScene, IsolineOverlayContoursOneDirectionQuadranglesWhole) {
  const float d = kMissing;
  struct Case {
    const char* label;
    float z[4];
    int vertices;
  } cases[] = {
      {"along y", {0, 0, 16, 16}, 2},
      {"along x", {0, 16, 16, 0}, 2},
      {"along y within 1e-6", {0, 0, 16, 16 * (1 + 5e-7f)}, 2},
      {"both directions", {0, 0, 16, 16.5f}, 7},
      {"a deleted corner", {d, 0, 16, 16}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Use(UnitQuadrangle(c.z[0], c.z[1], c.z[2], c.z[3]));
    std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
    ASSERT_NE(iso, nullptr);
    const float level = 10;
    iso->CreateIsolines(CTqRectangle(0, 0, 1, 1), &level, 1);
    iso->ConnectIsolines();
    ASSERT_EQ(iso->GetPolylineCount(0), 1);
    EXPECT_EQ(iso->GetPolylineVertexCount(iso->GetPolyline(0, 0)), c.vertices);
  }
}

// The segments of a level's polylines.
std::vector<RecordingOverlay::Segment> IsolineSegments(const CTqIsolineOverlay& iso, int level) {
  std::vector<RecordingOverlay::Segment> segments;
  for (int p = 0; p < iso.GetPolylineCount(level); ++p) {
    auto* line = iso.GetPolyline(level, p);
    std::vector<CTqPoint> v(size_t(iso.GetPolylineVertexCount(line)));
    iso.GetPolylineVertices(line, v.data());
    for (size_t k = 0; k + 1 < v.size(); ++k) segments.push_back({v[k].x, v[k].y, v[k + 1].x, v[k + 1].y});
  }
  return segments;
}

// The farthest any end of a segment of `from` lies from the segments of `to`.
double FarthestEnd(const std::vector<RecordingOverlay::Segment>& from,
                   const std::vector<RecordingOverlay::Segment>& to) {
  auto apart = [](double x, double y, const RecordingOverlay::Segment& s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(s.x0 + t * dx - x, s.y0 + t * dy - y);
  };
  double farthest = 0;
  for (const auto& s : from)
    for (const auto& [x, y] : {std::pair{s.x0, s.y0}, std::pair{s.x1, s.y1}}) {
      double nearest = HUGE_VAL;
      for (const auto& t : to) nearest = std::min(nearest, apart(x, y, t));
      farthest = std::max(farthest, nearest);
    }
  return farthest;
}

// 8 x 5 quadrangles of 10 m, node 20 (at (10, 20)) without a value, built as
// finite elements and as finite volumes on the same node values. The
// finite-volume isoline overlay drawn as finite elements cuts a quadrangle
// as the overlays' own drawing does, by its size on the device (a part per
// 5 pixels a way, at least 6 x 6 where a corner has no value), and gives
// their lines; the finite-element isoline overlay cuts 6 x 6 whatever the
// size. So the two give the same lines where the quadrangles span 30
// pixels, and at 100 pixels the finite-volume lines reach nearer the node
// without a value, up to 0.46 to 1.0 m from the finite-element ones.
TEST_F(MeshScene, FiniteVolumeIsolinesCutRoundADryNodeAsTheDeviceSplitsTheQuadrangle) {
  MeshArrays m;
  for (int k = 0; k <= 5; ++k)
    for (int j = 0; j <= 8; ++j) {
      const double x = 10.0 * j, y = 10.0 * k;
      m.AddNode(x, y,
                float(0.004 * ((x - 45) * (x - 45) + (y - 25) * (y - 25)) + 0.02 * x * std::sin(y / 9)));
    }
  for (int k = 0; k < 5; ++k)
    for (int j = 0; j < 8; ++j) {
      const int a = k * 9 + j + 1;
      m.AddElement({a, a + 1, a + 10, a + 9});
    }
  m.z[19] = kMissing;
  CTqFvolGridData cells;
  cells.CreateNodesAndElements(int(m.x.size()), int(m.nodesPerElement.size()), m.x.data(), m.y.data(),
                               m.z.data(), m.nodesPerElement.data(), m.connectivity.data());
  Use(m);
  const std::vector<float> levels = {4, 6, 8};
  overlay.SetShadingType(CTqIMapOverlay::NoShading);
  overlay.EnableIsoline(1);
  overlay.EnableIsolineLabelDraw(0);
  const CTqRectangle area(0, 0, 80, 50);
  for (const double pixels : {30.0, 100.0}) {  // of a quadrangle's side
    SCOPED_TRACE(testing::Message() << pixels << " pixels");
    tqmesh::LinearChart device(pixels / 10, pixels / 10, 0, 50);
    device.SetViewDirect(area.x0, area.y0, area.x1, area.y1);
    overlay.SetParent(&device);
    CTqFvolGridOverlay source;
    source.SetParent(&device);
    source.SetGridData(&cells);
    source.SetSmoothEdge(0);
    std::unique_ptr<CTqIsolineOverlay> fvol(source.CreateIsolineOverlay()),
        fem(overlay.CreateIsolineOverlay());
    fvol->CreateIsolines(area, levels);
    fvol->ConnectIsolines();
    fem->CreateIsolines(area, levels);
    fem->ConnectIsolines();
    for (int l = 0; l < int(levels.size()); ++l) {
      SCOPED_TRACE(testing::Message() << "level " << levels[size_t(l)]);
      overlay.Reset();
      auto* one = new CTqPalette;
      one->SetColorCount(1);
      one->GetValues()[0] = levels[size_t(l)];
      one->SetPaletteType(CTqPalette::LandWaterFixed);
      one->SetLandValue(1000);
      one->SetLandAbove(1);
      delete overlay.SwapCurrentPalette(one);
      overlay.Draw(&dc);
      const auto cut = IsolineSegments(*fvol, l), sixths = IsolineSegments(*fem, l);
      ASSERT_FALSE(cut.empty());
      EXPECT_LT(FarthestEnd(cut, overlay.extended), 1e-9);
      EXPECT_LT(FarthestEnd(overlay.extended, cut), 1e-9);
      const double apart = std::max(FarthestEnd(cut, sixths), FarthestEnd(sixths, cut));
      if (pixels <= 30)
        EXPECT_LT(apart, 1e-9);
      else
        EXPECT_GT(apart, 0.25);
    }
    source.SetGridData(nullptr);
    source.SetParent(nullptr);
    overlay.SetParent(&chart);
  }
}

TEST_F(MeshScene, LabelsSkipDryElementsAndThinOut) {
  Use(tqmesh::RandomMesh(
      8, 6, 5, [](double x, double y) { return 3 * x + 2 * y; }, 0.2));
  std::list<CTqIsolineLabel*> labels = LabelsOver(8, 6, 4, 3);
  EXPECT_FALSE(labels.empty());
  EXPECT_LE(labels.size(), 20u);  // at most one per slot of the 5 x 4 grid
  for (CTqIsolineLabel* label : labels) delete label;
  overlay.dry = [](CTqVertexElement*) { return true; };
  EXPECT_TRUE(LabelsOver(8, 6, 4, 3).empty());
  overlay.dry = nullptr;
}

// A sea bed that rises to the north with two hills: level 10 runs straight across at y = 5 and
// rings each hill, level 20 rings each hilltop; five pieces of line in all. Every piece gets a
// label, and two labels of one level keep three and a half label diagonals apart: a reader finds
// each ring's level, and no row of equal numbers along the straight line. Small slots offer the
// straight line a slot every unit; large ones, two slots wide on its 16 units, let it repeat its
// label once at the most, as one piece of line.
TEST_F(MeshScene, LabelsGoToEveryPieceAndKeepApart) {
  const double hills[2][2] = {{4.0, 1.5}, {12.0, 1.5}};
  // Nodes every half unit over 16 x 6 units.
  MeshArrays m = tqmesh::RandomMesh(
      32, 12, 7,
      [&](double j, double k) {
        const double x = j / 2.0, y = k / 2.0;
        double z = 2.0 * y;
        for (const auto& h : hills)
          z += 24.0 * std::exp(-((x - h[0]) * (x - h[0]) + (y - h[1]) * (y - h[1])));
        return z;
      },
      0.2);
  for (size_t i = 0; i < m.x.size(); ++i) m.x[i] /= 2.0, m.y[i] /= 2.0;
  Use(std::move(m));
  const struct {
    int slotsX, slotsY;
    int onLine;  // labels on the straight line at the most
  } cases[] = {{15, 5, 16}, {3, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.slotsX + 1) + " x " + std::to_string(c.slotsY + 1) + " slots");
    const std::list<CTqIsolineLabel*> labels = LabelsOver(16, 6, c.slotsX, c.slotsY);
    // The pieces: which label lies on which, by its anchor.
    int onPiece[5] = {};  // the straight line, the two level-10 rings, the two level-20 rings
    for (const CTqIsolineLabel* label : labels) {
      if (label->m_levelIndex == 0 && std::fabs(label->m_y - 5.0) < 0.3) ++onPiece[0];
      for (int h = 0; h < 2; ++h) {
        const double r = std::hypot(label->m_x - hills[h][0], label->m_y - hills[h][1]);
        if (label->m_levelIndex == 0 && r < 2.0) ++onPiece[1 + h];
        if (label->m_levelIndex == 1 && r < 1.0) ++onPiece[3 + h];
      }
    }
    for (int piece = 0; piece < 5; ++piece)
      EXPECT_GE(onPiece[piece], 1) << "piece " << piece << " has no label";
    EXPECT_LE(onPiece[0], c.onLine);
    for (const CTqIsolineLabel* a : labels) {
      const CTqTriNode* n = a->m_nodes;
      const double diagonal =
          40.0 * std::hypot(n[CTqIsolineLabel::FrontTop].x - n[CTqIsolineLabel::BackBottom].x,
                            n[CTqIsolineLabel::FrontTop].y - n[CTqIsolineLabel::BackBottom].y);
      ASSERT_GT(diagonal, 4.0);
      for (const CTqIsolineLabel* b : labels) {
        if (a == b || a->m_levelIndex != b->m_levelIndex) continue;
        EXPECT_GE(40.0 * std::hypot(a->m_x - b->m_x, a->m_y - b->m_y), 3.5 * diagonal)
            << "two labels " << a->m_text << " at (" << a->m_x << ", " << a->m_y << ") and (" << b->m_x
            << ", " << b->m_y << ")";
      }
    }
    for (CTqIsolineLabel* label : labels) delete label;
  }
}

// A valley down the middle of a strip 16 units wide and 5 high, in the lower half of a view 12
// high: level 10 runs straight down both sides, two units off the middle, and level 20 six units
// off. Four slots across and two up put each line wholly in one slot of the lower row, the two
// level-10 lines in neighbouring slots but far more than four label diagonals apart: each line is
// a piece of its own and gets its label, though the same text stands in the slot beside it.
TEST_F(MeshScene, LabelsGoToParallelPiecesInNeighbouringSlots) {
  // Nodes every half unit.
  MeshArrays m = tqmesh::RandomMesh(
      32, 10, 11, [](double j, double) { return 5.0 + 2.5 * std::fabs(j / 2.0 - 8.0); }, 0.2);
  for (size_t i = 0; i < m.x.size(); ++i) m.x[i] /= 2.0, m.y[i] = m.y[i] / 2.0 + 0.5;
  Use(std::move(m));
  const std::list<CTqIsolineLabel*> labels = LabelsOver(16, 12, 3, 1);
  const struct {
    int level;
    double x;
  } lines[] = {{1, 2.0}, {0, 6.0}, {0, 10.0}, {1, 14.0}};
  for (const auto& line : lines) {
    const auto on = std::count_if(labels.begin(), labels.end(), [&](const CTqIsolineLabel* label) {
      return label->m_levelIndex == line.level && std::fabs(label->m_x - line.x) < 0.5;
    });
    EXPECT_EQ(on, 1) << "the line of level " << line.level << " at x = " << line.x;
  }
  for (CTqIsolineLabel* label : labels) delete label;
}

TEST_F(MeshScene, DrawingRoad) {
  Use(Plane());
  struct Case {
    const char* name;
    CTqIMapOverlay::EShadingType shading;
    int dividers, nodeValues, nodeNumbers, isolines, meshLines, border;
    const char* calls;
  } cases[] = {
      {"shaded", CTqIMapOverlay::ShadedContour, 1, 0, 0, 0, 0, 0, "shaded "},
      {"box with dividers", CTqIMapOverlay::BoxContour, 1, 0, 0, 0, 0, 0, "box divider "},
      {"transparent box", CTqIMapOverlay::BoxContourTransparent, 0, 0, 0, 0, 0, 0, "transparent "},
      {"no shading", CTqIMapOverlay::NoShading, 1, 0, 0, 1, 1, 1, "isolines mesh border "},
      {"shading with land draws none", CTqIMapOverlay::ShadedContourWithLand, 1, 0, 0, 0, 0, 1, "border "},
      {"node values instead of shading", CTqIMapOverlay::ShadedContour, 0, 1, 0, 0, 0, 0, "nodes "},
      {"node numbers", CTqIMapOverlay::BoxContour, 0, 0, 1, 0, 0, 0, "box nodes "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    overlay.SetShadingType(c.shading);
    overlay.EnableBoxContourDivider(c.dividers);
    overlay.EnableDrawNodeValues(c.nodeValues);
    overlay.EnableDrawNodeNumbers(c.nodeNumbers);
    overlay.EnableIsoline(c.isolines);
    overlay.EnableElementMesh(c.meshLines);
    overlay.EnableBorder(c.border);
    overlay.Reset();
    overlay.Draw(&dc);
    EXPECT_EQ(overlay.calls, c.calls);
  }
}

TEST_F(MeshScene, DividersOutlineClassChanges) {
  // Three triangles: two of class 1 sharing the diagonal, one of class 2 to the right.
  MeshArrays m;
  m.AddNode(0, 0, 15);
  m.AddNode(0.5, 0, 15);
  m.AddNode(0.5, 1, 15);
  m.AddNode(0, 1, 15);
  m.AddNode(1, 0, 55);
  m.AddElement({1, 2, 3});
  m.AddElement({1, 3, 4});
  m.AddElement({2, 5, 3});
  Use(m);
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.EnableBoxContourDivider(1);
  overlay.Reset();
  overlay.DrawBoxContourDivider(&dc);
  auto has = [&](double x0, double y0, double x1, double y1) {
    for (const auto& s : overlay.extended)
      if ((s.x0 == x0 && s.y0 == y0 && s.x1 == x1 && s.y1 == y1) ||
          (s.x0 == x1 && s.y0 == y1 && s.x1 == x0 && s.y1 == y0))
        return true;
    return false;
  };
  EXPECT_FALSE(has(0, 0, 0.5, 1));         // inside one class
  EXPECT_TRUE(has(0.5, 0, 0.5, 1));        // between classes 1 and 2
  EXPECT_TRUE(has(0, 0, 0.5, 0));          // the boundary
  EXPECT_EQ(overlay.extended.size(), 6u);  // five outer edges and the class change
  overlay.SetColoringType(CTqIMapOverlay::ContinuousColoring);
  overlay.Reset();
  overlay.DrawBoxContourDivider(&dc);
  EXPECT_TRUE(overlay.extended.empty());
}

TEST_F(MeshScene, MeshLinesThinOutAboveTheThreshold) {
  Use(tqmesh::RandomMesh(
      10, 10, 9, [](double, double) { return 1.0; }, 0.0));
  tqmesh::LinearChart big(4, 4, 0, 10);
  overlay.SetParent(&big);
  big.SetViewDirect(0, 0, 10, 10);
  CTqRectangle view(0, 0, 10, 10);
  const uint32_t edges = overlay._CountSegments(view, mesh.GetElements());
  struct Case {
    uint32_t threshold;
    double low, high;  // drawn edges as a share of the visible ones
  } cases[] = {{0, 1, 1}, {edges, 1, 1}, {edges - 1, 0.9, 1}, {edges / 2, 0.4, 0.6}, {edges / 4, 0.2, 0.3}};
  for (const Case& c : cases) {
    overlay.SetVisibleSegmentsThreshold(c.threshold);
    overlay.Reset();
    overlay.DrawMesh(&dc);
    const double share = static_cast<double>(overlay.lines.size()) / edges;
    EXPECT_GE(share, c.low) << c.threshold;
    EXPECT_LE(share, c.high) << c.threshold;
  }
  overlay.SetParent(&chart);
}

TEST_F(MeshScene, ElementNumbersOnlyWhereTheyFit) {
  Use(Plane());
  overlay.EnableDrawElementNumbers(1);
  overlay.DrawMesh(&dc);
  EXPECT_EQ(overlay.texts, (std::vector<std::string>{"1", "2"}));
  tqmesh::LinearChart tiny(4, 4, 0, 1);  // the square on 4 x 4 pixels: no text fits
  overlay.SetParent(&tiny);
  tiny.SetViewDirect(0, 0, 1, 1);
  overlay.Reset();
  overlay.DrawMesh(&dc);
  EXPECT_TRUE(overlay.texts.empty());
  overlay.SetParent(&chart);
}

TEST_F(MeshScene, BorderAndNodes) {
  Use(tqmesh::TwoTriangles(0, 15, 25, 5));
  overlay.DrawBorder(&dc);
  EXPECT_EQ(overlay.extended.size(), 4u);
  // Node values without numbers: the node of value 0 gets no circle.
  overlay.EnableDrawNodeValues(1);
  overlay.DrawNodes(&dc);
  EXPECT_EQ(overlay.points.size(), 3u);
  EXPECT_TRUE(overlay.texts.empty());
  overlay.Reset();
  overlay.EnableDrawNodeNumbers(1);
  overlay.DrawNodes(&dc);
  EXPECT_EQ(overlay.points.size(), 4u);
  EXPECT_EQ(overlay.texts, (std::vector<std::string>{"  1", "  2", "  3", "  4"}));
}

TEST_F(MeshScene, FindElementAgreesWithTestingEveryElement) {
  Use(tqmesh::RandomMesh(30, 20, 13, [](double x, double) { return x; }));
  tqmesh::LinearChart big(10, 10, 0, 20);
  overlay.SetParent(&big);
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  for (double x = -0.5; x <= 30.5; x += 0.37) {
    for (double y = -0.5; y <= 20.5; y += 0.41) {
      CTqVertexElement* expected = nullptr;
      for (int i = 0; i < elements->size && !expected; ++i)
        if ((*elements)[i]->IsInside(x, y)) expected = (*elements)[i];
      ASSERT_EQ(overlay.FindElement(x, y), expected) << x << ", " << y;
    }
  }
  // Through a device pixel: pixel (15, 185) shows world (1.5, 1.5).
  EXPECT_EQ(overlay.FindElement(CPoint(15, 185)), overlay.FindElement(1.5, 1.5));
  EXPECT_NE(overlay.FindElement(1.5, 1.5), nullptr);
  overlay.SetParent(&chart);
}

TEST_F(MeshScene, DataBindingAndNodeIterator) {
  Use(Plane());
  EXPECT_EQ(overlay.GetOverlayType(), CString("Finite Element Grid Overlay"));
  EXPECT_EQ(overlay.GetZMin(), 5.0);
  EXPECT_EQ(overlay.GetZMax(), 25.0);
  CTqNodeIterator* it = overlay.CreateNodeIterator();
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->FirstNodeIndex(), 0);
  EXPECT_EQ(it->LastNodeIndex(), 3);
  EXPECT_EQ(it->GetNode(2)->z, 25.0);
  overlay.DestroyNodeIterator(it);
  EXPECT_EQ(overlay.SetGridData(nullptr), &mesh);
  EXPECT_EQ(overlay.IsDataValid(), 0);
  EXPECT_EQ(overlay.FindElement(0.5, 0.2), nullptr);
  it = overlay.CreateNodeIterator();
  EXPECT_EQ(it->FirstNodeIndex(), -1);
  EXPECT_EQ(it->GetNode(0), nullptr);
  overlay.DestroyNodeIterator(it);
  CTqFemGridOverlay fresh;
  EXPECT_EQ(fresh.GetShadingType(), CTqIMapOverlay::ShadedContour);
  EXPECT_EQ(fresh.GetVisibleSegmentsThreshold(), 500000u);
  EXPECT_EQ(fresh.CreateIsolineOverlay(), nullptr);
}

}  // namespace
