// The GDI object model: pens, brushes, fonts, regions, bitmaps (incl. DIB
// sections) and palettes, their handles, the Win32 calls that make and read
// them, and the MFC wrappers CGdiObject, CPen, CBrush, CFont, CRgn, CBitmap
// and CPalette.
//
// A handle is the address of the object's data (a TqGdiObject subclass). Live
// handles are kept in a process-wide table: a call given a stale or foreign
// handle fails instead of touching freed memory. Device contexts hold the
// objects they have selected by shared ownership, so DeleteObject on a
// selected object invalidates the handle at once but the DC keeps drawing
// with it until it is deselected (the object is freed then).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/AfxGeometry.h"
#include "platform/core/AfxObject.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

typedef struct _cairo_surface cairo_surface_t;

// ---- Object types (GetObjectType) ----
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// ---- Pen styles ----
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// ---- Brush styles and hatches ----
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// ---- Stock objects (GetStockObject) ----
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// ---- Regions ----
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
// Polygon fill modes
#define ALTERNATE 1
#define WINDING 2

// ---- Fonts ----
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// ---- Bitmaps and palettes ----
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define CLR_INVALID 0xFFFFFFFF

// ---- Handles ----
// HGDIOBJ is untyped, as in Win32; the typed handles convert to it implicitly
// and back by cast: `(HPEN)dc.SelectObject(...)`.
typedef void* HGDIOBJ;
class TqGdiObject;
class TqPenObject;
class TqBrushObject;
class TqFontObject;
class TqRegionObject;
class TqBitmapObject;
class TqPaletteObject;
class TqDevice;
typedef TqPenObject* HPEN;
typedef TqBrushObject* HBRUSH;
typedef TqFontObject* HFONT;
typedef TqRegionObject* HRGN;
typedef TqBitmapObject* HBITMAP;
typedef TqPaletteObject* HPALETTE;
typedef TqDevice* HDC;

// ---- Records ----
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes per row (DIB sections: padded to 4 bytes)
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;  // the DIB section's bytes; null for device-dependent bitmaps
};
typedef BITMAP* LPBITMAP;

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct EXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
typedef PALETTEENTRY* LPPALETTEENTRY;

struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
typedef LOGPALETTE* LPLOGPALETTE;

// ---- Object data ----

// Base of every GDI object. Not copyable: a handle names one object.
class TqGdiObject {
 public:
  explicit TqGdiObject(int type) : m_type(type) {}
  virtual ~TqGdiObject();
  TqGdiObject(const TqGdiObject&) = delete;
  TqGdiObject& operator=(const TqGdiObject&) = delete;

  int GetType() const { return m_type; }  // OBJ_*
  // Stock objects survive DeleteObject (which succeeds and does nothing).
  bool IsStock() const { return m_stock; }
  void MarkStock() { m_stock = true; }

  // The live object behind a handle, or null for a stale, foreign or null handle.
  static std::shared_ptr<TqGdiObject> Lookup(const void* handle);
  // Enters a new object in the handle table; returns its handle.
  static HGDIOBJ Register(std::shared_ptr<TqGdiObject> object);
  // Removes the object's handle. Selected objects live on in their DCs.
  static BOOL Unregister(const void* handle);

 private:
  int m_type;
  bool m_stock = false;
};

// Typed lookup: null unless the handle is live and of class T.
template <class T>
std::shared_ptr<T> TqLookup(const void* handle) {
  return std::dynamic_pointer_cast<T>(TqGdiObject::Lookup(handle));
}

class TqBitmapObject;

// A pen. Width in logical units; 0 is a cosmetic pen of one device pixel.
// Extended pens (ExtCreatePen) carry their brush and user dash lengths.
class TqPenObject : public TqGdiObject {
 public:
  TqPenObject() : TqGdiObject(OBJ_PEN) {}
  DWORD m_style = PS_SOLID;  // PS_* style | end cap | join | type
  DWORD m_width = 0;
  COLORREF m_color = 0;
  bool m_extended = false;           // made by ExtCreatePen
  LOGBRUSH m_brush{BS_SOLID, 0, 0};  // extended pens
  std::vector<DWORD> m_userStyle;    // PS_USERSTYLE dash, gap, ... (logical units)
  int Style() const { return (int)(m_style & PS_STYLE_MASK); }
  bool IsGeometric() const { return (m_style & PS_TYPE_MASK) == PS_GEOMETRIC; }
  LOGPEN ToLogPen() const;
};

// A brush: solid, hatched (8x8 pixel pattern aligned to the device), pattern
// (from a bitmap; monochrome bitmaps take the DC's text and background colours)
// or hollow.
class TqBrushObject : public TqGdiObject {
 public:
  TqBrushObject() : TqGdiObject(OBJ_BRUSH) {}
  LOGBRUSH m_log{BS_SOLID, 0, 0};
  std::shared_ptr<TqBitmapObject> m_pattern;  // BS_PATTERN / BS_DIBPATTERN
};

class TqFontObject : public TqGdiObject {
 public:
  TqFontObject() : TqGdiObject(OBJ_FONT) {}
  LOGFONTA m_log{};
};

// A region in device coordinates: the union of polygons, each filled by m_fillMode.
// Rectangles are 4-point polygons with m_isRect set.
class TqRegionObject : public TqGdiObject {
 public:
  TqRegionObject() : TqGdiObject(OBJ_REGION) {}
  std::vector<std::vector<POINT>> m_polygons;
  int m_fillMode = ALTERNATE;
  bool m_isRect = true;    // one axis-aligned rectangle (or empty)
  RECT Box() const;        // bounding box, right/bottom exclusive; empty when no area
  int Complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  BOOL Contains(int x, int y) const;
  void SetRect(const RECT& r);
};

// The largest bitmap: 65,536 px a side and 2^28 px in all, which keeps every
// byte offset within 32 bits, as on Windows.
constexpr LONG kTqMaxBitmapSide = 1 << 16;
constexpr int64_t kTqMaxBitmapPixels = (int64_t)1 << 28;
inline bool TqBitmapSizeFits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kTqMaxBitmapSide && height <= kTqMaxBitmapSide &&
         width * height <= kTqMaxBitmapPixels;
}

// A bitmap: device-dependent (CreateBitmap/CreateCompatibleBitmap) or a DIB
// section (CreateDIBSection).
//
// Memory design. Cairo draws on 32-bit x8r8g8b8 surfaces. A 32-bit bitmap is
// drawn in place: the Cairo surface lies on the bitmap's own bytes, and for a
// bottom-up DIB the drawing devices flip y as their last transform, so bytes
// and drawing are one and the same memory. Bitmaps of 1, 4, 8 and 24 bits keep
// their Windows bytes (bottom-up rows, BGR, rows padded to 4 bytes, colour
// table) and a separate 32-bit working surface. The bytes are the truth:
// before a drawing call the device copies the bytes under the area it will
// touch into the working surface (PullRect) and after the call copies that
// area back (PushRect, with the nearest colour-table entry for indexed
// formats). So after every GDI call returns, the bytes show what was drawn,
// and bytes a caller writes show in the next call that reads the bitmap; no
// flush is needed and GdiFlush() only exists for code that calls it.
class TqBitmapObject : public TqGdiObject {
 public:
  TqBitmapObject() : TqGdiObject(OBJ_BITMAP) {}
  ~TqBitmapObject() override;

  // Allocates bytes and surface. height < 0 means top-down rows (DIB only).
  // Returns false for sizes or bit counts it cannot hold. The bytes are
  // zeros, or with clear false whatever the memory held (for a caller that
  // writes all of them before they are read).
  bool Create(LONG width, LONG height, int bitCount, bool isDib, const RGBQUAD* colors, int colorCount,
              bool clear = true);

  LONG m_width = 0;
  LONG m_height = 0;  // always positive
  int m_bitCount = 32;
  bool m_isDib = false;
  bool m_topDown = false;         // rows in memory start at the top of the image
  LONG m_stride = 0;              // bytes per row
  BYTE* m_bits = nullptr;         // Windows layout bytes
  std::vector<RGBQUAD> m_colors;  // colour table of 1, 4 and 8-bit bitmaps
  // The Cairo surfaces drawing goes through: the bytes themselves for 32-bit
  // bitmaps, else a 32-bit copy made (and filled from the bytes) on first use,
  // so bitmaps only ever written and read as bytes never pay for one. A Cairo
  // surface is at most 32,767 px a side, so a larger bitmap is drawn on a grid
  // of tiles that lie on the same memory (the bitmap's rows, or the copy's);
  // one within that bound is its own single tile.
  int TileCount() const;
  // Tile i's rectangle in image coordinates (top row 0).
  RECT TileRect(int i) const;
  // Tile i's surface; null when the copy cannot be made.
  cairo_surface_t* TileSurface(int i);
  // The single tile's surface; null for a bitmap drawn on several.
  cairo_surface_t* Surface() { return TileCount() == 1 ? TileSurface(0) : nullptr; }
  // A new surface (the caller's to destroy) on the pixels of image rectangle
  // r, the same memory as the tiles', for reading part of a bitmap: a blit
  // whose source coordinates come near 32,768 would overflow the 16-bit
  // coordinates Cairo samples with. Null outside the bitmap or before
  // TileSurface made the tiles.
  cairo_surface_t* NewView(const RECT& r);

  // Cairo's y runs opposite to the image's rows: true for in-place bottom-up surfaces.
  bool SurfaceFlipped() const { return m_direct && !m_topDown; }
  bool IsDirect() const { return m_direct; }
  // Copies bytes -> surface (Pull) or surface -> bytes (Push) inside r
  // (image coordinates, top row 0; clamped to the bitmap).
  void PullRect(const RECT& r);
  void PushRect(const RECT& r);
  void PullAll();
  void PushAll();
  // Colour of image pixel (x, y), y from the top; CLR_INVALID outside.
  COLORREF PixelAt(LONG x, LONG y) const;
  // Image row y (from the top) as m_width 0x00RRGGBB pixels; false outside.
  bool ReadRow(LONG y, uint32_t* pixels) const;
  BITMAPINFOHEADER InfoHeader() const;

 private:
  struct Work;
  void _DropTiles();
  // A surface on image rectangle r of the tiles' memory.
  cairo_surface_t* _SurfaceOn(const RECT& r);
  // The tiles whose rectangles meet image rectangle r (clamped to the bitmap), as a callback on each index.
  template <class F>
  void _ForTiles(const RECT& r, F&& f) const;
  std::vector<cairo_surface_t*> m_tiles;  // made with the bytes (32-bit) or on first use (others)
  std::shared_ptr<Work> m_work;           // the 32-bit copy of other bitmaps, shared with their tiles
  size_t m_workStride = 0;
  BYTE* m_storage = nullptr;  // from TqAllocPixels
  size_t m_storageBytes = 0;
  bool m_direct = false;
};

class TqPaletteObject : public TqGdiObject {
 public:
  TqPaletteObject() : TqGdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> m_entries;
  UINT NearestIndex(COLORREF c) const;
};

// ---- Win32 object calls ----
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
// PS_GEOMETRIC pens with a solid brush and, with PS_USERSTYLE, dash lengths.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HFONT CreateFontIndirectA(const LOGFONTA* lf);
inline HFONT CreateFontIndirect(const LOGFONTA* lf) { return CreateFontIndirectA(lf); }
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// RGN_COPY for any regions; RGN_AND/OR/DIFF/XOR only where the result is one rectangle.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
int GetRgnBox(HRGN rgn, LPRECT rect);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL OffsetRgn(HRGN rgn, int dx, int dy);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// DIB_RGB_COLORS only; *bits receives the DIB's bytes (owned by the bitmap).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// CreateDIBSection(nullptr, info, DIB_RGB_COLORS, bits, nullptr, 0) without
// clearing the bytes: for a caller that writes every pixel before the bitmap
// is read or drawn.
HBITMAP TqCreateDibSectionUncleared(const BITMAPINFO* info, void** bits);
// Copies rows [start, start+lines) of the bitmap into bits in the layout of
// info (bits null: fills info's header only). Returns the rows copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE CreateHalftonePalette(HDC dc);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
// LOGPEN, EXTLOGPEN, LOGBRUSH, LOGFONTA, BITMAP or DIBSECTION, WORD (palette
// entry count) by object type. Returns the bytes written, or the bytes needed when buffer is null.
int GetObjectA(HGDIOBJ obj, int size, void* buffer);
inline int GetObject(HGDIOBJ obj, int size, void* buffer) { return GetObjectA(obj, size, buffer); }
DWORD GetObjectType(HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
// Drawing shows in DIB bytes when each call returns; kept for callers that flush.
BOOL GdiFlush();

// ---- MFC wrappers ----
class CDC;

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  HGDIOBJ m_hObject = nullptr;

  CGdiObject() = default;
  ~CGdiObject() override;
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // The wrapper of a handle: a permanent CGdiObject that holds it, else a
  // temporary one of the matching class (CPen for a pen ...) kept in a
  // per-process map until DeleteTempMap. Null for a null or dead handle.
  static CGdiObject* FromHandle(HGDIOBJ h);
  static void DeleteTempMap();
  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int size, void* buffer) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int index);
  BOOL UnrealizeObject() { return m_hObject != nullptr; }
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color);
  CPen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
  static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
  operator HPEN() const { return (HPEN)m_hObject; }
  BOOL CreatePen(int style, int width, COLORREF color);
  BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0,
                 const DWORD* styles = nullptr);
  BOOL CreatePenIndirect(const LOGPEN* lp);
  int GetLogPen(LOGPEN* lp) const;
  int GetExtLogPen(EXTLOGPEN* lp) const;
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color);
  CBrush(int hatch, COLORREF color);
  explicit CBrush(class CBitmap* bitmap);
  static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
  operator HBRUSH() const { return (HBRUSH)m_hObject; }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreatePatternBrush(class CBitmap* bitmap);
  BOOL CreateBrushIndirect(const LOGBRUSH* lb);
  int GetLogBrush(LOGBRUSH* lb) const;
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
  operator HFONT() const { return (HFONT)m_hObject; }
  BOOL CreateFontIndirect(const LOGFONTA* lf);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                  BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
  // lfHeight in tenths of a point; converted to logical units of dc's
  // attribute DC (the 96-dpi screen when dc is null), as a character height.
  BOOL CreatePointFontIndirect(const LOGFONTA* lf, CDC* dc = nullptr);
  BOOL CreatePointFont(int pointSizeTenths, LPCSTR faceName, CDC* dc = nullptr);
  int GetLogFont(LOGFONTA* lf) const;
};

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn* FromHandle(HRGN h) { return static_cast<CRgn*>(CGdiObject::FromHandle(h)); }
  operator HRGN() const { return (HRGN)m_hObject; }
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(LPCRECT r);
  BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
  int CombineRgn(const CRgn* src1, const CRgn* src2, int mode);
  int CopyRgn(const CRgn* src);
  int GetRgnBox(LPRECT r) const;
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  int OffsetRgn(int dx, int dy);
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
  operator HBITMAP() const { return (HBITMAP)m_hObject; }
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
  BOOL CreateBitmapIndirect(const BITMAP* bm);
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bm) const;
  DWORD SetBitmapBits(DWORD count, const void* bits);
  DWORD GetBitmapBits(DWORD count, void* bits) const;
  CSize GetBitmapDimension() const;
};

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
 public:
  static CPalette* FromHandle(HPALETTE h) { return static_cast<CPalette*>(CGdiObject::FromHandle(h)); }
  operator HPALETTE() const { return (HPALETTE)m_hObject; }
  BOOL CreatePalette(const LOGPALETTE* lp);
  BOOL CreateHalftonePalette(CDC* dc);
  int GetEntryCount() const;
  UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
  UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries);
  UINT GetNearestPaletteIndex(COLORREF color) const;
};
