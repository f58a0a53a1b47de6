// CTqBackingStore: an off-screen picture of a window kept across paints.
// Refresh makes it for the window's client area; the caller draws into
// GetMemDC, and PasteBuffer copies it to the window; a later paint may paste
// the same picture again after GetMemDC. On a printer the printer DC itself
// is handed out.
#pragma once

#include "platform/core/AfxGeometry.h"
#include "platform/gdi/DC.h"

class CWnd;

class CTqBackingStore {
 public:
  CTqBackingStore();
  CTqBackingStore(const CTqBackingStore&) = delete;
  CTqBackingStore& operator=(const CTqBackingStore&) = delete;
  virtual ~CTqBackingStore();

  void Refresh(CWnd* window, CDC* dc);
  CDC* GetMemDC();
  void ReleaseMemDC();
  void PasteBuffer();

  CRect GetClientRect() const { return m_rect; }
  COLORREF GetBackgroundColor() const { return m_background; }
  // Used by the next Refresh.
  void SetBackgroundColor(COLORREF colour) { m_background = colour; }

 private:
  void _Free();

  CDC m_memDC;
  CDC* m_targetDC = nullptr;
  CBitmap m_bitmap;
  CBitmap* m_previousBitmap = nullptr;  // null while the bitmap is not selected
  COLORREF m_background = 0xFFFFFF;
  CBrush m_brush;
  CRect m_rect{0, 0, 0, 0};
  int m_printing = 0;
  int m_allocated = 0;
};
