/*
 * Implements GDI objects (pens, brushes, fonts, regions, bitmaps, palettes) on top of Cairo, with
 * the MFC wrapper classes over them. A creation call builds a shared object and registers it; its
 * handle is the object's address, and later calls look that handle up in one locked table to get a
 * shared reference. Bitmaps keep their pixels in DIB layout in m_bits and show them to Cairo as
 * tiles: PullRect carries storage to the tiles, PushRect carries drawing back. The wrappers hold a
 * handle each and find one another through a second locked map.
 */
#include "platform/gdi/GdiObjects.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/DC.h"
#include "platform/gdi/TqDibCodec.h"

// ---- Handle table ----

namespace {
// Owns the registered objects. The key is the object's own address, so a handle is never
// dereferenced until it has been found here, and a stale or foreign pointer simply fails the
// search.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<const void*, std::shared_ptr<TqGdiObject>> objects;
};
HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: handles may outlive static destructors
  return *table;
}
}  // namespace

TqGdiObject::~TqGdiObject() = default;

// Returns a shared reference taken under the lock, so the object stays alive for the caller even
// if another thread deletes the handle in the meantime.
std::shared_ptr<TqGdiObject> TqGdiObject::Lookup(const void* handle) {
  if (!handle) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

HGDIOBJ TqGdiObject::Register(std::shared_ptr<TqGdiObject> object) {
  if (!object) return nullptr;
  // The handle is the address of the most derived object, which is what the
  // typed handles (HPEN = TqPenObject* ...) hold.
  const void* handle = dynamic_cast<const void*>(object.get());
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // The handle had to be computed before this line, because the move leaves object empty.
  t.objects[handle] = std::move(object);
  return const_cast<void*>(handle);
}

BOOL TqGdiObject::Unregister(const void* handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return FALSE;
  // Deleting a stock object reports success but leaves it registered, so the shared handle keeps
  // working for its other users.
  if (it->second->IsStock()) return TRUE;
  // Drops the table's reference only; a pattern brush that holds a deleted bitmap keeps it alive.
  // If this was the last reference, the destructor runs here with the mutex held, so object
  // destructors must not call back into the table.
  t.objects.erase(it);
  return TRUE;
}

// Registers the object and gives back the typed handle. The cast from the untyped handle is valid
// because Register returns the address of the most derived object, and the callers pass the very
// type they made.
template <class T>
static T* _Enter(std::shared_ptr<T> object) {
  return static_cast<T*>(TqGdiObject::Register(object));
}

// ---- Pens ----

LOGPEN TqPenObject::ToLogPen() const {
  LOGPEN lp;
  // Drops style bits outside the four masks. The width goes in x; y stays 0.
  lp.lopnStyle = m_style & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK);
  lp.lopnWidth = POINT{(LONG)m_width, 0};
  lp.lopnColor = m_color;
  return lp;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // Style numbers above PS_ALTERNATE give no pen. A negative width is not an error: it becomes 0
  // below.
  if ((style & PS_STYLE_MASK) > PS_ALTERNATE) return nullptr;
  auto pen = std::make_shared<TqPenObject>();
  pen->m_style = (DWORD)style;
  pen->m_width = (DWORD)std::max(0, width);
  pen->m_color = color;
  pen->m_brush = LOGBRUSH{BS_SOLID, color, 0};
  return _Enter(pen);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  return lp ? CreatePen((int)lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  if (!brush) return nullptr;
  bool user = (style & PS_STYLE_MASK) == PS_USERSTYLE;
  // A style array must come with PS_USERSTYLE and with nothing else: PS_USERSTYLE with a count of
  // 0 fails, and so does PS_SOLID with a count of 2. At most 16 entries are taken.
  if (user != (styleCount > 0) || styleCount > 16 || (styleCount && !styles)) return nullptr;
  // A cosmetic pen is accepted with width 1 only.
  if ((style & PS_TYPE_MASK) == PS_COSMETIC && width != 1) return nullptr;
  auto pen = std::make_shared<TqPenObject>();
  pen->m_style = style;
  pen->m_width = width;
  pen->m_color = brush->lbColor;
  // Tells GetObjectA to answer with an EXTLOGPEN instead of a LOGPEN.
  pen->m_extended = true;
  pen->m_brush = *brush;
  if (user) pen->m_userStyle.assign(styles, styles + styleCount);
  return _Enter(pen);
}

// ---- Brushes ----

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // A negative hatch turns into a huge unsigned value here, so the upper limit test in
  // CreateBrushIndirect rejects it too.
  LOGBRUSH lb{BS_HATCHED, color, (ULONG_PTR)hatch};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bm = TqLookup<TqBitmapObject>(bitmap);
  if (!bm) return nullptr;
  auto brush = std::make_shared<TqBrushObject>();
  brush->m_log = LOGBRUSH{BS_PATTERN, 0, (ULONG_PTR)bitmap};
  // The brush shares the bitmap rather than copying it, so the pixels outlive a DeleteObject on
  // the bitmap's handle. The handle stored in m_log is just what GetObjectA reports and may by
  // then be out of the table.
  brush->m_pattern = bm;
  return _Enter(brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID:
    case BS_NULL:
      break;
    case BS_HATCHED:
      if (lb->lbHatch > HS_DIAGCROSS) return nullptr;
      break;
    case BS_PATTERN:
    case BS_PATTERN8X8:
      // Pattern styles need a live bitmap behind them, so they go through CreatePatternBrush,
      // which fills m_pattern. A BS_PATTERN8X8 brush therefore reports itself as BS_PATTERN
      // afterwards.
      return CreatePatternBrush((HBITMAP)lb->lbHatch);
    default:
      return nullptr;
  }
  auto brush = std::make_shared<TqBrushObject>();
  brush->m_log = *lb;
  return _Enter(brush);
}

// ---- Fonts ----

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto font = std::make_shared<TqFontObject>();
  font->m_log = *lf;
  // The caller's face name may fill the whole array; the forced terminator keeps later string
  // reads inside it.
  font->m_log.lfFaceName[LF_FACESIZE - 1] = '\0';
  return _Enter(font);
}

// ---- Regions ----

RECT TqRegionObject::Box() const {
  RECT box{0, 0, 0, 0};
  bool any = false;
  for (const auto& poly : m_polygons) {
    for (const POINT& p : poly) {
      // The first point seeds the box. Starting from zeros instead would pull the origin in:
      // points (10,10) and (20,30) must give {10,10,20,30}, not {0,0,20,30}.
      if (!any) {
        box = RECT{p.x, p.y, p.x, p.y};
        any = true;
      }
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x);
      box.bottom = std::max(box.bottom, p.y);
    }
  }
  // A box without width or height is returned as all zeros, so callers can recognise an empty
  // region by testing one axis.
  if (box.right <= box.left || box.bottom <= box.top) return RECT{0, 0, 0, 0};
  return box;
}

int TqRegionObject::Complexity() const {
  RECT b = Box();
  // Testing the width is enough, because Box zeroes all four sides when either extent is missing.
  if (b.right <= b.left) return NULLREGION;
  return (m_isRect && m_polygons.size() == 1) ? SIMPLEREGION : COMPLEXREGION;
}

// Casts a ray from (x, y) to the right and looks at the edges it crosses. For the square 0..10 and
// the point (5.5, 5.5) the right edge counts and the left one does not, giving one crossing:
// inside. ALTERNATE uses the parity of the crossings, WINDING the sum of the edge directions.
static bool _InsidePolygon(const std::vector<POINT>& poly, double x, double y, int fillMode) {
  int winding = 0, crossings = 0;
  size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    // The one-sided comparison skips horizontal edges, so the division below never sees yj equal
    // to yi, and a vertex shared by two edges is not counted twice.
    if ((yi > y) != (yj > y)) {
      double xc = xi + (y - yi) * (xj - xi) / (yj - yi);
      if (x < xc) {
        ++crossings;
        winding += (yj > yi) ? 1 : -1;
      }
    }
  }
  return fillMode == WINDING ? winding != 0 : (crossings & 1) != 0;
}

BOOL TqRegionObject::Contains(int x, int y) const {
  for (const auto& poly : m_polygons) {
    if (poly.size() < 3) continue;
    // Tests the pixel's centre. Vertices are whole numbers, so the centre never lies level with
    // one, and right and bottom edges come out exclusive: in a rectangle 0..10, x = 9 tests 9.5
    // and is inside, x = 10 tests 10.5 and is outside. Polygons are tested one by one, so
    // overlapping ones do not cancel each other.
    if (_InsidePolygon(poly, x + 0.5, y + 0.5, m_fillMode)) return TRUE;
  }
  return FALSE;
}

// Replaces the whole region with one rectangle, swapping reversed edges. An empty rectangle leaves
// no polygons, which Complexity then reports as NULLREGION.
void TqRegionObject::SetRect(const RECT& r) {
  m_polygons.clear();
  m_isRect = true;
  m_fillMode = ALTERNATE;
  RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
         std::max(r.top, r.bottom)};
  if (n.right > n.left && n.bottom > n.top)
    m_polygons.push_back({{n.left, n.top}, {n.right, n.top}, {n.right, n.bottom}, {n.left, n.bottom}});
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto rgn = std::make_shared<TqRegionObject>();
  rgn->SetRect(RECT{left, top, right, bottom});
  return _Enter(rgn);
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
  auto rgn = std::make_shared<TqRegionObject>();
  rgn->m_isRect = false;
  rgn->m_fillMode = fillMode;
  // Fewer than three points still give a valid handle, to an empty region. The last point need not
  // repeat the first, as the inside test joins them.
  if (count >= 3) rgn->m_polygons.emplace_back(points, points + count);
  return _Enter(rgn);
}

// Stores the combination in dst, which must already be a region and may be one of the sources.
// RGN_COPY never looks at src2. RGN_AND works on rectangles and empty regions only; modes other
// than copy, and, or return ERROR and leave dst alone.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  auto d = TqLookup<TqRegionObject>(dst);
  auto a = TqLookup<TqRegionObject>(src1);
  if (!d || !a) return ERROR;
  if (mode == RGN_COPY) {
    auto polygons = a->m_polygons;  // copy first: dst may be src1
    d->m_fillMode = a->m_fillMode;
    d->m_isRect = a->m_isRect;
    d->m_polygons = std::move(polygons);
    return d->Complexity();
  }
  auto b = TqLookup<TqRegionObject>(src2);
  if (!b) return ERROR;
  // Empty regions count as rectangles here, since their Complexity is NULLREGION. Both boxes are
  // read before dst is written, because dst may be a or b.
  bool rects = a->Complexity() != COMPLEXREGION && b->Complexity() != COMPLEXREGION;
  RECT ra = a->Box(), rb = b->Box(), out{0, 0, 0, 0};
  switch (mode) {
    case RGN_AND:
      if (!rects) return ERROR;
      ::IntersectRect(&out, &ra, &rb);
      // Sources that do not overlap leave out empty, and SetRect turns that into a region without
      // polygons.
      d->SetRect(out);
      return d->Complexity();
    case RGN_OR: {
      // The comma discards UnionRect's result, which is false when both inputs are empty; that
      // case must still enter the block and produce an empty region.
      if (rects && (::UnionRect(&out, &ra, &rb), true)) {
        // One rectangle only when the union has no notches.
        RECT both;
        bool contained =
            ::IntersectRect(&both, &ra, &rb) && (::EqualRect(&both, &ra) || ::EqualRect(&both, &rb));
        // The bounding box is used only when one rectangle holds the other or one is empty.
        // {0,0,10,10} with {2,2,5,5} becomes one rectangle; {0,0,10,10} with {5,0,15,10} stays two
        // polygons and COMPLEXREGION, although their union happens to be a rectangle.
        if (contained || ::IsRectEmpty(&ra) || ::IsRectEmpty(&rb)) {
          d->SetRect(out);
          return d->Complexity();
        }
      }
      // The union of two region polygon sets: every polygon is filled with WINDING,
      // so each keeps its own fill only when it is simple; good for the rectangles
      // and simple polygons the chart combines.
      auto pa = a->m_polygons, pb = b->m_polygons;
      // Both lists were copied first because dst may be either source, and writing to it would
      // otherwise change what is still to be appended.
      d->m_polygons = pa;
      d->m_polygons.insert(d->m_polygons.end(), pb.begin(), pb.end());
      d->m_isRect = false;
      return d->Complexity();
    }
    default:
      return ERROR;
  }
}

int GetRgnBox(HRGN rgn, LPRECT rect) {
  auto r = TqLookup<TqRegionObject>(rgn);
  if (!r || !rect) return ERROR;
  *rect = r->Box();
  return r->Complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto r = TqLookup<TqRegionObject>(rgn);
  return r ? r->Contains(x, y) : FALSE;
}

BOOL OffsetRgn(HRGN rgn, int dx, int dy) {
  auto r = TqLookup<TqRegionObject>(rgn);
  if (!r) return FALSE;
  // Shifts the points in place. A moved rectangle is still a rectangle, so m_isRect stays as it
  // is.
  for (auto& poly : r->m_polygons)
    for (POINT& p : poly) p.x += dx, p.y += dy;
  return TRUE;
}

// ---- Bitmaps ----

// The longest side of a Cairo image surface, and so of a tile.
static const LONG kMaxCairoSide = 32767;

// Number of tiles needed along one side, rounded up: 32767 gives 1, 32768 gives 65534 / 32767 = 2,
// and 65535 gives 3.
static int _TileSpan(LONG size) { return size <= kMaxCairoSide ? 1 : (int)((size + kMaxCairoSide - 1) / kMaxCairoSide); }

// The 32-bit copy under the tiles of a bitmap not drawn in place: it lives
// as long as the bitmap or any of its tiles (a pattern may hold one).
struct TqBitmapObject::Work {
  BYTE* block = nullptr;
  size_t bytes = 0;
  ~Work() { TqFreePixels(block, bytes); }
};

TqBitmapObject::~TqBitmapObject() {
  // Tiles go first: those of a 32-bit bitmap lie directly on m_storage, which is freed next.
  _DropTiles();
  TqFreePixels(m_storage, m_storageBytes);
}

// Gives up the bitmap's references to its tiles and to the copy below them. A surface that someone
// else still references keeps the copy alive through the reference attached in _SurfaceOn.
void TqBitmapObject::_DropTiles() {
  for (cairo_surface_t* tile : m_tiles) cairo_surface_destroy(tile);
  m_tiles.clear();
  m_work.reset();
}

int TqBitmapObject::TileCount() const { return _TileSpan(m_width) * _TileSpan(m_height); }

// Tiles are numbered row by row, and the last column and row hold whatever remains. A bitmap 40000
// wide and 100 high has two columns, and tile 1 is {32767, 0, 40000, 100}.
RECT TqBitmapObject::TileRect(int i) const {
  const int columns = _TileSpan(m_width);
  const LONG x0 = (LONG)(i % columns) * kMaxCairoSide, y0 = (LONG)(i / columns) * kMaxCairoSide;
  return RECT{x0, y0, std::min(m_width, x0 + kMaxCairoSide), std::min(m_height, y0 + kMaxCairoSide)};
}

// Calls f with the index of each tile that r touches. The common one-tile bitmap takes a short
// path; otherwise r is clipped to the bitmap first, so parts outside are ignored.
template <class F>
void TqBitmapObject::_ForTiles(const RECT& r, F&& f) const {
  const int columns = _TileSpan(m_width), rows = _TileSpan(m_height);
  if (columns * rows == 1) {
    if (r.right > 0 && r.bottom > 0 && r.left < m_width && r.top < m_height) f(0);
    return;
  }
  const LONG l = std::max<LONG>(0, r.left), t = std::max<LONG>(0, r.top);
  const LONG rr = std::min(m_width, r.right), b = std::min(m_height, r.bottom);
  if (rr <= l || b <= t) return;
  // Right and bottom are exclusive, hence the - 1: a rectangle ending at 32767 stays in the first
  // tile instead of touching the second.
  for (LONG row = t / kMaxCairoSide; row <= (b - 1) / kMaxCairoSide; ++row)
    for (LONG column = l / kMaxCairoSide; column <= (rr - 1) / kMaxCairoSide; ++column)
      f((int)(row * columns + column));
}

// Sets up storage, colour table and, for 32-bit bitmaps, the tiles. As in a DIB header, a negative
// height means that the top row comes first in memory. After a false return the object may be half
// set up; the creation functions here discard it.
bool TqBitmapObject::Create(LONG width, LONG height, int bitCount, bool isDib, const RGBQUAD* colors,
                            int colorCount, bool clear) {
  if (width <= 0 || height == 0 || !TqDibBitCountSupported(bitCount)) return false;
  bool topDown = height < 0;
  LONG h = topDown ? -height : height;
  if (!TqBitmapSizeFits(width, h)) return false;
  // Must come before the old storage is released below, since direct tiles point into it.
  _DropTiles();
  m_width = width;
  m_height = h;
  m_bitCount = bitCount;
  m_isDib = isDib;
  m_topDown = topDown;
  m_stride = TqDibRowBytes(width, bitCount);
  const size_t bytes = (size_t)m_stride * h;
  TqFreePixels(m_storage, m_storageBytes);
  bool zeroed = false;
  m_storage = TqAllocPixels(bytes, &zeroed);
  m_storageBytes = m_storage ? bytes : 0;
  m_bits = m_storage;
  if (!m_storage) return false;
  // The allocator says whether the block is already zero, which saves touching every page again.
  // Without clear the contents are whatever the block holds, and the caller has to write all of
  // it.
  if (clear && !zeroed) TqZeroBytes(m_bits, bytes);
  m_colors.clear();
  if (bitCount <= 8) {
    // The table holds the entries given (biClrUsed), else the format's full count.
    int full = 1 << bitCount;
    // A 4-bit bitmap given 10 colours keeps a table of 10; given 20 it keeps 16. With no colours
    // the table has full size and is black, apart from the white second entry of a 1-bit bitmap.
    int n = (colors && colorCount > 0) ? std::min(colorCount, full) : full;
    m_colors.assign(n, RGBQUAD{0, 0, 0, 0});
    if (colors && colorCount > 0)
      std::copy(colors, colors + n, m_colors.begin());
    else if (bitCount == 1)
      m_colors[1] = RGBQUAD{255, 255, 255, 0};
  }
  // 32-bit rows already have the layout Cairo draws on, so their tiles are laid over the storage
  // at once. Other depths need a converted copy, which TileSurface makes at the first request.
  m_direct = bitCount == 32;
  if (!m_direct) return true;
  for (int i = 0, n = TileCount(); i < n; ++i) {
    m_tiles.push_back(_SurfaceOn(TileRect(i)));
    if (!m_tiles.back()) return false;
  }
  PullAll();
  return true;
}

// On the bitmap's own rows (a bottom-up surface starts at the memory row of
// its bottom image row), or on the copy, which it then keeps alive.
cairo_surface_t* TqBitmapObject::_SurfaceOn(const RECT& r) {
  BYTE* first = nullptr;
  size_t stride = 0;
  if (m_direct) {
    // The stride stays positive, so on a bottom-up bitmap the surface runs upwards through the
    // image. With height 100 and r from row 10 to 30 it starts at memory row 70, which holds image
    // row 29.
    first = m_bits + (size_t)m_stride * (m_topDown ? r.top : m_height - r.bottom) + (size_t)r.left * 4;
    stride = (size_t)m_stride;
  } else if (m_work) {
    // The copy is stored top row first whatever the order of the bitmap's own rows, so no flip is
    // needed here.
    first = m_work->block + m_workStride * r.top + (size_t)r.left * 4;
    stride = m_workStride;
  }
  if (!first) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_for_data(first, CAIRO_FORMAT_RGB24, r.right - r.left,
                                                           r.bottom - r.top, (int)stride);
  // Ties the copy's life to the surface. Surfaces on the bitmap's own rows get no such hold and
  // must not be used once the bitmap's storage is gone.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && !m_direct) {
    // Cairo tells user data apart by the key's address, so the key has to be static.
    static cairo_user_data_key_t workKey;
    auto* hold = new std::shared_ptr<Work>(m_work);
    auto release = [](void* p) { delete static_cast<std::shared_ptr<Work>*>(p); };
    // Cairo runs release only for data it has accepted, so a refused holder is deleted by hand.
    if (cairo_surface_set_user_data(s, &workKey, hold, release) != CAIRO_STATUS_SUCCESS) delete hold;
  }
  // Cairo reports failure through an error surface rather than null. It is turned into null here,
  // which the callers test for.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Returns tile i, still owned by the bitmap: the caller gets no reference of its own. For depths
// other than 32 the first call allocates the 32-bit copy, lays all the tiles over it and fills it
// from storage; bitmaps never drawn on are spared that memory.
cairo_surface_t* TqBitmapObject::TileSurface(int i) {
  if (i < 0 || i >= TileCount()) return nullptr;
  if (m_tiles.empty() && !m_direct && m_bits) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, m_width);
    m_work = std::make_shared<Work>();
    bool zeroed = false;
    // Cairo returns a negative stride for a width it cannot handle; that becomes a size of 0 and
    // ends in a null result.
    m_work->bytes = stride > 0 ? (size_t)stride * m_height : 0;
    m_work->block = m_work->bytes ? TqAllocPixels(m_work->bytes, &zeroed) : nullptr;
    m_workStride = (size_t)stride;
    if (!m_work->block) {
      m_work.reset();
      return nullptr;
    }
    if (!zeroed) TqZeroBytes(m_work->block, m_work->bytes);
    for (int k = 0, n = TileCount(); k < n; ++k) {
      m_tiles.push_back(_SurfaceOn(TileRect(k)));
      // The tiles exist as a full set or not at all, because PullRect, PushRect and NewView take a
      // non-empty list as complete and index it without a check.
      if (!m_tiles.back()) {
        _DropTiles();
        return nullptr;
      }
    }
    // Has to follow the loop: PullRect does nothing while the tile list is empty.
    PullAll();
  }
  return i < (int)m_tiles.size() ? m_tiles[i] : nullptr;
}

// Makes a separate surface over part of the bitmap, which may cross tile borders; its pixel (0, 0)
// is at the memory start of r. The caller owns it and must destroy it. The tiles must exist
// already, and r must lie wholly inside, as it is not clipped. PullRect and PushRect notify Cairo
// about the tiles, not about views.
cairo_surface_t* TqBitmapObject::NewView(const RECT& r) {
  if (m_tiles.empty() || r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height ||
      r.right <= r.left || r.bottom <= r.top)
    return nullptr;
  return _SurfaceOn(r);
}

// Clips r to a w by h area. Returns false when nothing is left, in which case out is not a usable
// rectangle.
static bool _ClampRect(const RECT& r, LONG w, LONG h, RECT& out) {
  out.left = std::max<LONG>(0, r.left);
  out.top = std::max<LONG>(0, r.top);
  out.right = std::min<LONG>(w, r.right);
  out.bottom = std::min<LONG>(h, r.bottom);
  return out.right > out.left && out.bottom > out.top;
}

// 24-bit rows <-> 0x00RRGGBB pixels, inline for the small rectangles most
// drawing calls touch. All but a row's last pixel are read as one 4-byte load
// (the fourth byte belongs to the next pixel), so no read passes the row's end.
static inline void _Pull24(const BYTE* src, uint32_t* dst, LONG count) {
  LONG x = 0;
  for (; x + 1 < count; ++x) {
    uint32_t v;
    // Blue comes first in memory: bytes 10 20 30 40 (hex) load as 0x40302010 on a little-endian
    // machine, and the mask leaves 0x00302010. Going through memcpy permits the unaligned address.
    std::memcpy(&v, src + 3 * x, 4);
    dst[x] = v & 0x00FFFFFF;
  }
  if (x < count) dst[x] = ((uint32_t)src[3 * x + 2] << 16) | ((uint32_t)src[3 * x + 1] << 8) | src[3 * x];
}

// Writes exactly three bytes a pixel, so the pixel to the right of the rectangle is not disturbed.
static inline void _Push24(const uint32_t* src, BYTE* dst, LONG count) {
  for (LONG x = 0; x < count; ++x) {
    const uint32_t p = src[x];
    dst[3 * x] = (BYTE)p;
    dst[3 * x + 1] = (BYTE)(p >> 8);
    dst[3 * x + 2] = (BYTE)(p >> 16);
  }
}

// Brings the tiles up to date after m_bits or the colour table has changed. On a converted copy
// this overwrites what was drawn there and not yet pushed. Without tiles there is nothing to do,
// as TileSurface pulls everything when it makes them.
void TqBitmapObject::PullRect(const RECT& r) {
  if (m_tiles.empty()) return;
  if (m_direct) {
    // The tiles share the storage, so the pixels are already there; Cairo only has to be told that
    // they changed behind its back.
    _ForTiles(r, [&](int i) { cairo_surface_mark_dirty(m_tiles[i]); });
    return;
  }
  RECT c;
  if (!_ClampRect(r, m_width, m_height, c)) return;
  // Whole-byte pixels are refreshed from the rectangle's left edge; packed
  // ones from the row's start, as PushRect writes them back from there.
  const LONG x0 = m_bitCount < 8 ? 0 : c.left;
  const RECT touched{x0, c.top, c.right, c.bottom};
  // Cairo asks for a flush before its pixels are written directly and for a dirty mark afterwards;
  // the marks follow the decoding below.
  _ForTiles(touched, [&](int i) { cairo_surface_flush(m_tiles[i]); });
  const LONG count = c.right - x0;
  const size_t offset = (size_t)x0 * m_bitCount / 8;
  // Finds image row y in memory. In a bottom-up bitmap of height 100, image row 0 is memory row
  // 99.
  auto row = [&](LONG y) { return m_bits + (size_t)m_stride * (m_topDown ? y : m_height - 1 - y) + offset; };
  auto out = [&](LONG y) { return (uint32_t*)(m_work->block + m_workStride * y) + x0; };
  if (m_bitCount == 24) {
    for (LONG y = c.top; y < c.bottom; ++y) _Pull24(row(y), out(y), count);
  } else {
    for (LONG y = c.top; y < c.bottom; ++y)
      TqDecodeDibRow(row(y), m_bitCount, m_colors.data(), (int)m_colors.size(), count, out(y));
  }
  // Dirty rectangles are in each tile's own coordinates. A touched span of 32760 to 32780 marks 7
  // columns from x = 32760 in the first tile and 13 columns from x = 0 in the second.
  _ForTiles(touched, [&](int i) {
    const RECT t = TileRect(i);
    const LONG l = std::max(t.left, touched.left), top = std::max(t.top, touched.top);
    cairo_surface_mark_dirty_rectangle(m_tiles[i], l - t.left, top - t.top, std::min(t.right, touched.right) - l,
                                       std::min(t.bottom, touched.bottom) - top);
  });
}

// The reverse of PullRect: writes what was drawn on the tiles back to m_bits. Code that reads the
// storage, such as PixelAt, ReadRow and GetDIBits, sees drawing on a converted copy only after
// this.
void TqBitmapObject::PushRect(const RECT& r) {
  if (m_tiles.empty()) return;
  _ForTiles(r, [&](int i) { cairo_surface_flush(m_tiles[i]); });
  // Direct tiles draw into the storage itself, so the flush is all they need.
  if (m_direct) return;
  RECT c;
  if (!_ClampRect(r, m_width, m_height, c)) return;
  // Indexed formats pack several pixels per byte: encode whole rows from the
  // left edge so the packing stays aligned.
  const LONG x0 = m_bitCount < 8 ? 0 : c.left;
  // Starting at the row's left edge also reads columns that r did not cover, so the tiles holding
  // those are flushed as well.
  if (x0 < c.left) _ForTiles(RECT{x0, c.top, c.left, c.bottom}, [&](int i) { cairo_surface_flush(m_tiles[i]); });
  const LONG count = c.right - x0;
  const size_t offset = (size_t)x0 * m_bitCount / 8;
  auto in = [&](LONG y) { return (const uint32_t*)(m_work->block + m_workStride * y) + x0; };
  auto row = [&](LONG y) { return m_bits + (size_t)m_stride * (m_topDown ? y : m_height - 1 - y) + offset; };
  if (m_bitCount == 24) {
    for (LONG y = c.top; y < c.bottom; ++y) _Push24(in(y), row(y), count);
    return;
  }
  TqDibEncoder encoder(m_bitCount, m_colors.data(), (int)m_colors.size());
  for (LONG y = c.top; y < c.bottom; ++y) encoder.Encode(in(y), count, row(y));
};

void TqBitmapObject::PullAll() { PullRect(RECT{0, 0, m_width, m_height}); }
void TqBitmapObject::PushAll() { PushRect(RECT{0, 0, m_width, m_height}); }

// Reads the storage, not the copy. Outside the bitmap the answer is CLR_INVALID.
COLORREF TqBitmapObject::PixelAt(LONG x, LONG y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height || !m_bits) return CLR_INVALID;
  if (m_direct) _ForTiles(RECT{x, y, x + 1, y + 1}, [&](int i) { cairo_surface_flush(m_tiles[i]); });
  const BYTE* src = m_bits + (size_t)m_stride * (m_topDown ? y : m_height - 1 - y);
  uint32_t px[8];
  // Decode from the byte holding x (indexed formats decode from its first pixel).
  int perByte = m_bitCount < 8 ? 8 / m_bitCount : 0;
  if (perByte) {
    // In a 4-bit bitmap x = 5 gives perByte 2 and first 4, so byte 2 is decoded and px[1] is the
    // answer. The buffer's 8 entries are enough for a byte of 1-bit pixels.
    LONG first = x - x % perByte;
    TqDecodeDibRow(src + first / perByte, m_bitCount, m_colors.data(), (int)m_colors.size(), perByte, px);
    uint32_t p = px[x - first];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  TqDecodeDibRow(src + (size_t)x * m_bitCount / 8, m_bitCount, m_colors.data(), (int)m_colors.size(), 1, px);
  // Decoded pixels are 0x00RRGGBB while a COLORREF has red in the low byte, so the channels are
  // taken apart and put together again.
  return RGB((px[0] >> 16) & 0xFF, (px[0] >> 8) & 0xFF, px[0] & 0xFF);
}

// Decodes image row y, counted from the top, into pixels, which must have room for m_width
// entries.
bool TqBitmapObject::ReadRow(LONG y, uint32_t* pixels) const {
  if (y < 0 || y >= m_height || !m_bits || !pixels) return false;
  if (m_direct) _ForTiles(RECT{0, y, m_width, y + 1}, [&](int i) { cairo_surface_flush(m_tiles[i]); });
  const BYTE* src = m_bits + (size_t)m_stride * (m_topDown ? y : m_height - 1 - y);
  TqDecodeDibRow(src, m_bitCount, m_colors.data(), (int)m_colors.size(), m_width, pixels);
  return true;
}

BITMAPINFOHEADER TqBitmapObject::InfoHeader() const {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = m_width;
  // The sign carries the row order, as Create expects it.
  h.biHeight = m_topDown ? -m_height : m_height;
  h.biPlanes = 1;
  h.biBitCount = (WORD)m_bitCount;
  h.biCompression = BI_RGB;
  h.biSizeImage = (DWORD)(m_stride * m_height);
  h.biXPelsPerMeter = h.biYPelsPerMeter = 3780;  // 96 dpi
  h.biClrUsed = (DWORD)m_colors.size();
  return h;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (planes != 1 || height <= 0) return nullptr;
  if (bitCount != 1) bitCount = 32;  // device-dependent bitmaps are monochrome or of the device format
  auto bm = std::make_shared<TqBitmapObject>();
  // The negated height asks for top-down storage, so row y of the caller's bits lands in memory
  // row y below.
  if (!bm->Create(width, -height, (int)bitCount, false, nullptr, 0)) return nullptr;
  if (bits) {
    // Device-dependent rows are padded to 2 bytes; ours to 4.
    LONG srcStride = ((width * (LONG)bitCount + 15) / 16) * 2;
    for (int y = 0; y < height; ++y)
      std::memcpy(bm->m_bits + (size_t)bm->m_stride * y, (const BYTE*)bits + (size_t)srcStride * y,
                  std::min(srcStride, bm->m_stride));
    // The bytes went straight into the storage, so Cairo has to be told.
    bm->PullAll();
  }
  return _Enter(bm);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  return CreateBitmap(width, height, 1, 32, nullptr);
}

static HBITMAP _CreateDibSection(const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                 bool clear) {
  // Cleared before any check, so the caller never keeps an old pointer after a failure.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biPlanes != 1) return nullptr;
  auto bm = std::make_shared<TqBitmapObject>();
  int colors = h.biBitCount <= 8 ? TqDibColorCount(h) : 0;
  if (!bm->Create(h.biWidth, h.biHeight, h.biBitCount, true, info->bmiColors, colors, clear)) return nullptr;
  // The pointer leads straight into the storage and lasts as long as the bitmap's storage does.
  // Once a section of another depth than 32 has tiles, writes through it reach them only with a
  // PullRect.
  if (bits) *bits = bm->m_bits;
  return _Enter(bm);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  return _CreateDibSection(info, usage, bits, section, true);
}

HBITMAP TqCreateDibSectionUncleared(const BITMAPINFO* info, void** bits) {
  return _CreateDibSection(info, DIB_RGB_COLORS, bits, nullptr, false);
}

// Rows [start, start + lines) counted from the bottom for bottom-up layouts,
// from the top for top-down ones.
static LONG _ImageRow(LONG height, bool topDownTarget, LONG index) {
  // For a height of 100, index 0 means image row 99 in a bottom-up layout and row 0 in a top-down
  // one.
  return topDownTarget ? index : height - 1 - index;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  auto bm = TqLookup<TqBitmapObject>(bitmap);
  if (!bm || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0 || !bits) {
    // A bit count of 0 asks only for a description: the header is filled in, with the height
    // always positive, and no pixels are copied. The caller's biSize is kept if it was set.
    if (h.biBitCount == 0) {
      BITMAPINFOHEADER own = bm->InfoHeader();
      own.biSize = h.biSize ? h.biSize : own.biSize;
      own.biHeight = bm->m_height;
      h = own;
      return bm->m_height;
    }
  }
  if (!TqDibBitCountSupported(h.biBitCount) || h.biCompression != BI_RGB || h.biWidth <= 0) return 0;
  // Indexed targets take the bitmap's own colour table, so only the same format can be read.
  if (h.biBitCount <= 8 && h.biBitCount != bm->m_bitCount) return 0;
  bool topDown = h.biHeight < 0;
  LONG height = bm->m_height;
  LONG stride = TqDibRowBytes(h.biWidth, h.biBitCount);
  h.biSizeImage = (DWORD)(stride * (topDown ? -h.biHeight : h.biHeight));
  if (h.biBitCount <= 8) {
    // The caller's BITMAPINFO must have room for the bitmap's whole colour table, up to 256
    // entries for 8 bits.
    std::copy(bm->m_colors.begin(), bm->m_colors.end(), info->bmiColors);
    h.biClrUsed = (DWORD)bm->m_colors.size();
  }
  // With no buffer the call stops after completing the header and colour table.
  if (!bits) return height;
  if (start >= (UINT)height) return 0;
  // Starting at row 90 of 100, a request for 20 rows is cut to 10. The test above keeps the
  // subtraction from wrapping.
  lines = std::min<UINT>(lines, height - start);
  LONG w = std::min(h.biWidth, bm->m_width);
  std::vector<uint32_t> px(bm->m_width);
  TqDibEncoder encoder(h.biBitCount, bm->m_colors.data(), (int)bm->m_colors.size());
  for (UINT i = 0; i < lines; ++i) {
    LONG row = _ImageRow(height, topDown, start + i);
    const BYTE* src = bm->m_bits + (size_t)bm->m_stride * (bm->m_topDown ? row : height - 1 - row);
    BYTE* dst = (BYTE*)bits + (size_t)stride * i;
    // Equal formats are copied as bytes, which keeps palette indices exact; others go through
    // 32-bit pixels, one row at a time.
    if (h.biBitCount == bm->m_bitCount) {
      std::memcpy(dst, src, std::min(stride, bm->m_stride));
    } else {
      TqDecodeDibRow(src, bm->m_bitCount, bm->m_colors.data(), (int)bm->m_colors.size(), w, px.data());
      encoder.Encode(px.data(), w, dst);
    }
  }
  return (int)lines;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  auto bm = TqLookup<TqBitmapObject>(bitmap);
  if (!bm || !info || !bits || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (!TqDibBitCountSupported(h.biBitCount) || h.biCompression != BI_RGB || h.biWidth <= 0) return 0;
  bool topDown = h.biHeight < 0;
  LONG height = bm->m_height;
  if (start >= (UINT)height) return 0;
  // Rows are counted against the bitmap's height, not the height in the caller's header.
  lines = std::min<UINT>(lines, height - start);
  LONG stride = TqDibRowBytes(h.biWidth, h.biBitCount);
  LONG w = std::min(h.biWidth, bm->m_width);
  std::vector<uint32_t> px(h.biWidth);
  TqDibEncoder encoder(bm->m_bitCount, bm->m_colors.data(), (int)bm->m_colors.size());
  int colors = TqDibColorCount(h);
  for (UINT i = 0; i < lines; ++i) {
    LONG row = _ImageRow(height, topDown, start + i);
    BYTE* dst = bm->m_bits + (size_t)bm->m_stride * (bm->m_topDown ? row : height - 1 - row);
    const BYTE* src = (const BYTE*)bits + (size_t)stride * i;
    // Source indices are resolved through the caller's colour table and then encoded against the
    // bitmap's own, so the two tables may differ.
    TqDecodeDibRow(src, h.biBitCount, info->bmiColors, colors, w, px.data());
    encoder.Encode(px.data(), w, dst);
  }
  bm->PullAll();
  return (int)lines;
}

static std::shared_ptr<TqBitmapObject> _SelectedBitmap(HDC dc);

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  auto bm = _SelectedBitmap(dc);
  // A bitmap without a colour table has size 0, so this also answers 0 for the deeper formats.
  if (!bm || !colors || start >= bm->m_colors.size()) return 0;
  count = std::min<UINT>(count, (UINT)bm->m_colors.size() - start);
  std::copy_n(bm->m_colors.begin() + start, count, colors);
  return count;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  auto bm = _SelectedBitmap(dc);
  if (!bm || !colors || start >= bm->m_colors.size()) return 0;
  count = std::min<UINT>(count, (UINT)bm->m_colors.size() - start);
  std::copy_n(colors, count, bm->m_colors.begin() + start);
  // The stored indices are unchanged but now mean other colours, so a converted copy has to be
  // decoded afresh.
  bm->PullAll();
  return count;
}

// The returned reference keeps the bitmap alive for the length of the call.
static std::shared_ptr<TqBitmapObject> _SelectedBitmap(HDC dc) { return dc ? dc->State().bitmap : nullptr; }

BOOL GdiFlush() { return TRUE; }

// ---- Palettes ----

UINT TqPaletteObject::NearestIndex(COLORREF c) const {
  if (m_entries.empty()) return CLR_INVALID;
  long best = -1;
  UINT index = 0;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    long dr = (long)GetRValue(c) - m_entries[i].peRed, dg = (long)GetGValue(c) - m_entries[i].peGreen,
         db = (long)GetBValue(c) - m_entries[i].peBlue;
    long d = dr * dr + dg * dg + db * db;
    // A negative best marks the first round. The strict comparison keeps the lowest index when two
    // entries are equally near.
    if (best < 0 || d < best) best = d, index = (UINT)i;
  }
  return index;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) return nullptr;
  auto pal = std::make_shared<TqPaletteObject>();
  pal->m_entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return _Enter(pal);
}

HPALETTE CreateHalftonePalette(HDC) {
  // A 6x6x6 colour cube followed by the 20 static colours' greys.
  auto pal = std::make_shared<TqPaletteObject>();
  // Entry 36r + 6g + b holds the colour (51r, 51g, 51b), so pure red is entry 180.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        pal->m_entries.push_back(PALETTEENTRY{(BYTE)(r * 51), (BYTE)(g * 51), (BYTE)(b * 51), 0});
  for (int i = 1; i <= 20; ++i) {
    // Runs from 12 for i = 1 to 242 for i = 20; black and white are already in the cube. The
    // palette has 236 entries in all.
    BYTE v = (BYTE)(i * 255 / 21);
    pal->m_entries.push_back(PALETTEENTRY{v, v, v, 0});
  }
  return _Enter(pal);
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries) {
  auto p = TqLookup<TqPaletteObject>(pal);
  if (!p || !entries || start >= p->m_entries.size()) return 0;
  // Entries past the end are dropped: the palette does not grow.
  count = std::min<UINT>(count, (UINT)p->m_entries.size() - start);
  std::copy_n(entries, count, p->m_entries.begin() + start);
  return count;
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries) {
  auto p = TqLookup<TqPaletteObject>(pal);
  if (!p) return 0;
  // Without a buffer the answer is the total number of entries, whatever start and count say.
  if (!entries) return (UINT)p->m_entries.size();
  if (start >= p->m_entries.size()) return 0;
  count = std::min<UINT>(count, (UINT)p->m_entries.size() - start);
  std::copy_n(p->m_entries.begin() + start, count, entries);
  return count;
}

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color) {
  auto p = TqLookup<TqPaletteObject>(pal);
  return p ? p->NearestIndex(color) : CLR_INVALID;
}

// ---- Generic object calls ----

int GetObjectA(HGDIOBJ obj, int size, void* buffer) {
  auto o = TqGdiObject::Lookup(obj);
  if (!o) return 0;
  // The common reply: the needed size for a null buffer, 0 for one that is too small, otherwise a
  // copy and its size.
  auto give = [&](const void* data, int bytes) {
    if (!buffer) return bytes;
    if (size < bytes) return 0;
    std::memcpy(buffer, data, bytes);
    return bytes;
  };
  switch (o->GetType()) {
    case OBJ_PEN: {
      auto* pen = static_cast<TqPenObject*>(o.get());
      // Asking with exactly the size of a LOGPEN gets the short form even from an extended pen;
      // CPen::GetLogPen depends on this.
      if (!pen->m_extended || size == (int)sizeof(LOGPEN)) {
        LOGPEN lp = pen->ToLogPen();
        return give(&lp, sizeof lp);
      }
      int bytes = (int)(offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * pen->m_userStyle.size());
      // EXTLOGPEN already contains one style entry, so a pen without a user style still needs the
      // full structure.
      bytes = std::max(bytes, (int)sizeof(EXTLOGPEN));
      if (!buffer) return bytes;
      if (size < bytes) return 0;
      auto* elp = (EXTLOGPEN*)buffer;
      elp->elpPenStyle = pen->m_style;
      elp->elpWidth = pen->m_width;
      elp->elpBrushStyle = pen->m_brush.lbStyle;
      elp->elpColor = pen->m_brush.lbColor;
      elp->elpHatch = pen->m_brush.lbHatch;
      elp->elpNumEntries = (DWORD)pen->m_userStyle.size();
      std::copy(pen->m_userStyle.begin(), pen->m_userStyle.end(), elp->elpStyleEntry);
      return bytes;
    }
    case OBJ_BRUSH:
      return give(&static_cast<TqBrushObject*>(o.get())->m_log, sizeof(LOGBRUSH));
    case OBJ_FONT:
      return give(&static_cast<TqFontObject*>(o.get())->m_log, sizeof(LOGFONTA));
    case OBJ_PAL: {
      // A palette's description is just its entry count as a WORD, which CPalette::GetEntryCount
      // reads.
      WORD n = (WORD) static_cast<TqPaletteObject*>(o.get())->m_entries.size();
      return give(&n, sizeof n);
    }
    case OBJ_BITMAP: {
      auto* bm = static_cast<TqBitmapObject*>(o.get());
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = bm->m_width;
      ds.dsBm.bmHeight = bm->m_height;
      // DIB rows are padded to 4 bytes, device-dependent rows (as GetBitmapBits gives them) to 2.
      ds.dsBm.bmWidthBytes = bm->m_isDib ? bm->m_stride : ((bm->m_width * bm->m_bitCount + 15) / 16) * 2;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = (WORD)bm->m_bitCount;
      ds.dsBm.bmBits = bm->m_isDib ? bm->m_bits : nullptr;
      // A DIB gives the long form when the buffer is large enough or when only the size is asked;
      // a smaller buffer gets the plain BITMAP.
      if (bm->m_isDib && (size >= (int)sizeof(DIBSECTION) || !buffer)) {
        ds.dsBmih = bm->InfoHeader();
        return give(&ds, sizeof ds);
      }
      return give(&ds.dsBm, sizeof(BITMAP));
    }
    default:
      return 0;
  }
}

DWORD GetObjectType(HGDIOBJ obj) {
  auto o = TqGdiObject::Lookup(obj);
  return o ? (DWORD)o->GetType() : 0;
}

BOOL DeleteObject(HGDIOBJ obj) { return obj ? TqGdiObject::Unregister(obj) : FALSE; }

HGDIOBJ GetStockObject(int index) {
  static std::once_flag once;
  static HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
  // The objects are built together on first use, once even when several threads ask at the same
  // time.
  std::call_once(once, [] {
    auto brush = [](UINT style, COLORREF c) {
      auto b = std::make_shared<TqBrushObject>();
      b->m_log = LOGBRUSH{style, c, 0};
      return b;
    };
    auto pen = [](int style, COLORREF c) {
      auto p = std::make_shared<TqPenObject>();
      p->m_style = (DWORD)style;
      p->m_color = c;
      p->m_brush = LOGBRUSH{BS_SOLID, c, 0};
      return p;
    };
    auto font = [](LONG height, LONG weight, const char* face) {
      auto f = std::make_shared<TqFontObject>();
      f->m_log.lfHeight = height;
      f->m_log.lfWeight = weight;
      std::strncpy(f->m_log.lfFaceName, face, LF_FACESIZE - 1);
      return f;
    };
    std::shared_ptr<TqGdiObject> objects[DEFAULT_GUI_FONT + 1];
    objects[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
    objects[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
    objects[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
    objects[NULL_BRUSH] = brush(BS_NULL, 0);
    objects[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
    objects[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
    objects[NULL_PEN] = pen(PS_NULL, 0);
    objects[OEM_FIXED_FONT] = font(12, FW_NORMAL, "Courier New");
    objects[ANSI_FIXED_FONT] = font(12, FW_NORMAL, "Courier New");
    objects[ANSI_VAR_FONT] = font(12, FW_NORMAL, "Arial");
    objects[SYSTEM_FONT] = font(16, FW_BOLD, "Arial");
    objects[DEVICE_DEFAULT_FONT] = font(16, FW_NORMAL, "Arial");
    objects[SYSTEM_FIXED_FONT] = font(16, FW_NORMAL, "Courier New");
    // A negative height gives the character height rather than the cell height of the positive
    // sizes above.
    objects[DEFAULT_GUI_FONT] = font(-11, FW_NORMAL, "Arial");
    auto pal = std::make_shared<TqPaletteObject>();
    static const BYTE vga[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (const auto& c : vga) pal->m_entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    objects[DEFAULT_PALETTE] = pal;
    for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) {
      if (!objects[i]) continue;
      // The mark is what makes Unregister keep the object. Slots not filled above stay null, and
      // so does the handle returned for them.
      objects[i]->MarkStock();
      stock[i] = TqGdiObject::Register(objects[i]);
    }
  });
  return (index >= 0 && index <= DEFAULT_GUI_FONT) ? stock[index] : nullptr;
}

// ---- MFC wrappers ----

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {
// The permanent map points at wrappers that attached a handle and belong to someone else; the
// temporary map owns the ones FromHandle makes. Both are guarded by the one mutex.
struct WrapperMaps {
  std::mutex mutex;
  std::unordered_map<const void*, CGdiObject*> permanent;
  std::unordered_map<const void*, std::unique_ptr<CGdiObject>> temporary;
};
WrapperMaps& Wrappers() {
  // Not destroyed at exit, since static wrappers may still call Detach from their destructors.
  static WrapperMaps* maps = new WrapperMaps;
  return *maps;
}
}  // namespace

// A wrapper deletes its handle when it goes away; call Detach first if the handle has to live on.
CGdiObject::~CGdiObject() { DeleteObject(); }

// Prefers the wrapper attached to the handle, else makes a temporary one of the matching class,
// reused by later calls. A temporary lasts only until DeleteTempMap, so the pointer must not be
// stored. The object lookup is finished before the wrapper mutex is taken.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
  auto o = TqGdiObject::Lookup(h);
  if (!o) return nullptr;
  WrapperMaps& w = Wrappers();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (auto it = w.permanent.find(h); it != w.permanent.end()) return it->second;
  auto& temp = w.temporary[h];
  if (!temp) {
    switch (o->GetType()) {
      case OBJ_PEN:
        temp = std::make_unique<CPen>();
        break;
      case OBJ_BRUSH:
        temp = std::make_unique<CBrush>();
        break;
      case OBJ_FONT:
        temp = std::make_unique<CFont>();
        break;
      case OBJ_REGION:
        temp = std::make_unique<CRgn>();
        break;
      case OBJ_BITMAP:
        temp = std::make_unique<CBitmap>();
        break;
      case OBJ_PAL:
        temp = std::make_unique<CPalette>();
        break;
      default:
        temp = std::make_unique<CGdiObject>();
        break;
    }
    // Set directly rather than with Attach, which would lock the same mutex again and enter the
    // temporary as permanent.
    temp->m_hObject = h;
  }
  return temp.get();
}

void CGdiObject::DeleteTempMap() {
  WrapperMaps& w = Wrappers();
  std::unordered_map<const void*, std::unique_ptr<CGdiObject>> temps;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    // Taking the map out under the lock lets the wrappers be destroyed after it is released.
    temps.swap(w.temporary);
  }
  // The null handle makes the destructor's DeleteObject return at once instead of deleting the
  // object.
  for (auto& t : temps) t.second->m_hObject = nullptr;  // temporaries never own their handle
}

BOOL CGdiObject::Attach(HGDIOBJ h) {
  // Refusing null lets the Create methods pass a failed creation straight through as FALSE. A
  // wrapper that already holds a handle accepts no second one.
  if (!h || m_hObject) return FALSE;
  m_hObject = h;
  WrapperMaps& w = Wrappers();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.permanent[h] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) {
    WrapperMaps& w = Wrappers();
    std::lock_guard<std::mutex> lock(w.mutex);
    auto it = w.permanent.find(h);
    // If another wrapper attached the same handle later, the entry belongs to that one and stays.
    if (it != w.permanent.end() && it->second == this) w.permanent.erase(it);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs first, so the map entry is gone before the object's address can be reused as a new
  // handle.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, void* buffer) const { return ::GetObjectA(m_hObject, size, buffer); }
UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }
// The wrapper may be destroyed as usual, because deleting a stock handle leaves the object in
// place.
BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

CPen::CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
CPen::CPen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles) {
  CreatePen(style, width, brush, styleCount, styles);
}
BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  return Attach(::CreatePen(style, width, color));
}
BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles) {
  return Attach(::ExtCreatePen((DWORD)style, (DWORD)width, brush, (DWORD)styleCount, styles));
}
BOOL CPen::CreatePenIndirect(const LOGPEN* lp) { return Attach(::CreatePenIndirect(lp)); }
int CPen::GetLogPen(LOGPEN* lp) const { return ::GetObjectA(m_hObject, sizeof(LOGPEN), lp); }
// The size passed has room for one style entry, so a pen with two or more gives 0; GetObject with
// a larger buffer reads those.
int CPen::GetExtLogPen(EXTLOGPEN* lp) const { return ::GetObjectA(m_hObject, sizeof(EXTLOGPEN), lp); }

CBrush::CBrush(COLORREF color) { CreateSolidBrush(color); }
CBrush::CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
CBrush::CBrush(CBitmap* bitmap) { CreatePatternBrush(bitmap); }
BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap ? Attach(::CreatePatternBrush((HBITMAP)bitmap->m_hObject)) : FALSE;
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
int CBrush::GetLogBrush(LOGBRUSH* lb) const { return ::GetObjectA(m_hObject, sizeof(LOGBRUSH), lb); }

BOOL CFont::CreateFontIndirect(const LOGFONTA* lf) { return Attach(::CreateFontIndirectA(lf)); }
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  // The structure starts zeroed and the last byte is never written, so a name that is too long is
  // cut but still terminated.
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTA* lf, CDC* dc) {
  if (!lf) return FALSE;
  HDC attrib = dc ? dc->m_hAttribDC : nullptr;
  HDC screen = attrib ? nullptr : ::GetDC(nullptr);
  HDC h = attrib ? attrib : screen;
  LOGFONTA font = *lf;
  // lfHeight comes in tenths of a point and an inch has 720 of them: 120 at 96 dpi gives 96 * 120
  // / 720 = 16 pixels.
  POINT pt{0, ::MulDiv(::GetDeviceCaps(h, LOGPIXELSY), lf->lfHeight, 720)};
  POINT org{0, 0};
  ::DPtoLP(h, &pt, 1);
  ::DPtoLP(h, &org, 1);
  // Converting the origin too and subtracting it removes any offset in the DC's mapping and leaves
  // a pure length. The result is always made negative, meaning character height, whatever the sign
  // of the input.
  font.lfHeight = -std::abs(pt.y - org.y);
  // Only the screen DC obtained here is released; the caller's is left alone.
  if (screen) ::ReleaseDC(nullptr, screen);
  return CreateFontIndirect(&font);
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCSTR faceName, CDC* dc) {
  LOGFONTA lf{};
  lf.lfHeight = pointSizeTenths;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreatePointFontIndirect(&lf, dc);
}

int CFont::GetLogFont(LOGFONTA* lf) const { return ::GetObjectA(m_hObject, sizeof(LOGFONTA), lf); }

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return Attach(::CreatePolygonRgn(points, count, fillMode));
}
// The result goes into this wrapper's region, which must have been created beforehand; otherwise
// the answer is ERROR.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  return ::CombineRgn((HRGN)m_hObject, a ? (HRGN)a->m_hObject : nullptr, b ? (HRGN)b->m_hObject : nullptr,
                      mode);
}
int CRgn::CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
int CRgn::GetRgnBox(LPRECT r) const { return ::GetRgnBox((HRGN)m_hObject, r); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
int CRgn::OffsetRgn(int dx, int dy) {
  if (!::OffsetRgn((HRGN)m_hObject, dx, dy)) return ERROR;
  RECT r;
  // The box is thrown away, but GetRgnBox needs a place to put it, and its return value is the
  // region type wanted here.
  return ::GetRgnBox((HRGN)m_hObject, &r);
}

BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bitCount, const void* bits) {
  return Attach(::CreateBitmap(w, h, planes, bitCount, bits));
}
BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bm) {
  return bm ? CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits) : FALSE;
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, w, h));
}
int CBitmap::GetBitmap(BITMAP* bm) const { return ::GetObjectA(m_hObject, sizeof(BITMAP), bm); }

// Copies whole rows, top row first, and returns the bytes used. A 24-bit bitmap 3 pixels wide has
// source rows of ((72 + 15) / 16) * 2 = 10 bytes, so a count of 25 fills two rows, returns 20 and
// ignores the rest.
DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits) {
  auto bm = TqLookup<TqBitmapObject>(m_hObject);
  if (!bm || !bits) return 0;
  // Device-dependent rows are padded to 2 bytes.
  LONG srcStride = ((bm->m_width * bm->m_bitCount + 15) / 16) * 2;
  DWORD done = 0;
  for (LONG y = 0; y < bm->m_height && done + (DWORD)srcStride <= count; ++y, done += srcStride) {
    BYTE* dst = bm->m_bits + (size_t)bm->m_stride * (bm->m_topDown ? y : bm->m_height - 1 - y);
    std::memcpy(dst, (const BYTE*)bits + done, std::min(srcStride, bm->m_stride));
  }
  bm->PullAll();
  return done;
}

// The counterpart of SetBitmapBits, with the same 2-byte row padding and top-first order; a last
// row that does not fit is left out.
DWORD CBitmap::GetBitmapBits(DWORD count, void* bits) const {
  auto bm = TqLookup<TqBitmapObject>(m_hObject);
  if (!bm || !bits) return 0;
  LONG dstStride = ((bm->m_width * bm->m_bitCount + 15) / 16) * 2;
  DWORD done = 0;
  for (LONG y = 0; y < bm->m_height && done + (DWORD)dstStride <= count; ++y, done += dstStride) {
    const BYTE* src = bm->m_bits + (size_t)bm->m_stride * (bm->m_topDown ? y : bm->m_height - 1 - y);
    std::memcpy((BYTE*)bits + done, src, std::min(dstStride, bm->m_stride));
  }
  return done;
}

CSize CBitmap::GetBitmapDimension() const {
  auto bm = TqLookup<TqBitmapObject>(m_hObject);
  // The size is the bitmap's width and height in pixels.
  return bm ? CSize(bm->m_width, bm->m_height) : CSize();
}

BOOL CPalette::CreatePalette(const LOGPALETTE* lp) { return Attach(::CreatePalette(lp)); }
BOOL CPalette::CreateHalftonePalette(CDC* dc) {
  return Attach(::CreateHalftonePalette(dc ? dc->m_hDC : nullptr));
}
int CPalette::GetEntryCount() const {
  WORD n = 0;
  // A handle of another type yields 0, because its description does not fit in a WORD or it has
  // none.
  return ::GetObjectA(m_hObject, sizeof n, &n) ? n : 0;
}
UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* e) const {
  return ::GetPaletteEntries((HPALETTE)m_hObject, start, count, e);
}
UINT CPalette::SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* e) {
  return ::SetPaletteEntries((HPALETTE)m_hObject, start, count, e);
}
UINT CPalette::GetNearestPaletteIndex(COLORREF c) const {
  return ::GetNearestPaletteIndex((HPALETTE)m_hObject, c);
}
