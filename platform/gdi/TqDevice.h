// The device interface under every device context.
//
// An HDC is a TqDevice. CDC, and the Win32 HDC functions (::SelectObject,
// ::LineTo ...), do nothing but forward to the device's virtual operations,
// so a device sees every GDI call made on it: the Cairo devices draw them
// (image surfaces and PDF pages), a metafile device records them.
//
// The base class keeps the device-independent state (selected objects, map
// mode, window/viewport origins and extents, world transform, clip, colours,
// modes) in its state operations, and owns the logical -> device mapping, so
// every device maps coordinates exactly alike. A subclass that overrides a
// state operation (to record it) calls the base version to keep the state.
// Drawing operations take logical coordinates and are pure virtual.
//
// Text measurement (GetTextExtentPoint32A, GetTextMetricsA) is implemented
// here from the selected font and the device's LOGPIXELSY, so a device without
// a surface (a metafile) measures like an image device of the same resolution.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/GdiObjects.h"

// ---- Map modes ----
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// ---- Graphics modes and world transform ----
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

struct XFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
};
typedef XFORM* LPXFORM;

// ---- Background, ROP2, stretch modes ----
#define TRANSPARENT 1
#define OPAQUE 2
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// ---- Raster operations (BitBlt) ----
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define PATCOPY 0x00F00021
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// ---- Text ----
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_PDY 0x2000  // dx holds an (x advance, rise) pair per character

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICA TEXTMETRIC;
typedef TEXTMETRICA* LPTEXTMETRICA;

// ---- Device capabilities ----
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4  // millimetres
#define VERTSIZE 6
#define HORZRES 8  // pixels
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define RASTERCAPS 38
#define RC_BITBLT 1
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;  // the PDF file; null keeps the file given to the device
  LPCSTR lpszDatatype;
  DWORD fwType;
};
typedef DOCINFOA DOCINFO;
#define SP_ERROR (-1)

// A 2-D affine map p' = (xx*x + xy*y + x0, yx*x + yy*y + y0), in doubles.
struct TqAffine {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
  void Apply(double& x, double& y) const {
    const double nx = xx * x + xy * y + x0;
    const double ny = yx * x + yy * y + y0;
    x = nx;
    y = ny;
  }
  TqAffine Then(const TqAffine& next) const;  // first this, then next
  bool Invert(TqAffine& inverse) const;
  double Determinant() const { return xx * yy - xy * yx; }
  static TqAffine FromXform(const XFORM& xf);
  XFORM ToXform() const;
};

// Everything SaveDC saves.
struct TqDcState {
  std::shared_ptr<TqPenObject> pen;
  std::shared_ptr<TqBrushObject> brush;
  std::shared_ptr<TqFontObject> font;
  std::shared_ptr<TqBitmapObject> bitmap;  // memory DCs
  std::shared_ptr<TqPaletteObject> palette;
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  POINT currentPosition{0, 0};  // logical
  // Clip: the intersection of these regions (device coordinates); none = no clip.
  std::vector<std::shared_ptr<const TqRegionObject>> clip;
};

class TqDevice {
 public:
  enum EKind { eImage, ePrinter, eMetafile };

  explicit TqDevice(EKind kind);
  virtual ~TqDevice();
  TqDevice(const TqDevice&) = delete;
  TqDevice& operator=(const TqDevice&) = delete;

  EKind GetKind() const { return m_kind; }
  // Whether a device is alive (constructed and not yet destroyed), so
  // DeleteDC of a deleted handle fails instead of freeing memory twice.
  static bool IsLive(const TqDevice* device);

  // ---- Capabilities ----
  virtual int GetDeviceCaps(int index) const = 0;

  // ---- State ----
  virtual int SaveDC();               // returns the new save level (>= 1), 0 on failure
  virtual BOOL RestoreDC(int saved);  // saved < 0: relative to the current level
  // Pens, brushes, fonts, bitmaps (image devices only), palettes: returns the
  // previous object. Regions: selects a copy as the clip and returns the region type.
  virtual HGDIOBJ SelectObject(HGDIOBJ object);
  virtual HPALETTE SelectPalette(HPALETTE palette, BOOL forceBackground);
  virtual UINT RealizePalette();
  virtual int SetMapMode(int mode);
  virtual BOOL SetWindowOrgEx(int x, int y, POINT* old);
  virtual BOOL SetWindowExtEx(int cx, int cy, SIZE* old);
  virtual BOOL SetViewportOrgEx(int x, int y, POINT* old);
  virtual BOOL SetViewportExtEx(int cx, int cy, SIZE* old);
  virtual int SetGraphicsMode(int mode);
  virtual BOOL SetWorldTransform(const XFORM* xf);  // GM_ADVANCED only
  virtual BOOL ModifyWorldTransform(const XFORM* xf, DWORD mode);
  virtual COLORREF SetTextColor(COLORREF color);
  virtual COLORREF SetBkColor(COLORREF color);
  virtual int SetBkMode(int mode);
  virtual UINT SetTextAlign(UINT align);
  virtual int SetROP2(int rop);
  virtual int SetStretchBltMode(int mode);
  virtual int SetPolyFillMode(int mode);
  // mode RGN_COPY (null region: no clip) or RGN_AND; regions are in device units.
  virtual int ExtSelectClipRgn(HRGN region, int mode);
  virtual int IntersectClipRect(int left, int top, int right, int bottom);  // logical
  virtual BOOL MoveToEx(int x, int y, POINT* old);

  // ---- Drawing (logical coordinates) ----
  virtual BOOL LineTo(int x, int y) = 0;
  virtual BOOL Polyline(const POINT* points, int count) = 0;
  virtual BOOL PolyPolyline(const POINT* points, const DWORD* counts, DWORD polylines) = 0;
  virtual BOOL Polygon(const POINT* points, int count) = 0;
  virtual BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons) = 0;
  virtual BOOL Rectangle(int left, int top, int right, int bottom) = 0;
  virtual BOOL FillRect(const RECT* rect, HBRUSH brush) = 0;
  virtual BOOL Ellipse(int left, int top, int right, int bottom) = 0;
  virtual BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) = 0;
  virtual BOOL Chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                     int yEnd) = 0;
  virtual BOOL Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) = 0;
  virtual BOOL PolyBezier(const POINT* points, DWORD count) = 0;
  // text: count bytes of a narrow text, UTF-8 or, where not valid UTF-8,
  // Windows-1252. dx: optional advances (logical units), one for each byte
  // (an (advance, rise) pair each with ETO_PDY), as the bytes are counted; a
  // character of several bytes moves by the sum of its bytes' values, so the
  // value may stand on its first byte and 0 on the others.
  virtual BOOL ExtTextOutA(int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                           const INT* dx) = 0;
  virtual BOOL BitBlt(int x, int y, int cx, int cy, TqDevice* source, int xSrc, int ySrc, DWORD rop) = 0;
  virtual BOOL StretchBlt(int x, int y, int cx, int cy, TqDevice* source, int xSrc, int ySrc, int cxSrc,
                          int cySrc, DWORD rop) = 0;
  // Source rectangle in DIB pixels with y from the bottom row, as in Win32.
  virtual int StretchDIBits(int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                            const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) = 0;
  // CLR_INVALID where the device has no pixels (printer, metafile) or outside the clip.
  virtual COLORREF GetPixel(int x, int y);
  virtual COLORREF SetPixel(int x, int y, COLORREF color) = 0;

  // ---- Measurement (logical units) ----
  // text: count bytes of a narrow text (UTF-8, or Windows-1252 where not valid UTF-8)
  virtual BOOL GetTextExtentPoint32A(LPCSTR text, int count, SIZE* size);
  virtual BOOL GetTextMetricsA(TEXTMETRICA* tm);

  // ---- Documents (printers; other devices succeed and do nothing) ----
  virtual int StartDoc(const DOCINFOA* info);
  virtual int StartPage();
  virtual int EndPage();
  virtual int EndDoc();
  virtual int AbortDoc();

  // ---- State reads ----
  const TqDcState& State() const { return m_state; }
  int SaveLevel() const { return (int)m_saved.size(); }
  HGDIOBJ GetCurrentObject(UINT type) const;  // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_PAL
  // Clip box in logical units; returns NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int GetClipBox(RECT* rect) const;
  // The device's visible area in device pixels (surface or page).
  RECT DeviceBounds() const;

  // ---- Mapping (shared by all devices) ----
  TqAffine LogicalToDevice() const;  // world transform (GM_ADVANCED), then window -> viewport
  void LPtoDP(POINT* points, int count) const;
  void DPtoLP(POINT* points, int count) const;
  void LPtoDP(double& x, double& y) const;
  // Device pixels per logical unit along x and y (absolute values).
  double ScaleX() const;
  double ScaleY() const;

 protected:
  // Called after any state change that alters the logical -> device mapping
  // or the clip, for devices that cache them.
  virtual void OnStateChanged() {}
  // Memory DCs take bitmaps through SelectObject; window and other DCs do not.
  virtual bool AcceptsBitmaps() const { return false; }

  TqDcState m_state;
  std::vector<TqDcState> m_saved;

 private:
  void _ResetExtentsForMode(int mode);
  void _AdjustIsotropic();
  EKind m_kind;
};
