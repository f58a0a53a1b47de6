/*
 * Gives the Win32 drawing calls their bodies over TqDevice objects, an HDC being a pointer to the
 * device itself. The factories allocate a device over a bitmap or a PDF path, and the caller ends
 * it with DeleteDC or ReleaseDC, which free it. In between, setters and drawing calls run the
 * device's methods, while plain getters read its State() directly. The save functions take the
 * bitmap out of an image device, or look one up by handle, convert it row by row and write it
 * through a CTqFileReplacement whose Commit gives the result. Two stock bitmaps, the 1x1 default
 * and the screen, are shared by the whole process.
 */
#include "platform/gdi/Gdi.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/TqFileReplacement.h"
#include "platform/gdi/TqCairoDevice.h"

// ---- Devices ----

static std::shared_ptr<TqBitmapObject> _NewBitmap(int width, int height) {
  return TqLookup<TqBitmapObject>(CreateBitmap(width, height, 1, 32, nullptr));
}

// The 1x1 bitmap every memory DC starts with; a stock object, so selecting it
// back always works.
static std::shared_ptr<TqBitmapObject> _DefaultBitmap() {
  // Built on first use, under call_once so that concurrent first callers get the same bitmap. The
  // shared_ptr sits on the heap and is not deleted, so it stays usable while static objects are
  // being destroyed at exit.
  static std::once_flag once;
  static std::shared_ptr<TqBitmapObject>* bitmap;
  std::call_once(once, [] {
    bitmap = new std::shared_ptr<TqBitmapObject>(_NewBitmap(1, 1));
    (*bitmap)->MarkStock();
  });
  return *bitmap;
}

HDC CreateCompatibleDC(HDC dc) {
  // The resolution falls back to 96 dpi both without a reference DC and when that DC reports zero
  // or less.
  int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  return new TqImageDevice(_DefaultBitmap(), true, dpi > 0 ? dpi : 96);
}

HDC TqCreatePdfPrinterDC(LPCSTR pdfPath, double pageWidthMm, double pageHeightMm, int dpi) {
  if (!pdfPath || pageWidthMm <= 0 || pageHeightMm <= 0) return nullptr;
  return new TqPdfDevice(pdfPath, pageWidthMm, pageHeightMm, dpi);
}

// The driver name is compared without regard to case. A DEVMODEA field counts only if its dmFields
// bit is set and its value is positive, so the negative quality codes of Win32 leave the 600 dpi
// default in place.
HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR output, const DEVMODEA* dm) {
  if (driver && strcasecmp(driver, "PDF") == 0) {
    double widthMm = 210, heightMm = 297;
    int dpi = 600;
    if (dm) {
      // Tenths of a millimetre become millimetres: a dmPaperWidth of 2100 gives 210.0.
      if ((dm->dmFields & DM_PAPERWIDTH) && dm->dmPaperWidth > 0) widthMm = dm->dmPaperWidth / 10.0;
      if ((dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperLength > 0) heightMm = dm->dmPaperLength / 10.0;
      if ((dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality > 0) dpi = dm->dmPrintQuality;
      // The swap comes after both sizes are read, so landscape turns custom paper as well as the
      // default: 210 x 297 becomes 297 x 210. Width and length are therefore given as for
      // portrait.
      if ((dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(widthMm, heightMm);
    }
    return TqCreatePdfPrinterDC(output ? output : "", widthMm, heightMm, dpi);
  }
  if (driver && strcasecmp(driver, "DISPLAY") == 0) return GetDC(nullptr);
  return nullptr;
}

void TqForgetDCHandle(HDC dc);  // DC.cpp: drops a temporary CDC of the handle

BOOL DeleteDC(HDC dc) {
  // The handle is looked up before it is used as a pointer, so one that is null or already deleted
  // yields FALSE instead of a second delete.
  if (!TqDevice::IsLive(dc)) return FALSE;
  // Must come before the delete: a temporary CDC left in the map would go on holding a pointer to
  // a destroyed device.
  TqForgetDCHandle(dc);
  delete dc;
  return TRUE;
}

// The virtual screen: 1920x1080 at 96 dpi, one surface for the process.
static std::shared_ptr<TqBitmapObject> _ScreenBitmap() {
  static std::once_flag once;
  static std::shared_ptr<TqBitmapObject>* bitmap;
  std::call_once(once, [] {
    // MarkStock does more than protect the bitmap here: _DeviceBitmap refuses stock bitmaps, which
    // is what keeps the screen from being saved as a DC's own picture.
    bitmap = new std::shared_ptr<TqBitmapObject>(_NewBitmap(1920, 1080));
    (*bitmap)->MarkStock();
  });
  return *bitmap;
}

std::shared_ptr<TqBitmapObject> TqWindowSurface(HWND wnd);  // Wnd.cpp

HDC GetDC(HWND wnd) {
  // Each call makes a new device, even for the same window, so every successful GetDC needs its
  // own ReleaseDC. The pixels live in the shared surface, not in the device, and outlast it.
  if (!wnd) return new TqImageDevice(_ScreenBitmap(), false, 96);
  auto surface = TqWindowSurface(wnd);
  return surface ? new TqImageDevice(surface, false, 96) : nullptr;
}

HDC GetWindowDC(HWND wnd) { return GetDC(wnd); }

// The window is not consulted; releasing is the same as deleting the device, with the result
// turned into Win32's 1 or 0.
int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

// ---- Files ----

// The picture a DC holds of its own: none for a memory DC without a bitmap
// selected (its stock 1x1 one), the shared virtual screen, devices without
// pixels, and a device that dropped a drawing (TqDrawFailure.h).
static std::shared_ptr<TqBitmapObject> _DeviceBitmap(HDC dc) {
  // The cast yields null for devices that are not image devices, such as the PDF printer. Both
  // save functions turn a null bitmap into FALSE before they open a file.
  auto* image = dynamic_cast<TqImageDevice*>(dc);
  if (!image || !image->GetDrawFailure().empty()) return nullptr;
  const auto& bitmap = image->State().bitmap;
  return bitmap && !bitmap->IsStock() ? bitmap : nullptr;
}

// libpng reports a failure through its error callback; the writer gives up instead of exiting.
static void _PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings let the write go on. Passing this callback also replaces libpng's default one, which
// prints to stderr.
static void _PngWarning(png_structp, png_const_charp) {}

// The libpng calls alone, so that nothing of the caller's lives across the jump back on a failure.
static bool _WritePngRows(png_structp png, png_infop info, FILE* f, png_uint_32 width, png_uint_32 height,
                          png_bytepp rows, png_uint_32 ppmX, png_uint_32 ppmY) {
  // The jump target has to be set before the first libpng call that can fail. setjmp returns 0 at
  // first; after _PngError jumps back it returns 1 and the function reports failure.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The resolution is written only if both axes have one, as a pHYs chunk always holds the two
  // together. It must be set before png_write_info, which writes the chunks ahead of the image
  // data.
  if (ppmX && ppmY) png_set_pHYs(png, info, ppmX, ppmY, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// An 8-bit RGB PNG. dpiX, dpiY: the resolution the picture was drawn for, recorded as pixels per
// metre so that a viewer or printer shows it at its drawn size (and a map at its stated scale);
// 0 records none.
static BOOL _SavePng(const std::shared_ptr<TqBitmapObject>& bm, LPCSTR path, int dpiX, int dpiY) {
  if (!bm || !path || bm->m_width <= 0 || bm->m_height <= 0) return FALSE;
  // The size is computed in size_t from the first factor on: 40000 x 30000 pixels need
  // 3,600,000,000 bytes, more than a 32-bit int holds. The whole picture is converted before the
  // file is opened.
  std::vector<png_byte> pixels((size_t)bm->m_width * bm->m_height * 3);
  std::vector<png_bytep> rows(bm->m_height);
  std::vector<uint32_t> line(bm->m_width);
  for (LONG y = 0; y < bm->m_height; ++y) {
    // The row pointers point into pixels, which must not be resized until libpng has written them.
    png_bytep row = rows[y] = pixels.data() + (size_t)y * bm->m_width * 3;
    bm->ReadRow(y, line.data());
    for (LONG x = 0; x < bm->m_width; ++x) {
      const uint32_t c = line[x];
      // ReadRow's pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; PNG wants
      // them in that order. 0xFF8000 becomes the bytes 255, 128, 0.
      row[3 * x] = (png_byte)(c >> 16), row[3 * x + 1] = (png_byte)(c >> 8), row[3 * x + 2] = (png_byte)c;
    }
  }
  // An inch is 0.0254 m, so 96 dpi gives 3779.5, rounded to 3780, and 600 dpi gives 23622.
  const auto perMetre = [](int dpi) { return dpi > 0 ? (png_uint_32)std::lround(dpi / 0.0254) : 0u; };
  CTqFileReplacement save;
  if (!save.Open(path)) return FALSE;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, _PngError, _PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // If either libpng structure could not be made, info is null and nothing is written; the cleanup
  // below accepts null pointers, and Commit still learns of the failure.
  const bool ok =
      info && _WritePngRows(png, info, save.Stream(), (png_uint_32)bm->m_width, (png_uint_32)bm->m_height,
                            rows.data(), perMetre(dpiX), perMetre(dpiY));
  png_destroy_write_struct(&png, &info);
  return save.Commit(ok);
}

// A 24-bit bottom-up BMP file.
static BOOL _SaveBmp(const std::shared_ptr<TqBitmapObject>& bm, LPCSTR path) {
  if (!bm || !path) return FALSE;
  CTqFileReplacement save;
  if (!save.Open(path)) return FALSE;
  FILE* f = save.Stream();
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
  LONG stride = TqDibRowBytes(bm->m_width, 24);
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = bm->m_width;
  // A positive height declares the rows bottom-up, which is why the loop below starts at the last
  // one. The two must change together.
  ih.biHeight = bm->m_height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = (DWORD)(stride * bm->m_height);
  // About 96 dpi, for any bitmap; unlike the PNG writer, this one is not given the DC's
  // resolution.
  ih.biXPelsPerMeter = ih.biYPelsPerMeter = 3780;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;  // "BM"
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&ih, sizeof ih, 1, f) == 1;
  // Zeroed once and reused: the loop overwrites only the first 3 * width bytes, so the padding
  // stays zero in every row.
  std::vector<BYTE> row(stride, 0);
  std::vector<uint32_t> line(bm->m_width);
  // Testing ok in the condition ends the loop at the first failed write, and also skips it if a
  // header failed.
  for (LONG y = bm->m_height - 1; ok && y >= 0; --y) {
    bm->ReadRow(y, line.data());
    for (LONG x = 0; x < bm->m_width; ++x) {
      const uint32_t c = line[x];
      // BMP stores blue first, the reverse of the PNG order above.
      row[3 * x] = (BYTE)c, row[3 * x + 1] = (BYTE)(c >> 8), row[3 * x + 2] = (BYTE)(c >> 16);
    }
    ok = std::fwrite(row.data(), 1, stride, f) == (size_t)stride;
  }
  return save.Commit(ok);
}

BOOL TqSaveDCAsPng(HDC dc, LPCSTR path) {
  return dc ? _SavePng(_DeviceBitmap(dc), path, dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY))
            : FALSE;
}
BOOL TqSaveDCAsBmp(HDC dc, LPCSTR path) { return dc ? _SaveBmp(_DeviceBitmap(dc), path) : FALSE; }
BOOL TqSaveBitmapAsPng(HBITMAP bitmap, LPCSTR path) {
  return _SavePng(TqLookup<TqBitmapObject>(bitmap), path, 0, 0);  // a bitmap knows no resolution
}
BOOL TqSaveBitmapAsBmp(HBITMAP bitmap, LPCSTR path) {
  return _SaveBmp(TqLookup<TqBitmapObject>(bitmap), path);
}

// ---- State ----

int SaveDC(HDC dc) { return dc ? dc->SaveDC() : 0; }
BOOL RestoreDC(HDC dc, int saved) { return dc ? dc->RestoreDC(saved) : FALSE; }
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) { return dc ? dc->SelectObject(object) : nullptr; }
HGDIOBJ GetCurrentObject(HDC dc, UINT type) { return dc ? dc->GetCurrentObject(type) : nullptr; }
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force) {
  return dc ? dc->SelectPalette(palette, force) : nullptr;
}
UINT RealizePalette(HDC dc) { return dc ? dc->RealizePalette() : 0; }
int GetDeviceCaps(HDC dc, int index) { return dc ? dc->GetDeviceCaps(index) : 0; }
int SetMapMode(HDC dc, int mode) { return dc ? dc->SetMapMode(mode) : 0; }
int GetMapMode(HDC dc) { return dc ? dc->State().mapMode : 0; }
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return dc ? dc->SetWindowOrgEx(x, y, old) : FALSE; }
BOOL SetWindowExtEx(HDC dc, int cx, int cy, LPSIZE old) {
  return dc ? dc->SetWindowExtEx(cx, cy, old) : FALSE;
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return dc ? dc->SetViewportOrgEx(x, y, old) : FALSE;
}
BOOL SetViewportExtEx(HDC dc, int cx, int cy, LPSIZE old) {
  return dc ? dc->SetViewportExtEx(cx, cy, old) : FALSE;
}
// The comma expression copies the value out and then yields TRUE. A null output pointer fails like
// a null handle, and so in the getters below.
BOOL GetWindowOrgEx(HDC dc, LPPOINT p) { return dc && p ? (*p = dc->State().windowOrg, TRUE) : FALSE; }
BOOL GetWindowExtEx(HDC dc, LPSIZE s) { return dc && s ? (*s = dc->State().windowExt, TRUE) : FALSE; }
BOOL GetViewportOrgEx(HDC dc, LPPOINT p) { return dc && p ? (*p = dc->State().viewportOrg, TRUE) : FALSE; }
BOOL GetViewportExtEx(HDC dc, LPSIZE s) { return dc && s ? (*s = dc->State().viewportExt, TRUE) : FALSE; }
int SetGraphicsMode(HDC dc, int mode) { return dc ? dc->SetGraphicsMode(mode) : 0; }
int GetGraphicsMode(HDC dc) { return dc ? dc->State().graphicsMode : 0; }
BOOL SetWorldTransform(HDC dc, const XFORM* xf) { return dc ? dc->SetWorldTransform(xf) : FALSE; }
BOOL GetWorldTransform(HDC dc, LPXFORM xf) { return dc && xf ? (*xf = dc->State().world, TRUE) : FALSE; }
BOOL ModifyWorldTransform(HDC dc, const XFORM* xf, DWORD mode) {
  return dc ? dc->ModifyWorldTransform(xf, mode) : FALSE;
}
BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
  // A null array is accepted only with a count of 0, where there is nothing to convert.
  if (!dc || (!points && count)) return FALSE;
  dc->LPtoDP(points, count);
  return TRUE;
}
BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
  if (!dc || (!points && count)) return FALSE;
  dc->DPtoLP(points, count);
  return TRUE;
}
// Failure cannot be 0 here, since 0 is the colour black.
COLORREF SetTextColor(HDC dc, COLORREF c) { return dc ? dc->SetTextColor(c) : CLR_INVALID; }
COLORREF GetTextColor(HDC dc) { return dc ? dc->State().textColor : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF c) { return dc ? dc->SetBkColor(c) : CLR_INVALID; }
COLORREF GetBkColor(HDC dc) { return dc ? dc->State().bkColor : CLR_INVALID; }
int SetBkMode(HDC dc, int mode) { return dc ? dc->SetBkMode(mode) : 0; }
int GetBkMode(HDC dc) { return dc ? dc->State().bkMode : 0; }
// 0 is a valid alignment (left, top), so failure is all bits set, the value of GDI_ERROR.
UINT SetTextAlign(HDC dc, UINT align) { return dc ? dc->SetTextAlign(align) : (UINT)-1; }
UINT GetTextAlign(HDC dc) { return dc ? dc->State().textAlign : (UINT)-1; }
int SetROP2(HDC dc, int rop) { return dc ? dc->SetROP2(rop) : 0; }
int GetROP2(HDC dc) { return dc ? dc->State().rop2 : 0; }
int SetStretchBltMode(HDC dc, int mode) { return dc ? dc->SetStretchBltMode(mode) : 0; }
int GetStretchBltMode(HDC dc) { return dc ? dc->State().stretchMode : 0; }
int SetPolyFillMode(HDC dc, int mode) { return dc ? dc->SetPolyFillMode(mode) : 0; }
int GetPolyFillMode(HDC dc) { return dc ? dc->State().polyFillMode : 0; }

// ---- Clipping ----

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }
int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  return dc ? dc->ExtSelectClipRgn(region, mode) : ERROR;
}
int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  return dc ? dc->IntersectClipRect(l, t, r, b) : ERROR;
}
int GetClipBox(HDC dc, LPRECT rect) { return dc ? dc->GetClipBox(rect) : ERROR; }

// Compares bounding boxes only: the rectangle against the clip box, both in logical units.
// PtVisible below is finer and asks each clip region.
BOOL RectVisible(HDC dc, const RECT* rect) {
  if (!dc || !rect) return FALSE;
  RECT box, r = *rect, out;
  if (dc->GetClipBox(&box) == NULLREGION) return FALSE;
  // IntersectRect finds nothing in a rectangle with reversed edges. The caller may pass one, and
  // the clip box has top above bottom in value where y grows upwards: top 0, bottom -100 becomes
  // -100 to 0.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  return ::IntersectRect(&out, &r, &box);
}

BOOL PtVisible(HDC dc, int x, int y) {
  if (!dc) return FALSE;
  POINT p{x, y};
  // The bounds and the clip regions are in device units, so the logical point is converted first.
  dc->LPtoDP(&p, 1);
  RECT dev = dc->DeviceBounds();
  if (!::PtInRect(&dev, p)) return FALSE;
  // The clip is a list of regions that all apply, so the point must lie in every one. With an
  // empty list only the device bounds limit it.
  for (const auto& rgn : dc->State().clip)
    if (!rgn->Contains(p.x, p.y)) return FALSE;
  return TRUE;
}

// ---- Drawing ----

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) { return dc ? dc->MoveToEx(x, y, old) : FALSE; }
BOOL GetCurrentPositionEx(HDC dc, LPPOINT p) {
  return dc && p ? (*p = dc->State().currentPosition, TRUE) : FALSE;
}
BOOL LineTo(HDC dc, int x, int y) { return dc ? dc->LineTo(x, y) : FALSE; }
BOOL Polyline(HDC dc, const POINT* p, int n) { return dc ? dc->Polyline(p, n) : FALSE; }
BOOL PolyPolyline(HDC dc, const POINT* p, const DWORD* c, DWORD n) {
  return dc ? dc->PolyPolyline(p, c, n) : FALSE;
}
BOOL Polygon(HDC dc, const POINT* p, int n) { return dc ? dc->Polygon(p, n) : FALSE; }
BOOL PolyPolygon(HDC dc, const POINT* p, const INT* c, int n) {
  return dc ? dc->PolyPolygon(p, c, n) : FALSE;
}
BOOL Rectangle(HDC dc, int l, int t, int r, int b) { return dc ? dc->Rectangle(l, t, r, b) : FALSE; }
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return dc ? dc->FillRect(rect, brush) : 0; }
BOOL Ellipse(HDC dc, int l, int t, int r, int b) { return dc ? dc->Ellipse(l, t, r, b) : FALSE; }
BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return dc ? dc->Arc(l, t, r, b, xs, ys, xe, ye) : FALSE;
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return dc ? dc->Chord(l, t, r, b, xs, ys, xe, ye) : FALSE;
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return dc ? dc->Pie(l, t, r, b, xs, ys, xe, ye) : FALSE;
}
BOOL PolyBezier(HDC dc, const POINT* p, DWORD n) { return dc ? dc->PolyBezier(p, n) : FALSE; }
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx) {
  return dc ? dc->ExtTextOutA(x, y, options, rect, text, count, dx) : FALSE;
}
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  // A negative count is refused before the cast, which would turn -1 into 4294967295 characters.
  return dc && count >= 0 ? dc->ExtTextOutA(x, y, 0, nullptr, text, (UINT)count, nullptr) : FALSE;
}
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  return dc ? dc->GetTextExtentPoint32A(text, count, size) : FALSE;
}
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA tm) { return dc ? dc->GetTextMetricsA(tm) : FALSE; }
BOOL BitBlt(HDC dc, int x, int y, int cx, int cy, HDC src, int xs, int ys, DWORD rop) {
  return dc ? dc->BitBlt(x, y, cx, cy, src, xs, ys, rop) : FALSE;
}
BOOL StretchBlt(HDC dc, int x, int y, int cx, int cy, HDC src, int xs, int ys, int cxs, int cys, DWORD rop) {
  return dc ? dc->StretchBlt(x, y, cx, cy, src, xs, ys, cxs, cys, rop) : FALSE;
}
int StretchDIBits(HDC dc, int x, int y, int cx, int cy, int xs, int ys, int cxs, int cys, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  return dc ? dc->StretchDIBits(x, y, cx, cy, xs, ys, cxs, cys, bits, info, usage, rop) : 0;
}
COLORREF GetPixel(HDC dc, int x, int y) { return dc ? dc->GetPixel(x, y) : CLR_INVALID; }
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) { return dc ? dc->SetPixel(x, y, c) : CLR_INVALID; }

// ---- Documents ----

int StartDocA(HDC dc, const DOCINFOA* info) { return dc ? dc->StartDoc(info) : SP_ERROR; }
int StartPage(HDC dc) { return dc ? dc->StartPage() : SP_ERROR; }
int EndPage(HDC dc) { return dc ? dc->EndPage() : SP_ERROR; }
int EndDoc(HDC dc) { return dc ? dc->EndDoc() : SP_ERROR; }
int AbortDoc(HDC dc) { return dc ? dc->AbortDoc() : SP_ERROR; }

// Rounds half away from zero; -1 when dividing by zero or on overflow.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product of two 32-bit numbers fits in 64 bits, so only the final quotient can overflow.
  int64_t p = (int64_t)number * numerator, q = denominator;
  // The sign is set aside because integer division truncates towards zero; adding half the divisor
  // to the magnitudes then rounds halves outwards. For -5 * 1 / 2, (5 + 1) / 2 gives 3 and the
  // result is -3.
  bool negative = (p < 0) != (q < 0);
  uint64_t ap = p < 0 ? (uint64_t)(-p) : (uint64_t)p, aq = q < 0 ? (uint64_t)(-q) : (uint64_t)q;
  int64_t r = (int64_t)((ap + aq / 2) / aq);
  if (negative) r = -r;
  // INT32_MIN itself is still returned, but INT32_MIN * 1 / -1 is one above INT32_MAX and gives
  // -1. As -1 is also a regular result, for example of -1 * 1 / 1, it does not prove a failure.
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return (int)r;
}
