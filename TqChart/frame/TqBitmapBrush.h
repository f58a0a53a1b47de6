// CTqBitmapBrush: while it lives, shapes drawn into its DC are stippled: a
// checkerboard pattern brush with the mask-pen raster operation keeps the
// destination where the pattern is white and darkens it to black where the
// pattern is black (every other pixel), without outline. The previous brush,
// pen, background mode and raster operation come back when it is destroyed.
#pragma once

#include "platform/gdi/GdiObjects.h"

class CDC;

class CTqBitmapBrush {
 public:
  // With a null DC nothing is selected, restored or deleted.
  explicit CTqBitmapBrush(CDC* dc);
  virtual ~CTqBitmapBrush();

  // The library's 8 x 8 pattern bitmaps: resource ids 2481 to 2485.
  enum : unsigned { kCheckerboard = 2481, kFirstPattern = 2481, kLastPattern = 2485 };

 private:
  CTqBitmapBrush();
  CTqBitmapBrush(const CTqBitmapBrush&);
  CTqBitmapBrush& operator=(const CTqBitmapBrush&) = delete;

  CBitmap m_pattern;
  CDC* m_dc = nullptr;
  CBrush* m_brush = nullptr;
  CPen* m_pen = nullptr;
  CBrush* m_previousBrush = nullptr;
  CPen* m_previousPen = nullptr;
  int m_previousBkMode = -1;
  int m_previousRop = -1;
};
