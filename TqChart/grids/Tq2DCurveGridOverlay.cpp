/*
 * Draws a grid of four-cornered cells as filled boxes, shaded contours, isolines with labels, mesh
 * and border, and finds the cell under a pixel. Raster drawing runs from _BeginRaster, which fixes
 * the image rectangle, pixel size and colour tables, through _DrawRaster, which calls a painter
 * once per horizontal band, down to _Paint, which colours the pixels of one element. Painters and
 * isoline code share m_imageRect, the band members and the process-wide delete value, so these
 * must be set before any element is handled. Box contours use the cells themselves; shaded
 * contours and isolines use elements spanned between cell centres.
 */
#include "TqChart/grids/Tq2DCurveGridOverlay.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/foundation/TqPresentation.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/grids/TqCurveGridQuads.h"
#include "TqChart/grids/TqIso2DCurveGridOverlay.h"
#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqChart/mapbase/TqColorBlend.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "TqChart/mapbase/TqPlotContext.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqRasterBands.h"

namespace {

// The grid's delete value as the process-wide element delete value while it lives.
class DeleteValueScope {
 public:
  // SetDeleteValue hands back the value it replaces, and the destructor puts that one back. Nested
  // scopes must therefore end in reverse order, as local variables do.
  explicit DeleteValueScope(float value) : m_previous(CTqVertexElement::SetDeleteValue(value)) {}
  ~DeleteValueScope() { CTqVertexElement::SetDeleteValue(m_previous); }
  // A copy would restore the earlier value a second time, possibly while another scope still needs
  // its own.
  DeleteValueScope(const DeleteValueScope&) = delete;
  DeleteValueScope& operator=(const DeleteValueScope&) = delete;

 private:
  double m_previous;
};

}  // namespace

// Without grid data the drawing and search methods return early. The last cell starts at (0, 0),
// which is where the first FindElement begins its walk.
CTq2DCurveGridOverlay::CTq2DCurveGridOverlay()
    : m_pGridData(nullptr),
      m_wrapAround(NoWrapAround),
      m_imageWidth(0),
      m_imageHeight(0),
      m_rowTail(0),
      m_lastCellJ(0),
      m_lastCellK(0),
      m_featherWidth(0) {}

CTq2DCurveGridOverlay::~CTq2DCurveGridOverlay() = default;

CString CTq2DCurveGridOverlay::GetOverlayType() { return "2-D Curvilinear Grid Overlay"; }

double CTq2DCurveGridOverlay::GetZMin() { return _DataZMin(m_pGridData); }

double CTq2DCurveGridOverlay::GetZMax() { return _DataZMax(m_pGridData); }

CTqIsolineOverlay* CTq2DCurveGridOverlay::CreateIsolineOverlay() {
  return new (std::nothrow) CTqIso2DCurveGridOverlay(this);
}

// Swaps the pointer and returns the old one. Neither grid is deleted here, so both stay the
// caller's to free, and the new one must outlive its use by the overlay. Null marks the overlay's
// data invalid and leaves the shown area alone. The last found cell is kept, which FindElement
// tolerates even when the new grid is smaller.
CTq2DCurveGridData* CTq2DCurveGridOverlay::SetGridData(CTq2DCurveGridData* data) {
  CTq2DCurveGridData* previous = m_pGridData;
  m_pGridData = data;
  if (!data) {
    SetDataValid(0);
    return previous;
  }
  SetDataValid(1);
  CTqRectangle area;
  data->GetDataArea(&area);
  _ShowDataArea(area);
  return previous;
}

CTq2DCurveGridData* CTq2DCurveGridOverlay::GetGridData() { return m_pGridData; }

void CTq2DCurveGridOverlay::SetWrapAround(EWrapAroundType type) {
  // Any value other than the two wrapping directions is stored as NoWrapAround, so later code has
  // three cases to tell apart.
  m_wrapAround = (type == HorizontalWrapAround || type == VerticalWrapAround) ? type : NoWrapAround;
}

CTq2DCurveGridOverlay::EWrapAroundType CTq2DCurveGridOverlay::GetWrapAround() { return m_wrapAround; }

void CTq2DCurveGridOverlay::Draw(CDC* dc) {
  if (!m_pGridData) return;
  // The order decides what stays visible: shading first, then isolines, then mesh and border on
  // top. DrawShadedContour runs only when _DrawBoxShading reports that it did not handle the
  // shading type.
  _DrawInView([this, dc] {
    const EShadingType shading = GetShadingType();
    if (!_DrawBoxShading(*this, dc, shading) && shading == ShadedContour) DrawShadedContour(dc);
    if (IsIsolineEnabled()) _DrawIsolinesOverShading(shading, [this, dc] { DrawIsolines(dc); });
    _DrawMeshAndBorder(*this, dc);
  });
}

// ---- Raster set-up and painters ----

void CTq2DCurveGridOverlay::_UpdateImageRect() {
  CTqRectangle view, area;
  GetView(&view);
  view.Sort();
  m_pGridData->GetDataArea(&area);
  area.Sort();
  // The image is the overlap of view and data area. When they do not meet the result is inverted:
  // a view of 0 to 10 and data of 20 to 30 give x0 = 20 and x1 = 10, which _BeginRaster refuses.
  m_imageRect.x0 = std::max(view.x0, area.x0);
  m_imageRect.y0 = std::max(view.y0, area.y0);
  m_imageRect.x1 = std::min(view.x1, area.x1);
  m_imageRect.y1 = std::min(view.y1, area.y1);
}

// Must succeed before _DrawRaster is called, since it sets the rectangle, the raster size and the
// colour tables that the painters read. False means there is nothing to draw, and callers simply
// return.
bool CTq2DCurveGridOverlay::_BeginRaster(CDC* dc, SRaster& r) {
  if (!m_pGridData) return false;
  _UpdateImageRect();
  // Written as negated comparisons so that a bound that is not a number is refused along with an
  // empty or inverted rectangle.
  if (!(m_imageRect.x1 > m_imageRect.x0) || !(m_imageRect.y1 > m_imageRect.y0)) return false;
  GetPixels(m_imageRect.x0, m_imageRect.y0, &r.px0, &r.py0);
  GetPixels(m_imageRect.x1, m_imageRect.y1, &r.px1, &r.py1);
  CalculatePrinterScaling(dc);
  // Held at 1 or more because the raster size is divided by it just below.
  r.scaling = std::max(1, GetPrinterScaling());
  // Pixels far outside the view lie at the ends of the int range: their distance needs more bits.
  const long long wide = (static_cast<long long>(r.px1) - r.px0 + 1) / r.scaling;
  // Pixel rows grow downwards, so the lower world edge y0 has the larger pixel number. With py0 =
  // 599, py1 = 0 and scaling 2 the raster gets (599 - 0 + 1) / 2 = 300 lines.
  const long long high = (static_cast<long long>(r.py0) - r.py1 + 1) / r.scaling;
  // One column or row cannot place its pixels (their spacing divides by the count less one).
  if (wide < 2 || high < 2 || wide > INT_MAX || high > INT_MAX) return false;
  m_imageWidth = static_cast<int>(wide);
  m_imageHeight = static_cast<int>(high);
  // _Pack and the continuous blend read these tables for every pixel, so they are filled once here
  // and not touched while painting.
  _GridColorTables(m_blue, m_green, m_red);
  m_rowTail = 0;
  r.pixels.clear();
  return true;
}

// Builds the image band by band, so the pixel buffer holds one band rather than the whole raster.
// The paint callback runs once per band over the same elements; it must give the same result each
// time and write nothing but the buffer it is handed.
void CTq2DCurveGridOverlay::_DrawRaster(CDC* dc, SRaster& r, CTqImage::EDrawColorType colorType, bool keyed,
                                        float transparency,
                                        const std::function<void(unsigned char*)>& paint) {
  CTqImage image;
  image.SetDrawColorType(colorType);
  // This is the colour number that also fills each band before painting, so with the key set,
  // pixels no element reached are transparent, and so are those painted as deleted.
  if (keyed) image.SetTransparentColor(static_cast<COLORREF>(GetColor(m_nColors + 1)));
  image.SetTransparency(transparency);
  // The raster is smaller than its target by the printer scaling. At scaling 4, a device width of
  // 4000 pixels gives W = 1000 and 4000 is passed beside it; at scaling 1 both target sizes are
  // passed as 0.
  const bool scaled = r.scaling != 1;
  const int W = m_imageWidth, H = m_imageHeight;
  TqDrawRasterBands(dc, image, r.px0, r.py1, W, H, scaled ? r.px1 - r.px0 + 1 : 0,
                    scaled ? r.py0 - r.py1 + 1 : 0, 1, [&](CTqImage& band, int first, int rows) {
                      // Raster rows [first, first + rows) from the top are the painters'
                      // lines [H - first - rows, H - first) from the bottom. An element
                      // reaches a line within half a pixel of its box (PixelRange
                      // rounds), kept here with a line to spare either way.
                      m_bandLine = H - first - rows;
                      m_bandLines = rows;
                      const double step = (m_imageRect.y1 - m_imageRect.y0) / std::max(1, H - 1);
                      m_bandYLow = m_imageRect.y0 + (m_bandLine - 2) * step;
                      m_bandYHigh = m_imageRect.y0 + (m_bandLine + rows + 1) * step;
                      r.pixels.assign(size_t(W) * size_t(rows), _Pack(m_nColors + 1));
                      paint(reinterpret_cast<unsigned char*>(r.pixels.data()));
                      // The painted pixels' lines are the bitmap's, bottom-up.
                      m_rowTail = band.GetScanLineWidth() - 3 * W;
                      for (int t = first; t < first + rows; ++t) {
                        BYTE* p = TqBandRow(band, first, t);
                        const uint32_t* q = r.pixels.data() + size_t(H - 1 - t - m_bandLine) * size_t(W);
                        for (int c = 0; c < W; ++c) {
                          // The low byte is blue, then green, then red, matching the order in
                          // which _Pack and the blend assemble a pixel.
                          p[3 * c] = BYTE(q[c]);
                          p[3 * c + 1] = BYTE(q[c] >> 8);
                          p[3 * c + 2] = BYTE(q[c] >> 16);
                        }
                      }
                      return true;
                    });
  // Assigning an empty vector releases the memory, which clear() would keep reserved.
  r.pixels = std::vector<uint32_t>();
  // A band count of 0 tells _Paint that a buffer passed to it from now on covers the full raster.
  m_bandLine = m_bandLines = 0;
}

// A cheap test on height alone that spares the painters elements far from the current band; the
// extent in x is left to _Paint. At least one node is required, as the first is read without a
// check.
bool CTq2DCurveGridOverlay::_MeetsBand(const CTqTriNode* nodes, int count) const {
  double low = nodes[0].y, high = nodes[0].y;
  for (int i = 1; i < count; ++i) low = std::min(low, nodes[i].y), high = std::max(high, nodes[i].y);
  // Not a number: left to the painter, which finds no pixels for it.
  return !(high < m_bandYLow || low > m_bandYHigh);
}

// Indices are clamped to 0 up to m_nColors + 1, the last being the delete-value colour. Blue 0x10,
// green 0x20 and red 0x30 pack to 0x00302010. Tables too short for the index give 0, which is
// black.
uint32_t CTq2DCurveGridOverlay::_Pack(int index) const {
  const size_t i = size_t(std::clamp(index, 0, m_nColors + 1));
  if (i >= m_blue.size()) return 0;
  return uint32_t(m_blue[i]) | uint32_t(m_green[i]) << 8 | uint32_t(m_red[i]) << 16;
}

// Paints the pixels whose centre coordinates lie inside one element. Kind 0 colours it as a box,
// kind 1 by values varying over the element, and kind 2 entirely in the delete-value colour. The
// element is rejected as early as possible: by visibility, then by pixel range against the band,
// then by an empty index table.
void CTq2DCurveGridOverlay::_Paint(uint32_t* pixels, CTqVertexElement* e, int kind, bool continuous) {
  if (!pixels || !e->IsVisible(m_imageRect)) return;
  const int W = m_imageWidth, H = m_imageHeight;
  CTqVertexElement::SRect range{};
  std::vector<double> xs, ys;
  // In a band, only its lines are held, from m_bandLine up; outside one
  // (a subclass painting its own buffer), every line of the raster.
  const int bandLine = m_bandLines > 0 ? m_bandLine : 0, bandLines = m_bandLines > 0 ? m_bandLines : H;
  if (!e->PixelRange(m_imageRect, W, H, range) || H - 1 - range.top < bandLine ||
      H - 1 - range.bottom >= bandLine + bandLines)
    return;
  // xs and ys receive the world coordinates of the columns and rows in range, so the loops below
  // need no conversion per pixel.
  if (!e->CalculateIndexTable(m_imageRect, W, H, range, xs, ys) || xs.empty()) return;
  const double d = CTqVertexElement::GetDeleteValue();
  const int deleted = m_nColors + 1;
  // The delete value is tested first, because it would otherwise be given a class or blended like
  // a real number. A value that cannot be blended also falls back to the delete-value colour.
  auto colour = [&](double v) -> uint32_t {
    if (v == d) return _Pack(deleted);
    if (!continuous) return _Pack(GetColorIndex(float(v)));
    unsigned char bgr[3];
    if (!TqBlendColorForValue(*this, float(v), m_blue, m_green, m_red, bgr)) return _Pack(deleted);
    return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
  };
  // When one colour holds for the full element it is worked out once, and the pixel loop skips the
  // value lookup.
  bool whole = false;
  uint32_t fixed = 0;
  if (kind == 2) {
    whole = true;
    fixed = _Pack(deleted);
  } else if (kind == 0 && e->GetNoDeleteValues() == 0) {
    // A box with no deleted nodes has one value, taken at its centre of mass. With deleted nodes
    // present the value is asked for at each pixel instead.
    whole = true;
    fixed = colour(float(e->GetMassCenter()->z));
  } else if (kind == 1 && !continuous) {
    // An element whose values all fall in one colour class needs no interpolation. Continuous
    // colouring is excluded, since its colour changes even within a class.
    int index = 0;
    if (IsSolidColor(e, index)) {
      whole = true;
      fixed = _Pack(index);
    }
  }
  for (size_t iy = 0; iy < ys.size(); ++iy) {
    const double y = ys[iy];
    if (y < m_imageRect.y0 || y > m_imageRect.y1) continue;
    const int line = H - 1 - range.bottom + int(iy) - bandLine;  // rows bottom-up, in the band
    if (line < 0 || line >= bandLines) continue;
    for (size_t ix = 0; ix < xs.size(); ++ix) {
      const double x = xs[ix];
      if (x < m_imageRect.x0 || x > m_imageRect.x1) continue;
      const int column = range.left + int(ix);
      if (column < 0 || column >= W || !e->IsInside(x, y)) continue;
      const uint32_t c = whole ? fixed : colour(kind == 0 ? e->GetBoxValue(x, y) : e->GetValue(x, y));
      // Elements painted in parallel can meet on a shared edge and write the same pixel. The
      // atomic store keeps that from being a data race; relaxed order is enough because either
      // colour is acceptable and no other data depends on the write.
      std::atomic_ref<uint32_t>(pixels[size_t(line) * size_t(W) + size_t(column)])
          .store(c, std::memory_order_relaxed);
    }
  }
}

// The painters take the image's bytes; the buffer holds whole 32-bit pixels,
// which are written one at a time.
namespace {
// The address must be aligned for uint32_t and the buffer must hold four bytes per pixel, not the
// three of the final image.
uint32_t* Pixels(unsigned char* bits) { return reinterpret_cast<uint32_t*>(bits); }
}  // namespace

void CTq2DCurveGridOverlay::AddBoxContourElementToImage(unsigned char* bits, CTqVertexElement* element) {
  // A colouring type that is neither discrete nor continuous paints nothing.
  if (GetColoringType() == DiscreteColoring)
    _AddBoxContourElementToImageDiscrete(bits, element);
  else if (GetColoringType() == ContinuousColoring)
    _AddBoxContourElementToImageContinuous(bits, element);
}

void CTq2DCurveGridOverlay::AddShadedContourElementToImage(unsigned char* bits, CTqVertexElement* element) {
  if (GetColoringType() == DiscreteColoring)
    _AddShadedContourElementToImageDiscrete(bits, element);
  else if (GetColoringType() == ContinuousColoring)
    _AddShadedContourElementToImageContinuous(bits, element);
}

void CTq2DCurveGridOverlay::AddDeleteValueElementToImage(unsigned char* bits, CTqVertexElement* element) {
  // The element's own values are not looked at here, so the caller decides that it counts as
  // deleted.
  _Paint(Pixels(bits), element, 2, false);
}

void CTq2DCurveGridOverlay::_AddBoxContourElementToImageContinuous(unsigned char* bits, CTqVertexElement* e) {
  _Paint(Pixels(bits), e, 0, true);
}
void CTq2DCurveGridOverlay::_AddBoxContourElementToImageDiscrete(unsigned char* bits, CTqVertexElement* e) {
  _Paint(Pixels(bits), e, 0, false);
}
void CTq2DCurveGridOverlay::_AddShadedContourElementToImageContinuous(unsigned char* bits,
                                                                      CTqVertexElement* e) {
  _Paint(Pixels(bits), e, 1, true);
}
void CTq2DCurveGridOverlay::_AddShadedContourElementToImageDiscrete(unsigned char* bits,
                                                                    CTqVertexElement* e) {
  _Paint(Pixels(bits), e, 1, false);
}

// ---- Box contours and dividers ----

void CTq2DCurveGridOverlay::DrawBoxContour(CDC* dc) {
  // The opaque and the transparent drawing share the same two routes and differ in the colour type
  // and transparency they pass on. A box contour type that matches neither route draws nothing.
  if (GetBoxContourType() == BoxContourRasterized)
    DrawBoxContourRasterized(dc, CTqImage::EDrawColorType(1), 0.0f);
  else if (GetBoxContourType() == BoxContourVectorized)
    DrawBoxContourVectorized(dc, CTqImage::EDrawColorType(1), 0.0f);
}

void CTq2DCurveGridOverlay::DrawBoxContourTransparent(CDC* dc) {
  if (GetBoxContourType() == BoxContourRasterized)
    DrawBoxContourRasterized(dc, CTqImage::EDrawColorType(2), GetTransparencyIntensity());
  else if (GetBoxContourType() == BoxContourVectorized)
    DrawBoxContourVectorized(dc, CTqImage::EDrawColorType(2), GetTransparencyIntensity());
}

void CTq2DCurveGridOverlay::DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                     float transparency) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  SRaster r;
  if (!_BeginRaster(dc, r)) return;
  // Must live until _DrawRaster returns, because _Paint reads the delete value for each element.
  const DeleteValueScope scope(g.deleteValue);
  const int columns = g.BoxColumns(m_wrapAround), rows = g.BoxRows(m_wrapAround);
  const bool fem = IsSmoothEdge() != 0;
  _DrawRaster(dc, r, colorType, true, transparency, [&](unsigned char* bits) {
    // Nodes and quadrangle are local to one row's call. Rows running at the same time then share
    // only the pixel buffer, which is written atomically.
    _AlternateParallel(rows, [&](int k) {
      CTqTriNode nodes[4];
      CTqQuadrangle quadrangle(fem);
      for (int j = 0; j < columns; ++j) {
        if (!g.Cell(j, k, nodes) || !_MeetsBand(nodes, 4)) continue;
        quadrangle.SetFEMDeleteValue(fem);
        quadrangle.SetNodes(nodes);
        AddBoxContourElementToImage(bits, &quadrangle);
      }
    });
  });
}

// Fills each cell as a polygon with a brush rather than pixel by pixel, going through a plot
// context that decides which coordinates the polygons need. No context means no drawing.
void CTq2DCurveGridOverlay::DrawBoxContourVectorized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                     float transparency) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  CTqRectangle area;
  m_pGridData->GetDataArea(&area);
  std::unique_ptr<CTqPlotContext> context(_CreatePlotContext(dc, colorType, transparency, area));
  if (!context) return;
  const bool raster = context->IsRasterType();
  const int s = std::max(1, GetPrinterScaling());
  TqDrawThroughContext(*context, dc, [&](CDC* target, POINT origin) {
    // A null pen leaves the polygons without an outline, so neighbouring cells meet without lines
    // between them.
    CPen nullPen(PS_NULL, 0, COLORREF(0));
    CPen* oldPen = target->SelectObject(&nullPen);
    CBrush* oldBrush = m_pBrushes ? target->SelectObject(&m_pBrushes[0]) : nullptr;
    const int columns = g.BoxColumns(m_wrapAround), rows = g.BoxRows(m_wrapAround);
    const int deleted = m_nColors + 1;
    // No colour index is -1, so the first cell drawn selects its brush explicitly. After that a
    // brush is selected only when the colour changes.
    int selected = -1;
    CTqTriNode nodes[4];
    for (int k = 0; k < rows; ++k) {
      for (int j = 0; j < columns; ++j) {
        if (!g.Cell(j, k, nodes)) continue;
        const int c = _GridCellColorIndex(g.Z(j, k), g.deleteValue);
        // Skipped cells leave whatever lies beneath them visible.
        if (c == deleted && !IsDeleteValueDraw()) continue;
        if (c != selected && m_pBrushes) {
          // The brush array needs m_nColors + 2 entries, as index m_nColors + 1 is the one for
          // deleted cells.
          target->SelectObject(&m_pBrushes[std::clamp(c, 0, deleted)]);
          selected = c;
        }
        if (raster) {
          POINT p[4];
          for (int i = 0; i < 4; ++i) {
            long x = 0, y = 0;
            GetPixels(nodes[i].x, nodes[i].y, &x, &y);
            // A raster context has its own origin and is smaller by the printer scaling: x = 1250
            // with origin 250 and s = 2 becomes 500. Other contexts take world coordinates, in the
            // branch below.
            p[i].x = LONG((x - origin.x) / s);
            p[i].y = LONG((y - origin.y) / s);
          }
          DrawPolygon(target, p, 4, 0);
        } else {
          const CTqPoint p[4] = {CTqPoint(nodes[0].x, nodes[0].y), CTqPoint(nodes[1].x, nodes[1].y),
                                 CTqPoint(nodes[2].x, nodes[2].y), CTqPoint(nodes[3].x, nodes[3].y)};
          DrawPolygon(target, p, 4, 1);
        }
      }
    }
    // The earlier objects go back before the null pen is destroyed at the end of this block, since
    // a GDI object must not be deleted while selected.
    if (oldBrush) target->SelectObject(oldBrush);
    target->SelectObject(oldPen);
  });
}

// Shared frame of the line drawings. The build callback only collects lines; they are drawn
// together while the style and the advanced graphics mode are in force, so Draw must come before
// both are restored.
template <class Build>
void CTq2DCurveGridOverlay::_DrawLines(CDC* dc, ELineType type, Build build) {
  CTqSegmentPresentation presentation(GetLineThickness(type), 0, CString(), CString(), GetLineColor(type), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqPolyLineSet set(dc);
  build(set);
  set.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTq2DCurveGridOverlay::DrawBoxContourDivider(CDC* dc) {
  // Dividers separate colour classes, which continuous colouring does not have.
  if (GetColoringType() != DiscreteColoring) return;
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  const int columns = g.BoxColumns(m_wrapAround), rows = g.BoxRows(m_wrapAround);
  auto cls = [&](int j, int k) { return _GridCellColorIndex(g.Z(j, k), g.deleteValue); };
  _DrawLines(dc, Isoline, [&](CTqPolyLineSet& set) {
    auto add = [&](const CTqPoint& a, const CTqPoint& b) {
      // A node without finite coordinates drops the lines that touch it and no others.
      if (tqcurve::SGrid::Finite(a) && tqcurve::SGrid::Finite(b)) AddLineExtended(set, a.x, a.y, b.x, b.y, 1);
    };
    for (int k = 0; k < rows; ++k) {
      for (int j = 0; j < columns; ++j) {
        // Each cell is compared with its upper and right neighbours only, so a shared edge is
        // looked at once. If cells (2, 3) and (3, 3) differ in class, the edge from node (3, 3) to
        // (3, 4) is added. Deleted cells have an index of their own and are therefore outlined
        // against valid ones.
        const int c0 = cls(j, k);
        if (k + 1 < rows && cls(j, k + 1) != c0) add(g.N(j, k + 1), g.N(j + 1, k + 1));
        if (j + 1 < columns && cls(j + 1, k) != c0) add(g.N(j + 1, k), g.N(j + 1, k + 1));
      }
    }
  });
}

// ---- Shaded contour ----

void CTq2DCurveGridOverlay::DrawShadedContour(CDC* dc) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  SRaster r;
  if (!_BeginRaster(dc, r)) return;
  const DeleteValueScope scope(g.deleteValue);
  const bool fem = IsSmoothEdge() != 0;
  _DrawRaster(dc, r, GetShadingColorType(), false, GetTransparencyIntensity(), [&](unsigned char* bits) {
    // The quadrangle is built anew in each call because calls may run in parallel. Parts that the
    // grid does not supply, or that miss the band, are skipped.
    auto paint = [&](tqcurve::EPart part, int a, int b) {
      CTqTriNode nodes[4];
      if (!g.Centre(part, a, b, nodes) || !_MeetsBand(nodes, 4)) return;
      CTqQuadrangle quadrangle(fem);
      quadrangle.SetNodes(nodes);
      AddShadedContourElementToImage(bits, &quadrangle);
    };
    // Interior elements join the centres of neighbouring cells, so a row of 4 cells gives 3 of
    // them. That leaves half a cell along each open edge, which the edge and corner parts below
    // fill.
    _AlternateParallel(g.Count(tqcurve::eInterior), [&](int k) {
      for (int j = 0; j + 1 < g.nj; ++j) paint(tqcurve::eInterior, j, k);
    });
    // A grid closed in one direction has no open edge there, so its two edge strips are left out.
    // Corners exist only when both directions are open.
    if (m_wrapAround != VerticalWrapAround) {
      for (tqcurve::EPart part : {tqcurve::eBottom, tqcurve::eTop})
        _AlternateParallel(g.Count(part), [&](int i) { paint(part, i, 0); });
    }
    if (m_wrapAround != HorizontalWrapAround) {
      for (tqcurve::EPart part : {tqcurve::eLeft, tqcurve::eRight})
        _AlternateParallel(g.Count(part), [&](int i) { paint(part, i, 0); });
    }
    if (m_wrapAround == NoWrapAround)
      for (int i = 0; i < 4; ++i) paint(tqcurve::eCorner, i, 0);
  });
}

// ---- Isolines and labels ----

template <class Add>
void CTq2DCurveGridOverlay::_ContourElement(CTqQuadrangle* quadrangle, Add add) {
  // Without level values n is 0 and the element is skipped, so m_pValues is never read through a
  // null pointer.
  const int n = m_pValues ? m_nColors : 0;
  if (n <= 0 || !quadrangle->IsVisible(m_imageRect) || !quadrangle->HasZIntersections(m_pValues, n)) return;
  int nx = 1, ny = 1;
  // Larger elements can be split into nx by ny parts, each contoured on its own.
  _FindElementSubDimension(quadrangle, nx, ny);
  CIntersections rec;
  auto contour = [&](const CQuadElement& element) {
    // The feather width thins the levels where lines would crowd: with 10 levels and a gap of 3,
    // levels 0, 3, 6 and 9 are drawn. The lower limit of 1 keeps the loop moving.
    const int gap = std::max(1, _FeatherWidth2IsolineGap(m_featherWidth, &element));
    for (int l = 0; l < n; l += gap) {
      const int code = _FindIntersections(&element, double(m_pValues[l]), &rec);
      // Code 15 stands for two separate line pieces in the element, hence four points; other
      // non-zero codes give one piece with two points. Callers take the points in pairs, 0 with 1
      // and 2 with 3.
      if (code) add(rec, code == 15 ? 4 : 2);
    }
  };
  tqcurve::ForEachSubElement(quadrangle, nx, ny, contour);
}

void CTq2DCurveGridOverlay::AddElementIsolines(CTqPolyLineSet& set, CTqQuadrangle* quadrangle) {
  _ContourElement(quadrangle, [&](const CIntersections& rec, int points) {
    for (int first = 0; first < points; first += 2)
      AddLineExtended(set, rec.x[first], rec.y[first], rec.x[first + 1], rec.y[first + 1], 1);
  });
}

void CTq2DCurveGridOverlay::AddElementIsolines(CTqPolyLineSet& set, CTqQuadrangle* quadrangle,
                                               const std::list<CTqIsolineLabel*>& labels) {
  // Only transparent labels need the lines broken around them; for other label types the lines run
  // through and the labels are drawn afterwards.
  const bool gaps = GetIsolineLabelType() == TransparentLabel;
  _ContourElement(quadrangle, [&](const CIntersections& rec, int points) {
    for (int first = 0; first < points; first += 2) {
      if (gaps)
        AddLineLabelsExcluded(set, labels, &rec, first);
      else
        AddLineExtended(set, rec.x[first], rec.y[first], rec.x[first + 1], rec.y[first + 1], 1);
    }
  });
}

void CTq2DCurveGridOverlay::DrawElementIsolines(CDC* dc, CTqQuadrangle* quadrangle) {
  _ContourElement(quadrangle, [&](const CIntersections& rec, int points) {
    for (int first = 0; first < points; first += 2)
      DrawLineExtended(dc, rec.x[first], rec.y[first], rec.x[first + 1], rec.y[first + 1], 1);
  });
}

// The steps depend on each other. The image rectangle comes first, since labels and elements are
// tested against it; labels are created before the lines, which may have to leave gaps for them,
// and drawn after the lines so that text lies on top.
void CTq2DCurveGridOverlay::DrawIsolines(CDC* dc) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      GetLineColor(Isoline), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CalculatePrinterScaling(dc);
  _UpdateImageRect();
  std::list<CTqIsolineLabel*> labels;
  const bool withLabels = IsIsolineLabelDrawEnabled() != 0;
  if (withLabels)
    CreateIsolineLabels(dc, m_pGridData->GetData(nullptr, nullptr), m_pGridData->GetGeometry(), labels);
  const DeleteValueScope scope(g.deleteValue);
  // _ContourElement derives its level gap from this member, so it must be set before the first
  // element is contoured.
  m_featherWidth = _GetFeatherWidth(dc);
  CTqQuadrangle quadrangle(IsSmoothEdge() != 0);
  CTqPolyLineSet set(dc);
  g.ForEachCentre(m_wrapAround, [&](CTqTriNode* nodes) {
    quadrangle.SetNodes(nodes);
    if (withLabels)
      AddElementIsolines(set, &quadrangle, labels);
    else
      AddElementIsolines(set, &quadrangle);
  });
  set.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
  if (withLabels) {
    DrawIsolineLabels(dc, labels);
    // The list owns the labels created above, and they are needed until the lines and the text
    // have been drawn.
    for (CTqIsolineLabel* label : labels) delete label;
    labels.clear();
  }
}

// Places labels in a coarse table of slots, each holding at most one label, which keeps them apart
// over the whole drawing. One element can fill several slots with different levels.
void CTq2DCurveGridOverlay::AddElementIsolineLabels(CDC* dc, CTqQuadrangle* quadrangle, const CString& format,
                                                    CTqArray2D<CTqIsolineLabel*>& slots) {
  const int n = m_pValues ? m_nColors : 0;
  if (n <= 0 || !quadrangle->HasZIntersections(m_pValues, n)) return;
  const int columns = slots.size, rows = slots.size2;
  CIntersections rec;
  // Tries level l on the element; a label in a free slot gives true.
  auto label = [&](const CQuadElement& element, int l) {
    if (!_FindIntersections(&element, double(m_pValues[l]), &rec)) return false;
    int c = 0, r = 0;
    // Line pieces whose position falls outside the slot table get no label.
    if (!_Segment2jk(&rec, c, r) || c < 0 || c >= columns || r < 0 || r >= rows) return false;
    CTqIsolineLabel*& slot = slots.data[size_t(r) * size_t(columns) + size_t(c)];
    // An occupied slot keeps its label, so elements visited earlier take precedence.
    if (slot) return false;
    CString text;
    text.Format(format, double(m_pValues[l]));
    slot = _CreateLabel(dc, text, &rec, l);
    // If no label could be created the slot stays null and a later element may still use it.
    return slot != nullptr;
  };
  int nx = 1, ny = 1;
  _FindElementSubDimension(quadrangle, nx, ny);
  // Successive labels within the element show successive levels (a whole
  // element tries them from the first).
  int start = 0;
  tqcurve::ForEachSubElement(quadrangle, nx, ny, [&](const CQuadElement& element) {
    // With 5 levels and start = 3 the order tried is 3, 4, 0, 1, 2. If level 4 is the last one
    // placed, the next part of the element starts at 0; if none is placed, it starts at 3 again.
    int next = start;
    for (int m = start; m < start + n; ++m)
      if (label(element, m % n)) next = (m % n + 1) % n;
    start = next;
  });
}

void CTq2DCurveGridOverlay::_ThinLabels(CTqArray2D<CTqIsolineLabel*>& slots,
                                        std::list<CTqIsolineLabel*>& labels) {
  // The first label in visiting order wins.
  _ThinLabelSlots(slots.data, slots.size, slots.size2, labels);
}

void CTq2DCurveGridOverlay::CreateIsolineLabels(CDC* dc, const CTqArray2D<float>*,
                                                const CTqArray2D<CTqPoint>*,
                                                std::list<CTqIsolineLabel*>& labels) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  int sx = 1, sy = 1;
  GetIsolineLabelSlots(sx, sy);
  CTqArray2D<CTqIsolineLabel*> slots;
  // The table has one more column and row than the slot counts asked for. If it cannot be created
  // the label list stays as it was and the isolines are drawn without gaps.
  if (!slots.Create(sx + 1, sy + 1, 0, 0)) return;
  // A null entry means a free slot, so the entries must be cleared before the first element is
  // tried.
  std::fill_n(slots.data, slots.count, nullptr);
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  const int oldMode = dc->SetBkMode(OPAQUE);
  // The font is scaled and measured before labels are created, since it is selected into the
  // device context for them. Everything changed on the context and the font is put back at the
  // end.
  SFontSize* font = ScaleFont(0.9);
  CalculateFontHeight(dc);
  SelectCurrentFontIntoDC(dc);
  const CString format = GetAnnotationKey();
  EnableVerticalTextCentering(1);
  CTqQuadrangle quadrangle(IsSmoothEdge() != 0);
  g.ForEachCentre(m_wrapAround, [&](CTqTriNode* nodes) {
    quadrangle.SetNodes(nodes);
    // m_imageRect must already be current; DrawIsolines updates it before calling this method.
    if (quadrangle.IsVisible(m_imageRect)) AddElementIsolineLabels(dc, &quadrangle, format, slots);
  });

  _ThinLabels(slots, labels);
  SelectCurrentFontOutOfDC(dc);
  EnableVerticalTextCentering(0);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  RescaleFont(font);
}

// ---- Mesh and border ----

void CTq2DCurveGridOverlay::DrawMesh(CDC* dc) {
  // Shaded contours are drawn between cell centres, so they get their own mesh and border
  // variants; the other shading types use the plain cell edges.
  if (GetShadingType() == ShadedContour)
    DrawMeshAvg(dc);
  else
    DrawMeshStd(dc);
}

void CTq2DCurveGridOverlay::DrawBorder(CDC* dc) {
  if (GetShadingType() == ShadedContour)
    DrawBorderAvg(dc);
  else
    DrawBorderStd(dc);
}

namespace {

// The lines of the mesh and border drawings over nodes N(0..c, 0..r).
struct SLines {
  // Grid and line set are held by reference, so an SLines must not outlive the callback that
  // builds it.
  const tqcurve::SGrid& g;
  CTqPolyLineSet& set;
  CTq2DCurveGridOverlay* overlay;
  std::function<void(CTqPolyLineSet&, double, double, double, double)> add;
  void Line(const CTqPoint& a, const CTqPoint& b) const {
    if (tqcurve::SGrid::Finite(a) && tqcurve::SGrid::Finite(b)) add(set, a.x, a.y, b.x, b.y);
  }
  CTqPoint M(int j0, int k0, int j1, int k1) const { return tqcurve::SGrid::Mid(g.N(j0, k0), g.N(j1, k1)); }
};

// Where the line through p1, p2 meets the line through p3, p4; false when they are parallel.
bool Intersect(const CTqPoint& p1, const CTqPoint& p2, const CTqPoint& p3, const CTqPoint& p4,
               CTqPoint& out) {
  // Each line is written as a * x + b * y = c and the pair is solved by determinants. The line
  // through (0, 0) and (2, 0) and the one through (1, -1) and (1, 1) give det = 4 and the point
  // (1, 0). Both lines count as endless, so the point may lie beyond the given ends.
  const double a1 = p2.y - p1.y, b1 = p1.x - p2.x, c1 = a1 * p2.x + b1 * p2.y;
  const double a2 = p4.y - p3.y, b2 = p3.x - p4.x, c2 = a2 * p4.x + b2 * p4.y;
  const double det = a1 * b2 - a2 * b1;
  // Identical lines also have a determinant of 0. The output point is left untouched in these
  // cases.
  if (det == 0.0 || !std::isfinite(det)) return false;
  out = CTqPoint((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det);
  return true;
}

// bottomTop: the halves along the bottom and top edges; sides: those along the left and right edges.
void CornerHalfEdges(const SLines& s, int c, int r, bool bottomTop, bool sides) {
  // The averaged outlines run from the middle of the first edge to the middle of the last, so the
  // halves up to the corners are missing. With c = 3, these are node 0 to the middle of edge 0-1,
  // and the middle of edge 2-3 to node 3. At least one column and one row are required.
  const tqcurve::SGrid& g = s.g;
  if (bottomTop) {
    s.Line(g.N(0, 0), s.M(0, 0, 1, 0));
    s.Line(s.M(c - 1, 0, c, 0), g.N(c, 0));
    s.Line(g.N(0, r), s.M(0, r, 1, r));
    s.Line(s.M(c - 1, r, c, r), g.N(c, r));
  }
  if (sides) {
    s.Line(g.N(0, 0), s.M(0, 0, 0, 1));
    s.Line(g.N(c, 0), s.M(c, 0, c, 1));
    s.Line(s.M(0, r - 1, 0, r), g.N(0, r));
    s.Line(s.M(c, r - 1, c, r), g.N(c, r));
  }
}

}  // namespace

void CTq2DCurveGridOverlay::DrawBorderStd(CDC* dc) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  const int c = g.BoxColumns(m_wrapAround), r = g.BoxRows(m_wrapAround);
  if (c < 1 || r < 1) return;
  _DrawLines(dc, Border, [&](CTqPolyLineSet& set) {
    const SLines s{g, set, this, [this](CTqPolyLineSet& st, double a, double b, double x, double y) {
                     AddLine(st, a, b, x, y, 1);
                   }};
    // A grid closed on itself has its seam inside, not on its outline.
    for (int i = 0; i < c && m_wrapAround != VerticalWrapAround; ++i) {
      // Each step adds one edge of the bottom line of nodes and the matching one of the top line,
      // row r.
      s.Line(g.N(i, 0), g.N(i + 1, 0));
      s.Line(g.N(i, r), g.N(i + 1, r));
    }
    for (int i = 0; i < r && m_wrapAround != HorizontalWrapAround; ++i) {
      s.Line(g.N(0, i), g.N(0, i + 1));
      s.Line(g.N(c, i), g.N(c, i + 1));
    }
  });
}

void CTq2DCurveGridOverlay::DrawBorderAvg(CDC* dc) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  const int c = g.BoxColumns(m_wrapAround), r = g.BoxRows(m_wrapAround);
  if (c < 1 || r < 1) return;
  _DrawLines(dc, Border, [&](CTqPolyLineSet& set) {
    const SLines s{g, set, this, [this](CTqPolyLineSet& st, double a, double b, double x, double y) {
                     AddLine(st, a, b, x, y, 1);
                   }};
    // A grid closed on itself has its seam inside, not on its outline.
    const bool bottomTop = m_wrapAround != VerticalWrapAround, sides = m_wrapAround != HorizontalWrapAround;
    // Joins the middles of successive outer edges: 4 edges have 4 middles and give 3 lines. With a
    // single column the loop adds nothing, and the corner halves alone cover the edge.
    for (int i = 0; i + 2 <= c && bottomTop; ++i) {
      s.Line(s.M(i, 0, i + 1, 0), s.M(i + 1, 0, i + 2, 0));
      s.Line(s.M(i, r, i + 1, r), s.M(i + 1, r, i + 2, r));
    }
    for (int i = 0; i + 2 <= r && sides; ++i) {
      s.Line(s.M(0, i, 0, i + 1), s.M(0, i + 1, 0, i + 2));
      s.Line(s.M(c, i, c, i + 1), s.M(c, i + 1, c, i + 2));
    }
    CornerHalfEdges(s, c, r, bottomTop, sides);
  });
}

void CTq2DCurveGridOverlay::DrawMeshStd(CDC* dc) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  const int c = g.BoxColumns(m_wrapAround), r = g.BoxRows(m_wrapAround);
  if (c < 1 || r < 1) return;
  _DrawLines(dc, Mesh, [&](CTqPolyLineSet& set) {
    const SLines s{g, set, this, [this](CTqPolyLineSet& st, double a, double b, double x, double y) {
                     AddLine(st, a, b, x, y, 1);
                   }};
    for (int k = 0; k < r; ++k)
      for (int j = 0; j < c; ++j) {
        // Each cell adds its bottom and left edges only, so inner edges are not drawn twice. The
        // two loops below close the top and the right side. For 2 by 1 cells this makes 4 + 2 + 1
        // = 7 lines, the number of edges in such a grid.
        s.Line(g.N(j, k), g.N(j + 1, k));
        s.Line(g.N(j, k), g.N(j, k + 1));
      }
    for (int i = 0; i < c; ++i) s.Line(g.N(i, r), g.N(i + 1, r));
    for (int i = 0; i < r; ++i) s.Line(g.N(c, i), g.N(c, i + 1));
  });
}

void CTq2DCurveGridOverlay::DrawMeshAvg(CDC* dc) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return;
  const int c = g.BoxColumns(m_wrapAround), r = g.BoxRows(m_wrapAround);
  if (c < 1 || r < 1) return;
  _DrawLines(dc, Mesh, [&](CTqPolyLineSet& set) {
    const SLines s{g, set, this, [this](CTqPolyLineSet& st, double a, double b, double x, double y) {
                     AddLine(st, a, b, x, y, 1);
                   }};
    // Covers the edges between inner nodes, those at least one cell away from the outline. As in
    // the plain mesh, cells add bottom and left edges and two more loops close the far sides.
    for (int k = 1; k + 2 <= r; ++k)
      for (int j = 1; j + 2 <= c; ++j) {
        s.Line(g.N(j, k), g.N(j + 1, k));
        s.Line(g.N(j, k), g.N(j, k + 1));
      }
    for (int i = 1; i + 2 <= c; ++i) s.Line(g.N(i, r - 1), g.N(i + 1, r - 1));
    for (int i = 1; i + 2 <= r; ++i) s.Line(g.N(c - 1, i), g.N(c - 1, i + 1));
    CTqPoint x;
    for (int i = 0; i + 2 <= c; ++i) {
      const CTqPoint b0 = s.M(i, 0, i + 1, 0), b1 = s.M(i + 1, 0, i + 2, 0);
      s.Line(b0, b1);
      // The averaged outline cuts across outer node i + 1, so the mesh line from the inner node
      // ends where it meets that cut. On a straight edge this is the node itself; on a bent edge
      // it lies beside it. Parallel lines add nothing.
      if (Intersect(b0, b1, g.N(i + 1, 0), g.N(i + 1, 1), x)) s.Line(x, g.N(i + 1, 1));
      const CTqPoint t0 = s.M(i, r, i + 1, r), t1 = s.M(i + 1, r, i + 2, r);
      s.Line(t0, t1);
      if (Intersect(t0, t1, g.N(i + 1, r), g.N(i + 1, r - 1), x)) s.Line(x, g.N(i + 1, r - 1));
    }
    for (int i = 0; i + 2 <= r; ++i) {
      const CTqPoint l0 = s.M(0, i, 0, i + 1), l1 = s.M(0, i + 1, 0, i + 2);
      s.Line(l0, l1);
      if (Intersect(l0, l1, g.N(0, i + 1), g.N(1, i + 1), x)) s.Line(x, g.N(1, i + 1));
      const CTqPoint r0 = s.M(c, i, c, i + 1), r1 = s.M(c, i + 1, c, i + 2);
      s.Line(r0, r1);
      if (Intersect(r0, r1, g.N(c, i + 1), g.N(c - 1, i + 1), x)) s.Line(x, g.N(c - 1, i + 1));
    }
    // Both flags are true whatever the wrap-around, because the mesh shows all four sides.
    CornerHalfEdges(s, c, r, true, true);
  });
}

// ---- Cell search ----

int CTq2DCurveGridOverlay::TranscribedBox(const CTqArray2D<CTqPoint>* geometry, int j, int k, int nj, int nk,
                                          CTqRectangle& box) {
  // Checking the cell is enough to protect the corners at j + 1 and k + 1, provided the geometry
  // has nj + 1 by nk + 1 nodes. On failure the box is left unchanged.
  if (!geometry || j < 0 || j >= nj || k < 0 || k >= nk) return 0;
  const CTqPoint p[4] = {(*geometry)(j, k), (*geometry)(j + 1, k), (*geometry)(j + 1, k + 1),
                         (*geometry)(j, k + 1)};
  box.x0 = box.x1 = p[0].x;
  box.y0 = box.y1 = p[0].y;
  for (int i = 1; i < 4; ++i) {
    box.x0 = std::min(box.x0, p[i].x);
    box.x1 = std::max(box.x1, p[i].x);
    box.y0 = std::min(box.y0, p[i].y);
    box.y1 = std::max(box.y1, p[i].y);
  }
  return 1;
}

int CTq2DCurveGridOverlay::CenterPoint(const CTqArray2D<CTqPoint>* geometry, int j, int k, int nj, int nk,
                                       CTqPoint& centre) {
  if (!geometry || j < 0 || j >= nj || k < 0 || k >= nk) return 0;
  const CTqPoint p[4] = {(*geometry)(j, k), (*geometry)(j + 1, k), (*geometry)(j + 1, k + 1),
                         (*geometry)(j, k + 1)};
  // The plain mean of the four corners, not the centre of the area: corners (0, 0), (4, 0), (4, 2)
  // and (0, 2) give (2, 1).
  centre.x = (p[0].x + p[1].x + p[2].x + p[3].x) / 4;
  centre.y = (p[0].y + p[1].y + p[2].y + p[3].y) / 4;
  return 1;
}

// Writes four nodes in order around the cell, with z = 0 because only the position matters to the
// inside test. There is no range check, so j and k must have been tested before.
void CTq2DCurveGridOverlay::FillNodes(CTqTriNode* const nodes, const CTqArray2D<CTqPoint>* geometry, int j,
                                      int k) {
  const CTqPoint p[4] = {(*geometry)(j, k), (*geometry)(j + 1, k), (*geometry)(j + 1, k + 1),
                         (*geometry)(j, k + 1)};
  for (int i = 0; i < 4; ++i) nodes[i] = CTqTriNode(p[i].x, p[i].y, 0.0);
}

bool CTq2DCurveGridOverlay::_CellContains(const CTqPoint& p, int j, int k, CTqQuadrangle& quadrangle,
                                          CTqTriNode* nodes) {
  LONG nj = 0, nk = 0;
  m_pGridData->GetXYAxisInfo(&nj, &nk, nullptr, nullptr);
  CTqRectangle box;
  const CTqArray2D<CTqPoint>* geometry = m_pGridData->GetGeometry();
  // Rejects cells outside the grid, which makes the unchecked FillNodes below valid. The bounding
  // box then rules out most cells before the costlier inside test. Nodes and quadrangle are the
  // caller's scratch space and are overwritten.
  if (!TranscribedBox(geometry, j, k, int(nj), int(nk), box)) return false;
  if (!(p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1)) return false;
  FillNodes(nodes, geometry, j, k);
  quadrangle.SetNodes(nodes);
  return quadrangle.IsInside(p.x, p.y);
}

// Tries the last found cell, then walks over neighbouring cells towards the point, and finally
// scans the grid. Returns 1 with the column in cell.x and the row in cell.y, or 0 with cell
// unchanged.
int CTq2DCurveGridOverlay::FindElement(const CPoint& pixel, CTqPoint& cell) {
  tqcurve::SGrid g;
  if (!g.Bind(m_pGridData)) return 0;
  // The pixel is converted in the coordinate system active at the time, so this overlay's own must
  // be active for the call.
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  CTqPoint p;
  GetWorldCoords(int(pixel.x), int(pixel.y), &p.x, &p.y);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
  const CTqArray2D<CTqPoint>* geometry = m_pGridData->GetGeometry();
  CTqQuadrangle quadrangle(IsSmoothEdge() != 0);
  CTqTriNode nodes[4];
  auto found = [&](int j, int k) {
    m_lastCellJ = j;
    m_lastCellK = k;
    cell.x = j;
    cell.y = k;
    // A caller that passes a CTqZPoint also receives the cell's value; a plain point receives the
    // indices alone.
    if (auto* z = dynamic_cast<CTqZPoint*>(&cell)) z->z = g.Z(j, k);
    return 1;
  };
  // Successive queries often hit the same cell, and this answers them without a search. Indices
  // left from a larger grid fail the range check.
  if (_CellContains(p, m_lastCellJ, m_lastCellK, quadrangle, nodes)) return found(m_lastCellJ, m_lastCellK);

  // Walk towards the point over cell centres; at most 50 steps, so it ends on any grid.
  int j = m_lastCellJ, k = m_lastCellK;
  // Squared distances are enough for comparing and save the root.
  auto distance = [&](const CTqPoint& q) { return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y); };
  for (int step = 0; step < 50; ++step) {
    CTqPoint centre;
    // A start cell outside the grid has no centre, so the distance from (0, 0) stands in for it.
    // If cell (80, 80) is remembered and the grid now has 10 by 10 cells, no neighbour exists
    // either; the walk stops at once and the scan takes over.
    double best =
        CenterPoint(geometry, j, k, g.nj, g.nk, centre) ? distance(centre) : distance(CTqPoint(0, 0));
    int bj = j, bk = k;
    for (int dk = -1; dk <= 1; ++dk)
      for (int dj = -1; dj <= 1; ++dj) {
        const int cj = j + dj, ck = k + dk;
        if (!CenterPoint(geometry, cj, ck, g.nj, g.nk, centre)) continue;
        // A cell that contains the point counts as distance 0, so it wins over a neighbour whose
        // centre happens to be nearer.
        const double dist = _CellContains(p, cj, ck, quadrangle, nodes) ? 0.0 : distance(centre);
        if (dist < best) {
          best = dist;
          bj = cj;
          bk = ck;
        }
      }
    if (_CellContains(p, bj, bk, quadrangle, nodes)) return found(bj, bk);
    if (bj == j && bk == k) break;  // the walk cannot improve: the remaining steps would repeat this one
    j = bj;
    k = bk;
  }
  CTqPolygon* boundary = m_pGridData->GetBoundary();
  // The full scan is worthwhile only for points inside the outline. On strongly bent grids the
  // walk can get stuck at a cell whose neighbours are all farther away, although a containing cell
  // exists.
  if (!boundary || !boundary->IsInside(p.x, p.y)) return 0;
  // Where cells overlap, the first one in row order is returned.
  for (int kk = 0; kk < g.nk; ++kk)
    for (int jj = 0; jj < g.nj; ++jj)
      if (_CellContains(p, jj, kk, quadrangle, nodes)) return found(jj, kk);
  return 0;
}
