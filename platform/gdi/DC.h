// CDC, the MFC device context, and the window DCs CClientDC and CWindowDC.
//
// CDC holds two handles: output goes to m_hDC, attribute queries (text
// extents, metrics, device caps, mapping reads) go to m_hAttribDC. For most
// DCs both are the same device; a metafile DC records into m_hDC and
// measures with a reference device in m_hAttribDC. State setters apply to
// both when they differ, so measurements follow the recorded state.
#pragma once

#include "platform/gdi/Gdi.h"

class CWnd;

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;

  CDC() = default;
  ~CDC() override;  // deletes the DC it holds (CDC::DeleteDC)

  // ---- Handles ----
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  // The CDC of a handle: a permanent CDC that holds it, else a temporary one
  // kept until DeleteTempMap. Null for a null handle.
  static CDC* FromHandle(HDC dc);
  static void DeleteTempMap();
  BOOL Attach(HDC dc);
  HDC Detach();
  virtual void SetAttribDC(HDC dc);
  virtual void SetOutputDC(HDC dc);
  virtual void ReleaseAttribDC();
  virtual void ReleaseOutputDC();
  BOOL IsPrinting() const { return m_bPrinting; }

  // ---- Creation ----
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode);
  BOOL DeleteDC();

  // ---- State ----
  virtual int SaveDC();
  virtual BOOL RestoreDC(int saved);
  int GetDeviceCaps(int index) const;
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  virtual CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  int SelectObject(CRgn* region);  // the region's type
  CGdiObject* SelectObject(CGdiObject* object);
  HGDIOBJ SelectObject(HGDIOBJ object);
  CGdiObject* SelectStockObject(int index);
  CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
  UINT RealizePalette();
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;
  CPalette* GetCurrentPalette() const;

  virtual int SetMapMode(int mode);
  int GetMapMode() const;
  virtual CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  virtual CPoint OffsetViewportOrg(int dx, int dy);
  CPoint GetViewportOrg() const;
  virtual CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
  CSize GetViewportExt() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint OffsetWindowOrg(int dx, int dy);
  CPoint GetWindowOrg() const;
  virtual CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
  CSize GetWindowExt() const;
  int SetGraphicsMode(int mode);
  int GetGraphicsMode() const;
  BOOL SetWorldTransform(const XFORM* xf);
  BOOL GetWorldTransform(XFORM* xf) const;
  BOOL ModifyWorldTransform(const XFORM* xf, DWORD mode);

  // Coordinate conversions on the attribute DC. HIMETRIC (0.01 mm) and
  // LOMETRIC (0.1 mm) sizes use the device's LOGPIXELS; y grows downwards in
  // device units and the sign is kept as given.
  void LPtoDP(LPPOINT points, int count = 1) const;
  void LPtoDP(LPRECT rect) const;
  void LPtoDP(LPSIZE size) const;
  void DPtoLP(LPPOINT points, int count = 1) const;
  void DPtoLP(LPRECT rect) const;
  void DPtoLP(LPSIZE size) const;
  void HIMETRICtoDP(LPSIZE size) const;
  void DPtoHIMETRIC(LPSIZE size) const;
  void HIMETRICtoLP(LPSIZE size) const;
  void LPtoHIMETRIC(LPSIZE size) const;
  void DPtoLOMETRIC(LPSIZE size) const;

  virtual COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  virtual COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  UINT SetTextAlign(UINT align);
  UINT GetTextAlign() const;
  int SetROP2(int rop);
  int GetROP2() const;
  int SetStretchBltMode(int mode);
  int GetStretchBltMode() const;
  int SetPolyFillMode(int mode);
  int GetPolyFillMode() const;

  // ---- Clipping ----
  virtual int GetClipBox(LPRECT rect) const;
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int SelectClipRgn(CRgn* region);
  int SelectClipRgn(CRgn* region, int mode);
  virtual BOOL RectVisible(LPCRECT rect) const;
  virtual BOOL PtVisible(int x, int y) const;
  BOOL PtVisible(POINT p) const { return PtVisible(p.x, p.y); }

  // ---- Drawing ----
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  BOOL Polyline(const POINT* points, int count);
  BOOL PolyPolyline(const POINT* points, const DWORD* counts, int polylines);
  BOOL Polygon(const POINT* points, int count);
  BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons);
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  void FillRect(LPCRECT rect, CBrush* brush);
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  BOOL Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
  BOOL Arc(LPCRECT r, POINT start, POINT end);
  BOOL Chord(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
  BOOL Chord(LPCRECT r, POINT start, POINT end);
  BOOL Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
  BOOL Pie(LPCRECT r, POINT start, POINT end);
  BOOL PolyBezier(const POINT* points, int count);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  COLORREF SetPixel(int x, int y, COLORREF color);
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, DWORD rop);

  // ---- Text (UTF-8, or Windows-1252 where not valid UTF-8; see TqDevice.h) ----
  virtual BOOL TextOut(int x, int y, LPCSTR text, int count);
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
  virtual BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, INT* dx);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, INT* dx);
  CSize GetTextExtent(LPCSTR text, int count) const;
  CSize GetTextExtent(const CString& text) const;
  CSize GetOutputTextExtent(const CString& text) const;
  BOOL GetTextMetrics(LPTEXTMETRICA tm) const;
  BOOL GetOutputTextMetrics(LPTEXTMETRICA tm) const;

  // ---- Printing ----
  int StartDoc(LPCSTR docName);
  int StartDoc(const DOCINFOA* info);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
};

// A DC on a headless window's client surface (released in the destructor).
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

// A DC on the whole window (the same surface: headless windows have no frame).
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

// The DC of a paint pass; a headless window paints on its surface.
class CPaintDC : public CClientDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* wnd) : CClientDC(wnd) {}
};
