// Win32 device-context calls on HDC handles, and the device factories.
//
// Every call forwards to the TqDevice behind the handle (see TqDevice.h); a
// null handle fails the way Win32 reports failure (FALSE, 0, CLR_INVALID).
#pragma once

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/TqDevice.h"

// Display and printer settings with the Windows layout (156 bytes).
struct DEVMODEA {
  BYTE dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA has the Windows layout");
typedef DEVMODEA DEVMODE;
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_PRINTQUALITY 0x00000400L
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

// ---- Devices ----
// A memory DC: an image device drawing into the bitmap selected into it (a
// 1x1 bitmap until then). dc (null: the screen) lends its resolution.
HDC CreateCompatibleDC(HDC dc);
// A printer that writes PDF pages to pdfPath; page size in millimetres and
// resolution in dots per inch as the host chooses.
HDC TqCreatePdfPrinterDC(LPCSTR pdfPath, double pageWidthMm, double pageHeightMm, int dpi = 600);
// driver "PDF": a PDF printer writing to output, A4 portrait at 600 dpi
// unless devMode sets the paper width and length (tenths of a millimetre),
// the orientation or the resolution (dmPrintQuality, dots per inch).
// driver "DISPLAY": the screen. Other drivers: null.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode);
inline HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode) {
  return CreateDCA(driver, device, output, devMode);
}
BOOL DeleteDC(HDC dc);
// The 96-dpi virtual screen: GetDC(NULL). A window's DC: its client surface.
HDC GetDC(HWND wnd);
HDC GetWindowDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC dc);

// ---- Files ----
// The device's image (its selected bitmap or window surface) as PNG or
// 24-bit BMP. FALSE, writing nothing, for a DC without a picture of its own (a
// memory DC with no bitmap selected, the screen, printers and metafiles), one
// that dropped a drawing (TqGetDrawFailure), or when the file cannot be written.
BOOL TqSaveDCAsPng(HDC dc, LPCSTR path);
BOOL TqSaveDCAsBmp(HDC dc, LPCSTR path);
BOOL TqSaveBitmapAsPng(HBITMAP bitmap, LPCSTR path);
BOOL TqSaveBitmapAsBmp(HBITMAP bitmap, LPCSTR path);

// ---- State ----
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
int GetDeviceCaps(HDC dc, int index);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL SetWindowExtEx(HDC dc, int cx, int cy, LPSIZE old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL SetViewportExtEx(HDC dc, int cx, int cy, LPSIZE old);
BOOL GetWindowOrgEx(HDC dc, LPPOINT p);
BOOL GetWindowExtEx(HDC dc, LPSIZE s);
BOOL GetViewportOrgEx(HDC dc, LPPOINT p);
BOOL GetViewportExtEx(HDC dc, LPSIZE s);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
BOOL SetWorldTransform(HDC dc, const XFORM* xf);
BOOL GetWorldTransform(HDC dc, LPXFORM xf);
BOOL ModifyWorldTransform(HDC dc, const XFORM* xf, DWORD mode);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetROP2(HDC dc, int rop);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);

// ---- Clipping ----
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, LPRECT rect);
BOOL RectVisible(HDC dc, const RECT* rect);
BOOL PtVisible(HDC dc, int x, int y);

// ---- Drawing ----
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT p);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL PolyBezier(HDC dc, const POINT* points, DWORD count);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                       const INT* dx) {
  return ExtTextOutA(dc, x, y, options, rect, text, count, dx);
}
inline BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) { return TextOutA(dc, x, y, text, count); }
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(dc, text, count, size);
}
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA tm);
inline BOOL GetTextMetrics(HDC dc, LPTEXTMETRICA tm) { return GetTextMetricsA(dc, tm); }
BOOL BitBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int xSrc, int ySrc, int cxSrc, int cySrc,
                DWORD rop);
int StretchDIBits(HDC dc, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// ---- Documents ----
int StartDocA(HDC dc, const DOCINFOA* info);
inline int StartDoc(HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); }
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

int MulDiv(int number, int numerator, int denominator);
