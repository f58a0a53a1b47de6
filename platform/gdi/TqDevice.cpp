/*
 * Keeps the state of a drawing device, converts between logical and device coordinates, and
 * measures text. Setters check their arguments and change the current state; those that affect the
 * mapping, the clip or the bitmap then call OnStateChanged, so that derived devices can react.
 * LogicalToDevice builds the map afresh from that state at each call, and clipping, point
 * conversion and text measurement go through it. SaveDC and RestoreDC stack copies of the whole
 * state, whose GDI objects are shared, not duplicated. A process-wide, mutex-guarded set records
 * which devices exist.
 */
#include "platform/gdi/TqDevice.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "platform/core/TqTextCodec.h"
#include "platform/gdi/TqFontCache.h"

// ---- TqAffine ----

TqAffine TqAffine::Then(const TqAffine& n) const {
  // The result applies this map first and n second. Scaling by 2 and then shifting by 10 gives xx
  // = 2 and x0 = 10, so 3 goes to 16; in the other order x0 is 20 and 3 goes to 26.
  TqAffine r;
  r.xx = n.xx * xx + n.xy * yx;
  r.xy = n.xx * xy + n.xy * yy;
  r.yx = n.yx * xx + n.yy * yx;
  r.yy = n.yx * xy + n.yy * yy;
  r.x0 = n.xx * x0 + n.xy * y0 + n.x0;
  r.y0 = n.yx * x0 + n.yy * y0 + n.y0;
  return r;
}

// Returns false and leaves inv as it was when the map flattens the plane or its determinant is not
// finite. inv must be another object than this one, because its fields are written while xx to y0
// are still being read.
bool TqAffine::Invert(TqAffine& inv) const {
  double det = Determinant();
  if (det == 0 || !std::isfinite(det)) return false;
  inv.xx = yy / det;
  inv.xy = -xy / det;
  inv.yx = -yx / det;
  inv.yy = xx / det;
  // The offsets use the inverse coefficients just stored, so they come last. For xx = 2 and x0 =
  // 10 the inverse has xx = 0.5 and x0 = -5, which takes 16 back to 3.
  inv.x0 = -(inv.xx * x0 + inv.xy * y0);
  inv.y0 = -(inv.yx * x0 + inv.yy * y0);
  return true;
}

// XFORM maps x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy.
TqAffine TqAffine::FromXform(const XFORM& xf) {
  TqAffine a;
  a.xx = xf.eM11;
  a.xy = xf.eM21;
  a.yx = xf.eM12;
  a.yy = xf.eM22;
  a.x0 = xf.eDx;
  a.y0 = xf.eDy;
  return a;
}

XFORM TqAffine::ToXform() const {
  // XFORM lists eM11, eM12, eM21, eM22, so yx comes before xy. The values narrow to float, so a
  // round trip through XFORM can lose precision.
  return XFORM{(FLOAT)xx, (FLOAT)yx, (FLOAT)xy, (FLOAT)yy, (FLOAT)x0, (FLOAT)y0};
}

// ---- State ----

namespace {

// With both edges clamped to 2^29 either side of zero, a rectangle is at most 2^30 wide, which a
// 32-bit LONG holds.
constexpr double kFarClipEdge = 1 << 29;
struct LiveDevices {
  std::mutex mutex;
  std::unordered_set<const TqDevice*> devices;
};
LiveDevices& Live() {
  static LiveDevices* live = new LiveDevices;  // never destroyed: devices may outlive static destructors
  return *live;
}
}  // namespace

// Only compares the address and never dereferences it, so a pointer to a destroyed device may be
// passed. The answer can be out of date once the lock is released, and a new device at the same
// address counts as live.
bool TqDevice::IsLive(const TqDevice* device) {
  if (!device) return false;
  LiveDevices& l = Live();
  std::lock_guard<std::mutex> lock(l.mutex);
  return l.devices.count(device) != 0;
}

TqDevice::TqDevice(EKind kind) : m_kind(kind) {
  {
    LiveDevices& l = Live();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.devices.insert(this);
  }
  // The initial objects are stock ones, so drawing and measuring have a pen, brush and font before
  // anything is selected. No bitmap is set here.
  m_state.pen = TqLookup<TqPenObject>(GetStockObject(BLACK_PEN));
  m_state.brush = TqLookup<TqBrushObject>(GetStockObject(WHITE_BRUSH));
  m_state.font = TqLookup<TqFontObject>(GetStockObject(SYSTEM_FONT));
  m_state.palette = TqLookup<TqPaletteObject>(GetStockObject(DEFAULT_PALETTE));
}

TqDevice::~TqDevice() {
  LiveDevices& l = Live();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.devices.erase(this);
}

int TqDevice::SaveDC() {
  // The returned level is the new stack depth, counted from 1, and is what RestoreDC accepts as a
  // positive argument.
  m_saved.push_back(m_state);
  return (int)m_saved.size();
}

BOOL TqDevice::RestoreDC(int saved) {
  // Negative values count back from the newest level: with three saved, -1 gives 3 + 1 - 1 = 3 and
  // -3 gives 1. Zero falls below 1 and is refused.
  int level = saved < 0 ? (int)m_saved.size() + 1 + saved : saved;
  if (level < 1 || level > (int)m_saved.size()) return FALSE;
  // The state is copied out before the resize destroys its entry. The resize also drops every
  // later level, so restoring level 1 of 3 leaves the stack empty.
  m_state = m_saved[level - 1];
  m_saved.resize(level - 1);
  OnStateChanged();
  return TRUE;
}

HGDIOBJ TqDevice::SelectObject(HGDIOBJ object) {
  auto o = TqGdiObject::Lookup(object);
  if (!o) return nullptr;
  auto swap = [&](auto& slot) -> HGDIOBJ {
    using T = typename std::remove_reference_t<decltype(slot)>::element_type;
    HGDIOBJ old = slot ? static_cast<HGDIOBJ>(slot.get()) : nullptr;
    // The cast relies on the switch below, which pairs each object type with the slot of that
    // class.
    slot = std::static_pointer_cast<T>(o);
    return old;
  };
  switch (o->GetType()) {
    case OBJ_PEN:
      return swap(m_state.pen);
    case OBJ_BRUSH:
      return swap(m_state.brush);
    case OBJ_FONT:
      return swap(m_state.font);
    case OBJ_BITMAP: {
      // Among image devices only memory DCs take a bitmap; a window or screen DC keeps the surface
      // it was created on.
      if (!AcceptsBitmaps()) return nullptr;
      HGDIOBJ old = swap(m_state.bitmap);
      OnStateChanged();
      return old;
    }
    case OBJ_REGION:
      // For a region the result is the clip's complexity code cast to a handle, not the previously
      // selected object. The region is copied, so the caller keeps its own.
      return (HGDIOBJ)(intptr_t)ExtSelectClipRgn(static_cast<HRGN>(o.get()), RGN_COPY);
    case OBJ_PAL:
      return nullptr;  // palettes are selected with SelectPalette
    default:
      return nullptr;
  }
}

// The background flag is ignored. An unknown palette handle returns null and leaves the current
// palette selected.
HPALETTE TqDevice::SelectPalette(HPALETTE palette, BOOL) {
  auto p = TqLookup<TqPaletteObject>(palette);
  if (!p) return nullptr;
  HPALETTE old = m_state.palette.get();
  m_state.palette = p;
  return old;
}

UINT TqDevice::RealizePalette() { return m_state.palette ? (UINT)m_state.palette->m_entries.size() : 0; }

void TqDevice::_ResetExtentsForMode(int mode) {
  // At least 1 dpi is assumed, so that the viewport extents set below are never zero and the
  // mapping can be inverted.
  int dpiX = std::max(1, GetDeviceCaps(LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(LOGPIXELSY));
  // Logical units per inch for the metric and English modes; y grows upwards.
  int unitsPerInch = 0;
  switch (mode) {
    case MM_LOMETRIC:
      unitsPerInch = 254;
      break;
    case MM_HIMETRIC:
      unitsPerInch = 2540;
      break;
    case MM_LOENGLISH:
      unitsPerInch = 100;
      break;
    case MM_HIENGLISH:
      unitsPerInch = 1000;
      break;
    case MM_TWIPS:
      unitsPerInch = 1440;
      break;
    case MM_ISOTROPIC:
      unitsPerInch = 254;
      break;  // starts as MM_LOMETRIC, as in Win32
    default:
      break;
  }
  if (unitsPerInch) {
    // One inch of logical units is mapped to one inch of dots. In MM_LOMETRIC at 96 dpi, 254 units
    // cover 96 pixels, so 100 units (10 mm) are about 37.8 pixels, counted upwards.
    m_state.windowExt = SIZE{unitsPerInch, unitsPerInch};
    m_state.viewportExt = SIZE{dpiX, -dpiY};
  } else if (mode == MM_TEXT) {
    m_state.windowExt = SIZE{1, 1};
    m_state.viewportExt = SIZE{1, 1};
  }
}

int TqDevice::SetMapMode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = m_state.mapMode;
  m_state.mapMode = mode;
  // MM_ANISOTROPIC keeps the extents of the previous mode until the caller sets its own.
  if (mode != MM_ANISOTROPIC) _ResetExtentsForMode(mode);
  OnStateChanged();
  return old;
}

BOOL TqDevice::SetWindowOrgEx(int x, int y, POINT* old) {
  if (old) *old = m_state.windowOrg;
  m_state.windowOrg = POINT{x, y};
  OnStateChanged();
  return TRUE;
}

BOOL TqDevice::SetViewportOrgEx(int x, int y, POINT* old) {
  if (old) *old = m_state.viewportOrg;
  m_state.viewportOrg = POINT{x, y};
  OnStateChanged();
  return TRUE;
}

// In MM_ISOTROPIC one logical unit has the same size along x and y: the
// viewport extent of the axis with the larger scale shrinks to the other's.
void TqDevice::_AdjustIsotropic() {
  if (m_state.mapMode != MM_ISOTROPIC) return;
  SIZE& w = m_state.windowExt;
  SIZE& v = m_state.viewportExt;
  // A zero extent has no scale to compare, and a zero window extent would be a division by zero
  // below.
  if (!w.cx || !w.cy || !v.cx || !v.cy) return;
  int dpiX = std::max(1, GetDeviceCaps(LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(LOGPIXELSY));
  // Scales in physical length per logical unit (device pixels corrected by the aspect).
  double sx = std::fabs((double)v.cx / w.cx) / dpiX;
  double sy = std::fabs((double)v.cy / w.cy) / dpiY;
  if (sx > sy) {
    // With a 100 x 100 window, a 200 x 100 viewport and equal dpi, sx is twice sy, so the viewport
    // width becomes 100. The sign is put back afterwards, which keeps a flipped axis flipped.
    double cx = sy * dpiX * std::fabs((double)w.cx);
    v.cx = (LONG)std::lround(cx) * (v.cx < 0 ? -1 : 1);
  } else if (sy > sx) {
    double cy = sx * dpiY * std::fabs((double)w.cy);
    v.cy = (LONG)std::lround(cy) * (v.cy < 0 ? -1 : 1);
  }
}

BOOL TqDevice::SetWindowExtEx(int cx, int cy, SIZE* old) {
  if (old) *old = m_state.windowExt;
  // In the modes with fixed extents the call succeeds without changing anything, though old is
  // still filled in.
  if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC) return TRUE;
  // LogicalToDevice divides by the window extents, so zero must never be stored.
  if (cx == 0 || cy == 0) return FALSE;
  m_state.windowExt = SIZE{cx, cy};
  // The shrunk viewport replaces the one the caller asked for, so earlier calls leave their mark.
  // In MM_ISOTROPIC, set the window extent first and the viewport extent after it.
  _AdjustIsotropic();
  OnStateChanged();
  return TRUE;
}

BOOL TqDevice::SetViewportExtEx(int cx, int cy, SIZE* old) {
  if (old) *old = m_state.viewportExt;
  if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC) return TRUE;
  // A zero viewport extent would flatten an axis, and the map back to logical units would no
  // longer exist.
  if (cx == 0 || cy == 0) return FALSE;
  m_state.viewportExt = SIZE{cx, cy};
  _AdjustIsotropic();
  OnStateChanged();
  return TRUE;
}

int TqDevice::SetGraphicsMode(int mode) {
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
  int old = m_state.graphicsMode;
  // Leaving GM_ADVANCED needs the identity transform, as in Win32.
  if (mode == GM_COMPATIBLE && old == GM_ADVANCED) {
    const XFORM& w = m_state.world;
    if (w.eM11 != 1 || w.eM12 != 0 || w.eM21 != 0 || w.eM22 != 1 || w.eDx != 0 || w.eDy != 0) return 0;
  }
  m_state.graphicsMode = mode;
  OnStateChanged();
  return old;
}

BOOL TqDevice::SetWorldTransform(const XFORM* xf) {
  if (!xf || m_state.graphicsMode != GM_ADVANCED) return FALSE;
  // A transform that flattens the plane is refused, since DPtoLP and GetClipBox need the inverse.
  if (TqAffine::FromXform(*xf).Determinant() == 0) return FALSE;
  m_state.world = *xf;
  OnStateChanged();
  return TRUE;
}

BOOL TqDevice::ModifyWorldTransform(const XFORM* xf, DWORD mode) {
  if (m_state.graphicsMode != GM_ADVANCED) return FALSE;
  TqAffine cur = TqAffine::FromXform(m_state.world);
  switch (mode) {
    case MWT_IDENTITY:
      // This mode does not read xf, which may therefore be null.
      m_state.world = XFORM{1, 0, 0, 1, 0, 0};
      break;
    case MWT_LEFTMULTIPLY:  // xf first, then the current transform
      if (!xf) return FALSE;
      m_state.world = TqAffine::FromXform(*xf).Then(cur).ToXform();
      break;
    case MWT_RIGHTMULTIPLY:
      if (!xf) return FALSE;
      m_state.world = cur.Then(TqAffine::FromXform(*xf)).ToXform();
      break;
    default:
      return FALSE;
  }
  OnStateChanged();
  return TRUE;
}

COLORREF TqDevice::SetTextColor(COLORREF c) {
  COLORREF old = m_state.textColor;
  // Only the red, green and blue bytes are kept; flags in the high byte of a COLORREF are dropped.
  m_state.textColor = c & 0x00FFFFFF;
  return old;
}

COLORREF TqDevice::SetBkColor(COLORREF c) {
  COLORREF old = m_state.bkColor;
  m_state.bkColor = c & 0x00FFFFFF;
  return old;
}

int TqDevice::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  int old = m_state.bkMode;
  m_state.bkMode = mode;
  return old;
}

UINT TqDevice::SetTextAlign(UINT align) {
  UINT old = m_state.textAlign;
  m_state.textAlign = align;
  return old;
}

int TqDevice::SetROP2(int rop) {
  // The valid codes start at 1, so a return of 0 can only mean that the mode was refused.
  if (rop < R2_BLACK || rop > R2_WHITE) return 0;
  int old = m_state.rop2;
  m_state.rop2 = rop;
  return old;
}

int TqDevice::SetStretchBltMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = m_state.stretchMode;
  m_state.stretchMode = mode;
  return old;
}

int TqDevice::SetPolyFillMode(int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  int old = m_state.polyFillMode;
  m_state.polyFillMode = mode;
  return old;
}

// A region without polygons also passes if its flag is set, so an empty rectangle still counts as
// one.
static bool _IsRect(const TqRegionObject& r) { return r.m_isRect && r.m_polygons.size() <= 1; }

// The clip's region type when its box is not empty: intersections of rectangles are rectangles.
static int _ClipComplexity(const std::vector<std::shared_ptr<const TqRegionObject>>& clip) {
  for (const auto& r : clip)
    if (!_IsRect(*r)) return COMPLEXREGION;
  return SIMPLEREGION;
}

int TqDevice::ExtSelectClipRgn(HRGN region, int mode) {
  auto r = TqLookup<TqRegionObject>(region);
  // A null region with RGN_COPY removes the clip altogether. With any other mode a null region
  // ends in ERROR.
  if (mode == RGN_COPY && !region) {
    m_state.clip.clear();
    OnStateChanged();
    return SIMPLEREGION;
  }
  if (!r) return ERROR;
  // The clip gets its own copy, so later changes to the caller's region do not reach it.
  // TqCairoDevice also recognises clip regions by address, so a region in the list must not be
  // edited in place.
  auto copy = std::make_shared<TqRegionObject>();
  copy->m_polygons = r->m_polygons;
  copy->m_fillMode = r->m_fillMode;
  copy->m_isRect = r->m_isRect;
  switch (mode) {
    case RGN_COPY:
      m_state.clip.assign(1, copy);
      break;
    case RGN_AND:
      // The clip is the intersection of all the regions in the list, so RGN_AND only has to append
      // one. The other combining modes cannot be expressed this way and are refused before the
      // state changes.
      m_state.clip.push_back(copy);
      break;
    default:
      return ERROR;
  }
  OnStateChanged();
  RECT box;
  return GetClipBox(&box);
}

int TqDevice::IntersectClipRect(int left, int top, int right, int bottom) {
  // The rectangle's corners in device units; under rotation its bounding box.
  double xs[4] = {(double)left, (double)right, (double)right, (double)left};
  double ys[4] = {(double)top, (double)top, (double)bottom, (double)bottom};
  TqAffine m = LogicalToDevice();
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int i = 0; i < 4; ++i) {
    m.Apply(xs[i], ys[i]);
    // Taking minimum and maximum also orders the corners, so rectangles given right to left, or in
    // modes where y grows upwards, come out normalised.
    x0 = std::min(x0, xs[i]), x1 = std::max(x1, xs[i]);
    y0 = std::min(y0, ys[i]), y1 = std::max(y1, ys[i]);
  }
  // Far beyond any surface a clip edge has the same effect anywhere: kept in a
  // range whose widths and heights still fit a LONG.
  auto edge = [](double v) { return (LONG)std::lround(std::clamp(v, -kFarClipEdge, kFarClipEdge)); };
  RECT r{edge(x0), edge(y0), edge(x1), edge(y1)};
  // A clip of rectangles stays one rectangle, so repeated calls do not pile up regions.
  bool rects = true;
  for (const auto& c : m_state.clip) rects = rects && _IsRect(*c);
  if (rects) {
    for (const auto& c : m_state.clip) {
      RECT b = c->Box();
      // An empty intersection stays in the clip as an empty rectangle, because an empty list would
      // mean no clipping at all.
      if (!::IntersectRect(&r, &r, &b)) r = RECT{0, 0, 0, 0};
    }
    m_state.clip.clear();
  }
  // A new region is made instead of adjusting the old one, since states stored by SaveDC may share
  // the old one.
  auto rgn = std::make_shared<TqRegionObject>();
  rgn->SetRect(r);
  m_state.clip.push_back(rgn);
  OnStateChanged();
  RECT box;
  return GetClipBox(&box);
}

BOOL TqDevice::MoveToEx(int x, int y, POINT* old) {
  if (old) *old = m_state.currentPosition;
  // The position is kept in logical units, so a later change of the mapping moves the device point
  // it stands for.
  m_state.currentPosition = POINT{x, y};
  return TRUE;
}

// Image devices override this; the PDF device does not, so reading its pixels gives CLR_INVALID.
COLORREF TqDevice::GetPixel(int, int) { return CLR_INVALID; }

// ---- Documents ----

int TqDevice::StartDoc(const DOCINFOA*) { return 1; }
// Devices without pages report success, so that printing code can run on them unchanged; the PDF
// device overrides these calls.
int TqDevice::StartPage() { return 1; }
int TqDevice::EndPage() { return 1; }
int TqDevice::EndDoc() { return 1; }
int TqDevice::AbortDoc() { return 1; }

// ---- State reads ----

HGDIOBJ TqDevice::GetCurrentObject(UINT type) const {
  switch (type) {
    case OBJ_PEN:
      return m_state.pen.get();
    case OBJ_BRUSH:
      return m_state.brush.get();
    case OBJ_FONT:
      return m_state.font.get();
    case OBJ_BITMAP:
      return m_state.bitmap.get();
    case OBJ_PAL:
      return m_state.palette.get();
    default:
      return nullptr;
  }
}

RECT TqDevice::DeviceBounds() const {
  // A selected bitmap sets the bounds; without one they come from the device's reported
  // resolution.
  if (m_state.bitmap) return RECT{0, 0, m_state.bitmap->m_width, m_state.bitmap->m_height};
  return RECT{0, 0, GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES)};
}

int TqDevice::GetClipBox(RECT* rect) const {
  RECT box = DeviceBounds();
  for (const auto& r : m_state.clip) {
    RECT b = r->Box();
    // Once the box is empty, no further region can make it grow again.
    if (!::IntersectRect(&box, &box, &b)) break;
  }
  int type = ::IsRectEmpty(&box) ? NULLREGION : _ClipComplexity(m_state.clip);
  if (rect) {
    // Back to logical units. Without rotation the two corners map as they are,
    // so in modes where y grows upwards top is above bottom (top > bottom);
    // under rotation, the bounding box of all four corners.
    TqAffine inv;
    // rect is left untouched on this path. Callers that need only the complexity can pass a null
    // rect and skip the conversion.
    if (!LogicalToDevice().Invert(inv)) return ERROR;
    if (inv.xy == 0 && inv.yx == 0) {
      double l = box.left, t = box.top, r = box.right, b = box.bottom;
      // In MM_LOMETRIC at 96 dpi, a 96 x 96 bitmap gives top 0 and bottom -254.
      inv.Apply(l, t);
      inv.Apply(r, b);
      *rect = RECT{(LONG)std::lround(l), (LONG)std::lround(t), (LONG)std::lround(r), (LONG)std::lround(b)};
      return type;
    }
    double xs[4] = {(double)box.left, (double)box.right, (double)box.right, (double)box.left};
    double ys[4] = {(double)box.top, (double)box.top, (double)box.bottom, (double)box.bottom};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i < 4; ++i) {
      inv.Apply(xs[i], ys[i]);
      x0 = std::min(x0, xs[i]), x1 = std::max(x1, xs[i]);
      y0 = std::min(y0, ys[i]), y1 = std::max(y1, ys[i]);
    }
    *rect = RECT{(LONG)std::lround(x0), (LONG)std::lround(y0), (LONG)std::lround(x1), (LONG)std::lround(y1)};
  }
  return type;
}

// ---- Mapping ----

TqAffine TqDevice::LogicalToDevice() const {
  const TqDcState& s = m_state;
  TqAffine page;
  page.xx = (double)s.viewportExt.cx / s.windowExt.cx;
  page.yy = (double)s.viewportExt.cy / s.windowExt.cy;
  // The window origin lands on the viewport origin. With scale 2, window origin 100 and viewport
  // origin 10, x0 is -190, so 100 maps to 10 and 110 to 30.
  page.x0 = s.viewportOrg.x - s.windowOrg.x * page.xx;
  page.y0 = s.viewportOrg.y - s.windowOrg.y * page.yy;
  if (s.graphicsMode != GM_ADVANCED) return page;
  // The world transform acts on logical coordinates first and the page mapping follows. Outside
  // GM_ADVANCED a stored world transform has no effect.
  return TqAffine::FromXform(s.world).Then(page);
}

void TqDevice::LPtoDP(double& x, double& y) const { LogicalToDevice().Apply(x, y); }

void TqDevice::LPtoDP(POINT* points, int count) const {
  TqAffine m = LogicalToDevice();
  for (int i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    m.Apply(x, y);
    // Rounds to the nearest pixel, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The
    // overload taking doubles keeps the fraction.
    points[i] = POINT{(LONG)std::lround(x), (LONG)std::lround(y)};
  }
}

void TqDevice::DPtoLP(POINT* points, int count) const {
  TqAffine inv;
  // If the mapping has no inverse, the points stay as they were and the caller is not told.
  if (!LogicalToDevice().Invert(inv)) return;
  for (int i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    inv.Apply(x, y);
    points[i] = POINT{(LONG)std::lround(x), (LONG)std::lround(y)};
  }
}

double TqDevice::ScaleX() const {
  TqAffine m = LogicalToDevice();
  // This is the device length of one logical unit along x, so it is positive and holds under
  // rotation: a quarter turn with scale 2 has xx = 0 and yx = 2 or -2, and gives 2.
  return std::hypot(m.xx, m.yx);
}

double TqDevice::ScaleY() const {
  TqAffine m = LogicalToDevice();
  return std::hypot(m.xy, m.yy);
}

// ---- Measurement ----

BOOL TqDevice::GetTextExtentPoint32A(LPCSTR text, int count, SIZE* size) {
  if (!size || count < 0 || (count > 0 && !text) || !m_state.font) return FALSE;
  const LOGFONTA& lf = m_state.font->m_log;
  double sy = ScaleY(), sx = ScaleX();
  if (sy <= 0 || sx <= 0) return FALSE;
  // Text is measured at its size in device pixels and divided back to logical units at the end, so
  // the result follows the font as it is scaled for this device.
  double em = TqFontCache::EmPixels(lf, sy);
  double ascent, descent;
  TqFontCache::UnitExtents(lf, ascent, descent);
  double width = 0;
  // An empty string may come with a null pointer; it has zero width but still the height of the
  // font.
  if (count > 0) {
    cairo_matrix_t fm;
    cairo_matrix_init_scale(&fm, em, em);
    cairo_scaled_font_t* font = TqFontCache::CreateScaled(lf, fm);
    const std::string utf8 = TqNarrowToUtf8(std::string_view(text, count));
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(font, utf8.c_str(), &te);
    width = te.x_advance;
    cairo_scaled_font_destroy(font);
  }
  size->cx = (LONG)std::lround(width / sx);
  // Ascent and descent are rounded separately so that the height equals tmHeight from
  // GetTextMetricsA. In logical units, 12.4 and 3.4 give 12 + 3 = 15, while rounding the sum would
  // give 16.
  size->cy = (LONG)std::lround(em * ascent / sy) + (LONG)std::lround(em * descent / sy);
  return TRUE;
}

BOOL TqDevice::GetTextMetricsA(TEXTMETRICA* tm) {
  if (!tm || !m_state.font) return FALSE;
  const LOGFONTA& lf = m_state.font->m_log;
  double sy = ScaleY(), sx = ScaleX();
  if (sy <= 0 || sx <= 0) return FALSE;
  double em = TqFontCache::EmPixels(lf, sy);
  double ascent, descent;
  TqFontCache::UnitExtents(lf, ascent, descent);
  cairo_matrix_t fm;
  cairo_matrix_init_scale(&fm, em, em);
  cairo_scaled_font_t* font = TqFontCache::CreateScaled(lf, fm);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(font, &fe);
  cairo_text_extents_t te;
  cairo_scaled_font_text_extents(font, "x", &te);
  cairo_scaled_font_destroy(font);
  *tm = TEXTMETRICA{};
  tm->tmAscent = (LONG)std::lround(em * ascent / sy);
  tm->tmDescent = (LONG)std::lround(em * descent / sy);
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  // Internal leading is what the height has beyond the em size, held at zero for fonts whose
  // ascent and descent add up to less.
  tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - (LONG)std::lround(em / sy));
  tm->tmExternalLeading = 0;
  // The advance of the letter x stands for the average character width.
  tm->tmAveCharWidth = (LONG)std::lround(te.x_advance / sx);
  tm->tmMaxCharWidth = (LONG)std::lround(fe.max_x_advance / sx);
  // A weight of 0 in the LOGFONT means no preference and is reported as normal.
  tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = GetDeviceCaps(LOGPIXELSX);
  tm->tmDigitizedAspectY = GetDeviceCaps(LOGPIXELSY);
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = lf.lfItalic;
  tm->tmUnderlined = lf.lfUnderline;
  tm->tmStruckOut = lf.lfStrikeOut;
  tm->tmPitchAndFamily = (BYTE)(0x06 | (lf.lfPitchAndFamily & 0xF0));  // variable pitch, vector, TrueType
  tm->tmCharSet = lf.lfCharSet;
  return TRUE;
}
