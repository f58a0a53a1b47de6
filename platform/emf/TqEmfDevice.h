// The metafile device: a TqDevice that records every GDI call made on it as
// EMF records. It keeps the DC state like any device (the base class), so
// mapping, clip boxes and text measurement answer as on the reference device,
// whose capabilities it reports.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/emf/EnhMetaFile.h"

class TqEmfDevice : public TqDevice {
 public:
  // reference: null for the screen. frame: 0.01 mm, null for the drawn bounds.
  TqEmfDevice(HDC reference, const RECT* frame, LPCSTR description);
  ~TqEmfDevice() override;

  // Appends EMR_EOF, completes the header and returns the whole metafile.
  // The device records nothing afterwards.
  std::vector<BYTE> Finish();
  bool IsFinished() const { return m_finished; }

  int GetDeviceCaps(int index) const override;

  int SaveDC() override;
  BOOL RestoreDC(int saved) override;
  HGDIOBJ SelectObject(HGDIOBJ object) override;
  int SetMapMode(int mode) override;
  BOOL SetWindowOrgEx(int x, int y, POINT* old) override;
  BOOL SetWindowExtEx(int cx, int cy, SIZE* old) override;
  BOOL SetViewportOrgEx(int x, int y, POINT* old) override;
  BOOL SetViewportExtEx(int cx, int cy, SIZE* old) override;
  BOOL SetWorldTransform(const XFORM* xf) override;
  BOOL ModifyWorldTransform(const XFORM* xf, DWORD mode) override;
  COLORREF SetTextColor(COLORREF color) override;
  COLORREF SetBkColor(COLORREF color) override;
  int SetBkMode(int mode) override;
  UINT SetTextAlign(UINT align) override;
  int SetROP2(int rop) override;
  int SetStretchBltMode(int mode) override;
  int SetPolyFillMode(int mode) override;
  int ExtSelectClipRgn(HRGN region, int mode) override;
  int IntersectClipRect(int left, int top, int right, int bottom) override;
  BOOL MoveToEx(int x, int y, POINT* old) override;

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

 private:
  class Writer;
  struct ObjectSlot {
    std::weak_ptr<TqGdiObject> object;
    DWORD index;
  };

  bool _Recording() const { return !m_finished; }
  // The metafile's object index of a pen, brush or font, recording its
  // creation first when needed; stock objects give their stock index.
  bool _ObjectIndex(HGDIOBJ handle, DWORD& index);
  DWORD _FreeIndex();
  void _ReleaseDeadObjects();
  void _RecordSelect(DWORD index);
  void _RecordPoints(DWORD type16, DWORD type32, const POINT* points, DWORD count);
  void _RecordBox(DWORD type, int left, int top, int right, int bottom);
  void _RecordArc(DWORD type, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
  void _RecordDib(int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                  const BITMAPINFO* info, size_t infoBytes, const void* bits, size_t bitsBytes, UINT usage,
                  DWORD rop);
  // Bounds in device pixels of logical points, widened by the pen.
  RECT _DeviceBox(const POINT* points, size_t count, bool withPen) const;
  void _AddBounds(const RECT& box);
  // The device box of the text cell that ExtTextOut puts at (x, y): the
  // advance width by ascent plus descent, placed by the text alignment and
  // turned by the font's escapement.
  RECT _TextBox(int x, int y, LONG width);

  std::unique_ptr<Writer> m_writer;
  int m_caps[128] = {};  // the reference device's capabilities, read when recording starts
  bool m_hasFrame = false;
  RECT m_frame{};
  bool m_hasBounds = false;
  RECT m_bounds{};
  std::vector<ObjectSlot> m_objects;  // index - 1 -> slot (index 0 is reserved for the metafile)
  // Highest object index any record used; a player sizes its handle table from
  // the header, so deleted objects count as much as those alive at the end.
  DWORD m_highestIndex = 0;
  bool m_finished = false;
};
