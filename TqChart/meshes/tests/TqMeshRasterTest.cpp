// The raster paintings of mesh and finite-volume overlays against the rule
// they keep, applied pixel by pixel: each element's index table, every pixel
// whose sample point lies inside the element, or on a side the element holds
// (the side's upper or left one), coloured by the element, a later element
// over an earlier one where both claim a pixel; a pixel on a side that its
// element leaves and that nothing painted then takes that element's colour
// (the least where several leave it).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/mapbase/TqColorBlend.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqElementSpans.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqMeshChart.h"
#include "TqMeshFixtures.h"
#include "platform/gdi/DC.h"

using tqmesh::kCanvas;
using tqmesh::MeshArrays;

namespace {

// The overlays with their dry rule in reach.
template <class Base>
class Open : public Base {
 public:
  int Dry(CTqVertexElement* e) { return this->IsDry(e); }
  int Colors() const { return this->m_nColors; }
};

// Twelve classes of distinct colours, up to 1, 2, ... 12.
CTqPalette* TwelveClasses() {
  auto* p = new CTqPalette;
  p->SetColorCount(12);
  for (int i = 0; i < 12; ++i) {
    (*p)[i] = RGB(20 * i, 255 - 20 * i, (97 * i) % 256);
    p->GetValues()[i] = float(i + 1);
  }
  p->SetPaletteType(CTqPalette::LandWaterFixed);
  p->SetLandValue(1000);
  p->SetLandAbove(1);
  p->SetDeleteColor(tqmesh::kDelete);
  return p;
}

enum Kind { BoxDiscrete, BoxContinuous, ShadedDiscrete, ShadedContinuous, CellMode };

struct Raster {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
};

// Draws a mesh over [0, w] x [0, h] at scale pixels per unit: the image has
// w scale + 1 columns and h scale + 1 rows, and pixel (c, r) samples the world
// point (c / scale, h - r / scale); all moved by (x0, y0).
template <class Overlay>
Raster Draw(Overlay& overlay, double w, double h, int scale, Kind kind, double x0 = 0, double y0 = 0) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  tqmesh::LinearChart chart(scale, scale, x0, y0 + h);
  chart.SetViewDirect(x0, y0, x0 + w, y0 + h);
  overlay.SetParent(&chart);
  delete overlay.SwapCurrentPalette(TwelveClasses());
  overlay.EnableBorder(0);
  overlay.EnableIsoline(0);
  overlay.SetShadingColorType(CTqImage::CopyColorsWithTransparancy);
  overlay.SetShadingType(kind == BoxDiscrete || kind == BoxContinuous ? CTqIMapOverlay::BoxContour
                                                                      : CTqIMapOverlay::ShadedContour);
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourRasterized);
  overlay.SetColoringType(kind == BoxContinuous || kind == ShadedContinuous
                              ? CTqIMapOverlay::ContinuousColoring
                              : CTqIMapOverlay::DiscreteColoring);
  Raster out;
  out.width = int(w * scale) + 1;
  out.height = int(h * scale) + 1;
  CTqImage canvas;
  EXPECT_TRUE(canvas.CreateNewBitmap(out.width, out.height, 24, 0));
  CDC dc;
  EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap* old = dc.SelectObject(&canvas);
  const CRect all(0, 0, out.width, out.height);
  CBrush grey;
  grey.CreateSolidBrush(kCanvas);
  dc.FillRect(&all, &grey);
  overlay.Draw(&dc);
  for (int r = 0; r < out.height; ++r)
    for (int c = 0; c < out.width; ++c) out.pixels.push_back(dc.GetPixel(c, r));
  dc.SelectObject(old);
  overlay.SetParent(nullptr);
  return out;
}

// Where sample point (x, y) lies for element e: 0 outside, 1 inside or on a
// side the element holds, 2 on a side it leaves to the element across. A
// side is taken from its lower end (by x, then y) and held by the element
// on its positive side; an element of a class of its own holds what its
// IsInside gives.
int Place(const CTqVertexElement& e, double x, double y) {
  if (!CTqElementSpans::Base(e)) return e.IsInside(x, y) ? 1 : 0;
  if (!e.IsInsideTranscribedBox(x, y)) return 0;
  const int n = e.VertexCount();
  bool left = false;
  for (int k = 0; k < n; ++k) {
    const CTqTriNode* a = &e.Vertex(k);
    const CTqTriNode* b = &e.Vertex((k + 1) % n);
    if (b->x < a->x || (b->x == a->x && b->y < a->y)) std::swap(a, b);
    auto product = [&](double px, double py) {
      return (b->x - a->x) * (py - a->y) - (b->y - a->y) * (px - a->x);
    };
    double inside = 0;
    for (int j = 2; j < n; ++j) inside += product(e.Vertex((k + j) % n).x, e.Vertex((k + j) % n).y);
    const double at = inside < 0 ? -product(x, y) : product(x, y);
    if (!(at >= 0)) return 0;
    left = left || (at == 0 && inside < 0);
  }
  return left ? 2 : 1;
}

// The order of colours among ties: as the painter packs them (blue lowest).
uint32_t Packed(COLORREF c) {
  return GetBValue(c) | uint32_t(GetGValue(c)) << 8 | uint32_t(GetRValue(c)) << 16;
}

// The same picture by the per-pixel rule, for an overlay that Draw has set up.
template <class Overlay>
Raster Expected(Overlay& overlay, CTqFemGridData& mesh, double w, double h, int scale, Kind kind,
                bool dryRule) {
  Raster out;
  out.width = int(w * scale) + 1;
  out.height = int(h * scale) + 1;
  out.pixels.assign(size_t(out.width) * out.height, kCanvas);
  const CTqElementDeleteValueScope scope(mesh.GetElementDeleteValue());
  const double d = CTqVertexElement::GetDeleteValue();
  const int n = overlay.Colors();
  std::vector<unsigned char> red, green, blue;
  for (int i = 0; i < n + 2; ++i) {
    red.push_back(GetRValue(overlay.GetColor(i)));
    green.push_back(GetGValue(overlay.GetColor(i)));
    blue.push_back(GetBValue(overlay.GetColor(i)));
  }
  const bool box = kind == BoxDiscrete || kind == BoxContinuous;
  const bool continuous = kind == BoxContinuous || kind == ShadedContinuous;
  auto colour = [&](double v) -> COLORREF {
    if (v == d) return kCanvas;  // the delete colour is the image's transparent colour
    if (!continuous) return overlay.GetColor(std::clamp(overlay.GetColorIndex(float(v)), 0, n + 1));
    unsigned char bgr[3];
    if (!TqBlendColorForValue(overlay, float(v), blue, green, red, bgr)) return kCanvas;
    return RGB(bgr[2], bgr[1], bgr[0]);
  };
  const CTqRectangle view(0, 0, w, h);
  // The least colour of the elements that left each pixel as a tie.
  std::vector<COLORREF> ties(out.pixels.size(), kCanvas);
  // The pixels of a shape, in one colour or by its value at each pixel.
  auto paint = [&](const CTqVertexElement& e, bool whole, COLORREF fixed) {
    CTqVertexElement::SRect range{};
    std::vector<double> xs, ys;
    if (!e.IsVisible(view) || !e.CalculateIndexTable(view, out.width, out.height, range, xs, ys)) return;
    for (size_t iy = 0; iy < ys.size(); ++iy) {
      const int row = range.bottom - int(iy);
      for (size_t ix = 0; ix < xs.size(); ++ix) {
        const int column = range.left + int(ix);
        const double x = xs[ix], y = ys[iy];
        if (y < 0 || y > h || x < 0 || x > w || row < 0 || row >= out.height || column < 0 ||
            column >= out.width)
          continue;
        const int place = Place(e, x, y);
        if (!place) continue;
        const size_t at = size_t(row) * out.width + column;
        const COLORREF c = whole ? fixed : colour(box ? e.GetBoxValue(x, y) : e.GetValue(x, y));
        if (place == 1)
          out.pixels[at] = c;
        else if (c != kCanvas && (ties[at] == kCanvas || Packed(c) < Packed(ties[at])))
          ties[at] = c;
      }
    }
  };
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  for (int i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = elements->data[i];
    int index = 0;
    if (dryRule && overlay.Dry(e)) {
      paint(*e, true, kCanvas);
    } else if (kind == CellMode) {
      CTqTriNode** raw = e->GetRawData();
      const int m = e->GetNoVertices();
      for (int k = 0; k < m; ++k) {
        CTqTriNode corners[3] = {*raw[k], *raw[(k + 1) % m], *e->GetMassCenter()};
        CTqTriangle t(&corners[0], &corners[1], &corners[2]);
        const bool solid = overlay.IsSolidColor(&t, index);
        paint(t, solid, solid ? overlay.GetColor(index) : 0);
      }
    } else if (box && e->GetNoDeleteValues() == 0) {
      paint(*e, true, colour(float(e->GetMassCenter()->z)));
    } else if (kind == ShadedDiscrete && overlay.IsSolidColor(e, index)) {
      paint(*e, true, overlay.GetColor(index));
    } else {
      paint(*e, false, 0);
    }
  }
  for (size_t at = 0; at < out.pixels.size(); ++at)
    if (out.pixels[at] == kCanvas) out.pixels[at] = ties[at];
  return out;
}

// The first pixel where two rasters differ and how many do, or "" when none does.
std::string Difference(const Raster& a, const Raster& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  std::string first;
  size_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i] && count++ == 0)
      first = "pixel (" + std::to_string(i % a.width) + ", " + std::to_string(i / a.width) +
              "): " + std::to_string(a.pixels[i]) + " instead of " + std::to_string(b.pixels[i]);
  return count ? first + ", " + std::to_string(count) + " pixels differ" : "";
}

// Value x + y / 2 over a mesh of w x h unit cells.
double Slope(double x, double y) { return x + y / 2; }

struct MeshCase {
  const char* name;
  MeshArrays (*make)();
  double w, h;
  int scale;
};

// (0, 0)-(2, 1) as four triangles around (1, 0.5) and a clockwise quadrangle at the right.
MeshArrays Fan() {
  MeshArrays m;
  m.AddNode(0, 0, 1);
  m.AddNode(2, 0, 5);
  m.AddNode(2, 1, 9);
  m.AddNode(0, 1, 3);
  m.AddNode(1, 0.5, 4.5f);
  m.AddNode(3, 0, 7);
  m.AddNode(3, 1, 11);
  m.AddElement({1, 2, 5});
  m.AddElement({2, 3, 5});
  m.AddElement({3, 4, 5});
  m.AddElement({4, 1, 5});
  m.AddElement({2, 3, 7, 6});  // clockwise
  return m;
}

// A unit grid of quadrangles, every other one clockwise, with the delete value on two nodes.
MeshArrays Quads() {
  MeshArrays m;
  for (int k = 0; k <= 4; ++k)
    for (int j = 0; j <= 5; ++j) m.AddNode(j, k, float(Slope(j, k)));
  m.z[8] = m.z[20] = -1e-35f;
  auto node = [](int j, int k) { return k * 6 + j + 1; };
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 5; ++j) {
      const int a = node(j, k), b = node(j + 1, k), c = node(j + 1, k + 1), d = node(j, k + 1);
      if ((j + k) % 2)
        m.AddElement({a, d, c, b});
      else
        m.AddElement({a, b, c, d});
    }
  return m;
}

MeshArrays Jittered() { return tqmesh::RandomMesh(7, 5, 3, Slope); }

MeshArrays JitteredWithGaps() {
  MeshArrays m = tqmesh::RandomMesh(6, 4, 8, Slope);
  for (size_t i = 0; i < m.z.size(); i += 5) m.z[i] = -1e-35f;
  return m;
}

// Large enough to be shared among threads.
MeshArrays Large() {
  return tqmesh::RandomMesh(130, 120, 5, [](double x, double y) { return x / 11 + y / 13; });
}

// Large with a second, coarser layer over part of it, later in the array:
// wherever the layers overlap the second one's colours show, whichever
// thread paints first.
MeshArrays Layered() {
  MeshArrays m = Large();
  const MeshArrays top = tqmesh::RandomMesh(40, 30, 9, [](double x, double y) { return 12 - x / 7 - y / 5; });
  const int offset = int(m.x.size());
  for (size_t i = 0; i < top.x.size(); ++i) m.AddNode(top.x[i] * 2 + 20, top.y[i] * 2 + 25, top.z[i]);
  for (int c : top.connectivity) m.connectivity.push_back(c + offset);
  m.nodesPerElement.insert(m.nodesPerElement.end(), top.nodesPerElement.begin(), top.nodesPerElement.end());
  return m;
}

const MeshCase kMeshes[] = {
    // Pixel centres at quarter units: many lie exactly on edges shared by two elements.
    {"fan", Fan, 3, 1, 8},
    {"quadrangles with delete values", Quads, 5, 4, 4},
    {"jittered triangles and quadrangles", Jittered, 7, 5, 9},
    {"jittered with delete values", JitteredWithGaps, 6, 4, 7},
    {"large", Large, 130, 120, 2},
    {"two layers", Layered, 130, 120, 2},
};

TEST(TqMeshRaster, ElementPaintingsKeepThePixelRuleOnAnyNumberOfThreads) {
  const int threads = omp_get_max_threads();
  for (const MeshCase& c : kMeshes) {
    MeshArrays arrays = c.make();
    CTqFemGridData mesh;
    arrays.Build(mesh);
    for (Kind kind : {BoxDiscrete, BoxContinuous, ShadedDiscrete, ShadedContinuous}) {
      Open<CTqFemGridOverlay> overlay;
      overlay.SetGridData(&mesh);
      for (int t : {1, 4}) {
        omp_set_num_threads(t);
        TqForceThreadsForTesting(t);
        const Raster drawn = Draw(overlay, c.w, c.h, c.scale, kind);
        EXPECT_EQ(Difference(drawn, Expected(overlay, mesh, c.w, c.h, c.scale, kind, false)), "")
            << c.name << ", kind " << kind << ", " << t << " threads";
      }
      overlay.SetGridData(nullptr);
    }
  }
  omp_set_num_threads(threads);
  TqForceThreadsForTesting(0);
}

// A triangle class of its own that claims no pixels.
class Hollow : public CTqTriangle {
 public:
  using CTqTriangle::CTqTriangle;
  bool IsInside(double, double) const override { return false; }
};

CTqTriNode* Node(CTqFemGridData& mesh, int i) { return &mesh.GetNodes(nullptr, nullptr)->data[i]; }

// Puts element e in place i of the mesh's array (the new object made before
// the old one goes, so that it cannot take the old one's address).
void Replace(CTqFemGridData& mesh, int i, CTqVertexElement* e) {
  CTqVertexElement*& place = mesh.GetElements()->data[i];
  delete std::exchange(place, e);
}

// Painting follows the element objects as they are now, whatever the mesh
// derived from them earlier: each case changes the elements or their nodes
// so that anything kept from before would paint other pixels.
TEST(TqMeshRaster, PaintingsFollowTheElementObjectsAsTheyAreNow) {
  const int threads = omp_get_max_threads();
  using Kept = std::unique_ptr<CTqArray1D<CTqTriNode>>;
  struct Case {
    const char* name;
    void (*change)(CTqFemGridData& mesh, Kept& kept);
  };
  const Case cases[] = {
      {"an element replaced in its array, derived data not renewed",
       [](CTqFemGridData& mesh, Kept&) {
         Replace(mesh, 3, new CTqTriangle(Node(mesh, 0), Node(mesh, 9), Node(mesh, 20)));
       }},
      {"an element of a class of its own",
       [](CTqFemGridData& mesh, Kept&) {
         Replace(mesh, 5, new Hollow(Node(mesh, 1), Node(mesh, 11), Node(mesh, 19)));
         mesh.UpdateDerivedData(true);
       }},
      {"nodes swapped for mirrored copies, the elements on the old ones",
       [](CTqFemGridData& mesh, Kept& kept) {
         const CTqArray1D<CTqTriNode>* old = mesh.GetNodes(nullptr, nullptr);
         auto* mirrored = new CTqArray1D<CTqTriNode>;
         mirrored->Create(old->count, 0);
         for (int i = 0; i < old->count; ++i) {
           mirrored->data[i] = old->data[i];
           mirrored->data[i].x = 6 - old->data[i].x;
         }
         kept.reset(mesh.SwapNodes(mirrored));
       }},
  };
  for (const Case& c : cases) {
    MeshArrays arrays = tqmesh::RandomMesh(6, 4, 8, Slope);
    CTqFemGridData mesh;
    arrays.Build(mesh);
    Kept kept;
    c.change(mesh, kept);
    for (Kind kind : {BoxDiscrete, ShadedDiscrete}) {
      Open<CTqFemGridOverlay> overlay;
      overlay.SetGridData(&mesh);
      for (int t : {1, 4}) {
        omp_set_num_threads(t);
        TqForceThreadsForTesting(t);
        const Raster drawn = Draw(overlay, 6, 4, 7, kind);
        EXPECT_EQ(Difference(drawn, Expected(overlay, mesh, 6, 4, 7, kind, false)), "")
            << c.name << ", kind " << kind << ", " << t << " threads";
      }
      overlay.SetGridData(nullptr);
    }
  }
  omp_set_num_threads(threads);
  TqForceThreadsForTesting(0);
}

// Finite volumes: cells of a grid, some dry, drawn in cell mode (side
// triangles), as finite elements and as boxes.
TEST(TqMeshRaster, FiniteVolumePaintingsKeepThePixelRule) {
  const int threads = omp_get_max_threads();
  struct Case {
    const char* name;
    int nx, ny, scale;
  };
  for (const Case& c : {Case{"small", 6, 4, 6}, Case{"large", 150, 140, 2}}) {
    std::vector<double> x, y;
    for (int k = 0; k <= c.ny; ++k)
      for (int j = 0; j <= c.nx; ++j) {
        x.push_back(j);
        y.push_back(k);
      }
    std::vector<int> per, connectivity;
    std::vector<float> values;
    for (int k = 0; k < c.ny; ++k)
      for (int j = 0; j < c.nx; ++j) {
        const int a = k * (c.nx + 1) + j + 1;
        per.push_back(4);
        connectivity.insert(connectivity.end(), {a, a + 1, a + c.nx + 2, a + c.nx + 1});
        values.push_back((j * 7 + k * 3) % 11 == 0 ? 1e-35f : float(Slope(j, k) * 12 / (c.nx + c.ny)));
      }
    CTqFvolGridData mesh;
    mesh.CreateNodesAndElements(int(x.size()), int(per.size()), x.data(), y.data(), per.data(),
                                connectivity.data(), values.data());
    for (int finite = 0; finite <= 1; ++finite)
      for (Kind kind : {BoxDiscrete, BoxContinuous, ShadedDiscrete, ShadedContinuous}) {
        if (!finite && kind == ShadedContinuous) continue;  // cell mode has one colouring
        const Kind painted = !finite && kind == ShadedDiscrete ? CellMode : kind;
        Open<CTqFvolGridOverlay> overlay;
        overlay.SetGridData(&mesh);
        overlay.SetSmoothEdge(0);
        overlay.EnableDrawAsFiniteElement(finite);
        for (int t : {1, 4}) {
          omp_set_num_threads(t);
          TqForceThreadsForTesting(t);
          const Raster drawn = Draw(overlay, c.nx, c.ny, c.scale, kind);
          EXPECT_EQ(Difference(drawn, Expected(overlay, mesh, c.nx, c.ny, c.scale, painted, true)), "")
              << c.name << ", finite " << finite << ", kind " << kind << ", " << t << " threads";
        }
        overlay.SetGridData(nullptr);
      }
  }
  omp_set_num_threads(threads);
  TqForceThreadsForTesting(0);
}

// A triangle shades alike however it is written: with three corners, or
// with a fourth that repeats the third, as the same node or as a node of its
// own one ulp off it; with a value at every corner, and with the third
// without one (its corner-cut part).
TEST(TqMeshRaster, TriangleWrittenWithFourCornersShadesAsTheTriangle) {
  const double ulp = std::nextafter(3.95, 5.0);
  struct Case {
    const char* name;
    int corners;
    double x4;  // the fourth corner's x, at y 3.95
    float z3;   // the third corner's value
  } cases[] = {{"three corners", 3, 0, 9.5f},
               {"the third repeated", 4, 3.95, 9.5f},
               {"a copy one ulp off", 4, ulp, 9.5f},
               {"three corners, one dry", 3, 0, 1e-35f},
               {"the dry third repeated", 4, 3.95, 1e-35f},
               {"a dry copy one ulp off", 4, ulp, 1e-35f}};
  Raster pictures[6];
  for (int i = 0; i < 6; ++i) {
    const Case& c = cases[i];
    MeshArrays m;
    m.AddNode(0, 0.3, 1.5f);  // no pixel's point on the sides or the third corner
    m.AddNode(3.9, 0, 5.5f);
    m.AddNode(3.95, 3.95, c.z3);
    if (c.x4 == ulp) m.AddNode(c.x4, 3.95, c.z3);
    m.AddElement({1, 2, 3});
    if (c.corners == 4) {
      m.nodesPerElement.back() = 4;
      m.connectivity.push_back(c.x4 == ulp ? 4 : 3);
    }
    CTqFemGridData mesh;
    m.Build(mesh);
    Open<CTqFemGridOverlay> overlay;
    overlay.SetGridData(&mesh);
    pictures[i] = Draw(overlay, 4, 4, 8, ShadedDiscrete);
    overlay.SetGridData(nullptr);
    if (i % 3 > 0) {
      EXPECT_EQ(Difference(pictures[i], pictures[i - i % 3]), "") << c.name;
    }
  }
}

}  // namespace

namespace {

// An element with a corner at no finite place (x or y not a number, or
// infinite), its finite corners over the fan, is left out of every painting
// of both overlays, as the lines and the searches leave it out.
TEST(TqMeshRaster, ElementWithANonFiniteCornerLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  MeshArrays base = Fan();
  for (const auto& [x, y] :
       {std::pair{nan, 0.5}, std::pair{1.5, nan}, std::pair{1.5, inf}, std::pair{-inf, 0.5}}) {
    MeshArrays m = base;
    m.AddNode(x, y, 12);
    m.AddElement({1, 2, 8});
    m.AddElement({8, 3, 4});
    for (int fvol = 0; fvol <= 1; ++fvol) {
      std::unique_ptr<CTqFemGridData> left(fvol ? new CTqFvolGridData : new CTqFemGridData);
      std::unique_ptr<CTqFemGridData> whole(fvol ? new CTqFvolGridData : new CTqFemGridData);
      base.Build(*left);
      m.Build(*whole);
      for (Kind kind : {BoxDiscrete, BoxContinuous, ShadedDiscrete, ShadedContinuous}) {
        Raster pictures[2];
        for (int k = 0; k < 2; ++k) {
          Open<CTqFvolGridOverlay> fv;
          Open<CTqFemGridOverlay> fe;
          CTqFemGridOverlay& overlay = fvol ? static_cast<CTqFemGridOverlay&>(fv) : fe;
          overlay.SetGridData(k ? whole.get() : left.get());
          pictures[k] = Draw(overlay, 3, 1, 8, kind);
          overlay.SetGridData(nullptr);
        }
        EXPECT_EQ(Difference(pictures[1], pictures[0]), "")
            << "corner (" << x << ", " << y << "), " << (fvol ? "finite volume" : "finite element")
            << ", kind " << kind;
      }
    }
  }
}

}  // namespace

namespace {

// The corners of the 4 x 4 square of the two tests below, values 1.5 to 9.5.
MeshArrays Square() {
  MeshArrays m;
  m.AddNode(0, 0, 1.5f);
  m.AddNode(4, 0, 5.5f);
  m.AddNode(4, 4, 9.5f);
  m.AddNode(0, 4, 3.5f);
  return m;
}

// A triangle written with a fourth corner one ulp off its third, beside
// another over their shared diagonal, with pixels' points on every side:
// the pictures are those of the triangle with three corners, no sample on
// the diagonal or the outline left unpainted.
TEST(TqMeshRaster, FourthCornerOneUlpOffShadesTheSidesAsTheTriangle) {
  const double offs[][2] = {{0, 0},
                            {std::nextafter(0.0, 1.0), 4},
                            {0, std::nextafter(4.0, 5.0)},
                            {-std::nextafter(0.0, 1.0), 4},
                            {0, std::nextafter(4.0, 3.0)}};
  Raster pictures[5][4];
  for (int i = 0; i < 5; ++i) {
    MeshArrays m = Square();
    m.AddElement({1, 2, 3});
    if (i == 0) {
      m.AddElement({1, 3, 4});
    } else {
      m.AddNode(offs[i][0], offs[i][1], 3.5f);
      m.AddElement({1, 3, 4, 5});
    }
    CTqFemGridData mesh;
    m.Build(mesh);
    int k = 0;
    for (Kind kind : {BoxDiscrete, BoxContinuous, ShadedDiscrete, ShadedContinuous}) {
      Open<CTqFemGridOverlay> overlay;
      overlay.SetGridData(&mesh);
      pictures[i][k] = Draw(overlay, 4, 4, 4, kind);
      overlay.SetGridData(nullptr);
      if (i > 0) {
        EXPECT_EQ(Difference(pictures[i][k], pictures[0][k]), "") << "case " << i << ", kind " << kind;
      }
      ++k;
    }
  }
}

// Two triangles of a boundary layer 5 cm thin at (1610, 3356), written with
// four corners, the fourth the third rounded to single precision (up to
// 1.2e-4 m off, some percent of the layer across it): every sample of the
// triangles written with three corners painted alike, where the
// quadrangles, their rounded corners taken for corners of their own, left
// samples inside the triangles unpainted.
TEST(TqMeshRaster, ThinLayerFourthCornerSinglePrecisionShadesAsTheTriangles) {
  const double x[4] = {1609.9708846573828, 1611.5209692620933, 1611.9808103937887, 1609.9708846573828};
  const double y[4] = {3356.1686099298322, 3356.171299571015, 3356.2139565725615, 3356.2213148947289};
  const float z[4] = {10.26f, 11.77f, 10.13f, 8.45f};
  const Kind kinds[4] = {BoxDiscrete, BoxContinuous, ShadedDiscrete, ShadedContinuous};
  Raster pictures[2][4];
  for (int rounded = 0; rounded < 2; ++rounded) {
    MeshArrays m;
    for (int k = 0; k < 4; ++k) m.AddNode(x[k], y[k], z[k]);
    // Unused nodes at the view's corners: the raster's samples spread over
    // the same box, however the corners round.
    m.AddNode(1609.9, 3356.16, 1);
    m.AddNode(1612.1, 3356.23, 1);
    for (const int third : {3, 4}) {
      m.AddElement({1, third - 1, third});
      if (!rounded) continue;
      const size_t n = size_t(third - 1);
      m.nodesPerElement.back() = 4;
      m.connectivity.push_back(m.AddNode(double(float(x[n])), double(float(y[n])), z[n]));
    }
    CTqFemGridData mesh;
    m.Build(mesh);
    for (int k = 0; k < 4; ++k) {
      Open<CTqFemGridOverlay> overlay;
      overlay.SetGridData(&mesh);
      pictures[rounded][k] = Draw(overlay, 2.2, 0.07, 200, kinds[k], 1609.9, 3356.16);
      overlay.SetGridData(nullptr);
      if (!rounded) continue;
      // Outside the triangles, between a side and its end rounded
      // outwards, the rounded one may paint more.
      const Raster &as = pictures[0][k], &got = pictures[1][k];
      ASSERT_EQ(as.pixels.size(), got.pixels.size());
      for (size_t i = 0; i < as.pixels.size(); ++i)
        if (as.pixels[i] != kCanvas) {
          ASSERT_EQ(got.pixels[i], as.pixels[i]) << "kind " << kinds[k] << ", pixel (" << i % size_t(as.width)
                                                 << ", " << i / size_t(as.width) << ")";
        }
    }
  }
}

// A triangle of no area over the diagonal two triangles share, of the
// diagonal's ends with one named twice or given again as a copy at its
// place, changes no pixel of the picture, as finite elements or in cell
// mode: it holds no sample of its own, and those on the diagonal are its
// neighbours'.
TEST(TqMeshRaster, TriangleOfNoAreaOverASideChangesNoPixel) {
  for (bool copy : {false, true}) {
    Raster pictures[2][4];
    for (int i = 0; i < 2; ++i) {
      MeshArrays m = Square();
      m.AddNode(4, 4, 9.5f);
      m.AddElement({1, 2, 3});
      m.AddElement({1, 3, 4});
      if (i == 1) m.AddElement({1, 3, copy ? 5 : 3});  // painted last
      CTqFvolGridData mesh;
      m.Build(mesh);
      int k = 0;
      for (Kind kind : {BoxDiscrete, BoxContinuous, ShadedDiscrete, CellMode}) {
        Open<CTqFvolGridOverlay> overlay;
        overlay.SetGridData(&mesh);
        overlay.SetSmoothEdge(0);
        overlay.EnableDrawAsFiniteElement(kind != CellMode);
        pictures[i][k] = Draw(overlay, 4, 4, 4, kind == CellMode ? ShadedDiscrete : kind);
        overlay.SetGridData(nullptr);
        if (i == 1) {
          EXPECT_EQ(Difference(pictures[1][k], pictures[0][k]), "")
              << (copy ? "a copy" : "named twice") << ", kind " << kind;
        }
        ++k;
      }
    }
  }
}

}  // namespace

namespace {

// The value of a node without one in the two meshes below: a mesh's delete value.
const float kDry = 1e-35f;

// 32 x 16 unit squares, each cut along one of its diagonals (the two kinds
// alternating), values varying from element to element so that neighbours
// differ in class; dry: every thirteenth node or so without a value. At 4
// pixels a unit, many pixels' points lie on sides two elements share, on
// the diagonals and at corners that four or six share.
MeshArrays CutSquares(bool dry) {
  MeshArrays m;
  for (int k = 0; k <= 16; ++k)
    for (int j = 0; j <= 32; ++j)
      m.AddNode(j, k, dry && (j * 7 + k * 3) % 13 == 0 ? kDry : float((j * 5 + k * 3) % 11) + 0.5f);
  tqmesh::AddCutSquares(m, 32, 16);
  return m;
}

// 6 x 4 cells of 10 m, quadrangles and pairs of triangles alternating, the
// node at (30, 20) without a value (dry). At 4 pixels a metre many pixels'
// points lie on the lines between the middles of two sides at that node,
// where its elements are cut back.
MeshArrays TenMetreCells(bool dry) {
  MeshArrays m;
  for (int k = 0; k <= 4; ++k)
    for (int j = 0; j <= 6; ++j)
      m.AddNode(10 * j, 10 * k, dry && j == 3 && k == 2 ? kDry : float((j * 5 + k * 3) % 11) + 0.5f);
  auto node = [](int j, int k) { return k * 7 + j + 1; };
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 6; ++j) {
      const int a = node(j, k), b = node(j + 1, k), c = node(j + 1, k + 1), d = node(j, k + 1);
      if ((j + k) % 2 == 0) {
        m.AddElement({a, b, c, d});
      } else if (j % 4 == 1) {
        m.AddElement({a, b, c});
        m.AddElement({a, c, d});
      } else {
        m.AddElement({a, b, d});
        m.AddElement({b, c, d});
      }
    }
  return m;
}

// The same elements, dry or not, in another order, orientation or first corner.
MeshArrays Rewritten(const MeshArrays& m, bool reversed, bool clockwise, bool turned) {
  MeshArrays w = m;
  w.connectivity.clear();
  std::vector<std::vector<int>> elements;
  size_t at = 0;
  for (const int n : m.nodesPerElement) {
    std::vector<int> v(m.connectivity.begin() + long(at), m.connectivity.begin() + long(at + size_t(n)));
    at += size_t(n);
    if (clockwise) std::reverse(v.begin() + 1, v.end());
    if (turned) std::rotate(v.begin(), v.begin() + 1, v.end());
    elements.push_back(v);
  }
  if (reversed) {
    std::reverse(elements.begin(), elements.end());
    std::reverse(w.nodesPerElement.begin(), w.nodesPerElement.end());
  }
  for (const auto& v : elements) w.connectivity.insert(w.connectivity.end(), v.begin(), v.end());
  return w;
}

// A pixel whose point lies on a side two elements share, or at a corner
// several share, takes a colour that neither the elements' order nor their
// orientations or first corners tell, on one thread as on several, in box
// contours and shadings of both overlays (finite volumes as elements and in
// cell mode); a wet mesh over the whole view leaves no pixel unpainted, on
// its outline neither.
TEST(TqMeshRaster, PixelsOnSharedSidesTakeAColourNoElementOrderTells) {
  const int threads = omp_get_max_threads();
  struct Variant {
    const char* name;
    bool reversed, clockwise, turned;
  };
  const Variant variants[] = {{"as made", false, false, false},
                              {"the element order reversed", true, false, false},
                              {"every element clockwise", false, true, false},
                              {"every element started at its second corner", false, false, true},
                              {"all three", true, true, true}};
  struct Drawing {
    bool fvol, finite;
    Kind kind;
  };
  const Drawing drawings[] = {{false, true, BoxDiscrete},    {false, true, BoxContinuous},
                              {false, true, ShadedDiscrete}, {false, true, ShadedContinuous},
                              {true, true, BoxDiscrete},     {true, true, ShadedDiscrete},
                              {true, false, ShadedDiscrete}};  // the last in cell mode
  struct Mesh {
    const char* name;
    MeshArrays made;
    double w, h;  // at 4 pixels a unit
    bool dry;
  };
  const Mesh meshes[] = {{"cut squares", CutSquares(false), 32, 16, false},
                         {"cut squares, dry nodes", CutSquares(true), 32, 16, true},
                         {"10 m cells", TenMetreCells(false), 60, 40, false},
                         {"10 m cells, a dry node", TenMetreCells(true), 60, 40, true}};
  for (const Mesh& c : meshes) {
    const MeshArrays& made = c.made;
    const bool dry = c.dry;
    for (const Drawing& d : drawings) {
      Raster first;
      for (const Variant& v : variants) {
        const MeshArrays m = Rewritten(made, v.reversed, v.clockwise, v.turned);
        std::unique_ptr<CTqFemGridData> mesh(d.fvol ? new CTqFvolGridData : new CTqFemGridData);
        MeshArrays(m).Build(*mesh);
        Open<CTqFvolGridOverlay> fv;
        Open<CTqFemGridOverlay> fe;
        CTqFemGridOverlay& overlay = d.fvol ? static_cast<CTqFemGridOverlay&>(fv) : fe;
        if (d.fvol) {
          fv.SetSmoothEdge(0);
          fv.EnableDrawAsFiniteElement(d.finite);
        }
        overlay.SetGridData(mesh.get());
        for (int t : {1, 4}) {
          omp_set_num_threads(t);
          TqForceThreadsForTesting(t);
          const Raster drawn = Draw(overlay, c.w, c.h, 4, d.kind);
          const std::string what = std::string(c.name) + ", " +
                                   (d.fvol ? "finite volume" : "finite element") +
                                   (d.finite ? "" : " cells") + ", kind " + std::to_string(d.kind) + ", " +
                                   v.name + ", " + std::to_string(t) + " threads";
          if (first.pixels.empty()) {
            first = drawn;
            if (!dry) {
              EXPECT_EQ(std::count(drawn.pixels.begin(), drawn.pixels.end(), kCanvas), 0) << what;
            }
          } else {
            EXPECT_EQ(Difference(drawn, first), "") << what;
          }
        }
        overlay.SetGridData(nullptr);
      }
    }
  }
  omp_set_num_threads(threads);
  TqForceThreadsForTesting(0);
}

}  // namespace
