// Devices that draw with Cairo: image devices (memory DCs on bitmaps and DIB
// sections, window DCs, the screen) and the PDF printer.
//
// Every operation maps its logical coordinates to GDI device coordinates with
// the shared mapping of TqDevice, and Cairo draws in those coordinates through
// one fixed surface matrix (a y flip for bottom-up DIBs drawn in place, the
// dots-to-points scale of PDF pages). Image devices draw without antialiasing
// except text, as GDI does, so pixels can be probed exactly; lines and
// outlines of odd width sit on pixel centres.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/TqFileReplacement.h"
#include "platform/gdi/TqDevice.h"
#include "platform/gdi/TqDibCodec.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

class TqCairoDevice : public TqDevice {
 public:
  ~TqCairoDevice() override;

  BOOL LineTo(int x, int y) override;
  BOOL Polyline(const POINT* points, int count) override;
  BOOL PolyPolyline(const POINT* points, const DWORD* counts, DWORD polylines) override;
  BOOL Polygon(const POINT* points, int count) override;
  BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons) override;
  BOOL Rectangle(int left, int top, int right, int bottom) override;
  BOOL FillRect(const RECT* rect, HBRUSH brush) override;
  BOOL Ellipse(int left, int top, int right, int bottom) override;
  BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;
  BOOL Chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;
  BOOL Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;
  BOOL PolyBezier(const POINT* points, DWORD count) override;
  BOOL ExtTextOutA(int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                   const INT* dx) override;
  BOOL BitBlt(int x, int y, int cx, int cy, TqDevice* source, int xSrc, int ySrc, DWORD rop) override;
  BOOL StretchBlt(int x, int y, int cx, int cy, TqDevice* source, int xSrc, int ySrc, int cxSrc, int cySrc,
                  DWORD rop) override;
  int StretchDIBits(int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc, const void* bits,
                    const BITMAPINFO* info, UINT usage, DWORD rop) override;
  COLORREF SetPixel(int x, int y, COLORREF color) override;

  // For blits from this device: surfaces holding device rectangle r
  // (brought up to date; each a reference the caller releases), each with
  // the map from GDI device to surface coordinates and the device area it
  // serves (one surface serves every point; of several, those on the
  // device's edges serve the points beyond it too). Empty for devices whose
  // pixels cannot be read (PDF).
  struct SourceTile {
    cairo_surface_t* surface;
    TqAffine deviceToSurface;
    double x0, y0, x1, y1;
  };
  virtual std::vector<SourceTile> SourceSurfaces(const RECT& r);
  // Draws a premultiplied ARGB image placed by imageToDevice (image pixels ->
  // device pixels) over the device, with bilinear filtering, inside the clip.
  BOOL DrawImageSurface(cairo_surface_t* image, const TqAffine& imageToDevice);
  // A drawing that could not reach the device (TqDrawFailure.h).
  void SetDrawFailure(const std::string& reason) {
    if (m_drawFailure.empty()) m_drawFailure = reason;
  }
  const std::string& GetDrawFailure() const { return m_drawFailure; }

 protected:
  explicit TqCairoDevice(EKind kind);
  std::string m_drawFailure;

  virtual cairo_surface_t* _Surface() = 0;
  virtual TqAffine _SurfaceMatrix() const = 0;
  virtual bool _Antialias() const = 0;
  // Around every drawing call, with the device rectangle it may touch.
  virtual void _BeforeDraw(const RECT&) {}
  virtual void _AfterDraw(const RECT&) {}
  // A device larger than a Cairo surface draws on several, its tiles: how
  // many, and _SelectTile(i) makes tile i the one _Surface and _SurfaceMatrix
  // give, returning its device rectangle.
  virtual int _TileCount() { return 1; }
  virtual RECT _SelectTile(int) { return DeviceBounds(); }
  // A single source surface serving every point.
  static SourceTile _Whole(cairo_surface_t* s, const TqAffine& deviceToSurface);

 private:
  struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    // Whole pixels beyond the rounded bounds the body may still touch.
    int margin = 2;
    void Add(double x, double y);
    bool Empty() const { return x1 < x0; }
  };
  // ring > 0: the body touches only pixels within ring of the bounds' edges
  // (an outline), so only those bands are read and written back. A stroke
  // body (kStroke) sets every stroke parameter itself (_SetPen), so it runs
  // without a save level of its own.
  enum EBody { kAny, kStroke };
  template <class F>
  BOOL _Draw(Box bounds, F&& body, double ring = 0, EBody kind = kAny);
  cairo_t* _Context();
  // Brings the state every body starts from up to date on m_cr: the surface
  // matrix, the antialiasing mode and the DC's clip.
  void _SyncBase(cairo_t* cr);
  // Drops the parameters stroke bodies left on m_cr.
  void _LeaveStrokeLevel(cairo_t* cr);
  void _ApplyClip(cairo_t* cr);
  bool _SetPen(cairo_t* cr, double& width);
  // _SetPen for stroke bodies: nothing to set when the last one on the open
  // stroke level set the same solid pen, mix mode and width.
  bool _SetStrokePen(cairo_t* cr, double& width);
  void _Stroke(cairo_t* cr);
  bool _SetBrush(cairo_t* cr, const TqBrushObject* brush, bool useRop);
  void _SetColor(cairo_t* cr, COLORREF color, bool useRop);
  double _PenDeviceWidth() const;
  // Whether the pen, `width` device pixels wide, strokes each segment of a
  // polyline on its own with flat ends: solid, cosmetic, one pixel wide.
  bool _ThinSolidPen(double width) const;
  // The device box of the points mapped by m.
  static Box _PointsBox(const POINT* points, int count, const TqAffine& m);
  // Grows the box by half the pen's width and a pixel, or by `grow`.
  void _Inflate(Box& b) const;
  static void _Inflate(Box& b, double grow);
  void _EllipseBox(int l, int t, int r, int b, double& cx, double& cy, double& rx, double& ry) const;
  BOOL _ArcShape(int kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
  // src: srcCount surfaces of the source (none for raster operations that read none).
  BOOL _Blit(int x, int y, int cx, int cy, const SourceTile* src, int srcCount, double xs, double ys,
             double cxs, double cys, DWORD rop, bool stretch);
  // For a blit of DIB rows whose source rectangle (xs, ys, cxs, cys; image
  // pixels from the top-left) holds far more pixels than the destination
  // covers: one sample per destination device pixel (dw x dh), the source
  // pixel nearest-neighbour sampling shows there, to be blitted 1:1 in the
  // source's place; a large picture drawn small is read only where it shows.
  // Null, with dw and dh left as they were, when the whole source is blitted
  // instead: small ratios, turning transforms, smoothing stretch modes.
  cairo_surface_t* _SampledSource(int x, int y, int cx, int cy, const TqDibRows& dib, double xs, double ys,
                                  double cxs, double cys, int& dw, int& dh);
  // _Blit under a world transform that turns or shears: the destination
  // rectangle becomes a parallelogram, sampled nearest-neighbour.
  BOOL _BlitTurned(const TqAffine& m, int x, int y, int cx, int cy, const SourceTile* src, int srcCount,
                   double xs, double ys, double cxs, double cys, DWORD rop);
  // Fills the current path from the source: toSrc maps user space to source
  // device coordinates, which span srcBox (x0, y0, x1, y1). Of several
  // surfaces each fills the part of the path its area maps to (path() draws
  // the path again for each).
  template <class P>
  void _FillFromSource(cairo_t* cr, P&& path, const SourceTile* src, int srcCount, const TqAffine& toSrc,
                       const double* srcBox, bool smooth, DWORD rop);
  // Fills the current path for a raster operation that reads no source
  // (black, white, inverting, pattern); false for one that does.
  bool _FillWithoutSource(cairo_t* cr, DWORD rop);
  // The blit source as the fill: src seen through `toSurface` (user space to
  // source surface), sampled smoothly or nearest-neighbour, with the operator
  // of the raster operation.
  static void _SetBlitSource(cairo_t* cr, cairo_surface_t* src, const TqAffine& toSurface, bool smooth,
                             DWORD rop);

  cairo_t* m_cr = nullptr;
  cairo_surface_t* m_crSurface = nullptr;
  // The base state applied to m_cr, outside any save level. The clip's
  // regions are held, so a region at the same address is the same region.
  bool m_baseValid = false;
  TqAffine m_baseMatrix;
  bool m_baseAntialias = false;
  std::vector<std::shared_ptr<const TqRegionObject>> m_baseClip;
  // Stroke bodies draw inside one save level kept open across calls; any
  // other body, or a change of the base state, closes it first.
  bool m_strokeLevel = false;
  // _SetPen gave the context a dash pattern (until _Stroke drops it).
  bool m_penDashed = false;
  // The undashed pen the last stroke body set on the open stroke level.
  struct StrokePen {
    std::shared_ptr<TqPenObject> pen;
    int rop2 = 0;
    double width = 0;
  };
  std::optional<StrokePen> m_strokePen;
};

// An image device: draws into m_state.bitmap. Memory DCs select bitmaps;
// window and screen DCs draw on their window's surface.
class TqImageDevice : public TqCairoDevice {
 public:
  TqImageDevice(std::shared_ptr<TqBitmapObject> target, bool memoryDC, int dpi = 96);
  int GetDeviceCaps(int index) const override;
  COLORREF GetPixel(int x, int y) override;
  std::vector<SourceTile> SourceSurfaces(const RECT& r) override;
  bool IsMemoryDC() const { return m_memoryDC; }

 protected:
  bool AcceptsBitmaps() const override { return m_memoryDC; }
  cairo_surface_t* _Surface() override;
  TqAffine _SurfaceMatrix() const override;
  bool _Antialias() const override { return false; }
  void _BeforeDraw(const RECT& r) override;
  void _AfterDraw(const RECT& r) override;
  int _TileCount() override { return m_state.bitmap ? m_state.bitmap->TileCount() : 1; }
  RECT _SelectTile(int i) override;

 private:
  // The selected tile of the bitmap; the first when the bitmap has changed to one with fewer.
  int _Tile() const { return m_state.bitmap && m_tile < m_state.bitmap->TileCount() ? m_tile : 0; }
  // GDI device -> surface coordinates for a surface on the bitmap's rectangle t.
  TqAffine _RectMatrix(const RECT& t) const;
  bool m_memoryDC;
  int m_dpi;
  int m_tile = 0;
};

// A printer writing PDF pages. Device units are dots of the chosen resolution.
class TqPdfDevice : public TqCairoDevice {
 public:
  TqPdfDevice(const std::string& path, double pageWidthMm, double pageHeightMm, int dpi);
  ~TqPdfDevice() override;
  int GetDeviceCaps(int index) const override;
  int StartDoc(const DOCINFOA* info) override;
  int StartPage() override;
  int EndPage() override;
  int EndDoc() override;
  int AbortDoc() override;
  bool Failed() const;

 protected:
  cairo_surface_t* _Surface() override { return m_surface; }
  TqAffine _SurfaceMatrix() const override;
  bool _Antialias() const override { return true; }

 private:
  void _Open(const std::string& path);
  bool _Close(bool keep = true);
  CTqFileReplacement m_save;  // the target is replaced when the document is finished
  cairo_surface_t* m_surface = nullptr;
  double m_widthMm, m_heightMm;
  int m_dpi;
  bool m_pageDirty = false;
};
