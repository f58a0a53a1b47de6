/*
 * Keeps a window-sized bitmap selected into a memory DC while it is drawn on and takes it out
 * after a paste without freeing it, so the picture lasts until the next Refresh. Refresh must come
 * first, since it records the target DC and clears the bitmap to the background; when printing, no
 * bitmap is made and pasting does nothing.
 */
#include "TqBackingStore.h"

#include "platform/gdi/Wnd.h"

CTqBackingStore::CTqBackingStore() = default;

CTqBackingStore::~CTqBackingStore() {
  if (m_previousBitmap) m_memDC.SelectObject(m_previousBitmap);
  m_previousBitmap = nullptr;
  if (m_allocated) _Free();
}

void CTqBackingStore::_Free() {
  // GDI does not delete a bitmap that is still selected into a DC, so the previous one goes back
  // first.
  if (m_previousBitmap) m_memDC.SelectObject(m_previousBitmap);
  m_previousBitmap = nullptr;
  m_memDC.DeleteDC();
  m_bitmap.DeleteObject();
  m_brush.DeleteObject();
  m_allocated = 0;
}

void CTqBackingStore::Refresh(CWnd* window, CDC* dc) {
  if (m_allocated) _Free();
  m_targetDC = dc;
  if (!window || !dc) return;
  m_printing = dc->IsPrinting() ? 1 : 0;
  if (m_printing) return;
  window->GetClientRect(&m_rect);
  if (!m_bitmap.CreateCompatibleBitmap(dc, m_rect.Width(), m_rect.Height())) return;
  m_memDC.CreateCompatibleDC(dc);
  m_memDC.SetGraphicsMode(GM_ADVANCED);
  m_previousBitmap = m_memDC.SelectObject(&m_bitmap);
  m_brush.CreateSolidBrush(m_background);
  m_memDC.FillRect(&m_rect, &m_brush);
  m_allocated = 1;
}

CDC* CTqBackingStore::GetMemDC() {
  if (m_printing) return m_targetDC;
  if (!m_allocated) return nullptr;
  if (!m_previousBitmap) m_previousBitmap = m_memDC.SelectObject(&m_bitmap);
  return &m_memDC;
}

void CTqBackingStore::ReleaseMemDC() {
  if (m_previousBitmap) m_memDC.SelectObject(m_previousBitmap);
  m_previousBitmap = nullptr;
}

void CTqBackingStore::PasteBuffer() {
  if (!m_previousBitmap || m_printing || !m_targetDC) return;
  m_targetDC->BitBlt(0, 0, m_rect.Width(), m_rect.Height(), &m_memDC, 0, 0, SRCCOPY);
  ReleaseMemDC();
}
