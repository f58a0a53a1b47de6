/*
 * Keeps windows, the mouse cursor and a display mode purely in memory. Creating a CWnd allocates a
 * record with a white bitmap, enters it in a process-wide registry, then runs OnCreate and OnSize;
 * destroying it takes the record out of the registry before freeing it. Functions that receive an
 * HWND look it up there first, then read the record or forward to its CWnd. Painting waits for a
 * request: invalidating sets a flag, and OnPaint runs when UpdateWindow finds it set. Cursor state
 * has locks of its own.
 */
#include "platform/gdi/Wnd.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

// The window record behind an HWND.
struct HWND__ {
  CWnd* wnd = nullptr;
  // Null for a top-level window, and reset to null when the parent is destroyed first.
  HWND parent = nullptr;
  RECT rect{0, 0, 0, 0};  // in the parent's client coordinates
  DWORD style = 0;
  UINT id = 0;
  CString text;
  // Starts true, so the first UpdateWindow after creation paints.
  bool invalid = true;
  std::shared_ptr<TqBitmapObject> surface;
};

namespace {
struct Windows {
  std::mutex mutex;
  std::unordered_set<HWND> live;
  std::vector<HWND> order;  // creation order, for child enumeration
};
Windows& Live() {
  // Never freed, so a CWnd destroyed during static destruction can still lock the registry.
  static Windows* w = new Windows;
  return *w;
}

// Looks up the pointer's value without dereferencing it, so a handle whose record is already
// deleted can be tested.
bool _IsLive(HWND h) {
  if (!h) return false;
  Windows& w = Live();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.live.count(h) != 0;
}

// A white surface of the window's size (at least 1x1: a DC needs pixels).
std::shared_ptr<TqBitmapObject> _NewSurface(const RECT& r) {
  auto bm = std::make_shared<TqBitmapObject>();
  int w = std::max<LONG>(1, r.right - r.left), h = std::max<LONG>(1, r.bottom - r.top);
  // The negative height asks for top-down rows. An empty or inverted rectangle has already become
  // 1 pixel wide or high.
  if (!bm->Create(w, -h, 32, false, nullptr, 0)) return nullptr;
  // 0xFF in every byte is white at 32 bits; PullAll follows the direct write to the bytes, as it
  // does in InvalidateRect.
  std::fill(bm->m_bits, bm->m_bits + (size_t)bm->m_stride * h, 0xFF);
  bm->PullAll();
  return bm;
}
}  // namespace

// The caller shares ownership, so the bitmap outlives a resize or the window's destruction.
std::shared_ptr<TqBitmapObject> TqWindowSurface(HWND wnd) { return _IsLive(wnd) ? wnd->surface : nullptr; }

IMPLEMENT_DYNAMIC(CWnd, CObject)

CWnd::~CWnd() { DestroyWindow(); }

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context) {
  // One CWnd holds one window at a time; DestroyWindow must come before a second Create.
  if (m_hWnd) return FALSE;
  auto* h = new HWND__;
  h->wnd = this;
  h->parent = parent ? parent->m_hWnd : nullptr;
  h->rect = rect;
  h->style = style;
  h->id = id;
  h->text = windowName ? windowName : "";
  h->surface = _NewSurface(rect);
  // The record is not registered yet, so deleting it is all the cleanup needed.
  if (!h->surface) {
    delete h;
    return FALSE;
  }
  {
    Windows& w = Live();
    std::lock_guard<std::mutex> lock(w.mutex);
    // Registration and the setting of m_hWnd come before OnCreate, so the handler can already use
    // FromHandle or GetDC on its own window. The lock is released by then: the mutex is not
    // recursive, and those calls may take it again.
    w.live.insert(h);
    w.order.push_back(h);
  }
  m_hWnd = h;
  // The structure lists height before width and y before x. A rect of {10, 20, 110, 70} gives cy
  // 50, cx 100, y 20, x 10.
  CREATESTRUCTA cs{context,
                   nullptr,
                   nullptr,
                   h->parent,
                   (int)(rect.bottom - rect.top),
                   (int)(rect.right - rect.left),
                   (int)rect.top,
                   (int)rect.left,
                   (LONG)style,
                   windowName,
                   className,
                   0};
  if (OnCreate(&cs) == -1) {
    DestroyWindow();
    return FALSE;
  }
  OnSize(SIZE_RESTORED, rect.right - rect.left, rect.bottom - rect.top);
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  // Makes a repeated call harmless, which the destructor relies on after an explicit
  // DestroyWindow.
  if (!m_hWnd) return FALSE;
  {
    Windows& w = Live();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.live.erase(m_hWnd);
    w.order.erase(std::remove(w.order.begin(), w.order.end(), m_hWnd), w.order.end());
    // Children are detached, not destroyed. With a null parent they count as top-level windows, so
    // GetParent returns null instead of following a freed record.
    for (HWND child : w.live)
      if (child->parent == m_hWnd) child->parent = nullptr;
  }
  delete m_hWnd;
  m_hWnd = nullptr;
  return TRUE;
}

CWnd* CWnd::FromHandle(HWND wnd) { return _IsLive(wnd) ? wnd->wnd : nullptr; }
CWnd* CWnd::GetParent() const { return m_hWnd ? FromHandle(m_hWnd->parent) : nullptr; }
UINT CWnd::GetDlgCtrlID() const { return m_hWnd ? m_hWnd->id : 0; }
DWORD CWnd::GetStyle() const { return m_hWnd ? m_hWnd->style : 0; }
CString CWnd::GetWindowText() const { return m_hWnd ? m_hWnd->text : CString(); }

void CWnd::GetClientRect(LPRECT rect) const {
  if (!rect) return;
  *rect = m_hWnd ? RECT{0, 0, m_hWnd->rect.right - m_hWnd->rect.left, m_hWnd->rect.bottom - m_hWnd->rect.top}
                 : RECT{0, 0, 0, 0};
}

void CWnd::GetWindowRect(LPRECT rect) const {
  if (rect) *rect = m_hWnd ? m_hWnd->rect : RECT{0, 0, 0, 0};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  if (!m_hWnd) return;
  RECT old = m_hWnd->rect;
  m_hWnd->rect = RECT{x, y, x + width, y + height};
  // A pure move keeps the surface and skips OnSize. Moving a 100 x 50 window to (10, 10) at the
  // same size leaves its pixels alone unless repaint is set, which whitens them through
  // Invalidate.
  bool resized = (old.right - old.left) != width || (old.bottom - old.top) != height;
  if (resized) {
    // If no new surface can be made, the old one stays, so the window still has one to draw on.
    if (auto s = _NewSurface(m_hWnd->rect)) m_hWnd->surface = s;
    OnSize(SIZE_RESTORED, width, height);
  }
  if (repaint) Invalidate(TRUE);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(LPCRECT, BOOL erase) {
  if (!m_hWnd) return;
  // The rectangle is ignored: the whole window becomes invalid and, with erase, the whole surface
  // turns white.
  m_hWnd->invalid = true;
  if (erase && m_hWnd->surface) {
    auto& s = m_hWnd->surface;
    std::fill(s->m_bits, s->m_bits + (size_t)s->m_stride * s->m_height, 0xFF);
    s->PullAll();
  }
}

BOOL CWnd::IsInvalid() const { return m_hWnd && m_hWnd->invalid; }
void CWnd::ValidateRect(LPCRECT) {
  if (m_hWnd) m_hWnd->invalid = false;
}

void CWnd::UpdateWindow() {
  if (!m_hWnd || !m_hWnd->invalid) return;
  // Cleared before OnPaint, so an Invalidate made inside the handler stays pending for the next
  // UpdateWindow.
  m_hWnd->invalid = false;
  OnPaint();
}

// Tests this window's own style bit; the parent's visibility is not considered.
BOOL CWnd::IsWindowVisible() const { return m_hWnd && (m_hWnd->style & WS_VISIBLE); }

BOOL CWnd::ShowWindow(int show) {
  if (!m_hWnd) return FALSE;
  // Read before the style changes, because the result reports the earlier visibility.
  BOOL was = IsWindowVisible();
  if (show)
    m_hWnd->style |= WS_VISIBLE;
  else
    m_hWnd->style &= ~(DWORD)WS_VISIBLE;
  return was;
}

// The CDC is the caller's until it goes back through ReleaseDC.
CDC* CWnd::GetDC() {
  if (!m_hWnd) return nullptr;
  auto* dc = new CDC;
  dc->Attach(::GetDC(m_hWnd));
  return dc;
}

int CWnd::ReleaseDC(CDC* dc) {
  if (!dc) return 0;
  // Detached before the wrapper is deleted, so the handle itself can still be passed to
  // ::ReleaseDC.
  HDC h = dc->Detach();
  delete dc;
  return ::ReleaseDC(m_hWnd, h);
}

CWnd* CWnd::GetWindow(UINT command) const {
  if (!m_hWnd) return nullptr;
  HWND found = nullptr;
  {
    Windows& w = Live();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (command == GW_CHILD) {
      for (HWND h : w.order)
        if (h->parent == m_hWnd) {
          found = h;
          break;
        }
    } else if (command == GW_HWNDNEXT) {
      auto it = std::find(w.order.begin(), w.order.end(), m_hWnd);
      // Starts just past this window and skips those with another parent. With order A, B, C,
      // where B is a child of A and the others are top-level, the next sibling of A is C.
      for (++it; it < w.order.end(); ++it)
        if ((*it)->parent == m_hWnd->parent) {
          found = *it;
          break;
        }
    }
  }
  return found ? found->wnd : nullptr;
}

CWnd* CWnd::GetDesktopWindow() {
  static std::once_flag once;
  static CWnd* desktop;
  // Concurrent first callers wait here until the desktop has been created.
  std::call_once(once, [] {
    desktop = new CWnd;  // lives as long as the process
    desktop->Create(nullptr, "Desktop", WS_VISIBLE, RECT{0, 0, 1920, 1080}, nullptr, 0);
  });
  return desktop;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnPaint() {}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return FALSE; }

IMPLEMENT_DYNAMIC(CView, CWnd)

void CView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  // A null info also clears the flag, so a DC used for printing can return to screen drawing.
  if (dc) dc->m_bPrinting = info != nullptr;
}

CWnd* AfxGetMainWnd() { return nullptr; }
HWND GetDesktopWindow() { return CWnd::GetDesktopWindow()->m_hWnd; }

namespace {
struct CursorState {
  std::mutex mutex;
  HCURSOR cursor = nullptr;
  POINT position{0, 0};
};
CursorState& Cursor() {
  static CursorState* c = new CursorState;
  return *c;
}
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
  CursorState& c = Cursor();
  std::lock_guard<std::mutex> lock(c.mutex);
  HCURSOR old = c.cursor;
  c.cursor = cursor;
  return old;
}

HCURSOR GetCursor() {
  CursorState& c = Cursor();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.cursor;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  CursorState& c = Cursor();
  std::lock_guard<std::mutex> lock(c.mutex);
  *point = c.position;
  return TRUE;
}

// The position is kept on the virtual screen.
BOOL SetCursorPos(int x, int y) {
  CursorState& c = Cursor();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Out-of-range coordinates are moved to the nearest edge: (2000, -5) is stored as (1919, 0).
  c.position = POINT{std::clamp(x, 0, 1919), std::clamp(y, 0, 1079)};
  return TRUE;
}

namespace {

struct TqCursor {
  SIZE size;
  POINT hotSpot;
};

struct LoadedCursors {
  std::mutex mutex;
  // Keyed by module and group resource, which is what makes repeated loads return the same
  // pointer.
  std::map<std::pair<HINSTANCE, HRSRC>, TqCursor*> byResource;  // never freed: shared cursors
  // The same cursors by address, so TqGetCursorShape can check a handle before reading through it.
  std::unordered_set<const TqCursor*> handles;
};
LoadedCursors& Cursors() {
  static LoadedCursors* c = new LoadedCursors;
  return *c;
}

// Assembles a little-endian word byte by byte, so the address need not be aligned: 0x34, 0x12
// gives 0x1234.
WORD ReadWord(const BYTE* b) { return (WORD)(b[0] | (b[1] << 8)); }

// The resource's bytes, or null; `size` receives their count.
const BYTE* ResourceBytes(HINSTANCE module, HRSRC resource, DWORD& size) {
  size = resource ? SizeofResource(module, resource) : 0;
  return size ? static_cast<const BYTE*>(LockResource(LoadResource(module, resource))) : nullptr;
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
  HRSRC group = FindResourceA(module, name, RT_GROUP_CURSOR);
  DWORD groupSize = 0;
  const BYTE* directory = ResourceBytes(module, group, groupSize);
  // Directory: reserved, type 2, count; then 14-byte entries, the image id last.
  constexpr DWORD kHeader = 6, kEntry = 14;
  if (!directory || groupSize < kHeader + kEntry || ReadWord(directory + 2) != 2 ||
      ReadWord(directory + 4) < 1)
    return nullptr;
  // The first entry starts at byte 6 and its id is its last two bytes, at offset 18; the 20-byte
  // minimum checked above covers them.
  const WORD imageId = ReadWord(directory + kHeader + 12);
  HRSRC image = FindResourceA(module, MAKEINTRESOURCE(imageId), RT_CURSOR);
  DWORD imageSize = 0;
  const BYTE* bytes = ResourceBytes(module, image, imageSize);
  if (!bytes || imageSize < 4 + sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER header;
  // Copied out because the header follows the 4-byte hot spot and may not be suitably aligned for
  // direct access.
  std::memcpy(&header, bytes + 4, sizeof header);
  // The stored height covers both masks, so it must be even and may reach 512 for a 256-pixel
  // cursor. A height of 64 gives a cursor 32 high.
  if (header.biSize < sizeof header || header.biWidth <= 0 || header.biHeight <= 0 || header.biHeight % 2 ||
      header.biWidth > 256 || header.biHeight > 512)
    return nullptr;
  LoadedCursors& c = Cursors();
  std::lock_guard<std::mutex> lock(c.mutex);
  // A reference into the map: the first load finds a null entry, and assigning to it stores the
  // new cursor.
  TqCursor*& cursor = c.byResource[{module, group}];
  if (!cursor) {
    cursor =
        new TqCursor{SIZE{header.biWidth, header.biHeight / 2}, POINT{ReadWord(bytes), ReadWord(bytes + 2)}};
    c.handles.insert(cursor);
  }
  return (HCURSOR)cursor;
}

BOOL TqGetCursorShape(HCURSOR cursor, SIZE* size, POINT* hotSpot) {
  LoadedCursors& c = Cursors();
  std::lock_guard<std::mutex> lock(c.mutex);
  const auto* known = reinterpret_cast<const TqCursor*>(cursor);
  // Null and handles not made by LoadCursorA stop here, before anything is read through the
  // pointer.
  if (!c.handles.count(known)) return FALSE;
  if (size) *size = known->size;
  if (hotSpot) *hotSpot = known->hotSpot;
  return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR, DWORD mode, DEVMODEA* dm) {
  if (!dm || (mode != ENUM_CURRENT_SETTINGS && mode != 0)) return FALSE;
  // Saved before the clearing below, so the caller's dmSize survives; zero is replaced by the full
  // structure size.
  WORD size = dm->dmSize;
  std::memset(dm, 0, sizeof *dm);
  dm->dmSize = size ? size : (WORD)sizeof *dm;
  // Eight bytes: the seven letters and the terminating null.
  std::memcpy(dm->dmDeviceName, "DISPLAY", 8);
  dm->dmSpecVersion = 0x0401;
  dm->dmFields = 0x00040000 | 0x00080000 | 0x00100000 | 0x00400000;  // bits, width, height, frequency
  dm->dmLogPixels = 96;
  dm->dmBitsPerPel = 32;
  dm->dmPelsWidth = 1920;
  dm->dmPelsHeight = 1080;
  dm->dmDisplayFrequency = 60;
  return TRUE;
}

BOOL GetClientRect(HWND wnd, LPRECT rect) {
  if (!_IsLive(wnd) || !rect) return FALSE;
  *rect = RECT{0, 0, wnd->rect.right - wnd->rect.left, wnd->rect.bottom - wnd->rect.top};
  return TRUE;
}

BOOL MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL repaint) {
  // The liveness test must come first, since reading wnd->wnd dereferences the handle.
  if (!_IsLive(wnd) || !wnd->wnd) return FALSE;
  wnd->wnd->MoveWindow(x, y, width, height, repaint);
  return TRUE;
}

BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase) {
  if (!_IsLive(wnd) || !wnd->wnd) return FALSE;
  wnd->wnd->InvalidateRect(rect, erase);
  return TRUE;
}

BOOL IsWindow(HWND wnd) { return _IsLive(wnd); }
