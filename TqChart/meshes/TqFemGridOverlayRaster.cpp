// Raster drawing of CTqFemGridOverlay: shaded contours and rasterised box
// contours. The elements are painted into one 24-bit image over the visible
// part of the mesh, at the device resolution divided by the printer scaling;
// pixels no element covers keep the delete colour, which is the image's
// transparent colour.
//
// Each element is scan-converted row by row (CTqElementSpans), so only its
// own pixels are visited. A pixel on an edge that two elements share may
// belong to both; it takes the colour of the later element in the element
// array. On several threads the image is cut into bands of rows: each band
// is painted by one thread, which visits the elements reaching into it in
// array order, so the result is the same on any number of threads and no
// two threads write the same pixel.
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqColorBlend.h"
#include "TqChart/meshes/TqElementSpans.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"
#include "TqChart/mapbase/TqTriangle.h"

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

namespace {

// Meshes with fewer elements are painted on one thread: sharing them costs more than it saves.
const int kShareElements = 20000;

}  // namespace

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
  const int W = r.width, H = r.height;

  CTqImage image;
  if (!image.CreateNewBitmap(W, H, 24, 1)) return;
  image.SetDrawColorType(colorType);
  image.SetTransparentColor(static_cast<COLORREF>(GetColor(deleted)));
  image.SetTransparency(transparency);
  image.Init(red[static_cast<size_t>(deleted)], green[static_cast<size_t>(deleted)],
             blue[static_cast<size_t>(deleted)]);
  BYTE* bits = image.GetBits();
  const size_t scan = static_cast<size_t>(image.GetScanLineWidth());

  // Colours as blue, green, red in the low three bytes.
  auto pack = [&](int i) {
    return static_cast<uint32_t>(blue[static_cast<size_t>(i)]) |
           static_cast<uint32_t>(green[static_cast<size_t>(i)]) << 8 |
           static_cast<uint32_t>(red[static_cast<size_t>(i)]) << 16;
  };
  const uint32_t background = pack(deleted);
  const bool box = kind < 2, continuous = kind == 1 || kind == 3;
  const CTqRectangle view = r.view;
  const CTqElementSpans spans(view, W, H);
  // Colour of a value: a palette class, or the blend of the two around it.
  auto colour = [&](double v) -> uint32_t {
    if (v == d) return background;
    if (!continuous) return pack(std::clamp(GetColorIndex(static_cast<float>(v)), 0, deleted));
    unsigned char bgr[3];
    if (!TqBlendColorForValue(*this, static_cast<float>(v), blue, green, red, bgr)) return background;
    return static_cast<uint32_t>(bgr[0]) | static_cast<uint32_t>(bgr[1]) << 8 | static_cast<uint32_t>(bgr[2]) << 16;
  };
  auto put = [](BYTE* p, uint32_t c) {
    p[0] = static_cast<BYTE>(c);
    p[1] = static_cast<BYTE>(c >> 8);
    p[2] = static_cast<BYTE>(c >> 16);
  };
  // Paints the runs forEach(run) hands over: in the colour whole(c) gives
  // when it answers true, else by value(x, y) at each pixel. whole is asked
  // once, at the shape's first pixel.
  auto paint = [&](auto&& forEach, auto&& whole, auto&& value) {
    int state = 0;  // 0 not asked, 1 one colour, 2 per pixel
    uint32_t fixed = 0;
    forEach([&](int row, int c0, int c1) {
      if (state == 0) state = whole(fixed) ? 1 : 2;
      BYTE* p = bits + static_cast<size_t>(H - 1 - row) * scan + 3 * static_cast<size_t>(c0);
      if (state == 1) {
        for (int c = c0; c <= c1; ++c, p += 3) put(p, fixed);
        return;
      }
      const double y = spans.Y(row);
      for (int c = c0; c <= c1; ++c, p += 3) put(p, colour(value(spans.X(c), y)));
    });
  };
  // The colour of a side triangle or element lying in one class, if it does.
  auto solid = [&](const CTqVertexElement& e, uint32_t& c) {
    int index = 0;
    if (!IsSolidColor(&e, index)) return false;
    c = pack(std::clamp(index, 0, deleted));
    return true;
  };
  // Paints element e (visible in the view) in rows from..to.
  auto element = [&](CTqVertexElement* e, int from, int to) {
    auto pixels = [&](const CTqVertexElement& shape) {
      return [&](auto&& run) { spans.ForEach(shape, from, to, run); };
    };
    const bool dry = dryRule && IsDry(e);
    if (kind == 4 && !dry) {
      // Each side triangle (two corners and the centre) is painted on its own,
      // on the values it interpolates; it is built only when it has pixels.
      tqmesh_contour::ForEachSideCorners(e, [&](CTqTriNode* scratch, int) {
        const CTqTriNode* corners[3] = {&scratch[0], &scratch[1], &scratch[2]};
        std::optional<CTqTriangle> t;
        auto value = [&](double x, double y) { return t->GetValue(x, y); };
        if (!CTqElementSpans::Small(corners, 3)) {
          t.emplace(&scratch[0], &scratch[1], &scratch[2]);
          if (t->IsVisible(view)) paint(pixels(*t), [&](uint32_t& c) { return solid(*t, c); }, value);
          return;
        }
        CTqRectangle box(scratch[0].x, scratch[0].y, scratch[0].x, scratch[0].y);
        for (int j = 1; j < 3; ++j) {
          box.x0 = std::min(box.x0, scratch[j].x);
          box.x1 = std::max(box.x1, scratch[j].x);
          box.y0 = std::min(box.y0, scratch[j].y);
          box.y1 = std::max(box.y1, scratch[j].y);
        }
        // Visible as CTqVertexElement::IsVisible has it: touching the view does not count.
        if (box.x0 >= view.x1 || view.x0 >= box.x1 || box.y0 >= view.y1 || view.y0 >= box.y1) return;
        paint([&](auto&& run) { spans.ForEach(corners, 3, box, from, to, run); },
              [&](uint32_t& c) {
                t.emplace(&scratch[0], &scratch[1], &scratch[2]);
                return solid(*t, c);
              },
              value);
      });
      return;
    }
    paint(
        pixels(*e),
        [&](uint32_t& c) {
          if (dry) {
            c = background;
            return true;
          }
          if (box && e->GetNoDeleteValues() == 0) {
            c = colour(static_cast<float>(e->GetMassCenter()->z));
            return true;
          }
          return kind == 2 && solid(*e, c);
        },
        [&](double x, double y) { return box ? e->GetBoxValue(x, y) : e->GetValue(x, y); });
  };

  CTqVertexElement** list = elements->data;
  const int count = elements->size;
  const int threads = count < kShareElements ? 1 : std::min(omp_get_max_threads(), H / 8);
  int visible = 0;
  if (threads <= 1) {
    for (int i = 0; i < count; ++i) {
      CTqVertexElement* e = list[i];
      if (!e->IsVisible(view)) continue;
      ++visible;
      element(e, 0, H - 1);
    }
  } else {
    // Bands of rows, several per thread so that uneven bands even out.
    const int bandRows = (H + 4 * threads - 1) / (4 * threads);
    const int bands = (H + bandRows - 1) / bandRows;
    std::vector<int> firstBand(static_cast<size_t>(count)), lastBand(static_cast<size_t>(count));
    std::vector<size_t> cursor, bandStart(static_cast<size_t>(bands) + 1);
    std::vector<int> members;
#pragma omp parallel num_threads(threads) reduction(+ : visible)
    {
      const int team = omp_get_num_threads(), me = omp_get_thread_num();
#pragma omp single
      cursor.assign(static_cast<size_t>(team) * bands, 0);
      // Each thread files a contiguous block of elements under the bands they reach.
      const int i0 = static_cast<int>(int64_t(count) * me / team);
      const int i1 = static_cast<int>(int64_t(count) * (me + 1) / team);
      size_t* mine = cursor.data() + static_cast<size_t>(me) * bands;
      for (int i = i0; i < i1; ++i) {
        CTqVertexElement* e = list[i];
        int top = 0, bottom = -1;
        firstBand[static_cast<size_t>(i)] = -1;
        if (!e->IsVisible(view)) continue;
        ++visible;
        if (!spans.Rows(*e, top, bottom)) continue;
        firstBand[static_cast<size_t>(i)] = top / bandRows;
        lastBand[static_cast<size_t>(i)] = bottom / bandRows;
        for (int b = top / bandRows; b <= bottom / bandRows; ++b) ++mine[b];
      }
#pragma omp barrier
#pragma omp single
      {
        // Each band lists its elements block by block, so in array order.
        size_t at = 0;
        for (int b = 0; b < bands; ++b) {
          bandStart[static_cast<size_t>(b)] = at;
          for (int t = 0; t < team; ++t) {
            size_t& n = cursor[static_cast<size_t>(t) * bands + b];
            const size_t here = n;
            n = at;
            at += here;
          }
        }
        bandStart[static_cast<size_t>(bands)] = at;
        members.resize(at);
      }
      for (int i = i0; i < i1; ++i)
        for (int b = firstBand[static_cast<size_t>(i)]; b >= 0 && b <= lastBand[static_cast<size_t>(i)]; ++b)
          members[mine[b]++] = i;
#pragma omp barrier
#pragma omp for schedule(dynamic, 1)
      for (int b = 0; b < bands; ++b) {
        const int from = b * bandRows, to = std::min(H - 1, from + bandRows - 1);
        for (size_t k = bandStart[static_cast<size_t>(b)]; k < bandStart[static_cast<size_t>(b) + 1]; ++k)
          element(list[members[k]], from, to);
      }
    }
  }
  // The visible elements count towards the chart's flush threshold, once the threads are done.
  if (CTqChart* chart = GetParent()) chart->CheckFlushCount(visible);

  if (r.scaling == 1)
    image.Draw(dc, r.px0, r.py1, 0, 0);
  else
    image.Draw(dc, r.px0, r.py1, r.px1 - r.px0 + 1, r.py0 - r.py1 + 1);
  image.DeleteContents();
}
