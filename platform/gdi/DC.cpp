/*
 * Wraps a device context in an object that holds two handles: m_hDC for output and m_hAttribDC for
 * attributes. Attach makes them equal, and they part only through the Set and Release calls for
 * one handle. State changes go to both, most queries read the attribute side, and drawing goes to
 * the output side. Two maps under one mutex lead from a handle back to its wrapper, either one
 * that was attached or a temporary made on demand. The window classes take their handle on
 * construction and release it on destruction.
 */
#include "platform/gdi/DC.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/Wnd.h"

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNAMIC(CPaintDC, CClientDC)

namespace {
// The permanent map only points at wrappers that live elsewhere, while the temporary map owns its
// wrappers. The mutex guards both.
struct DcMaps {
  std::mutex mutex;
  std::unordered_map<HDC, CDC*> permanent;
  std::unordered_map<HDC, std::unique_ptr<CDC>> temporary;
};
DcMaps& Maps() {
  // Allocated once and not destroyed, so a static CDC whose destructor runs at exit can still
  // reach the maps.
  static DcMaps* maps = new DcMaps;
  return *maps;
}
}  // namespace

// Deletes the DC whenever m_hDC is still set. Code that merely borrows a handle must therefore
// clear m_hDC before the wrapper dies, as the temporary map and the window DC classes do.
CDC::~CDC() {
  if (m_hDC) DeleteDC();
}

// An attached wrapper wins over a temporary one. Otherwise one temporary is made per handle and
// returned again on later calls, until DeleteTempMap or TqForgetDCHandle destroys it, so callers
// must not keep the pointer beyond that.
CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  DcMaps& m = Maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (auto it = m.permanent.find(dc); it != m.permanent.end()) return it->second;
  auto& temp = m.temporary[dc];
  if (!temp) {
    temp = std::make_unique<CDC>();
    // The handles are set directly because Attach would lock the mutex already held here and enter
    // the wrapper as permanent.
    temp->m_hDC = temp->m_hAttribDC = dc;
    temp->m_bPrinting = dc->GetKind() == TqDevice::ePrinter;
  }
  return temp.get();
}

void CDC::DeleteTempMap() {
  std::unordered_map<HDC, std::unique_ptr<CDC>> temps;
  {
    DcMaps& m = Maps();
    std::lock_guard<std::mutex> lock(m.mutex);
    // The swap empties the shared map under the lock, and the wrappers are destroyed after it is
    // released. The mutex is not recursive, and a CDC destructor that still had a handle would
    // lock it again through Detach.
    temps.swap(m.temporary);
  }
  for (auto& t : temps) t.second->m_hDC = t.second->m_hAttribDC = nullptr;  // temporaries own nothing
}

// Drops the temporary wrapper of one handle without deleting the DC. A later DC that gets the same
// handle value then starts with a new wrapper instead of the old one's state. Attached wrappers
// are left alone.
void TqForgetDCHandle(HDC dc) {
  std::unique_ptr<CDC> temp;
  {
    DcMaps& m = Maps();
    std::lock_guard<std::mutex> lock(m.mutex);
    auto it = m.temporary.find(dc);
    if (it == m.temporary.end()) return;
    temp = std::move(it->second);
    m.temporary.erase(it);
  }
  temp->m_hDC = temp->m_hAttribDC = nullptr;
}

BOOL CDC::Attach(HDC dc) {
  // A null handle is refused, so the Create methods can pass on the result of a failed call and
  // return FALSE. A wrapper that already holds an output DC must be detached first.
  if (!dc || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = dc;
  m_bPrinting = dc->GetKind() == TqDevice::ePrinter;
  DcMaps& m = Maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.permanent[dc] = this;
  return TRUE;
}

// Hands the DC back to the caller, who must then delete or release it. The attribute handle is
// cleared as well, but not returned.
HDC CDC::Detach() {
  HDC dc = m_hDC;
  if (dc) {
    DcMaps& m = Maps();
    std::lock_guard<std::mutex> lock(m.mutex);
    auto it = m.permanent.find(dc);
    // Another wrapper may have attached the same handle since and replaced the entry, so only this
    // object's own entry is erased.
    if (it != m.permanent.end() && it->second == this) m.permanent.erase(it);
  }
  m_hDC = m_hAttribDC = nullptr;
  return dc;
}

// These four change one handle alone. They neither update the maps nor free the handle that was
// there, and after ReleaseOutputDC the destructor has nothing to delete.
void CDC::SetAttribDC(HDC dc) { m_hAttribDC = dc; }
void CDC::SetOutputDC(HDC dc) { m_hDC = dc; }
void CDC::ReleaseAttribDC() { m_hAttribDC = nullptr; }
void CDC::ReleaseOutputDC() { m_hDC = nullptr; }

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode) {
  return Attach(::CreateDCA(driver, device, output, devMode));
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detach runs before the delete, so the map entry is gone by the time the handle becomes
  // invalid.
  return ::DeleteDC(Detach());
}

// Setters go to both handles when they differ; reads come from the attribute DC.
#define TQ_BOTH(call)                                \
  do {                                               \
    if (m_hDC && m_hDC != m_hAttribDC) (void)::call; \
  } while (0)
// Falls back to the output DC, so queries still have a handle after ReleaseAttribDC.
#define TQ_ATTRIB (m_hAttribDC ? m_hAttribDC : m_hDC)

// When the handles differ, both are saved and the output DC's level is returned.
int CDC::SaveDC() {
  int level = 0;
  if (m_hAttribDC) level = ::SaveDC(m_hAttribDC);
  if (m_hDC && m_hDC != m_hAttribDC) level = ::SaveDC(m_hDC);
  return level;
}

// One number serves both handles. A positive level fits both only while their save stacks are
// equally deep, whereas -1 undoes the latest save on each.
BOOL CDC::RestoreDC(int saved) {
  BOOL ok = TRUE;
  if (m_hDC && m_hDC != m_hAttribDC) ok = ::RestoreDC(m_hDC, saved);
  // The restore stands before the && so that it runs even when the output DC's restore failed.
  if (m_hAttribDC) ok = ::RestoreDC(m_hAttribDC, saved) && ok;
  return ok;
}

int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(TQ_ATTRIB, index); }

// The attribute DC is handled last, so its previous object is the one returned when both handles
// are set.
HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
  HGDIOBJ old = nullptr;
  if (m_hDC && m_hDC != m_hAttribDC) old = ::SelectObject(m_hDC, object);
  if (m_hAttribDC) old = ::SelectObject(m_hAttribDC, object);
  return old;
}

// In this and the next overloads the cast is unchecked. It relies on GDI returning the replaced
// object, which is of the same kind as the one selected.
CPen* CDC::SelectObject(CPen* pen) {
  return (CPen*)CGdiObject::FromHandle(SelectObject(pen ? pen->m_hObject : nullptr));
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return (CBrush*)CGdiObject::FromHandle(SelectObject(brush ? brush->m_hObject : nullptr));
}
CFont* CDC::SelectObject(CFont* font) {
  return (CFont*)CGdiObject::FromHandle(SelectObject(font ? font->m_hObject : nullptr));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return (CBitmap*)CGdiObject::FromHandle(SelectObject(bitmap ? bitmap->m_hObject : nullptr));
}
int CDC::SelectObject(CRgn* region) {
  // For a region GDI returns a complexity code, not a handle, so the result is converted to a
  // number and not looked up as an object.
  return (int)(intptr_t)SelectObject(region ? region->m_hObject : nullptr);
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return CGdiObject::FromHandle(SelectObject(object ? object->m_hObject : nullptr));
}
CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(SelectObject(::GetStockObject(index)));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL force) {
  HPALETTE h = palette ? (HPALETTE)palette->m_hObject : nullptr;
  HPALETTE old = nullptr;
  if (m_hDC && m_hDC != m_hAttribDC) old = ::SelectPalette(m_hDC, h, force);
  if (m_hAttribDC) old = ::SelectPalette(m_hAttribDC, h, force);
  return (CPalette*)CGdiObject::FromHandle(old);
}
// Realizes on the output DC only, although SelectPalette selects into both.
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

CPen* CDC::GetCurrentPen() const {
  return (CPen*)CGdiObject::FromHandle(::GetCurrentObject(TQ_ATTRIB, OBJ_PEN));
}
CBrush* CDC::GetCurrentBrush() const {
  return (CBrush*)CGdiObject::FromHandle(::GetCurrentObject(TQ_ATTRIB, OBJ_BRUSH));
}
CFont* CDC::GetCurrentFont() const {
  return (CFont*)CGdiObject::FromHandle(::GetCurrentObject(TQ_ATTRIB, OBJ_FONT));
}
CBitmap* CDC::GetCurrentBitmap() const {
  // Read from the output DC, unlike the other current objects, because that is the DC whose bitmap
  // receives the drawing.
  return (CBitmap*)CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BITMAP));
}
CPalette* CDC::GetCurrentPalette() const {
  return (CPalette*)CGdiObject::FromHandle(::GetCurrentObject(TQ_ATTRIB, OBJ_PAL));
}

int CDC::SetMapMode(int mode) {
  TQ_BOTH(SetMapMode(m_hDC, mode));
  return ::SetMapMode(TQ_ATTRIB, mode);
}
int CDC::GetMapMode() const { return ::GetMapMode(TQ_ATTRIB); }

CPoint CDC::SetViewportOrg(int x, int y) {
  // The old value comes from the attribute DC; it stays (0, 0) if the call writes nothing. The
  // other origin and extent setters work alike.
  POINT old{0, 0};
  TQ_BOTH(SetViewportOrgEx(m_hDC, x, y, nullptr));
  ::SetViewportOrgEx(TQ_ATTRIB, x, y, &old);
  return old;
}
// Computes an absolute origin from the attribute DC and sets it on both, so the two agree
// afterwards even if they differed before. An origin of (10, 5) offset by (3, -2) becomes (13, 3).
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  CPoint o = GetViewportOrg();
  return SetViewportOrg(o.x + dx, o.y + dy);
}
CPoint CDC::GetViewportOrg() const {
  POINT p{0, 0};
  ::GetViewportOrgEx(TQ_ATTRIB, &p);
  return p;
}
CSize CDC::SetViewportExt(int cx, int cy) {
  SIZE old{0, 0};
  TQ_BOTH(SetViewportExtEx(m_hDC, cx, cy, nullptr));
  ::SetViewportExtEx(TQ_ATTRIB, cx, cy, &old);
  return old;
}
CSize CDC::GetViewportExt() const {
  SIZE s{0, 0};
  ::GetViewportExtEx(TQ_ATTRIB, &s);
  return s;
}
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old{0, 0};
  TQ_BOTH(SetWindowOrgEx(m_hDC, x, y, nullptr));
  ::SetWindowOrgEx(TQ_ATTRIB, x, y, &old);
  return old;
}
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  CPoint o = GetWindowOrg();
  return SetWindowOrg(o.x + dx, o.y + dy);
}
CPoint CDC::GetWindowOrg() const {
  POINT p{0, 0};
  ::GetWindowOrgEx(TQ_ATTRIB, &p);
  return p;
}
CSize CDC::SetWindowExt(int cx, int cy) {
  SIZE old{0, 0};
  TQ_BOTH(SetWindowExtEx(m_hDC, cx, cy, nullptr));
  ::SetWindowExtEx(TQ_ATTRIB, cx, cy, &old);
  return old;
}
CSize CDC::GetWindowExt() const {
  SIZE s{0, 0};
  ::GetWindowExtEx(TQ_ATTRIB, &s);
  return s;
}
int CDC::SetGraphicsMode(int mode) {
  TQ_BOTH(SetGraphicsMode(m_hDC, mode));
  return ::SetGraphicsMode(TQ_ATTRIB, mode);
}
int CDC::GetGraphicsMode() const { return ::GetGraphicsMode(TQ_ATTRIB); }
BOOL CDC::SetWorldTransform(const XFORM* xf) {
  TQ_BOTH(SetWorldTransform(m_hDC, xf));
  return ::SetWorldTransform(TQ_ATTRIB, xf);
}
BOOL CDC::GetWorldTransform(XFORM* xf) const { return ::GetWorldTransform(TQ_ATTRIB, xf); }
BOOL CDC::ModifyWorldTransform(const XFORM* xf, DWORD mode) {
  TQ_BOTH(ModifyWorldTransform(m_hDC, xf, mode));
  return ::ModifyWorldTransform(TQ_ATTRIB, xf, mode);
}

// ---- Conversions ----

void CDC::LPtoDP(LPPOINT points, int count) const { ::LPtoDP(TQ_ATTRIB, points, count); }
void CDC::DPtoLP(LPPOINT points, int count) const { ::DPtoLP(TQ_ATTRIB, points, count); }
// A RECT has the layout of two POINTs, so its corners are converted as such. The result is not
// normalised: under a mapping that flips an axis, top may end up greater than bottom.
void CDC::LPtoDP(LPRECT rect) const { ::LPtoDP(TQ_ATTRIB, (LPPOINT)rect, 2); }
void CDC::DPtoLP(LPRECT rect) const { ::DPtoLP(TQ_ATTRIB, (LPPOINT)rect, 2); }

// Sizes scale by the extents' magnitudes; the sign of the size is kept.
void CDC::LPtoDP(LPSIZE size) const {
  // With a window extent of 1000 and a viewport extent of -500, a size of 80 becomes 40, not -40.
  // Only the extents count here; origins and the world transform do not. MulDiv rounds to nearest
  // and returns -1 for a zero divisor.
  CSize w = GetWindowExt(), v = GetViewportExt();
  size->cx = ::MulDiv(size->cx, std::abs(v.cx), std::abs(w.cx));
  size->cy = ::MulDiv(size->cy, std::abs(v.cy), std::abs(w.cy));
}

// The inverse scaling. Both directions round, so a round trip need not give back the exact size.
void CDC::DPtoLP(LPSIZE size) const {
  CSize w = GetWindowExt(), v = GetViewportExt();
  size->cx = ::MulDiv(size->cx, std::abs(w.cx), std::abs(v.cx));
  size->cy = ::MulDiv(size->cy, std::abs(w.cy), std::abs(v.cy));
}

// Hundredths of a millimetre in an inch.
static constexpr int kHimetricInch = 2540;

// Fixed metric and English modes map through physical MM_HIMETRIC; MM_TEXT
// and the scalable modes map against the logical inch (LOGPIXELS).
void CDC::HIMETRICtoDP(LPSIZE size) const {
  int mode = GetMapMode();
  // The mode constants run from MM_TEXT (1) to MM_ANISOTROPIC (8), so this picks 2 to 6, the fixed
  // metric, English and twips modes.
  if (mode < MM_ISOTROPIC && mode != MM_TEXT) {
    CDC* self = const_cast<CDC*>(this);
    // LPtoDP scales by the extents of the current mode, so the mode is switched for the one call
    // and then put back. That is why a const method casts its constness away.
    self->SetMapMode(MM_HIMETRIC);
    LPtoDP(size);
    self->SetMapMode(mode);
  } else {
    // At 96 dots per inch, 2540 units give 96 pixels.
    size->cx = ::MulDiv(size->cx, GetDeviceCaps(LOGPIXELSX), kHimetricInch);
    size->cy = ::MulDiv(size->cy, GetDeviceCaps(LOGPIXELSY), kHimetricInch);
  }
}

// Mirrors HIMETRICtoDP with the same choice of modes, so both directions use the same scale. At 96
// dots per inch, 96 pixels give 2540 units.
void CDC::DPtoHIMETRIC(LPSIZE size) const {
  int mode = GetMapMode();
  if (mode < MM_ISOTROPIC && mode != MM_TEXT) {
    CDC* self = const_cast<CDC*>(this);
    self->SetMapMode(MM_HIMETRIC);
    DPtoLP(size);
    self->SetMapMode(mode);
  } else {
    size->cx = ::MulDiv(size->cx, kHimetricInch, GetDeviceCaps(LOGPIXELSX));
    size->cy = ::MulDiv(size->cy, kHimetricInch, GetDeviceCaps(LOGPIXELSY));
  }
}

// Passes through whole device pixels, which costs precision: in MM_TEXT at 96 dots per inch, 100
// units are 3.78 pixels and come out as 4.
void CDC::HIMETRICtoLP(LPSIZE size) const {
  HIMETRICtoDP(size);
  DPtoLP(size);
}

void CDC::LPtoHIMETRIC(LPSIZE size) const {
  // Device units come first here too, so small sizes are rounded to whole pixels before they are
  // scaled up.
  LPtoDP(size);
  DPtoHIMETRIC(size);
}

// Tenths of a millimetre, 254 to the inch. This one uses the logical inch in every mapping mode.
void CDC::DPtoLOMETRIC(LPSIZE size) const {
  size->cx = ::MulDiv(size->cx, kHimetricInch / 10, GetDeviceCaps(LOGPIXELSX));
  size->cy = ::MulDiv(size->cy, kHimetricInch / 10, GetDeviceCaps(LOGPIXELSY));
}

// ---- Colours and modes ----

COLORREF CDC::SetBkColor(COLORREF c) {
  TQ_BOTH(SetBkColor(m_hDC, c));
  return ::SetBkColor(TQ_ATTRIB, c);
}
COLORREF CDC::GetBkColor() const { return ::GetBkColor(TQ_ATTRIB); }
int CDC::SetBkMode(int mode) {
  TQ_BOTH(SetBkMode(m_hDC, mode));
  return ::SetBkMode(TQ_ATTRIB, mode);
}
int CDC::GetBkMode() const { return ::GetBkMode(TQ_ATTRIB); }
COLORREF CDC::SetTextColor(COLORREF c) {
  TQ_BOTH(SetTextColor(m_hDC, c));
  return ::SetTextColor(TQ_ATTRIB, c);
}
COLORREF CDC::GetTextColor() const { return ::GetTextColor(TQ_ATTRIB); }
UINT CDC::SetTextAlign(UINT align) {
  TQ_BOTH(SetTextAlign(m_hDC, align));
  return ::SetTextAlign(TQ_ATTRIB, align);
}
UINT CDC::GetTextAlign() const { return ::GetTextAlign(TQ_ATTRIB); }
int CDC::SetROP2(int rop) {
  TQ_BOTH(SetROP2(m_hDC, rop));
  return ::SetROP2(TQ_ATTRIB, rop);
}
int CDC::GetROP2() const { return ::GetROP2(TQ_ATTRIB); }
int CDC::SetStretchBltMode(int mode) {
  TQ_BOTH(SetStretchBltMode(m_hDC, mode));
  return ::SetStretchBltMode(TQ_ATTRIB, mode);
}
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(TQ_ATTRIB); }
int CDC::SetPolyFillMode(int mode) {
  TQ_BOTH(SetPolyFillMode(m_hDC, mode));
  return ::SetPolyFillMode(TQ_ATTRIB, mode);
}
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(TQ_ATTRIB); }

// ---- Clipping (on the output DC) ----

int CDC::GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
// Both DCs are clipped, but the result describes the output DC's region. Each DC reads the
// coordinates through its own mapping, so the clips match only while the mappings do.
int CDC::IntersectClipRect(int l, int t, int r, int b) {
  int result = ::IntersectClipRect(m_hDC, l, t, r, b);
  if (m_hAttribDC && m_hAttribDC != m_hDC) ::IntersectClipRect(m_hAttribDC, l, t, r, b);
  return result;
}
// RGN_COPY replaces the clip region, and with a null region it removes the clipping. The other
// modes need a region.
int CDC::SelectClipRgn(CRgn* region) { return SelectClipRgn(region, RGN_COPY); }
int CDC::SelectClipRgn(CRgn* region, int mode) {
  HRGN h = region ? (HRGN)region->m_hObject : nullptr;
  int result = ::ExtSelectClipRgn(m_hDC, h, mode);
  if (m_hAttribDC && m_hAttribDC != m_hDC) ::ExtSelectClipRgn(m_hAttribDC, h, mode);
  return result;
}
BOOL CDC::RectVisible(LPCRECT rect) const { return ::RectVisible(m_hDC, rect); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }

// ---- Drawing (on the output DC) ----

CPoint CDC::MoveTo(int x, int y) {
  POINT old{0, 0};
  if (m_hDC && m_hDC != m_hAttribDC) ::MoveToEx(m_hDC, x, y, &old);
  // Runs second, so the attribute DC's old position overwrites the output DC's.
  if (m_hAttribDC) ::MoveToEx(m_hAttribDC, x, y, &old);
  return old;
}
CPoint CDC::GetCurrentPosition() const {
  POINT p{0, 0};
  ::GetCurrentPositionEx(TQ_ATTRIB, &p);
  return p;
}
BOOL CDC::LineTo(int x, int y) {
  // The line is drawn on the output DC only, which moves that DC's position alone. The attribute
  // DC is moved to the end point by hand, because GetCurrentPosition reads it there.
  if (m_hAttribDC && m_hAttribDC != m_hDC) ::MoveToEx(m_hAttribDC, x, y, nullptr);
  return ::LineTo(m_hDC, x, y);
}
BOOL CDC::Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
BOOL CDC::PolyPolyline(const POINT* p, const DWORD* c, int n) {
  // A negative count is refused before the cast, which would turn -1 into 4294967295. PolyBezier
  // does the same.
  return n >= 0 ? ::PolyPolyline(m_hDC, p, c, (DWORD)n) : FALSE;
}
BOOL CDC::Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
BOOL CDC::PolyPolygon(const POINT* p, const INT* c, int n) { return ::PolyPolygon(m_hDC, p, c, n); }
BOOL CDC::Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  ::FillRect(m_hDC, rect, brush ? (HBRUSH)brush->m_hObject : nullptr);
}
// An opaque ExtTextOut without text fills the rectangle with the background colour, so no brush
// has to be made. The colour stays set on the output DC afterwards.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  ::SetBkColor(m_hDC, color);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}
BOOL CDC::Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
BOOL CDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2);
}
BOOL CDC::Arc(LPCRECT r, POINT s, POINT e) {
  return Arc(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y);
}
BOOL CDC::Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ::Chord(m_hDC, l, t, r, b, x1, y1, x2, y2);
}
BOOL CDC::Chord(LPCRECT r, POINT s, POINT e) {
  return Chord(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y);
}
BOOL CDC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2);
}
BOOL CDC::Pie(LPCRECT r, POINT s, POINT e) {
  return Pie(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y);
}
BOOL CDC::PolyBezier(const POINT* p, int n) { return n >= 0 ? ::PolyBezier(m_hDC, p, (DWORD)n) : FALSE; }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
// Pixels are read from the source's output DC. A null source suits raster operations that use
// none, such as PATCOPY.
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
  return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
}

// ---- Text ----

BOOL CDC::TextOut(int x, int y, LPCSTR text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, INT* dx) {
  return ::ExtTextOutA(m_hDC, x, y, options, rect, text, count, dx);
}
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, INT* dx) {
  // The length is passed explicitly, so the text does not end at an embedded null character.
  return ExtTextOut(x, y, options, rect, text.GetString(), (UINT)text.GetLength(), dx);
}
// Measures with the font of the attribute DC, while GetOutputTextExtent uses the output DC. The
// results can differ only when the handles do.
CSize CDC::GetTextExtent(LPCSTR text, int count) const {
  SIZE s{0, 0};
  ::GetTextExtentPoint32A(TQ_ATTRIB, text, count, &s);
  return s;
}
CSize CDC::GetTextExtent(const CString& text) const {
  return GetTextExtent(text.GetString(), text.GetLength());
}
CSize CDC::GetOutputTextExtent(const CString& text) const {
  SIZE s{0, 0};
  ::GetTextExtentPoint32A(m_hDC, text.GetString(), text.GetLength(), &s);
  return s;
}
BOOL CDC::GetTextMetrics(LPTEXTMETRICA tm) const { return ::GetTextMetricsA(TQ_ATTRIB, tm); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRICA tm) const { return ::GetTextMetricsA(m_hDC, tm); }

// ---- Printing ----

int CDC::StartDoc(LPCSTR docName) {
  // Only the document name is given; the null output name leaves the destination to the DC's own
  // device.
  DOCINFOA info{sizeof(DOCINFOA), docName, nullptr, nullptr, 0};
  return StartDoc(&info);
}
int CDC::StartDoc(const DOCINFOA* info) { return ::StartDocA(m_hDC, info); }
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }

// ---- Window DCs ----

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  // The handle came from GetDC and must be released, not deleted. Detach leaves m_hDC null, so the
  // base destructor that runs next does not call DeleteDC on it.
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

// Covers the whole window including its frame and caption. A null window means the entire screen.
CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() {
  // As in CClientDC, this must happen before the base destructor sees the handle, and with the
  // same window the DC was taken from.
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
