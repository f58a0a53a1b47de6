// CTqDoubleBuffer: a memory DC of one paint pass. The caller draws into
// GetMemDC and SwapBuffer copies the picture to the target DC at once. On a
// printer there is no buffer: GetMemDC hands out the printer DC itself.
#pragma once

#include "platform/core/AfxGeometry.h"
#include "platform/gdi/DC.h"

class CWnd;

class CTqDoubleBuffer {
 public:
  // The buffer covers the window's client rectangle, or the given rectangle,
  // filled with the background colour.
  CTqDoubleBuffer(CWnd* window, CDC* dc, COLORREF background);
  CTqDoubleBuffer(CRect& rectangle, CDC* dc, COLORREF background);
  CTqDoubleBuffer(const CTqDoubleBuffer&) = delete;
  CTqDoubleBuffer& operator=(const CTqDoubleBuffer&) = delete;
  virtual ~CTqDoubleBuffer();

  // The target when printing, the memory DC when set up, null when the bitmap could not be made.
  CDC* GetMemDC();
  CRect GetClientRect() const { return m_rect; }
  // Copies the buffer to the target at (0, 0); the buffer cannot be used again.
  void SwapBuffer();

 private:
  void _SetUp(COLORREF background);

  CDC m_memDC;
  CDC* m_targetDC;
  CBitmap m_bitmap;
  CBitmap* m_previousBitmap = nullptr;
  CRect m_rect;
  int m_printing;
};
