// Raster drawing of CTqFemGridOverlay: shaded contours and rasterised box
// contours. The elements are painted into one 24-bit image over the visible
// part of the mesh, at the device resolution divided by the printer scaling,
// in parallel over the elements; pixels no element covers keep the delete
// colour, which is the image's transparent colour.
//
// Elements that share an edge may both claim a pixel on it. Pixels are first
// gathered as whole 32-bit colours with atomic stores, so such a pixel takes
// one element's colour (either) without a data race, and are then copied into
// the image.
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqColorBlend.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"

struct CTqFemGridOverlay::SRaster {
  CTqRectangle view;  // the overlay's view clipped to the data area
  int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  int scaling = 1;
  int width = 0, height = 0;
};

bool CTqFemGridOverlay::_PrepareRaster(CDC* dc, SRaster& r) {
  CTqRectangle view, area;
  GetView(&view);
  view.Sort();
  m_pGridData->GetDataArea(&area);
  area.Sort();
  r.view.x0 = std::max(view.x0, area.x0);
  r.view.x1 = std::min(view.x1, area.x1);
  r.view.y0 = std::max(view.y0, area.y0);
  r.view.y1 = std::min(view.y1, area.y1);
  GetPixels(r.view.x0, r.view.y0, &r.px0, &r.py0);
  GetPixels(r.view.x1, r.view.y1, &r.px1, &r.py1);
  CalculatePrinterScaling(dc);
  r.scaling = std::max(1, GetPrinterScaling());
  r.width = (r.px1 - r.px0 + 1) / r.scaling;
  r.height = (r.py0 - r.py1 + 1) / r.scaling;
  // A raster of one column or row cannot place its pixels (their spacing
  // divides by the count less one): nothing is drawn, as for an empty view.
  return r.width >= 2 && r.height >= 2;
}

void CTqFemGridOverlay::_ColorTables(std::vector<unsigned char>& red, std::vector<unsigned char>& green,
                                     std::vector<unsigned char>& blue) const {
  const int n = m_nColors + 2;
  red.assign(static_cast<size_t>(n), 0);
  green.assign(static_cast<size_t>(n), 0);
  blue.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    COLORREF colour = 0;
    LOGBRUSH lb{};
    if (m_pBrushes && m_pBrushes[i].GetLogBrush(&lb))
      colour = lb.lbColor;
    else
      colour = static_cast<COLORREF>(GetColor(i));
    red[static_cast<size_t>(i)] = GetRValue(colour);
    green[static_cast<size_t>(i)] = GetGValue(colour);
    blue[static_cast<size_t>(i)] = GetBValue(colour);
  }
}

void CTqFemGridOverlay::_DrawBoxContourRasterizedDiscrete(CDC* dc, CTqImage::EDrawColorType colorType,
                                                          float transparency) {
  _DrawRaster(dc, 0, colorType, transparency);
}

void CTqFemGridOverlay::_DrawBoxContourRasterizedContinuous(CDC* dc, CTqImage::EDrawColorType colorType,
                                                            float transparency) {
  _DrawRaster(dc, 1, colorType, transparency);
}

void CTqFemGridOverlay::_DrawShadedContourDiscrete(CDC* dc) {
  _DrawRaster(dc, 2, GetShadingColorType(), GetTransparencyIntensity());
}

void CTqFemGridOverlay::_DrawShadedContourContinuous(CDC* dc) {
  _DrawRaster(dc, 3, GetShadingColorType(), GetTransparencyIntensity());
}

void CTqFemGridOverlay::_DrawRaster(CDC* dc, int kind, CTqImage::EDrawColorType colorType,
                                    float transparency, bool dryRule) {
  if (!m_pGridData) return;
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  if (!elements || elements->size == 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  const double d = CTqVertexElement::GetDeleteValue();
  SRaster r;
  if (!_PrepareRaster(dc, r)) return;
  std::vector<unsigned char> red, green, blue;
  _ColorTables(red, green, blue);
  const int deleted = m_nColors + 1;
  auto pack = [&](int i) {
    return static_cast<uint32_t>(blue[static_cast<size_t>(i)]) |
           static_cast<uint32_t>(green[static_cast<size_t>(i)]) << 8 |
           static_cast<uint32_t>(red[static_cast<size_t>(i)]) << 16;
  };
  const uint32_t background = pack(deleted);
  const int W = r.width, H = r.height;
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[static_cast<size_t>(W) * H]);
  if (!pixels) return;
  std::fill_n(pixels.get(), static_cast<size_t>(W) * H, background);

  const bool box = kind < 2, continuous = kind == 1 || kind == 3;
  const CTqRectangle view = r.view;
  uint32_t* out = pixels.get();
  // Colour of a value: a palette class, or the blend of the two around it.
  auto colour = [&](double v) -> uint32_t {
    if (v == d) return background;
    if (!continuous) return pack(std::clamp(GetColorIndex(static_cast<float>(v)), 0, deleted));
    unsigned char bgr[3];
    if (!TqBlendColorForValue(*this, static_cast<float>(v), blue, green, red, bgr)) return background;
    return static_cast<uint32_t>(bgr[0]) | static_cast<uint32_t>(bgr[1]) << 8 | static_cast<uint32_t>(bgr[2]) << 16;
  };

  CTqVertexElement** list = elements->data;
  const int count = elements->size;
  // Paints the pixels of a shape: in one colour when whole, else by its value at each pixel.
  auto paint = [&](const CTqVertexElement& e, bool whole, uint32_t fixed, std::vector<double>& xs,
                   std::vector<double>& ys) {
    CTqVertexElement::SRect range{};
    if (!e.CalculateIndexTable(view, W, H, range, xs, ys)) return;
    for (size_t iy = 0; iy < ys.size(); ++iy) {
      const double y = ys[iy];
      if (y < view.y0 || y > view.y1) continue;
      const int line = H - 1 - range.bottom + static_cast<int>(iy);
      if (line < 0 || line >= H) continue;
      for (size_t ix = 0; ix < xs.size(); ++ix) {
        const double x = xs[ix];
        if (x < view.x0 || x > view.x1) continue;
        const int column = range.left + static_cast<int>(ix);
        if (column < 0 || column >= W || !e.IsInside(x, y)) continue;
        const uint32_t c = whole ? fixed : colour(box ? e.GetBoxValue(x, y) : e.GetValue(x, y));
        std::atomic_ref<uint32_t>(out[static_cast<size_t>(line) * W + column]).store(c, std::memory_order_relaxed);
      }
    }
  };
  int visible = 0;
#pragma omp parallel reduction(+ : visible)
  {
    // Each thread keeps its coordinate lists from element to element.
    std::vector<double> xs, ys;
#pragma omp for schedule(static)
    for (int i = 0; i < count; ++i) {
      CTqVertexElement* e = list[i];
      if (!e->IsVisible(view)) continue;
      ++visible;
      if (kind == 4 && !(dryRule && IsDry(e))) {
        // Each side triangle is painted on its own, on the values it interpolates.
        tqmesh_contour::ForEachSideTriangle(e, [&](CTqTriangle& t) {
          if (!t.IsVisible(view)) return;
          int index = 0;
          if (IsSolidColor(&t, index)) {
            paint(t, true, pack(std::clamp(index, 0, deleted)), xs, ys);
          } else {
            paint(t, false, 0, xs, ys);
          }
        });
        continue;
      }
      bool whole = false;
      uint32_t fixed = 0;
      if (dryRule && IsDry(e)) {
        whole = true;
        fixed = background;
      } else if (box && e->GetNoDeleteValues() == 0) {
        whole = true;
        fixed = colour(static_cast<float>(e->GetMassCenter()->z));
      } else if (kind == 2) {
        int index = 0;
        if (IsSolidColor(e, index)) {
          whole = true;
          fixed = pack(std::clamp(index, 0, deleted));
        }
      }
      paint(*e, whole, fixed, xs, ys);
    }
  }
  // The visible elements count towards the chart's flush threshold, once the threads are done.
  if (CTqChart* chart = GetParent()) chart->CheckFlushCount(visible);

  CTqImage image;
  if (!image.CreateNewBitmap(W, H, 24, 1)) return;
  image.SetDrawColorType(colorType);
  image.SetTransparentColor(static_cast<COLORREF>(GetColor(deleted)));
  image.SetTransparency(transparency);
  BYTE* bits = image.GetBits();
  const int scan = image.GetScanLineWidth();
  for (int line = 0; line < H; ++line) {
    BYTE* p = bits + static_cast<size_t>(line) * scan;
    const uint32_t* q = out + static_cast<size_t>(line) * W;
    for (int c = 0; c < W; ++c) {
      p[3 * c] = static_cast<BYTE>(q[c]);
      p[3 * c + 1] = static_cast<BYTE>(q[c] >> 8);
      p[3 * c + 2] = static_cast<BYTE>(q[c] >> 16);
    }
  }
  if (r.scaling == 1)
    image.Draw(dc, r.px0, r.py1, 0, 0);
  else
    image.Draw(dc, r.px0, r.py1, r.px1 - r.px0 + 1, r.py0 - r.py1 + 1);
  image.DeleteContents();
}
