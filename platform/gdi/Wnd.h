// CWnd: a headless window. It has a position in its parent, a size, a client
// rectangle and an off-screen 32-bit surface that its DCs (CClientDC,
// CWindowDC, ::GetDC(hwnd)) draw on. Nothing is shown; a host can read the
// surface through a DC or save it. Moving to a new size replaces the surface
// with a white one of the new size and calls OnSize.
#pragma once

#include "platform/core/AfxObject.h"
#include "platform/core/Resources.h"
#include "platform/gdi/DC.h"

#define WS_OVERLAPPED 0x00000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_BORDER 0x00800000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define SIZE_RESTORED 0
#define HTCLIENT 1
#define WM_SETCURSOR 0x0020
#define GW_HWNDNEXT 2
#define GW_CHILD 5
#define ENUM_CURRENT_SETTINGS ((DWORD)-1)

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA CREATESTRUCT;
typedef CREATESTRUCTA* LPCREATESTRUCT;

class CWnd : public CObject {
  DECLARE_DYNAMIC(CWnd)
 public:
  HWND m_hWnd = nullptr;

  CWnd() = default;
  ~CWnd() override;  // destroys the window

  // rect: position and size in the parent's client coordinates.
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id, void* context = nullptr);
  virtual BOOL DestroyWindow();
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND wnd);  // the CWnd that created the window, or null
  CWnd* GetParent() const;
  UINT GetDlgCtrlID() const;
  DWORD GetStyle() const;
  CString GetWindowText() const;

  void GetClientRect(LPRECT rect) const;  // (0, 0, width, height)
  void GetWindowRect(LPRECT rect) const;  // in the parent's client coordinates
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  BOOL IsInvalid() const;  // invalidated since the last ValidateRect/UpdateWindow
  void ValidateRect(LPCRECT rect);
  void UpdateWindow();  // calls OnPaint when invalid
  BOOL IsWindowVisible() const;
  BOOL ShowWindow(int show);

  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  // GW_CHILD: the first child; GW_HWNDNEXT: the next sibling (creation order).
  CWnd* GetWindow(UINT command) const;
  // The desktop: a window of the virtual screen's size (1920 x 1080).
  static CWnd* GetDesktopWindow();

 protected:
  // Handlers the headless window calls itself: OnCreate from Create (-1
  // fails the creation), OnSize after a change of size, OnPaint from
  // UpdateWindow. OnSetCursor is there to be overridden; the default
  // processing does nothing and returns FALSE.
  virtual int OnCreate(LPCREATESTRUCT cs);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnPaint();
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
};

// Print job information for a view's printing pass.
class CPrintInfo {
 public:
  void SetMinPage(UINT page) { m_nMinPage = page; }
  void SetMaxPage(UINT page) { m_nMaxPage = page; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  CRect m_rectDraw;

 private:
  UINT m_nMinPage = 1, m_nMaxPage = 0xFFFF;
};

// A view: a window that draws a document. OnPrepareDC marks the DC as
// printing when print information is given, as MFC's default does.
class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
  virtual void OnDraw(CDC* dc) = 0;
};

// The application's main window: none in a headless library host.
CWnd* AfxGetMainWnd();
HWND GetDesktopWindow();
HCURSOR SetCursor(HCURSOR cursor);  // returns the previous cursor
HCURSOR GetCursor();
BOOL GetCursorPos(LPPOINT point);
// A cursor resource of `module`: `name` of type RT_GROUP_CURSOR, a cursor
// directory whose first entry names an RT_CURSOR resource (hot spot, then a
// 1-bit DIB of doubled height: XOR mask over AND mask). The cursor is shared:
// loading the same resource again gives the same handle, which stays valid
// for the whole process. Null when the resource is missing or malformed.
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
// The size and hot spot of a loaded cursor; FALSE for an unknown handle.
BOOL TqGetCursorShape(HCURSOR cursor, SIZE* size, POINT* hotSpot);
BOOL SetCursorPos(int x, int y);
// The virtual screen: 1920 x 1080, 32 bits, 60 Hz. Only ENUM_CURRENT_SETTINGS (or mode 0).
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* devMode);

BOOL GetClientRect(HWND wnd, LPRECT rect);
BOOL MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL repaint);
BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
BOOL IsWindow(HWND wnd);
