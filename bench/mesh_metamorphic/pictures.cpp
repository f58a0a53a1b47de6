/*
 * Renders one mesh through three overlay set-ups and collects, for each, the pixels, the segments
 * and the masks of pixels whose class rounding may change. Pictures builds the two grids and calls
 * Draw once per set-up; Draw paints shading, box contour and isolines in turn on one canvas,
 * reading each result back before the next pass. The masks come from Painted and BoxRounding,
 * which query the overlay while its grid and palette are still attached.
 */
#include "bench/mesh_metamorphic/pictures.h"

#include "TqChart/mapbase/TqImage.h"
#include "bench/TqBenchImageChart.h"
#include "bench/mesh_metamorphic/painting.h"
#include "bench/mesh_metamorphic/picture_rules.h"
#include "platform/gdi/DC.h"

namespace tqmeta {
namespace {

// Twelve classes between the levels' range, as the palette colours them.
CTqPalette* Classes(const std::vector<float>& bounds) {
  // The caller takes ownership. Colours stand in for classes in the later comparisons: class 3,
  // for instance, gets RGB(60, 195, 35), as 97 * 3 wraps to 35.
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

// Keeps the world segments an overlay draws of its isolines.
template <class Overlay>
class Recording : public Overlay {
 public:
  // Records the ends as handed over, before the base class deals with clip, and leaves the drawing
  // itself unchanged.
  int AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    segments.push_back({x0, y0, x1, y1});
    return Overlay::AddLineExtended(set, x0, y0, x1, y1, clip);
  }
  std::vector<SSegment> segments;
};

// Draws the overlay on an image of the view: shading alone, then isolines alone.
template <class Overlay>
SPicture Draw(Overlay& overlay, CTqFemGridData& data, const std::vector<float>& bounds,
              const CTqRectangle& view, bool fvol, bool cellMode) {
  SPicture out;
  tqbench::ImageChart chart(view, kImage, kImage);
  overlay.SetParent(&chart);
  overlay.SetGridData(&data);
  // The swap hands back the palette held before, which is deleted here.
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
  // No class has this grey, so pixels the overlay leaves alone stay distinct from painted ones.
  grey.CreateSolidBrush(RGB(200, 200, 200));
  dc.FillRect(&all, &grey);
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay.EnableIsoline(0);
  overlay.Draw(&dc);
  // Row by row, so pixel (c, r) sits at r * kImage + c, the index the comparisons use.
  for (int r = 0; r < kImage; ++r)
    for (int c = 0; c < kImage; ++c) out.pixels.push_back(dc.GetPixel(c, r));
  out.painting = Painted(overlay, data, view, out.pixels, fvol, cellMode, out.rounding);
  // Wipes the shading, which would otherwise show wherever the box contour paints nothing.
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
  // The canvas must leave the dc before either is destroyed.
  dc.SelectObject(old);
  // The overlay outlives the local chart, so it must not keep a pointer to it.
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
  return out;
}

}  // namespace

// The pictures of a mesh: the finite-element overlay (node values), the
// finite-volume overlay as finite elements and in cell mode.
// bounds: the classes' upper bounds.
std::map<std::string, SPicture> Pictures(SMesh m, const CTqRectangle& view,
                                         const std::vector<float>& bounds) {
  std::map<std::string, SPicture> out;
  CTqFvolGridData fvol;
  tqroads::Make(fvol, m, m.cells);
  // For cell values, the finite-element grid needs node values: those the finite-volume grid
  // derives overwrite z in this function's own copy of the mesh.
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

}  // namespace tqmeta
