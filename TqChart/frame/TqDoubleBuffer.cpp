/*
 * Prepares an off-screen bitmap for one paint pass and copies it to the target in one blit. Both
 * constructors set the rectangle and leave the rest to _SetUp, which they skip for a printer or a
 * null DC. The caller then draws through GetMemDC and ends with SwapBuffer.
 */
#include "TqDoubleBuffer.h"

#include "platform/gdi/Wnd.h"

CTqDoubleBuffer::CTqDoubleBuffer(CWnd* window, CDC* dc, COLORREF background)
    : m_targetDC(dc), m_rect(0, 0, 0, 0), m_printing(dc && dc->IsPrinting() ? 1 : 0) {
  if (m_printing || !dc) return;
  if (window) window->GetClientRect(&m_rect);
  _SetUp(background);
}

CTqDoubleBuffer::CTqDoubleBuffer(CRect& rectangle, CDC* dc, COLORREF background)
    : m_targetDC(dc), m_rect(rectangle), m_printing(dc && dc->IsPrinting() ? 1 : 0) {
  if (m_printing || !dc) return;
  _SetUp(background);
}

void CTqDoubleBuffer::_SetUp(COLORREF background) {
  // On failure the memory DC is never created, which GetMemDC and SwapBuffer recognise by its null
  // handle.
  if (!m_bitmap.CreateCompatibleBitmap(m_targetDC, m_rect.Width(), m_rect.Height())) return;
  m_memDC.CreateCompatibleDC(m_targetDC);
  m_memDC.SetGraphicsMode(GM_ADVANCED);
  m_previousBitmap = m_memDC.SelectObject(&m_bitmap);
  CBrush brush(background);
  const RECT fill{0, 0, m_rect.Width(), m_rect.Height()};
  m_memDC.FillRect(&fill, &brush);
}

CTqDoubleBuffer::~CTqDoubleBuffer() {
  // The DC goes first because the bitmap is still selected into it when SwapBuffer was not called.
  m_memDC.DeleteDC();
  m_bitmap.DeleteObject();
}

CDC* CTqDoubleBuffer::GetMemDC() {
  if (m_printing) return m_targetDC;
  return m_memDC.GetSafeHdc() ? &m_memDC : nullptr;
}

void CTqDoubleBuffer::SwapBuffer() {
  if (m_printing || !m_memDC.GetSafeHdc() || !m_previousBitmap) return;
  m_targetDC->BitBlt(0, 0, m_rect.Width(), m_rect.Height(), &m_memDC, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while selected, so the old one goes back first; the null pointer
  // then turns a second swap into a no-op.
  m_memDC.SelectObject(m_previousBitmap);
  m_previousBitmap = nullptr;
  m_bitmap.DeleteObject();
}
