// Raster drawing of CTqFemGridOverlay: shaded contours and rasterised box
// contours. The elements are painted into one 24-bit image over the visible
// part of the mesh, at the device resolution divided by the printer scaling;
// pixels no element covers keep the delete colour, which is the image's
// transparent colour.
//
// Each element is scan-converted row by row (CTqElementSpans), so only its
// own pixels are visited. A pixel whose centre lies on an edge that two
// elements share goes to the one on the edge's upper (or left) side, and one
// at a corner that several share to one of them, whatever the elements'
// orientations and order (see CTqElementSpans). An element that leaves such
// a pixel keeps it as a tie: once all are painted, a tie pixel left in the
// delete colour (on the outline, or beside a dry element) takes the colour
// of the element that left it, the least colour where several did. Large
// paintings are shared among the threads the work is worth (TqThreadsFor):
// blocks of the element array go to the threads, which claim pixels for
// their elements, a later element's claim winning over an earlier one's
// (elements that overlap), so the result is the same on any number of threads.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqColorBlend.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqRasterBands.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqElementSearch.h"
#include "TqChart/meshes/TqElementSpans.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"
#include "platform/gdi/TqDibCodec.h"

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

// Elements and pixels (each costs about the same) that one thread should get
// at least: less is painted on one thread.
const size_t kShareGrain = size_t(1) << 16;
// Pixels per element, on average, up to which several threads share a painting.
const size_t kClaimPixels = 32;

// The box of n corners as an element's derived data has it.
CTqVertexElement::SBox CornerBox(const CTqTriNode* const* p, int n) {
  CTqVertexElement::SBox box{p[0]->x, p[0]->y, p[0]->x, p[0]->y};
  for (int k = 1; k < n; ++k) {
    box.x0 = std::min(box.x0, p[k]->x);
    box.x1 = std::max(box.x1, p[k]->x);
    box.y0 = std::min(box.y0, p[k]->y);
    box.y1 = std::max(box.y1, p[k]->y);
  }
  return box;
}

// Whether triangle (a, b, c) has no area: its sides from a exactly parallel.
bool NoArea(const CTqTriNode& a, const CTqTriNode& b, const CTqTriNode& c) {
  return (b.x - a.x) * (c.y - a.y) == (c.x - a.x) * (b.y - a.y);
}

// Whether a box meets the view, as CTqVertexElement::IsVisible has it: touching does not count.
bool Visible(const CTqVertexElement::SBox& box, const CTqRectangle& view) {
  return !(box.x0 >= view.x1 || view.x0 >= box.x1 || box.y0 >= view.y1 || view.y0 >= box.y1);
}

// Elements are objects of their own, scattered in memory, and waiting for
// each in turn costs much of a painting's time: the element kAhead places
// on is asked for early, and the corners of the one half as far on.
const int kAhead = 16;
inline void Prefetch(const CTqVertexElement* far, const CTqVertexElement* near) {
  const char* p = reinterpret_cast<const char*>(far);
  for (size_t line = 0; line < sizeof(CTqVertexElement); line += 64) __builtin_prefetch(p + line);
  for (int k = 0; k < 3; ++k) __builtin_prefetch(&near->Vertex(k));
}

// What each painting thread keeps: the palette classes of the values met
// lately, and where its pixels go when several threads paint.
struct SClassMemo {
  uint64_t entry[2048] = {};  // (class + 1) << 32 | the value's bits; 0 when empty
  // Several threads: a claim per pixel, (element rank) << 24 | colour, 0
  // when unclaimed; rank is the element's place in the array plus one.
  uint64_t* claims = nullptr;
  uint64_t rank = 0;  // the element being painted, shifted into place
  // Pixels left as ties: row * width + column and the colour.
  std::vector<std::pair<size_t, uint32_t>> ties;
};

// Claims a pixel for an element unless a later one holds it: the later
// element in the array wins, whatever thread painted first.
inline void Claim(uint64_t& slot, uint64_t claim) {
  std::atomic_ref<uint64_t> pixel(slot);
  uint64_t held = pixel.load(std::memory_order_relaxed);
  while (held >> 24 <= claim >> 24 && !pixel.compare_exchange_weak(held, claim, std::memory_order_relaxed)) {
  }
}

}  // namespace

void CTqFemGridOverlay::_DrawRaster(CDC* dc, int kind, CTqImage::EDrawColorType colorType, float transparency,
                                    bool dryRule) {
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
  image.SetDrawColorType(colorType);
  image.SetTransparentColor(static_cast<COLORREF>(GetColor(deleted)));
  image.SetTransparency(transparency);
  // The band being painted (TqDrawRasterBands): its raster rows
  // bandFirst..bandLast, stored bottom-up from bits, scan bytes a row.
  int bandFirst = 0, bandLast = H - 1;
  BYTE* bits = nullptr;
  size_t scan = 0;

  // Colours as blue, green, red in the low three bytes.
  std::vector<uint32_t> packed(red.size());
  for (size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<uint32_t>(blue[i]) | static_cast<uint32_t>(green[i]) << 8 |
                static_cast<uint32_t>(red[i]) << 16;
  auto pack = [&](int i) { return packed[static_cast<size_t>(std::clamp(i, 0, deleted))]; };
  const uint32_t background = pack(deleted);
  const bool box = kind < 2, continuous = kind == 1 || kind == 3;
  const CTqRectangle view = r.view;
  const CTqElementSpans spans(view, W, H);
  // Colour of a value: a palette class, or the blend of the two around it.
  auto colour = [&](double v) -> uint32_t {
    if (v == d) return background;
    if (!continuous) return pack(GetColorIndex(static_cast<float>(v)));
    unsigned char bgr[3];
    if (!TqBlendColorForValue(*this, static_cast<float>(v), blue, green, red, bgr)) return background;
    return static_cast<uint32_t>(bgr[0]) | static_cast<uint32_t>(bgr[1]) << 8 |
           static_cast<uint32_t>(bgr[2]) << 16;
  };
  auto put = [](BYTE* p, uint32_t c) {
    p[0] = static_cast<BYTE>(c);
    p[1] = static_cast<BYTE>(c >> 8);
    p[2] = static_cast<BYTE>(c >> 16);
  };
  // Paints columns c0..c1 of a row in colour c, or claims them for the element being painted.
  auto fill = [&](SClassMemo& memo, int row, int c0, int c1, uint32_t c) {
    if (memo.claims) {
      uint64_t* q = memo.claims + static_cast<size_t>(row - bandFirst) * W + c0;
      for (int col = c0; col <= c1; ++col) Claim(*q++, memo.rank | c);
      return;
    }
    BYTE* p = bits + static_cast<size_t>(bandLast - row) * scan + 3 * static_cast<size_t>(c0);
    for (int col = c0; col <= c1; ++col, p += 3) put(p, c);
  };
  // Paints the runs forEach(run) hands over: in the colour whole(c) gives
  // when it answers true, else by value(x, y) at each pixel. whole is asked
  // once, at the shape's first pixel.
  // A tie's colour (not the delete colour) is kept for after the painting.
  auto keepTies = [&](SClassMemo& memo, int row, int c0, int c1, auto&& colourAt) {
    for (int c = c0; c <= c1; ++c) {
      const uint32_t got = colourAt(c);
      if (got != background) memo.ties.emplace_back(size_t(row) * size_t(W) + size_t(c), got);
    }
  };
  auto paint = [&](SClassMemo& memo, auto&& forEach, auto&& whole, auto&& value) {
    int state = 0;  // 0 not asked, 1 one colour, 2 per pixel
    uint32_t fixed = 0;
    // Out of line: ties are rare, and the painting's own loop stays small.
    auto tie = [&](int row, int c0, int c1) __attribute__((noinline)) {
      if (state == 0) state = whole(fixed) ? 1 : 2;
      const double y = spans.Y(row);
      keepTies(memo, row, c0, c1, [&](int c) { return state == 1 ? fixed : colour(value(spans.X(c), y)); });
    };
    forEach(
        [&](int row, int c0, int c1) {
          if (state == 0) state = whole(fixed) ? 1 : 2;
          if (state == 1) {
            fill(memo, row, c0, c1, fixed);
            return;
          }
          const double y = spans.Y(row);
          if (memo.claims) {
            uint64_t* q = memo.claims + static_cast<size_t>(row - bandFirst) * W + c0;
            for (int c = c0; c <= c1; ++c) Claim(*q++, memo.rank | colour(value(spans.X(c), y)));
            return;
          }
          BYTE* p = bits + static_cast<size_t>(bandLast - row) * scan + 3 * static_cast<size_t>(c0);
          for (int c = c0; c <= c1; ++c, p += 3) put(p, colour(value(spans.X(c), y)));
        },
        tie);
  };
  // The palette class of each value, remembered per thread for the values
  // met lately (an element's extremes are node values that its neighbours share).
  auto classOf = [&](SClassMemo& memo, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    uint64_t& entry = memo.entry[(bits * 2654435761u) >> 21];
    if (entry >> 32 == 0 || uint32_t(entry) != bits)
      entry = uint64_t(uint32_t(GetColorIndex(v)) + 1) << 32 | bits;
    return int(entry >> 32) - 1;
  };
  // The class colour of a shape over corners p[0..n), as IsSolidColor finds
  // it for an element on them, if the shape lies in one class.
  auto solid = [&](const CTqTriNode* const* p, int n, SClassMemo& memo, uint32_t& c) {
    double low = p[0]->z, high = low;
    for (int k = 0; k < n; ++k)
      if (TqIsDeleteValue(p[k]->z, d)) return false;
    for (int k = 1; k < n; ++k) {
      low = std::min(low, p[k]->z);
      high = std::max(high, p[k]->z);
    }
    const int index = classOf(memo, static_cast<float>(low));
    if (index != classOf(memo, static_cast<float>(high))) return false;
    c = pack(index);
    return true;
  };
  // IsSolidColor's answer for an element (base: of a base class, whose delete count is its own).
  auto solidElement = [&](const CTqVertexElement& e, bool base, SClassMemo& memo, uint32_t& c) {
    if ((base ? e.CTqVertexElement::GetNoDeleteValues() : e.GetNoDeleteValues()) > 0) return false;
    const int index = classOf(memo, static_cast<float>(e.GetZMin()));
    if (index != classOf(memo, static_cast<float>(e.GetZMax()))) return false;
    c = pack(index);
    return true;
  };
  // Paints the side triangle of a cell on corners p (two corners and the
  // centre) in rows from..to, on the values it interpolates; its triangle
  // object is built only when its pixels need it.
  struct SSideTriangle {
    explicit SSideTriangle(const CTqTriNode* const* p)
        : nodes{*p[0], *p[1], *p[2]}, t(&nodes[0], &nodes[1], &nodes[2]) {}
    CTqTriNode nodes[3];
    CTqTriangle t;
  };
  auto side = [&](const CTqTriNode* const* p, int from, int to, SClassMemo& memo) {
    std::optional<SSideTriangle> s;
    auto build = [&] { s.emplace(p); };
    // Without deleted corners the triangle's value is its plane's, taken without building it.
    bool planar = false;
    double a = 0.0, b = 0.0, c0 = 0.0;
    auto value = [&](double x, double y) { return planar ? a * x + b * y + c0 : s->t.GetValue(x, y); };
    if (!CTqElementSpans::Small(p, 3)) {
      build();
      const CTqTriangle& t = s->t;
      if (t.IsVisible(view))
        paint(
            memo, [&](auto&& run, auto&& tie) { spans.ForEach(t, true, from, to, run, tie); },
            [&](uint32_t& c) { return solidElement(t, true, memo, c); }, value);
      return;
    }
    const CTqVertexElement::SBox area = CornerBox(p, 3);
    if (!Visible(area, view)) return;
    paint(
        memo, [&](auto&& run, auto&& tie) { spans.ForEach(p, 3, area, from, to, run, tie); },
        [&](uint32_t& c) {
          if (solid(p, 3, memo, c)) return true;
          planar = std::none_of(p, p + 3, [&](const CTqTriNode* q) { return TqIsDeleteValue(q->z, d); });
          if (planar)
            CTqTriangle::Plane(*p[0], *p[1], *p[2], a, b, c0);
          else
            build();
          return false;
        },
        value);
  };
  // Paints cell e in rows from..to by its side triangles (two corners and
  // the centre), in turn. A cell whose side triangles all lie in one colour
  // is scanned once for the pixels of any of them.
  auto cell = [&](CTqVertexElement* e, int from, int to, SClassMemo& memo) {
    CTqTriNode** raw = e->GetRawData();
    const int m = e->GetNoVertices();
    // A cell of no area, or its side triangles of no area (a repeated
    // corner's), hold no pixels of their own, as a triangle of no area (below).
    if (m == 3 && NoArea(*raw[0], *raw[1], *raw[2])) return;
    const CTqTriNode* centre = e->GetMassCenter();
    const CTqTriNode* corners[4][3];
    CTqVertexElement::SBox boxes[4];
    // Each side is in one colour when its lowest and highest corner values
    // lie in one class (as solid finds it); the corners' classes are found
    // once for all sides.
    const CTqTriNode* nodes[5];
    int classes[5];
    bool one = m >= 1 && m <= 4;
    if (one) {
      std::copy(raw, raw + m, nodes);
      nodes[m] = centre;
      one = CTqElementSpans::Small(nodes, m + 1);
      for (int k = 0; k <= m && one; ++k) one = !TqIsDeleteValue(nodes[k]->z, d);
      for (int k = 0; k <= m && one; ++k) classes[k] = classOf(memo, static_cast<float>(nodes[k]->z));
    }
    uint32_t c = 0;
    for (int k = 0; k < m && one; ++k) {
      const int at[3] = {k, (k + 1) % m, m};
      int low = at[0], high = at[0];
      for (int t = 1; t < 3; ++t) {
        if (nodes[at[t]]->z < nodes[low]->z) low = at[t];
        if (nodes[high]->z < nodes[at[t]]->z) high = at[t];
      }
      const uint32_t ck = pack(classes[low]);
      one = classes[low] == classes[high] && (k == 0 || ck == c);
      c = ck;
      for (int t = 0; t < 3; ++t) corners[k][t] = nodes[at[t]];
    }
    if (!one) {
      tqmesh_contour::ForEachSideCorners(e, [&](CTqTriNode* scratch, int) {
        const CTqTriNode* p[3] = {&scratch[0], &scratch[1], &scratch[2]};
        if (!NoArea(*p[0], *p[1], *p[2])) side(p, from, to, memo);
      });
      return;
    }
    int visibleSides = 0;
    for (int k = 0; k < m; ++k) {
      boxes[visibleSides] = CornerBox(corners[k], 3);
      if (!Visible(boxes[visibleSides], view) || NoArea(*corners[k][0], *corners[k][1], *corners[k][2]))
        continue;
      if (visibleSides != k) std::copy(corners[k], corners[k] + 3, corners[visibleSides]);
      ++visibleSides;
    }
    spans.ForEachOfUnion(
        corners, boxes, visibleSides, from, to, [&](int row, int c0, int c1) { fill(memo, row, c0, c1, c); },
        [&](int row, int c0, int c1)
            __attribute__((noinline)) { keepTies(memo, row, c0, c1, [c](int) { return c; }); });
  };

  // Paints element e (visible in the view) in rows from..to; base: CTqElementSpans::Base(*e).
  auto element = [&](CTqVertexElement* given, bool base, int from, int to, SClassMemo& memo) {
    const bool dry = dryRule && IsDry(given);
    if (kind == 4 && !dry) {
      cell(given, from, to, memo);
      return;
    }
    // A triangle written with four corners is shaded as the triangle it is
    // (cut back from a corner without a value as a triangle is), also where
    // its repeated corner is a copy a rounding off: the quadrangle's own
    // values, on a side of no length, left parts of it unshaded.
    const tqmesh_contour::CAsTriangle as(given, true);
    CTqVertexElement* const e = as.Element();
    // A triangle of no area (two corners at one place, or all on one line
    // exactly) holds no pixel of its own: those on its line are its
    // neighbours', which its value there, of no plane, would overpaint.
    if (e->GetNoVertices() == 3 && NoArea(e->Vertex(0), e->Vertex(1), e->Vertex(2))) return;
    // Where the repeated corner is a copy a rounding off, the pixels of the
    // triangles of either (the values those of the one): a copy rounded
    // inwards leaves no pixel on the sides the neighbours or the outline
    // share unpainted.
    const CTqTriNode* either[2][3] = {};
    CTqVertexElement::SBox boxes[2] = {};
    bool both = false;
    if (e != given) {
      base = CTqElementSpans::Base(*e);
      CTqTriNode** raw = given->GetRawData();
      const int k = tqmesh_contour::RepeatedCorner(given);
      if (k >= 0 && raw[k] != raw[(k + 1) & 3]) {
        for (int t = 0; t < 3; ++t) either[0][t] = raw[(k + 1 + t) & 3], either[1][t] = raw[(k + 2 + t) & 3];
        both = CTqElementSpans::Small(either[0], 3) && CTqElementSpans::Small(either[1], 3);
        boxes[0] = CornerBox(either[0], 3);
        boxes[1] = CornerBox(either[1], 3);
      }
    }
    paint(
        memo,
        [&](auto&& run, auto&& tie) {
          if (both)
            spans.ForEachOfUnion(either, boxes, 2, from, to, run, tie);
          else
            spans.ForEach(*e, base, from, to, run, tie);
        },
        [&](uint32_t& c) {
          if (dry) {
            c = background;
            return true;
          }
          if (box && (base ? e->CTqVertexElement::GetNoDeleteValues() : e->GetNoDeleteValues()) == 0) {
            const CTqTriNode* centre = base ? e->CTqVertexElement::GetMassCenter() : e->GetMassCenter();
            const float v = static_cast<float>(centre->z);
            c = v == d || continuous ? colour(v) : pack(classOf(memo, v));
            return true;
          }
          return kind == 2 && solidElement(*e, base, memo, c);
        },
        [&](double x, double y) { return box ? e->GetBoxValue(x, y) : e->GetValue(x, y); });
  };
  // Whether e is visible in the view, without a virtual call for a base
  // class; an element with a corner at no finite place is left out, as the
  // lines and the searches leave it out.
  auto visibleElement = [&](const CTqVertexElement* e, bool base) {
    return (base ? Visible(e->Box(), view) : e->IsVisible(view)) && CTqElementSearch::FinitePlaces(*e);
  };

  CTqVertexElement** list = elements->data;
  const int count = elements->size;
  // Claiming a pixel costs several times painting it: several threads pay
  // when there are many elements of a few pixels each (a fine mesh), not for
  // a few large ones.
  const size_t pixels = size_t(W) * size_t(H);  // of the whole raster: the same choice for every band
  const int threads =
      size_t(count) * kClaimPixels < pixels
          ? 1
          : std::min(TqThreadsFor(size_t(count) + pixels, kShareGrain), std::max(1, count / 256));
  int visible = 0;
  auto paintBand = [&](CTqImage& band, int first, int rows) {
    bandFirst = first;
    bandLast = first + rows - 1;
    bits = band.GetBits();
    scan = static_cast<size_t>(band.GetScanLineWidth());
    // Several threads claim each pixel first (see below); one thread, or
    // when the claims find no memory, paints straight into the image.
    const size_t claimBytes = size_t(W) * size_t(rows) * sizeof(uint64_t);
    bool zeroed = false;
    uint64_t* claims =
        threads > 1 ? reinterpret_cast<uint64_t*>(TqAllocPixels(claimBytes, &zeroed)) : nullptr;
    const std::unique_ptr<uint64_t, std::function<void(uint64_t*)>> release(
        claims, [claimBytes](uint64_t* block) { TqFreePixels(reinterpret_cast<BYTE*>(block), claimBytes); });
    // Paints elements i0..i1-1 of the array in turn; returns how many are visible.
    auto paintElements = [&](int i0, int i1, SClassMemo& memo) {
      int seen = 0;
      for (int i = i0; i < i1; ++i) {
        if (i + kAhead < i1) Prefetch(list[i + kAhead], list[i + kAhead / 2]);
        CTqVertexElement* e = list[i];
        const bool base = CTqElementSpans::Base(*e);
        if (!visibleElement(e, base)) continue;
        ++seen;
        memo.rank = uint64_t(i + 1) << 24;
        element(e, base, bandFirst, bandLast, memo);
      }
      return seen;
    };
    std::vector<std::pair<size_t, uint32_t>> ties;
    if (!claims) {
      SClassMemo memo;
      const int seen = paintElements(0, count, memo);
      if (first == 0) visible = seen;
      ties.swap(memo.ties);
    } else {
      // Blocks of the element array go out to the threads as they come free;
      // each claims its elements' pixels for them (Claim), so that a pixel two
      // elements share ends with the later one's colour, as on one thread, and
      // the claims are then copied into the image. Each element is visited
      // once. The pool of TqParallelFor, whose waiting threads sleep: with
      // other work on the machine a thread may wait long for a core, and
      // spinning team mates would take it.
      const int block = std::clamp(count / (32 * threads), 256, 1 << 14);
      const int blocks = (count + block - 1) / block;
      const int rowsPerItem = std::max(1, rows / (8 * threads));
      const int rowItems = (rows + rowsPerItem - 1) / rowsPerItem;
      if (!zeroed)
        TqParallelFor(rowItems, threads, [&](int item) {
          const int row = item * rowsPerItem, n = std::min(rowsPerItem, rows - row);
          std::memset(claims + size_t(row) * W, 0, size_t(n) * W * sizeof(uint64_t));
        });
      // One class memo per thread at work.
      std::vector<SClassMemo> memos(static_cast<size_t>(threads));
      std::atomic<int> seen{0};
      TqParallelFor(blocks, threads, [&](int b, int worker) {
        SClassMemo& memo = memos[static_cast<size_t>(worker)];
        memo.claims = claims;
        seen += paintElements(b * block, std::min(count, (b + 1) * block), memo);
      });
      if (first == 0) visible = seen;
      for (SClassMemo& memo : memos) ties.insert(ties.end(), memo.ties.begin(), memo.ties.end());
      TqParallelFor(rowItems, threads, [&](int item) {
        for (int row = item * rowsPerItem; row < std::min(rows, (item + 1) * rowsPerItem); ++row) {
          const uint64_t* q = claims + size_t(row) * W;
          BYTE* p = bits + static_cast<size_t>(rows - 1 - row) * scan;
          for (int c = 0; c < W; ++c, p += 3, ++q)
            put(p, *q ? static_cast<uint32_t>(*q & 0xffffff) : background);
        }
      });
    }
    // Tie pixels nothing painted take the colour of an element that left them:
    // the least colour, so that neither the order of the elements nor the
    // threads tell which.
    std::sort(ties.begin(), ties.end());
    for (size_t k = 0; k < ties.size(); ++k) {
      if (k > 0 && ties[k].first == ties[k - 1].first) continue;
      const size_t at = ties[k].first;
      BYTE* p = bits + static_cast<size_t>(bandLast - int(at / size_t(W))) * scan + 3 * (at % size_t(W));
      const uint32_t now =
          static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
      if (now == background) put(p, ties[k].second);
    }
    return true;
  };
  const bool scaled = r.scaling != 1;
  // Every band starts in the delete colour, under the elements.
  TqDrawRasterBands(dc, image, r.px0, r.py1, W, H, scaled ? r.px1 - r.px0 + 1 : 0,
                    scaled ? r.py0 - r.py1 + 1 : 0, kTqRasterBandInBackground, paintBand, nullptr,
                    RGB(red[static_cast<size_t>(deleted)], green[static_cast<size_t>(deleted)],
                        blue[static_cast<size_t>(deleted)]));
  // The visible elements count towards the chart's flush threshold, once the threads are done.
  if (CTqChart* chart = GetParent()) chart->CheckFlushCount(visible);
}
