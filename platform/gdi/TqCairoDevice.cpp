#include "platform/gdi/TqCairoDevice.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/core/TqFileReplacement.h"
#include "platform/core/TqTextCodec.h"
#include "platform/gdi/TqDibCodec.h"
#include "platform/gdi/TqDrawFailure.h"
#include "platform/gdi/TqFontCache.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cairo's largest image surface side.
constexpr int64_t kMaxSurfaceSide = 32767;
// Device coordinates this far beyond the surface's edges matter to no pixel.
constexpr double kFarOutside = 1 << 20;
// Source coordinates of a blit beyond this lie far outside any surface.
constexpr double kMaxSourceCoordinate = 1 << 24;

// Whether Cairo can map a blit's source rectangle (xs, ys, cxs, cys) at
// these scales: a source far outside any surface, or a scale Cairo cannot
// invert, would leave the target surface itself in an error state.
bool SourceMappable(double xs, double ys, double cxs, double cys, double scaleX, double scaleY) {
  for (double v : {xs, ys, xs + cxs, ys + cys})
    if (!(std::fabs(v) <= kMaxSourceCoordinate)) return false;
  for (double k : {scaleX, scaleY})
    if (!(std::fabs(k) >= 1.0 / kMaxSourceCoordinate && std::fabs(k) <= kMaxSurfaceSide)) return false;
  return true;
}

cairo_matrix_t _ToCairo(const TqAffine& a) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, a.xx, a.yx, a.xy, a.yy, a.x0, a.y0);
  return m;
}

// A device coordinate clamped into [lo, hi]; NaN gives lo. Shapes far off the
// surface (huge coordinates or world transforms from a metafile) end up on its
// edge instead of overflowing the integer.
LONG _Clamp(double v, LONG lo, LONG hi) {
  if (!(v > lo)) return lo;
  if (!(v < hi)) return hi;
  return (LONG)v;
}

// Lengths of segments whose sides are whole numbers of pixels below
// kShortSide, as std::hypot gives them: most segments drawn are a few pixels
// long, and looking the length up costs far less than hypot.
constexpr int kShortSide = 16, kShortCount = kShortSide * kShortSide;
const std::array<double, kShortCount> kShortLengths = [] {
  std::array<double, kShortCount> lengths{};
  for (int x = 0; x < kShortSide; ++x)
    for (int y = 0; y < kShortSide; ++y) lengths[x * kShortSide + y] = std::hypot(double(x), double(y));
  return lengths;
}();

// std::hypot(dx, dy), exactly.
double _SegmentLength(double dx, double dy) {
  const double ax = std::fabs(dx), ay = std::fabs(dy);
  if (ax < kShortSide && ay < kShortSide) {
    const int ix = int(ax), iy = int(ay);
    if (ix == ax && iy == ay) return kShortLengths[ix * kShortSide + iy];
  }
  return std::hypot(dx, dy);
}

void _SetRgb(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Rows of the six hatch patterns, 8x8 pixels, bit 7 is the left column.
const BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL (top left to bottom right)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL (bottom left to top right)
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Dash patterns of cosmetic styled pens, in pixels.
const std::vector<double>& _CosmeticDashes(int style) {
  static const std::vector<double> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
      dashDotDot{9, 3, 3, 3, 3, 3}, alternate{1, 1};
  switch (style) {
    case PS_DASH:
      return dash;
    case PS_DOT:
      return dot;
    case PS_DASHDOT:
      return dashDot;
    case PS_DASHDOTDOT:
      return dashDotDot;
    case PS_ALTERNATE:
      return alternate;
    default:
      return none;
  }
}

cairo_surface_t* _DibToSurface(const void* bits, const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression != BI_RGB || !TqDibBitCountSupported(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0)
    return nullptr;
  LONG height = std::abs(h.biHeight);
  if ((int64_t)h.biWidth * height > (int64_t)1 << 28) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, h.biWidth, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  BYTE* data = cairo_image_surface_get_data(s);
  int sstride = cairo_image_surface_get_stride(s);
  LONG stride = TqDibRowBytes(h.biWidth, h.biBitCount);
  int colors = TqDibColorCount(h);
  for (LONG y = 0; y < height; ++y) {
    const BYTE* src = (const BYTE*)bits + (size_t)stride * (h.biHeight < 0 ? y : height - 1 - y);
    TqDecodeDibRow(src, h.biBitCount, info->bmiColors, colors, h.biWidth,
                   (uint32_t*)(data + (size_t)sstride * y));
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

// ---- Frame of every drawing call ----

TqCairoDevice::TqCairoDevice(EKind kind) : TqDevice(kind) {}

TqCairoDevice::~TqCairoDevice() {
  if (m_cr) cairo_destroy(m_cr);
}

void TqCairoDevice::Box::Add(double x, double y) {
  x0 = std::min(x0, x), y0 = std::min(y0, y);
  x1 = std::max(x1, x), y1 = std::max(y1, y);
}

cairo_t* TqCairoDevice::_Context() {
  cairo_surface_t* s = _Surface();
  if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return nullptr;
  // A context left in an error state by one call (a singular pattern matrix
  // from a damaged record, say) would refuse every later one: start afresh.
  if (m_cr && (m_crSurface != s || cairo_status(m_cr) != CAIRO_STATUS_SUCCESS)) {
    cairo_destroy(m_cr);
    m_cr = nullptr;
  }
  if (!m_cr) {
    m_cr = cairo_create(s);
    m_crSurface = s;
    m_baseValid = false;
    m_strokeLevel = false;
    m_strokePen.reset();
  }
  return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS ? m_cr : nullptr;
}

void TqCairoDevice::_LeaveStrokeLevel(cairo_t* cr) {
  if (!m_strokeLevel) return;
  cairo_restore(cr);
  m_strokeLevel = false;
  m_strokePen.reset();
}

void TqCairoDevice::_SyncBase(cairo_t* cr) {
  const TqAffine m = _SurfaceMatrix();
  const bool antialias = _Antialias();
  if (m_baseValid && m.xx == m_baseMatrix.xx && m.yx == m_baseMatrix.yx && m.xy == m_baseMatrix.xy &&
      m.yy == m_baseMatrix.yy && m.x0 == m_baseMatrix.x0 && m.y0 == m_baseMatrix.y0 &&
      antialias == m_baseAntialias && m_baseClip == m_state.clip)
    return;
  _LeaveStrokeLevel(cr);
  cairo_reset_clip(cr);
  cairo_matrix_t cm = _ToCairo(m);
  cairo_set_matrix(cr, &cm);
  cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  _ApplyClip(cr);
  m_baseValid = true;
  m_baseMatrix = m;
  m_baseAntialias = antialias;
  m_baseClip = m_state.clip;
}

void TqCairoDevice::_ApplyClip(cairo_t* cr) {
  for (const auto& rgn : m_state.clip) {
    cairo_new_path(cr);
    if (rgn->m_polygons.empty()) {
      cairo_rectangle(cr, 0, 0, 0, 0);
    } else if (rgn->m_isRect && rgn->m_polygons.size() == 1) {
      RECT b = rgn->Box();
      // In double: the width of a region as wide as the int range overflows int.
      cairo_rectangle(cr, b.left, b.top, (double)b.right - b.left, (double)b.bottom - b.top);
    } else {
      for (const auto& poly : rgn->m_polygons) {
        if (poly.empty()) continue;
        cairo_move_to(cr, poly[0].x, poly[0].y);
        for (size_t i = 1; i < poly.size(); ++i) cairo_line_to(cr, poly[i].x, poly[i].y);
        cairo_close_path(cr);
      }
    }
    bool single = rgn->m_polygons.size() == 1;
    cairo_set_fill_rule(
        cr, single && rgn->m_fillMode == ALTERNATE ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

template <class F>
BOOL TqCairoDevice::_Draw(Box bounds, F&& body, double ring, EBody kind) {
  cairo_t* cr = _Context();
  if (!cr) return FALSE;
  if (bounds.Empty()) return TRUE;
  if (std::isnan(bounds.x0) || std::isnan(bounds.y0) || std::isnan(bounds.x1) || std::isnan(bounds.y1))
    return TRUE;  // no place on the device
  RECT dev = DeviceBounds();
  const int margin = bounds.margin;
  RECT r{_Clamp(std::floor(bounds.x0) - margin, dev.left, dev.right),
         _Clamp(std::floor(bounds.y0) - margin, dev.top, dev.bottom),
         _Clamp(std::ceil(bounds.x1) + margin, dev.left, dev.right),
         _Clamp(std::ceil(bounds.y1) + margin, dev.top, dev.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;  // nothing of it is visible
  // The bands along the unclamped box's edges, each cut to the visible part
  // (at most four; kept on the stack, as this runs for every drawing call).
  RECT parts[4] = {r};
  int partCount = 1;
  if (ring > 0 && ring < kFarOutside && bounds.x0 > -kFarOutside && bounds.x1 < kFarOutside &&
      bounds.y0 > -kFarOutside && bounds.y1 < kFarOutside) {
    const LONG band = (LONG)std::ceil(ring);
    const LONG bl = (LONG)std::floor(bounds.x0) - margin, bt = (LONG)std::floor(bounds.y0) - margin;
    const LONG br = (LONG)std::ceil(bounds.x1) + margin, bb = (LONG)std::ceil(bounds.y1) + margin;
    if (br - bl > 2 * band && bb - bt > 2 * band) {
      partCount = 0;
      for (const RECT& b :
           {RECT{bl, bt, br, bt + band}, RECT{bl, bb - band, br, bb},
            RECT{bl, bt + band, bl + band, bb - band}, RECT{br - band, bt + band, br, bb - band}}) {
        const RECT cut{std::max(b.left, r.left), std::max(b.top, r.top), std::min(b.right, r.right),
                       std::min(b.bottom, r.bottom)};
        if (cut.right > cut.left && cut.bottom > cut.top) parts[partCount++] = cut;
      }
    }
  }
  const auto run = [&](cairo_t* cr, const RECT* cut, int cutCount) {
    for (int i = 0; i < cutCount; ++i) _BeforeDraw(cut[i]);
    _SyncBase(cr);
    if (kind == kStroke) {
      // Every stroke body sets the same parameters, so consecutive ones share
      // one save level instead of saving and restoring the state each time.
      if (!m_strokeLevel) {
        cairo_save(cr);
        m_strokeLevel = true;
        m_strokePen.reset();
      }
      cairo_new_path(cr);
      body(cr);
    } else {
      _LeaveStrokeLevel(cr);
      cairo_save(cr);
      cairo_new_path(cr);
      body(cr);
      cairo_restore(cr);
    }
    for (int i = 0; i < cutCount; ++i) _AfterDraw(cut[i]);
  };
  const int tiles = _TileCount();
  if (tiles <= 1) {
    run(cr, parts, partCount);
    return TRUE;
  }
  // A device larger than any surface: the drawing goes to each tile it touches in turn.
  for (int t = 0; t < tiles; ++t) {
    const RECT tile = _SelectTile(t);
    RECT cut[4];
    int cutCount = 0;
    for (int i = 0; i < partCount; ++i)
      if (::IntersectRect(&cut[cutCount], &parts[i], &tile)) ++cutCount;
    if (cutCount == 0) continue;
    cairo_t* tileCr = _Context();
    if (!tileCr) return FALSE;
    run(tileCr, cut, cutCount);
  }
  return TRUE;
}

void TqCairoDevice::_Inflate(Box& b) const { _Inflate(b, _PenDeviceWidth() / 2 + 1); }

void TqCairoDevice::_Inflate(Box& b, double grow) { b.x0 -= grow, b.y0 -= grow, b.x1 += grow, b.y1 += grow; }

TqCairoDevice::Box TqCairoDevice::_PointsBox(const POINT* points, int count, const TqAffine& m) {
  Box b;
  for (int i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    m.Apply(x, y);
    b.Add(x, y);
  }
  return b;
}

// ---- Pens and brushes ----

double TqCairoDevice::_PenDeviceWidth() const {
  const TqPenObject* pen = m_state.pen.get();
  if (!pen || pen->m_width == 0 || (pen->m_extended && !pen->IsGeometric())) return 1;
  double scale = std::sqrt(std::fabs(LogicalToDevice().Determinant()));
  // A pen wider than this covers any surface from anywhere that matters; a
  // wider one (a damaged metafile) would only cost Cairo minutes.
  const double width = pen->m_width * scale;
  return width > 1.0 ? std::min(width, 2 * kFarOutside) : 1.0;
}

bool TqCairoDevice::_ThinSolidPen(double width) const {
  const TqPenObject* pen = m_state.pen.get();
  if (!pen || !(width < 1.5)) return false;  // rounds to one pixel (device widths are at least 1)
  const bool geometric = pen->m_extended ? pen->IsGeometric() : pen->m_width > 1;
  return !geometric && (pen->Style() == PS_SOLID || pen->Style() == PS_INSIDEFRAME);
}

// The ROP2 mix of the pen or brush colour with the destination, with Cairo's
// blend operators: exact for R2_COPYPEN, R2_NOT, R2_BLACK, R2_WHITE,
// R2_NOTCOPYPEN, and for R2_XORPEN, R2_MASKPEN, R2_MERGEPEN on colours whose
// channels are 0 or 255; other modes copy the pen.
void TqCairoDevice::_SetColor(cairo_t* cr, COLORREF c, bool useRop) {
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  if (useRop) {
    switch (m_state.rop2) {
      case R2_BLACK:
        c = 0;
        break;
      case R2_WHITE:
        c = RGB(255, 255, 255);
        break;
      case R2_NOTCOPYPEN:
        c = ~c & 0xFFFFFF;
        break;
      case R2_NOT:
        c = RGB(255, 255, 255), op = CAIRO_OPERATOR_DIFFERENCE;
        break;
      case R2_XORPEN:
        op = CAIRO_OPERATOR_DIFFERENCE;
        break;
      case R2_NOTXORPEN:
        c = ~c & 0xFFFFFF, op = CAIRO_OPERATOR_DIFFERENCE;
        break;
      case R2_MASKPEN:
        op = CAIRO_OPERATOR_MULTIPLY;
        break;
      case R2_MERGEPEN:
        op = CAIRO_OPERATOR_LIGHTEN;
        break;
      default:
        break;
    }
  }
  cairo_set_operator(cr, op);
  _SetRgb(cr, c);
}

void TqCairoDevice::_Stroke(cairo_t* cr) {
  // A styled pen on a path reaching far beyond the surface would make Cairo
  // walk every dash of it, perhaps billions: such a path is drawn solid.
  if (m_penDashed) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    const RECT dev = DeviceBounds();
    if (!(x0 >= dev.left - kFarOutside && y0 >= dev.top - kFarOutside && x1 <= dev.right + kFarOutside &&
          y1 <= dev.bottom + kFarOutside)) {
      cairo_set_dash(cr, nullptr, 0, 0);
      m_penDashed = false;
    }
  }
  // Gaps of styled pens take the background colour in OPAQUE mode.
  if (m_state.bkMode == OPAQUE && m_penDashed && m_state.rop2 == R2_COPYPEN) {
    cairo_save(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    _SetRgb(cr, m_state.bkColor);
    cairo_stroke_preserve(cr);
    cairo_restore(cr);
  }
  cairo_stroke(cr);
}

bool TqCairoDevice::_SetPen(cairo_t* cr, double& width) {
  const TqPenObject* pen = m_state.pen.get();
  if (!pen || pen->Style() == PS_NULL || m_state.rop2 == R2_NOP) return false;
  if (pen->m_extended && pen->m_brush.lbStyle == BS_NULL) return false;
  width = _PenDeviceWidth();
  cairo_set_line_width(cr, width);
  bool geometric = pen->m_extended ? pen->IsGeometric() : pen->m_width > 1;
  if (geometric) {
    DWORD cap = pen->m_style & PS_ENDCAP_MASK, join = pen->m_style & PS_JOIN_MASK;
    cairo_set_line_cap(cr, cap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                           : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                            : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                    : CAIRO_LINE_JOIN_ROUND);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  }
  std::vector<double> dashes;
  int style = pen->Style();
  if (style == PS_SOLID || style == PS_INSIDEFRAME) {
    // no dashes
  } else if (style == PS_USERSTYLE) {
    double scale = pen->IsGeometric() ? std::sqrt(std::fabs(LogicalToDevice().Determinant())) : 1.0;
    for (DWORD d : pen->m_userStyle) dashes.push_back(std::max(0.0, d * scale));
  } else if (pen->m_extended && pen->IsGeometric()) {
    // Geometric styled pens scale their pattern with the width.
    const auto& base = _CosmeticDashes(style);
    for (double d : base) dashes.push_back(d / 3 * width);
  } else if (!geometric) {
    dashes = _CosmeticDashes(style);
  }
  double total = 0;
  for (double d : dashes) total += d;
  m_penDashed = total > 0;
  if (m_penDashed)
    cairo_set_dash(cr, dashes.data(), (int)dashes.size(), 0);
  else if (cairo_get_dash_count(cr) > 0)
    cairo_set_dash(cr, nullptr, 0, 0);
  _SetColor(cr, pen->m_extended ? pen->m_brush.lbColor : pen->m_color, true);
  return true;
}

bool TqCairoDevice::_SetStrokePen(cairo_t* cr, double& width) {
  if (m_strokePen && m_strokePen->pen == m_state.pen && m_strokePen->rop2 == m_state.rop2 &&
      m_strokePen->width == _PenDeviceWidth()) {
    width = m_strokePen->width;
    m_penDashed = false;
    return true;
  }
  m_strokePen.reset();
  if (!_SetPen(cr, width)) return false;
  if (!m_penDashed) m_strokePen = StrokePen{m_state.pen, m_state.rop2, width};
  return true;
}

bool TqCairoDevice::_SetBrush(cairo_t* cr, const TqBrushObject* brush, bool useRop) {
  if (!brush || brush->m_log.lbStyle == BS_NULL || (useRop && m_state.rop2 == R2_NOP)) return false;
  if (brush->m_log.lbStyle == BS_SOLID) {
    _SetColor(cr, brush->m_log.lbColor, useRop);
    return true;
  }
  cairo_surface_t* tile = nullptr;
  cairo_matrix_t pm;
  cairo_matrix_init_identity(&pm);
  if (brush->m_log.lbStyle == BS_HATCHED) {
    // An 8x8 tile aligned to the device origin; the gaps take the background
    // colour in OPAQUE mode and stay untouched in TRANSPARENT mode.
    tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    BYTE* data = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    COLORREF fg = brush->m_log.lbColor, bg = m_state.bkColor;
    bool opaque = m_state.bkMode == OPAQUE;
    auto argb = [](COLORREF c) {
      return 0xFF000000u | ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
    };
    const BYTE* rows = kHatch[std::min<ULONG_PTR>(brush->m_log.lbHatch, HS_DIAGCROSS)];
    for (int y = 0; y < 8; ++y) {
      auto* row = (uint32_t*)(data + stride * y);
      for (int x = 0; x < 8; ++x) {
        bool on = (rows[y] >> (7 - x)) & 1;
        row[x] = on ? argb(fg) : (opaque ? argb(bg) : 0u);
      }
    }
    cairo_surface_mark_dirty(tile);
  } else if (brush->m_pattern) {
    TqBitmapObject* bm = brush->m_pattern.get();
    bm->PullAll();
    if (bm->m_bitCount == 1 && !bm->m_isDib) {
      // Monochrome patterns: 0 bits take the text colour, 1 bits the background colour.
      tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bm->m_width, bm->m_height);
      BYTE* data = cairo_image_surface_get_data(tile);
      int stride = cairo_image_surface_get_stride(tile);
      auto rgb = [](COLORREF c) {
        return ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
      };
      for (LONG y = 0; y < bm->m_height; ++y)
        for (LONG x = 0; x < bm->m_width; ++x) {
          const BYTE* src = bm->m_bits + (size_t)bm->m_stride * (bm->m_topDown ? y : bm->m_height - 1 - y);
          bool one = (src[x >> 3] >> (7 - (x & 7))) & 1;
          ((uint32_t*)(data + stride * y))[x] = rgb(one ? m_state.bkColor : m_state.textColor);
        }
      cairo_surface_mark_dirty(tile);
    } else {
      tile = cairo_surface_reference(bm->Surface());
      if (bm->SurfaceFlipped()) cairo_matrix_init(&pm, 1, 0, 0, -1, 0, bm->m_height);
    }
  }
  if (!tile) return false;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_matrix(pattern, &pm);
  _SetColor(cr, 0, useRop);
  if (m_state.rop2 == R2_NOT && useRop) {
    cairo_pattern_destroy(pattern);
    return true;  // R2_NOT ignores the brush's colours
  }
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  return true;
}

// ---- Lines and shapes ----

BOOL TqCairoDevice::LineTo(int x, int y) {
  POINT pts[2] = {m_state.currentPosition, POINT{x, y}};
  m_state.currentPosition = pts[1];
  return Polyline(pts, 2);
}

BOOL TqCairoDevice::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  DWORD n = (DWORD)count;
  return PolyPolyline(points, &n, 1);
}

BOOL TqCairoDevice::PolyPolyline(const POINT* points, const DWORD* counts, DWORD polylines) {
  if (!points || !counts) return FALSE;
  size_t total = 0;
  for (DWORD i = 0; i < polylines; ++i) total += counts[i];
  const TqAffine m = LogicalToDevice();
  const double penWidth = _PenDeviceWidth();
  Box box = _PointsBox(points, (int)total, m);
  // A thin solid pen strokes each segment on its own, flat-ended and less
  // than 1.5 pixels wide, from half a pixel before one end point (shifted to
  // the pixel centre) to half a pixel before the other: it paints no pixel
  // whose centre lies more than 1.41 beyond the end points, that is no pixel
  // more than 0.91 beyond them. So only a pixel around them is read and
  // written back.
  const bool thin = _ThinSolidPen(penWidth);
  _Inflate(box, thin ? 1 : penWidth / 2 + 1);
  if (thin) box.margin = 0;
  auto body = [&](cairo_t* cr) {
    double width;
    if (!_SetStrokePen(cr, width)) return;
    const long rounded = std::lround(width);
    double off = (rounded % 2) ? 0.5 : 0.0;
    // Solid one-pixel lines go segment by segment, each from the centre of its
    // first pixel's near edge to its last pixel's, so the first pixel is drawn
    // and the last one left out, as GDI does. Styled pens keep one path so
    // the dash pattern runs on across the corners.
    bool segments = rounded == 1 && !m_penDashed;
    // Short polylines (most calls draw one segment) keep their points on the stack.
    double local[32];
    std::vector<double> large;
    const POINT* p = points;
    for (DWORD i = 0; i < polylines; ++i) {
      double* xy = local;
      if (2 * size_t(counts[i]) > std::size(local)) {
        large.resize(2 * size_t(counts[i]));
        xy = large.data();
      }
      for (DWORD k = 0; k < counts[i]; ++k) {
        xy[2 * k] = p[k].x, xy[2 * k + 1] = p[k].y;
        m.Apply(xy[2 * k], xy[2 * k + 1]);
        xy[2 * k] += off, xy[2 * k + 1] += off;
      }
      for (DWORD k = 0; k < counts[i]; ++k) {
        if (!segments) {
          if (k == 0)
            cairo_move_to(cr, xy[0], xy[1]);
          else
            cairo_line_to(cr, xy[2 * k], xy[2 * k + 1]);
          continue;
        }
        if (k == 0) continue;
        double x0 = xy[2 * k - 2], y0 = xy[2 * k - 1], x1 = xy[2 * k], y1 = xy[2 * k + 1];
        double len = _SegmentLength(x1 - x0, y1 - y0);
        if (len == 0) continue;
        double ux = 0.5 * (x1 - x0) / len, uy = 0.5 * (y1 - y0) / len;
        cairo_move_to(cr, x0 - ux, y0 - uy);
        cairo_line_to(cr, x1 - ux, y1 - uy);
      }
      // Each polyline is stroked on its own, as GDI draws them: one large
      // self-crossing path would cost Cairo far more to rasterise.
      _Stroke(cr);
      p += counts[i];
    }
  };
  return _Draw(box, body, 0, kStroke);
}

BOOL TqCairoDevice::Polygon(const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  INT n = count;
  return PolyPolygon(points, &n, 1);
}

BOOL TqCairoDevice::PolyPolygon(const POINT* points, const INT* counts, int polygons) {
  if (!points || !counts || polygons < 0) return FALSE;
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  TqAffine m = LogicalToDevice();
  Box box = _PointsBox(points, (int)total, m);
  _Inflate(box);
  return _Draw(box, [&](cairo_t* cr) {
    auto path = [&](double off) {
      const POINT* p = points;
      for (int i = 0; i < polygons; ++i) {
        for (int k = 0; k < counts[i]; ++k) {
          double x = p[k].x, y = p[k].y;
          m.Apply(x, y);
          if (k == 0)
            cairo_move_to(cr, x + off, y + off);
          else
            cairo_line_to(cr, x + off, y + off);
        }
        cairo_close_path(cr);
        p += counts[i];
      }
    };
    if (_SetBrush(cr, m_state.brush.get(), true)) {
      path(0);
      cairo_set_fill_rule(
          cr, m_state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    }
    double width;
    if (_SetPen(cr, width)) {
      path(((long)std::lround(width) % 2) ? 0.5 : 0.0);
      _Stroke(cr);
    }
  });
}

BOOL TqCairoDevice::Rectangle(int left, int top, int right, int bottom) {
  TqAffine m = LogicalToDevice();
  if (m.xy != 0 || m.yx != 0) {
    POINT pts[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    return Polygon(pts, 4);
  }
  // Axis-aligned: the outline runs on the pixels just inside the right and bottom edges.
  double x0 = left, y0 = top, x1 = right, y1 = bottom;
  m.Apply(x0, y0);
  m.Apply(x1, y1);
  double l = std::round(std::min(x0, x1)), r = std::round(std::max(x0, x1));
  double t = std::round(std::min(y0, y1)), b = std::round(std::max(y0, y1));
  Box box;
  box.Add(l, t);
  box.Add(r, b);
  _Inflate(box);
  // Without a fill only the outline's bands change.
  const TqBrushObject* brush = m_state.brush.get();
  const bool hollow = !brush || brush->m_log.lbStyle == BS_NULL || m_state.rop2 == R2_NOP;
  const double ring = hollow ? 2 * _PenDeviceWidth() + 8 : 0;
  return _Draw(
      box,
      [&](cairo_t* cr) {
        if (r - l < 1 || b - t < 1) return;
        if (_SetBrush(cr, brush, true)) {
          cairo_rectangle(cr, l, t, std::max(0.0, r - l - 1), std::max(0.0, b - t - 1));
          cairo_fill(cr);
        }
        double width;
        if (_SetPen(cr, width)) {
          double off = ((long)std::lround(width) % 2) ? 0.5 : 0.0;
          cairo_rectangle(cr, l + off, t + off, std::max(0.0, r - l - 1), std::max(0.0, b - t - 1));
          _Stroke(cr);
        }
      },
      ring);
}

BOOL TqCairoDevice::FillRect(const RECT* rect, HBRUSH brush) {
  if (!rect) return FALSE;
  std::shared_ptr<TqBrushObject> b = TqLookup<TqBrushObject>(brush);
  if (!b) {
    // A system colour index + 1 stands for a brush, as in Win32; we know white and black only.
    uintptr_t index = (uintptr_t)brush;
    if (index == 0 || index > 31) return FALSE;
    b = TqLookup<TqBrushObject>(GetStockObject(index == 6 ? WHITE_BRUSH : BLACK_BRUSH));
  }
  TqAffine m = LogicalToDevice();
  double xs[4] = {(double)rect->left, (double)rect->right, (double)rect->right, (double)rect->left};
  double ys[4] = {(double)rect->top, (double)rect->top, (double)rect->bottom, (double)rect->bottom};
  Box box;
  for (int i = 0; i < 4; ++i) {
    m.Apply(xs[i], ys[i]);
    box.Add(xs[i], ys[i]);
  }
  return _Draw(box, [&](cairo_t* cr) {
    if (!_SetBrush(cr, b.get(), false)) return;
    if (m.xy == 0 && m.yx == 0) {
      cairo_rectangle(cr, std::round(box.x0), std::round(box.y0), std::round(box.x1) - std::round(box.x0),
                      std::round(box.y1) - std::round(box.y0));
    } else {
      cairo_move_to(cr, xs[0], ys[0]);
      for (int i = 1; i < 4; ++i) cairo_line_to(cr, xs[i], ys[i]);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
  });
}

void TqCairoDevice::_EllipseBox(int l, int t, int r, int b, double& cx, double& cy, double& rx,
                                double& ry) const {
  // In double: the sums and differences of two int coordinates overflow int.
  cx = ((double)l + r) / 2.0;
  cy = ((double)t + b) / 2.0;
  rx = std::fabs((double)r - l) / 2.0;
  ry = std::fabs((double)b - t) / 2.0;
}

// kind 0: arc, 1: chord, 2: pie, 3: full ellipse. The arc runs counterclockwise
// on the device from the ray through the start point to the ray through the end point.
BOOL TqCairoDevice::_ArcShape(int kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  double cx, cy, rx, ry;
  _EllipseBox(l, t, r, b, cx, cy, rx, ry);
  TqAffine m = LogicalToDevice();
  Box box;
  double xsC[4] = {(double)l, (double)r, (double)r, (double)l},
         ysC[4] = {(double)t, (double)t, (double)b, (double)b};
  for (int i = 0; i < 4; ++i) {
    m.Apply(xsC[i], ysC[i]);
    box.Add(xsC[i], ysC[i]);
  }
  _Inflate(box);
  if (rx <= 0 || ry <= 0) return TRUE;
  bool flipped = m.Determinant() < 0;
  double a1 = std::atan2((ys - cy) / ry, (xs - cx) / rx);
  double a2 = std::atan2((ye - cy) / ry, (xe - cx) / rx);
  return _Draw(box, [&](cairo_t* cr) {
    auto path = [&](double off) {
      cairo_save(cr);
      cairo_translate(cr, off, off);
      cairo_matrix_t lm = _ToCairo(m);
      cairo_transform(cr, &lm);
      // Pixel-centred outline inside the box, as the device rectangle outline.
      double sx = std::sqrt(m.xx * m.xx + m.yx * m.yx), sy = std::sqrt(m.xy * m.xy + m.yy * m.yy);
      double erx = std::max(0.0, rx - (sx > 0 ? 0.5 / sx : 0)),
             ery = std::max(0.0, ry - (sy > 0 ? 0.5 / sy : 0));
      cairo_translate(cr, cx - (sx > 0 ? 0.5 / sx : 0), cy - (sy > 0 ? 0.5 / sy : 0));
      cairo_scale(cr, std::max(erx, 1e-9), std::max(ery, 1e-9));
      if (kind == 3) {
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_close_path(cr);
      } else {
        if (kind == 2) cairo_move_to(cr, 0, 0);
        double end = a2;
        // Counterclockwise on a y-down device is the negative direction.
        if (!flipped) {
          if (end >= a1) end -= 2 * kPi;
          cairo_arc_negative(cr, 0, 0, 1, a1, end);
        } else {
          if (end <= a1) end += 2 * kPi;
          cairo_arc(cr, 0, 0, 1, a1, end);
        }
        if (kind != 0) cairo_close_path(cr);
      }
      cairo_restore(cr);
    };
    if (kind != 0 && _SetBrush(cr, m_state.brush.get(), true)) {
      path(0);
      cairo_fill(cr);
    }
    double width;
    if (_SetPen(cr, width)) {
      path(((long)std::lround(width) % 2) ? 0.5 : 0.0);
      _Stroke(cr);
    }
  });
}

BOOL TqCairoDevice::Ellipse(int l, int t, int r, int b) { return _ArcShape(3, l, t, r, b, 0, 0, 0, 0); }
BOOL TqCairoDevice::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return _ArcShape(0, l, t, r, b, xs, ys, xe, ye);
}
BOOL TqCairoDevice::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return _ArcShape(1, l, t, r, b, xs, ys, xe, ye);
}
BOOL TqCairoDevice::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return _ArcShape(2, l, t, r, b, xs, ys, xe, ye);
}

BOOL TqCairoDevice::PolyBezier(const POINT* points, DWORD count) {
  if (!points || count < 1 || (count - 1) % 3 != 0) return FALSE;
  TqAffine m = LogicalToDevice();
  Box box = _PointsBox(points, (int)count, m);
  _Inflate(box);
  return _Draw(box, [&](cairo_t* cr) {
    double width;
    if (!_SetPen(cr, width)) return;
    double off = ((long)std::lround(width) % 2) ? 0.5 : 0.0;
    std::vector<double> xy(2 * count);
    // Cairo cuts a curve into pieces by its length: control points far off
    // the surface (a damaged metafile) are brought to a box around it, which
    // changes only what lies far outside.
    const RECT dev = DeviceBounds();
    for (DWORD i = 0; i < count; ++i) {
      xy[2 * i] = points[i].x, xy[2 * i + 1] = points[i].y;
      m.Apply(xy[2 * i], xy[2 * i + 1]);
      xy[2 * i] = std::clamp(xy[2 * i] + off, dev.left - kFarOutside, dev.right + kFarOutside);
      xy[2 * i + 1] = std::clamp(xy[2 * i + 1] + off, dev.top - kFarOutside, dev.bottom + kFarOutside);
    }
    cairo_move_to(cr, xy[0], xy[1]);
    for (DWORD i = 1; i + 2 < count; i += 3)
      cairo_curve_to(cr, xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], xy[2 * i + 4],
                     xy[2 * i + 5]);
    _Stroke(cr);
  });
}

COLORREF TqCairoDevice::SetPixel(int x, int y, COLORREF color) {
  double dx = x, dy = y;
  LPtoDP(dx, dy);
  dx = std::floor(dx), dy = std::floor(dy);
  Box box;
  box.Add(dx, dy);
  box.Add(dx + 1, dy + 1);
  BOOL ok = _Draw(box, [&](cairo_t* cr) {
    _SetRgb(cr, color);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, dx, dy, 1, 1);
    cairo_fill(cr);
  });
  return ok ? (color & 0xFFFFFF) : CLR_INVALID;
}

// ---- Text ----

BOOL TqCairoDevice::ExtTextOutA(int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                                const INT* dx) {
  if (count > 0 && !text) return FALSE;
  if (!m_state.font) return FALSE;
  const LOGFONTA& lf = m_state.font->m_log;
  bool updateCp = (m_state.textAlign & TA_UPDATECP) != 0;
  if (updateCp) x = m_state.currentPosition.x, y = m_state.currentPosition.y;
  TqAffine m = LogicalToDevice();
  double px = x, py = y;
  m.Apply(px, py);

  // Font matrix F: glyph space (1 = one em, y down) -> device.
  double theta = lf.lfEscapement / 10.0 * kPi / 180.0;
  double c = std::cos(theta), s = std::sin(theta);
  double ux = c, uy = -s, dxv = s, dyv = c;  // baseline and "down" directions, y-down device
  double emPerLogical;                       // ems per logical unit along the baseline
  double emPerLogicalUp;                     // ems per logical unit across it
  cairo_matrix_t F;
  if (m_state.graphicsMode == GM_ADVANCED) {
    double emL = TqFontCache::EmPixels(lf, 1.0);  // em in logical units
    double dsign = m.Determinant() < 0 ? -1 : 1;  // keep glyphs upright when y grows upwards
    double lux = emL * ux, luy = emL * uy * dsign, ldx = emL * dxv, ldy = emL * dyv * dsign;
    cairo_matrix_init(&F, m.xx * lux + m.xy * luy, m.yx * lux + m.yy * luy, m.xx * ldx + m.xy * ldy,
                      m.yx * ldx + m.yy * ldy, 0, 0);
    emPerLogical = emL > 0 ? 1.0 / emL : 0;
    emPerLogicalUp = emPerLogical;
  } else {
    double em = TqFontCache::EmPixels(lf, ScaleY());
    cairo_matrix_init(&F, em * ux, em * uy, em * dxv, em * dyv, 0, 0);
    emPerLogical = em > 0 ? ScaleX() / em : 0;
    emPerLogicalUp = em > 0 ? ScaleY() / em : 0;
  }
  // With pairs, the second value of each moves the following characters along
  // the font's upward direction.
  const bool pairs = dx && (options & ETO_PDY);
  auto apply = [&](double gx, double gy, double& ox, double& oy) {
    ox = F.xx * gx + F.xy * gy;
    oy = F.yx * gx + F.yy * gy;
  };

  // Glyph advances in ems, measured at a large size.
  std::vector<cairo_glyph_t> glyphs;
  std::vector<double> charStart;  // em offset of each character
  double width = 0;
  double rise = 0, lowest = 0, highest = 0;  // in ems, y down
  double inkLeft = 0, inkRight = 0;          // reach of the characters, whatever the advances
  {
    cairo_matrix_t big;
    cairo_matrix_init_scale(&big, 1000, 1000);
    cairo_scaled_font_t* sf = TqFontCache::CreateScaled(lf, big);
    double pen = 0;
    // Character by character; given advances are per byte, a character's
    // being the sum over its bytes.
    for (const TqNarrowCharacter& ch : TqNarrowCharacters(std::string_view(text, count))) {
      const std::string& utf8 = ch.utf8;
      double advance = 0, up = 0;
      for (size_t i = ch.offset; i < ch.offset + ch.length; ++i) {
        advance += pairs ? dx[2 * i] : dx ? dx[i] : 0;
        if (pairs) up += dx[2 * i + 1];
      }
      cairo_glyph_t* gl = nullptr;
      int n = 0;
      charStart.push_back(pen);
      if (cairo_scaled_font_text_to_glyphs(sf, 0, 0, utf8.c_str(), (int)utf8.size(), &gl, &n, nullptr,
                                           nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
        for (int k = 0; k < n; ++k) glyphs.push_back(cairo_glyph_t{gl[k].index, pen + gl[k].x / 1000, rise});
        cairo_text_extents_t te;
        cairo_scaled_font_text_extents(sf, utf8.c_str(), &te);
        inkLeft = std::min(inkLeft, pen);
        inkRight = std::max(inkRight, pen + te.x_advance / 1000);
        pen += dx ? advance * emPerLogical : te.x_advance / 1000;
        cairo_glyph_free(gl);
      }
      if (pairs) {
        rise -= up * emPerLogicalUp;
        lowest = std::max(lowest, rise);
        highest = std::min(highest, rise);
      }
    }
    width = pen;
    cairo_scaled_font_destroy(sf);
  }
  double ascent, descent;
  TqFontCache::UnitExtents(lf, ascent, descent);

  // Alignment: the origin of the baseline in ems relative to the reference point.
  double ox = 0, oy = 0;
  UINT h = m_state.textAlign & (TA_CENTER | TA_RIGHT), v = m_state.textAlign & TA_BASELINE;
  if (h == TA_CENTER)
    ox = -width / 2;
  else if (h == TA_RIGHT)
    ox = -width;
  if (v == TA_BASELINE)
    oy = 0;
  else if (v == TA_BOTTOM)
    oy = -descent;
  else
    oy = ascent;

  // Device corners of the text cell.
  double cellX[4], cellY[4];
  const double gx[4] = {ox, ox + width, ox + width, ox},
               gy[4] = {oy - ascent, oy - ascent, oy + descent, oy + descent};
  Box box;
  for (int i = 0; i < 4; ++i) {
    apply(gx[i], gy[i], cellX[i], cellY[i]);
    cellX[i] += px, cellY[i] += py;
    box.Add(cellX[i], cellY[i]);
    // Characters placed by given advances, or moved up or down by pairs,
    // may reach beyond the cell.
    double rx0, ry0;
    apply(ox + (i == 0 || i == 3 ? inkLeft : inkRight), gy[i] + (i < 2 ? highest : lowest), rx0, ry0);
    box.Add(px + rx0, py + ry0);
  }
  double rx[4], ry[4];
  if (rect) {
    double xs[4] = {(double)rect->left, (double)rect->right, (double)rect->right, (double)rect->left};
    double ys[4] = {(double)rect->top, (double)rect->top, (double)rect->bottom, (double)rect->bottom};
    for (int i = 0; i < 4; ++i) {
      m.Apply(xs[i], ys[i]);
      rx[i] = xs[i], ry[i] = ys[i];
      if (options & ETO_OPAQUE) box.Add(rx[i], ry[i]);
    }
  }

  if (updateCp) {
    // The current position moves along the baseline by the text's advance.
    double ax, ay;
    apply(h == TA_RIGHT ? -width : (h == TA_CENTER ? 0 : width), 0, ax, ay);
    TqAffine inv;
    if (m.Invert(inv)) {
      double ex = px + ax, ey = py + ay;
      inv.Apply(ex, ey);
      m_state.currentPosition = POINT{(LONG)std::lround(ex), (LONG)std::lround(ey)};
    }
  }

  return _Draw(box, [&](cairo_t* cr) {
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    auto quad = [&](const double* xs, const double* ys) {
      cairo_move_to(cr, xs[0], ys[0]);
      for (int i = 1; i < 4; ++i) cairo_line_to(cr, xs[i], ys[i]);
      cairo_close_path(cr);
    };
    if (rect && (options & ETO_OPAQUE)) {
      _SetRgb(cr, m_state.bkColor);
      quad(rx, ry);
      cairo_fill(cr);
    }
    if (rect && (options & ETO_CLIPPED)) {
      quad(rx, ry);
      cairo_clip(cr);
    }
    if (m_state.bkMode == OPAQUE && count > 0) {
      _SetRgb(cr, m_state.bkColor);
      quad(cellX, cellY);
      cairo_fill(cr);
    }
    // Glyphs with an em of no size, or of more pixels than any surface has (in
    // either direction), show nothing; Cairo would make and keep a failed font.
    const double emPixels = std::sqrt(std::fabs(F.xx * F.yy - F.xy * F.yx));
    const double emX = std::hypot(F.xx, F.yx), emY = std::hypot(F.xy, F.yy);
    for (double size : {emPixels, emX, emY})
      if (!(size >= 1e-2 && size <= kMaxSurfaceSide)) return;
    if (glyphs.empty()) return;
    std::vector<cairo_glyph_t> placed(glyphs);
    for (auto& g : placed) {
      double gxDev, gyDev;
      apply(ox + g.x, oy + g.y, gxDev, gyDev);
      g.x = px + gxDev, g.y = py + gyDev;
    }
    cairo_set_font_face(cr, TqFontCache::Face(lf));
    cairo_set_font_matrix(cr, &F);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    _SetRgb(cr, m_state.textColor);
    cairo_show_glyphs(cr, placed.data(), (int)placed.size());
    // Underline and strike-out: bars of a fourteenth of an em.
    auto bar = [&](double at) {
      double xs[4], ys[4];
      const double bx[4] = {ox, ox + width, ox + width, ox};
      const double by[4] = {oy + at, oy + at, oy + at + 1.0 / 14, oy + at + 1.0 / 14};
      for (int i = 0; i < 4; ++i) {
        apply(bx[i], by[i], xs[i], ys[i]);
        xs[i] += px, ys[i] += py;
      }
      quad(xs, ys);
      cairo_fill(cr);
    };
    if (lf.lfUnderline) bar(0.1);
    if (lf.lfStrikeOut) bar(-0.3);
  });
}

// ---- Blits ----

std::vector<TqCairoDevice::SourceTile> TqCairoDevice::SourceSurfaces(const RECT&) { return {}; }

TqCairoDevice::SourceTile TqCairoDevice::_Whole(cairo_surface_t* s, const TqAffine& deviceToSurface) {
  constexpr double kAll = std::numeric_limits<double>::infinity();
  return SourceTile{s, deviceToSurface, -kAll, -kAll, kAll, kAll};
}

template <class P>
void TqCairoDevice::_FillFromSource(cairo_t* cr, P&& path, const SourceTile* src, int srcCount,
                                    const TqAffine& toSrc, const double* srcBox, bool smooth, DWORD rop) {
  const auto fill = [&](const SourceTile& tile) {
    _SetBlitSource(cr, tile.surface, toSrc.Then(tile.deviceToSurface), smooth, rop);
    if (rop == NOTSRCCOPY) {
      cairo_fill_preserve(cr);
      _SetRgb(cr, RGB(255, 255, 255));
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    }
    cairo_fill(cr);
  };
  if (srcCount == 1) {
    fill(src[0]);
    return;
  }
  // Each tile fills the part of the path whose source lies in its area, cut
  // to the source rectangle so that no coordinate goes far beyond the path.
  TqAffine back;
  if (!toSrc.Invert(back)) return;
  cairo_new_path(cr);
  for (int i = 0; i < srcCount; ++i) {
    const SourceTile& tile = src[i];
    const double x0 = std::max(tile.x0, srcBox[0]), y0 = std::max(tile.y0, srcBox[1]);
    const double x1 = std::min(tile.x1, srcBox[2]), y1 = std::min(tile.y1, srcBox[3]);
    if (!(x1 > x0 && y1 > y0)) continue;
    double px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
    cairo_save(cr);
    for (int k = 0; k < 4; ++k) {
      back.Apply(px[k], py[k]);
      if (k == 0)
        cairo_move_to(cr, px[k], py[k]);
      else
        cairo_line_to(cr, px[k], py[k]);
    }
    cairo_close_path(cr);
    cairo_clip(cr);
    path();
    fill(tile);
    cairo_restore(cr);
  }
}

// The source device box of a blit's source rectangle, a pixel wider on each side.
static void _SourceBox(double xs, double ys, double cxs, double cys, double* box) {
  box[0] = std::min(xs, xs + cxs) - 1, box[1] = std::min(ys, ys + cys) - 1;
  box[2] = std::max(xs, xs + cxs) + 1, box[3] = std::max(ys, ys + cys) + 1;
}

BOOL TqCairoDevice::_Blit(int x, int y, int cx, int cy, const SourceTile* src, int srcCount, double xs,
                          double ys, double cxs, double cys, DWORD rop, bool stretch) {
  TqAffine m = LogicalToDevice();
  if (m.xy != 0 || m.yx != 0) return _BlitTurned(m, x, y, cx, cy, src, srcCount, xs, ys, cxs, cys, rop);
  double x0 = x, y0 = y, x1 = (double)x + cx, y1 = (double)y + cy;
  m.Apply(x0, y0);
  m.Apply(x1, y1);
  Box box;
  box.Add(x0, y0);
  box.Add(x1, y1);
  x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
  if (x0 == x1 || y0 == y1) return TRUE;
  if (srcCount) {
    const double scaleX = cxs / (x1 - x0), scaleY = cys / (y1 - y0);
    if (!SourceMappable(xs, ys, cxs, cys, scaleX, scaleY)) return FALSE;
  }
  return _Draw(box, [&](cairo_t* cr) {
    const auto path = [&] {
      cairo_rectangle(cr, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
    };
    path();
    if (_FillWithoutSource(cr, rop) || !srcCount) return;
    // User space (destination device) -> source device.
    TqAffine toSrc;
    toSrc.xx = cxs / (x1 - x0);
    toSrc.yy = cys / (y1 - y0);
    toSrc.x0 = xs - x0 * toSrc.xx;
    toSrc.y0 = ys - y0 * toSrc.yy;
    double srcBox[4];
    _SourceBox(xs, ys, cxs, cys, srcBox);
    _FillFromSource(cr, path, src, srcCount, toSrc, srcBox, stretch && m_state.stretchMode == HALFTONE, rop);
  });
}

bool TqCairoDevice::_FillWithoutSource(cairo_t* cr, DWORD rop) {
  switch (rop) {
    case BLACKNESS:
    case WHITENESS:
      _SetRgb(cr, rop == BLACKNESS ? 0 : RGB(255, 255, 255));
      cairo_fill(cr);
      return true;
    case DSTINVERT:
      _SetRgb(cr, RGB(255, 255, 255));
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      cairo_fill(cr);
      return true;
    case PATCOPY:
    case PATINVERT:
      if (_SetBrush(cr, m_state.brush.get(), false)) {
        if (rop == PATINVERT) cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_fill(cr);
      }
      return true;
    default:
      return false;
  }
}

void TqCairoDevice::_SetBlitSource(cairo_t* cr, cairo_surface_t* src, const TqAffine& toSurface, bool smooth,
                                   DWORD rop) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src);
  cairo_matrix_t pm = _ToCairo(toSurface);
  cairo_pattern_set_matrix(pattern, &pm);
  cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  switch (rop) {
    case SRCAND:
      cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
      break;
    case SRCPAINT:
      cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN);
      break;
    case SRCINVERT:
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      break;
    default:
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      break;
  }
}

BOOL TqCairoDevice::_BlitTurned(const TqAffine& m, int x, int y, int cx, int cy, const SourceTile* src,
                                int srcCount, double xs, double ys, double cxs, double cys, DWORD rop) {
  if (cx == 0 || cy == 0) return TRUE;
  double px[4] = {double(x), double(x + cx), double(x + cx), double(x)};
  double py[4] = {double(y), double(y), double(y + cy), double(y + cy)};
  Box box;
  for (int i = 0; i < 4; ++i) {
    m.Apply(px[i], py[i]);
    box.Add(px[i], py[i]);
  }
  TqAffine toLogical;
  if (!m.Invert(toLogical)) return FALSE;
  if (srcCount) {
    // As for axis-parallel blits: sources Cairo cannot map leave the target alone.
    const double scaleX = cxs / cx, scaleY = cys / cy;
    if (!SourceMappable(xs, ys, cxs, cys, scaleX, scaleY)) return FALSE;
  }
  return _Draw(box, [&](cairo_t* cr) {
    const auto path = [&] {
      cairo_move_to(cr, px[0], py[0]);
      for (int i = 1; i < 4; ++i) cairo_line_to(cr, px[i], py[i]);
      cairo_close_path(cr);
    };
    path();
    if (_FillWithoutSource(cr, rop) || !srcCount) return;
    // Destination device -> destination logical -> source device.
    TqAffine toSrc;
    toSrc.xx = cxs / cx;
    toSrc.yy = cys / cy;
    toSrc.x0 = xs - x * toSrc.xx;
    toSrc.y0 = ys - y * toSrc.yy;
    double srcBox[4];
    _SourceBox(xs, ys, cxs, cys, srcBox);
    _FillFromSource(cr, path, src, srcCount, toLogical.Then(toSrc), srcBox, false, rop);
  });
}

BOOL TqCairoDevice::DrawImageSurface(cairo_surface_t* image, const TqAffine& imageToDevice) {
  if (!image) return FALSE;
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  double xs[4] = {0, (double)w, (double)w, 0}, ys[4] = {0, 0, (double)h, (double)h};
  Box box;
  for (int i = 0; i < 4; ++i) {
    imageToDevice.Apply(xs[i], ys[i]);
    box.Add(xs[i], ys[i]);
  }
  TqAffine inv;
  if (!imageToDevice.Invert(inv)) return FALSE;
  // Smoothing on a raster surface fades an image's edge pixels into the page
  // unless the pattern pads them out. A document surface keeps the image for
  // the reader, who draws it within its own edges; there, a padded pattern
  // makes Cairo keep a padded copy of each image beside it until the page
  // ends, as large as the image.
  cairo_surface_t* target = _Surface();
  const bool raster = !target || cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE;
  return _Draw(box, [&](cairo_t* cr) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t pm = _ToCairo(inv);
    cairo_pattern_set_matrix(pattern, &pm);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, raster ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_move_to(cr, xs[0], ys[0]);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, xs[i], ys[i]);
    cairo_close_path(cr);
    cairo_fill(cr);
  });
}

cairo_surface_t* TqCairoDevice::_SampledSource(int x, int y, int cx, int cy, const TqDibRows& dib, double xs,
                                               double ys, double cxs, double cys, int& dw, int& dh) {
  // Smoothing reads every source pixel; below this ratio, converting the whole source costs little more.
  constexpr double kMinRatio = 4;
  const TqAffine m = LogicalToDevice();
  if (m.xy != 0 || m.yx != 0 || m_state.stretchMode == HALFTONE || !dib.bits) return nullptr;
  // The destination's device pixels, rounded as _Blit rounds them.
  double x0 = x, y0 = y, x1 = (double)x + cx, y1 = (double)y + cy;
  m.Apply(x0, y0);
  m.Apply(x1, y1);
  const double w = std::fabs(std::round(x1) - std::round(x0)), h = std::fabs(std::round(y1) - std::round(y0));
  if (!(w >= 1 && h >= 1 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide)) return nullptr;
  if (!(std::fabs(cxs * cys) > kMinRatio * w * h) || !SourceMappable(xs, ys, cxs, cys, cxs / w, cys / h))
    return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, (int)w, (int)h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // The pixel under a sample's source position, taken a hair before it as
  // the sampler rounds, and clamped to the image as the blit's pattern pads.
  auto nearest = [](double v, LONG size) -> LONG {
    const double i = std::floor(v - 1.0 / 65536);
    return i < 0 ? 0 : (i >= size ? size - 1 : (LONG)i);
  };
  std::vector<LONG> columns((size_t)w);
  for (size_t i = 0; i < columns.size(); ++i) columns[i] = nearest(xs + (i + 0.5) * cxs / w, dib.width);
  std::vector<uint32_t> decoded(dib.bitCount == 24 ? 0 : (size_t)dib.width);
  BYTE* data = cairo_image_surface_get_data(s);
  const size_t sstride = (size_t)cairo_image_surface_get_stride(s);
  LONG decodedRow = -1;
  for (int j = 0; j < (int)h; ++j) {
    const LONG row = nearest(ys + (j + 0.5) * cys / h, dib.height);
    const BYTE* src = dib.Row(row);
    uint32_t* out = (uint32_t*)(data + sstride * (size_t)j);
    if (dib.bitCount == 24) {
      for (size_t i = 0; i < columns.size(); ++i) {
        const BYTE* p = src + 3 * (size_t)columns[i];
        out[i] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
      }
      continue;
    }
    if (row != decodedRow) {
      TqDecodeDibRow(src, dib.bitCount, dib.colors, dib.colorCount, dib.width, decoded.data());
      decodedRow = row;
    }
    for (size_t i = 0; i < columns.size(); ++i) out[i] = decoded[(size_t)columns[i]];
  }
  cairo_surface_mark_dirty(s);
  dw = (int)w, dh = (int)h;
  return s;
}

static bool _NeedsSource(DWORD rop) {
  return !(rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY || rop == PATINVERT);
}

BOOL TqCairoDevice::StretchBlt(int x, int y, int cx, int cy, TqDevice* source, int xSrc, int ySrc, int cxSrc,
                               int cySrc, DWORD rop) {
  if (!_NeedsSource(rop)) return _Blit(x, y, cx, cy, nullptr, 0, 0, 0, 1, 1, rop, false);
  auto* src = dynamic_cast<TqCairoDevice*>(source);
  if (!src || cxSrc == 0 || cySrc == 0) return FALSE;
  TqAffine sm = src->LogicalToDevice();
  double sx0 = xSrc, sy0 = ySrc, sx1 = (double)xSrc + cxSrc, sy1 = (double)ySrc + cySrc;
  sm.Apply(sx0, sy0);
  sm.Apply(sx1, sy1);
  // Bitmaps kept in Windows bytes are drawn small from samples of their bytes.
  const std::shared_ptr<TqBitmapObject>& bitmap = src->State().bitmap;
  if (bitmap && !bitmap->IsDirect() && bitmap->m_bits && dynamic_cast<TqImageDevice*>(src)) {
    const TqDibRows rows{bitmap->m_bits,
                         bitmap->m_stride,
                         bitmap->m_bitCount,
                         bitmap->m_colors.data(),
                         (int)bitmap->m_colors.size(),
                         bitmap->m_width,
                         bitmap->m_height,
                         bitmap->m_topDown};
    int dw = 0, dh = 0;
    if (cairo_surface_t* sampled =
            _SampledSource(x, y, cx, cy, rows, sx0, sy0, sx1 - sx0, sy1 - sy0, dw, dh)) {
      const SourceTile whole = _Whole(sampled, TqAffine());
      const BOOL ok = _Blit(x, y, cx, cy, &whole, 1, 0, 0, dw, dh, rop, true);
      cairo_surface_destroy(sampled);
      return ok;
    }
  }
  const LONG lo = std::numeric_limits<LONG>::min(), hi = std::numeric_limits<LONG>::max();
  RECT sr{_Clamp(std::floor(std::min(sx0, sx1)), lo, hi), _Clamp(std::floor(std::min(sy0, sy1)), lo, hi),
          _Clamp(std::ceil(std::max(sx0, sx1)), lo, hi), _Clamp(std::ceil(std::max(sy0, sy1)), lo, hi)};
  std::vector<SourceTile> tiles = src->SourceSurfaces(sr);
  if (tiles.empty()) return FALSE;
  struct Release {
    std::vector<SourceTile>& tiles;
    ~Release() {
      for (const SourceTile& tile : tiles) cairo_surface_destroy(tile.surface);
    }
  } release{tiles};
  // Blitting a bitmap onto itself goes through a copy of the source rectangle.
  if (src == this || (m_state.bitmap && src->State().bitmap == m_state.bitmap)) {
    const int64_t w = (int64_t)sr.right - sr.left, h = (int64_t)sr.bottom - sr.top;
    if (w <= 0 || h <= 0) return TRUE;
    if (w > kMaxSurfaceSide || h > kMaxSurfaceSide) {  // larger than any surface
      SetDrawFailure("a blit within one bitmap of more than 32,767 px a side");
      return FALSE;
    }
    cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_RGB24, (int)w, (int)h);
    cairo_t* c = cairo_create(own);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    TqAffine shift;
    shift.x0 = sr.left, shift.y0 = sr.top;
    for (const SourceTile& tile : tiles) {
      const double x0 = std::max<double>(tile.x0, sr.left), y0 = std::max<double>(tile.y0, sr.top);
      const double x1 = std::min<double>(tile.x1, sr.right), y1 = std::min<double>(tile.y1, sr.bottom);
      if (!(x1 > x0 && y1 > y0)) continue;
      cairo_save(c);
      cairo_rectangle(c, x0 - sr.left, y0 - sr.top, x1 - x0, y1 - y0);
      cairo_clip(c);
      cairo_matrix_t pm = _ToCairo(shift.Then(tile.deviceToSurface));
      cairo_pattern_t* p = cairo_pattern_create_for_surface(tile.surface);
      cairo_pattern_set_matrix(p, &pm);
      cairo_set_source(c, p);
      cairo_pattern_destroy(p);
      cairo_paint(c);
      cairo_restore(c);
    }
    cairo_destroy(c);
    TqAffine toOwn;
    toOwn.x0 = -sr.left, toOwn.y0 = -sr.top;
    for (const SourceTile& tile : tiles) cairo_surface_destroy(tile.surface);
    tiles.assign(1, _Whole(own, toOwn));
  }
  return _Blit(x, y, cx, cy, tiles.data(), (int)tiles.size(), sx0, sy0, sx1 - sx0, sy1 - sy0, rop, true);
}

BOOL TqCairoDevice::BitBlt(int x, int y, int cx, int cy, TqDevice* source, int xSrc, int ySrc, DWORD rop) {
  if (!_NeedsSource(rop)) return _Blit(x, y, cx, cy, nullptr, 0, 0, 0, 1, 1, rop, false);
  if (!source) return FALSE;
  // The source extent is the destination's in device units, mapped back through the source's mapping.
  TqAffine dm = LogicalToDevice(), sm = source->LogicalToDevice(), sinv;
  if (!sm.Invert(sinv)) return FALSE;
  double w = cx * dm.xx, h = cy * dm.yy;
  double sx = xSrc, sy = ySrc;
  sm.Apply(sx, sy);
  double ex = sx + w, ey = sy + h;
  sinv.Apply(ex, ey);
  double lx = sx, ly = sy;
  sinv.Apply(lx, ly);
  return StretchBlt(x, y, cx, cy, source, xSrc, ySrc, (int)std::lround(ex - lx), (int)std::lround(ey - ly),
                    rop);
}

int TqCairoDevice::StretchDIBits(int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                                 const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!bits || !info || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  LONG height = std::abs(h.biHeight);
  // ySrc counts from the bottom row for bottom-up DIBs.
  double top = h.biHeight > 0 ? (double)height - ySrc - cySrc : ySrc;
  cairo_surface_t* s = nullptr;
  int dw = 0, dh = 0;
  if (_NeedsSource(rop) && h.biCompression == BI_RGB && TqDibBitCountSupported(h.biBitCount) &&
      h.biWidth > 0 && height > 0) {
    const TqDibRows rows{(const BYTE*)bits,
                         TqDibRowBytes(h.biWidth, h.biBitCount),
                         h.biBitCount,
                         info->bmiColors,
                         TqDibColorCount(h),
                         h.biWidth,
                         height,
                         h.biHeight < 0};
    s = _SampledSource(x, y, cx, cy, rows, xSrc, top, cxSrc, cySrc, dw, dh);
  }
  double sx = xSrc, sy = top, sw = cxSrc, sh = cySrc;
  if (s)
    sx = 0, sy = 0, sw = dw, sh = dh;
  else
    s = _DibToSurface(bits, info);
  if (!s) return 0;
  const SourceTile whole = _Whole(s, TqAffine());
  BOOL ok = _Blit(x, y, cx, cy, &whole, 1, sx, sy, sw, sh, rop, true);
  cairo_surface_destroy(s);
  return ok ? cySrc : 0;
}

// ---- Image device ----

TqImageDevice::TqImageDevice(std::shared_ptr<TqBitmapObject> target, bool memoryDC, int dpi)
    : TqCairoDevice(eImage), m_memoryDC(memoryDC), m_dpi(dpi) {
  m_state.bitmap = std::move(target);
}

int TqImageDevice::GetDeviceCaps(int index) const {
  const TqBitmapObject* bm = m_state.bitmap.get();
  int w = bm ? bm->m_width : 0, h = bm ? bm->m_height : 0;
  switch (index) {
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZRES:
      return w;
    case VERTRES:
      return h;
    case HORZSIZE:
      return (int)std::lround(w * 25.4 / m_dpi);
    case VERTSIZE:
      return (int)std::lround(h * 25.4 / m_dpi);
    case LOGPIXELSX:
    case LOGPIXELSY:
      return m_dpi;
    case BITSPIXEL:
      return m_memoryDC && bm ? bm->m_bitCount : 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      return 51;
    case SIZEPALETTE:
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return 24;
    case PHYSICALWIDTH:
      return w;
    case PHYSICALHEIGHT:
      return h;
    case RASTERCAPS:
      return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default:
      return 0;
  }
}

cairo_surface_t* TqImageDevice::_Surface() {
  return m_state.bitmap ? m_state.bitmap->TileSurface(_Tile()) : nullptr;
}

TqAffine TqImageDevice::_RectMatrix(const RECT& t) const {
  TqAffine a;
  a.x0 = -t.left;
  if (m_state.bitmap && m_state.bitmap->SurfaceFlipped()) {
    a.yy = -1;  // a bottom-up surface's first row is its bottom one
    a.y0 = t.bottom;
  } else {
    a.y0 = -t.top;
  }
  return a;
}

TqAffine TqImageDevice::_SurfaceMatrix() const {
  return m_state.bitmap ? _RectMatrix(m_state.bitmap->TileRect(_Tile())) : TqAffine();
}

RECT TqImageDevice::_SelectTile(int i) {
  m_tile = i;
  return m_state.bitmap ? m_state.bitmap->TileRect(_Tile()) : DeviceBounds();
}

void TqImageDevice::_BeforeDraw(const RECT& r) {
  if (m_state.bitmap) m_state.bitmap->PullRect(r);
}

void TqImageDevice::_AfterDraw(const RECT& r) {
  if (m_state.bitmap) m_state.bitmap->PushRect(r);
}

COLORREF TqImageDevice::GetPixel(int x, int y) {
  if (!m_state.bitmap) return CLR_INVALID;
  double dx = x, dy = y;
  LPtoDP(dx, dy);
  LONG px = (LONG)std::floor(dx), py = (LONG)std::floor(dy);
  for (const auto& rgn : m_state.clip)
    if (!rgn->Contains(px, py)) return CLR_INVALID;
  return m_state.bitmap->PixelAt(px, py);
}

std::vector<TqCairoDevice::SourceTile> TqImageDevice::SourceSurfaces(const RECT& r) {
  std::vector<SourceTile> out;
  if (!m_state.bitmap) return out;
  TqBitmapObject& bm = *m_state.bitmap;
  bm.PullRect(r);
  if (!bm.TileSurface(0)) return out;  // also makes the copy of a bitmap not drawn in place
  // Cairo samples in 16-bit coordinates: a larger bitmap is read through
  // views of at most this side, so that no source coordinate comes near 32,768.
  constexpr LONG kView = 16384;
  const LONG w = bm.m_width, h = bm.m_height;
  if (w <= kView && h <= kView) {
    out.push_back(_Whole(cairo_surface_reference(bm.TileSurface(0)), _RectMatrix(RECT{0, 0, w, h})));
    return out;
  }
  // The views under r, brought within the bitmap: a rectangle beyond its
  // edge reads the views along it, which serve every point out there.
  const LONG l = std::clamp<LONG>(r.left, 0, w - 1), t = std::clamp<LONG>(r.top, 0, h - 1);
  const LONG right = std::clamp<LONG>(r.right, l + 1, w), bottom = std::clamp<LONG>(r.bottom, t + 1, h);
  constexpr double kAll = std::numeric_limits<double>::infinity();
  for (LONG y0 = t - t % kView; y0 < bottom; y0 += kView)
    for (LONG x0 = l - l % kView; x0 < right; x0 += kView) {
      const RECT v{x0, y0, std::min(w, x0 + kView), std::min(h, y0 + kView)};
      cairo_surface_t* s = bm.NewView(v);
      if (!s) {
        for (const SourceTile& done : out) cairo_surface_destroy(done.surface);
        return {};
      }
      out.push_back(SourceTile{s, _RectMatrix(v), v.left == 0 ? -kAll : (double)v.left,
                               v.top == 0 ? -kAll : (double)v.top, v.right == w ? kAll : (double)v.right,
                               v.bottom == h ? kAll : (double)v.bottom});
    }
  return out;
}

// ---- Draw failures ----

void TqSetDrawFailure(HDC dc, const std::string& reason) {
  if (auto* device = dynamic_cast<TqCairoDevice*>(dc)) device->SetDrawFailure(reason);
}

std::string TqGetDrawFailure(HDC dc) {
  const auto* device = dynamic_cast<const TqCairoDevice*>(dc);
  return device ? device->GetDrawFailure() : std::string();
}

// ---- PDF printer ----

TqPdfDevice::TqPdfDevice(const std::string& path, double pageWidthMm, double pageHeightMm, int dpi)
    : TqCairoDevice(ePrinter), m_widthMm(pageWidthMm), m_heightMm(pageHeightMm), m_dpi(dpi > 0 ? dpi : 600) {
  _Open(path);
}

TqPdfDevice::~TqPdfDevice() { _Close(); }

namespace {
// The PDF surface's bytes go to the save's new file; a failed write is the surface's error.
cairo_status_t _WritePdfBytes(void* closure, const unsigned char* data, unsigned int length) {
  FILE* f = static_cast<CTqFileReplacement*>(closure)->Stream();
  return f && std::fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}
}  // namespace

void TqPdfDevice::_Open(const std::string& path) {
  _Close();
  double wPt = m_widthMm / 25.4 * 72, hPt = m_heightMm / 25.4 * 72;
  if (wPt <= 0 || hPt <= 0 || path.empty() || !m_save.Open(path.c_str())) return;
  m_surface = cairo_pdf_surface_create_for_stream(_WritePdfBytes, &m_save, wPt, hPt);
}

// The document is finished before the save ends: the surface writes its last bytes
// then, and never after. keep false leaves what was at the path as it was.
bool TqPdfDevice::_Close(bool keep) {
  if (!m_surface) return false;
  cairo_surface_finish(m_surface);
  const bool ok = cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(m_surface);
  m_surface = nullptr;
  if (keep) return m_save.Commit(ok);
  m_save.Discard();
  return false;
}

bool TqPdfDevice::Failed() const {
  return !m_surface || cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS || !m_drawFailure.empty();
}

int TqPdfDevice::GetDeviceCaps(int index) const {
  int w = (int)std::lround(m_widthMm / 25.4 * m_dpi), h = (int)std::lround(m_heightMm / 25.4 * m_dpi);
  switch (index) {
    case TECHNOLOGY:
      return DT_RASPRINTER;
    case HORZRES:
    case PHYSICALWIDTH:
      return w;
    case VERTRES:
    case PHYSICALHEIGHT:
      return h;
    case HORZSIZE:
      return (int)std::lround(m_widthMm);
    case VERTSIZE:
      return (int)std::lround(m_heightMm);
    case LOGPIXELSX:
    case LOGPIXELSY:
      return m_dpi;
    case BITSPIXEL:
      return 24;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case COLORRES:
      return 24;
    case ASPECTX:
    case ASPECTY:
      return 600;
    case ASPECTXY:
      return 849;
    case RASTERCAPS:
      return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default:
      return 0;
  }
}

TqAffine TqPdfDevice::_SurfaceMatrix() const {
  TqAffine a;
  a.xx = a.yy = 72.0 / m_dpi;
  return a;
}

int TqPdfDevice::StartDoc(const DOCINFOA* info) {
  m_drawFailure.clear();
  if (info && info->lpszOutput && *info->lpszOutput) _Open(info->lpszOutput);
  return Failed() ? SP_ERROR : 1;
}

int TqPdfDevice::StartPage() { return Failed() ? SP_ERROR : 1; }

int TqPdfDevice::EndPage() {
  if (Failed()) return SP_ERROR;
  cairo_surface_show_page(m_surface);
  return Failed() ? SP_ERROR : 1;
}

int TqPdfDevice::EndDoc() {
  if (Failed()) {
    // A page without one of its layers is not kept.
    if (!m_drawFailure.empty()) _Close(false);
    return SP_ERROR;
  }
  return _Close() ? 1 : SP_ERROR;
}

// A cancelled document does not replace the file at the path.
int TqPdfDevice::AbortDoc() {
  _Close(false);
  return 1;
}
