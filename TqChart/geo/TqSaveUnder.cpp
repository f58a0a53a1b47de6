/*
 * Saves a box of screen pixels in a memory DC and later blits it back. Create makes the buffer,
 * Copy fills it and records the anchor, and Restore writes it back and clears the anchor. Copy and
 * Restore both compute the corner anew from alignment and offset, so neither setting may change
 * between them.
 */
#include "TqChart/geo/TqSaveUnder.h"

struct CTqSaveUnder::SBuffer {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back before the
  // members are destroyed.
  ~SBuffer() {
    if (old) dc.SelectObject(old);
  }
};

CTqSaveUnder::CTqSaveUnder() = default;
CTqSaveUnder::CTqSaveUnder(const CTqSaveUnder& other) = default;
CTqSaveUnder& CTqSaveUnder::operator=(const CTqSaveUnder& other) = default;
CTqSaveUnder::~CTqSaveUnder() = default;

void CTqSaveUnder::Create(CDC* dc, int width, int height) {
  if (m_buffer || !dc) return;
  m_width = width;
  m_height = height;
  m_anchorX = m_anchorY = -1;  // a new buffer holds nothing yet
  auto buffer = std::make_shared<SBuffer>();
  // Made from dc, because a fresh memory DC is monochrome.
  buffer->bitmap.CreateCompatibleBitmap(dc, width + 1, height + 1);
  buffer->dc.CreateCompatibleDC(dc);
  buffer->old = buffer->dc.SelectObject(&buffer->bitmap);
  m_buffer = std::move(buffer);
}

void CTqSaveUnder::Destroy() { m_buffer.reset(); }

// With anchor (100, 50), offset (8, 4) and size 60 by 20, left above gives the corner (32, 26).
bool CTqSaveUnder::_Corner(int x, int y, int* left, int* top) const {
  switch (m_alignment) {
    case E_ALIGN_RIGHT_BELOW:
      *left = x + m_offsetX;
      *top = y + m_offsetY;
      return true;
    case E_ALIGN_LEFT_BELOW:
      *left = x - m_offsetX - m_width;
      *top = y + m_offsetY;
      return true;
    case E_ALIGN_RIGHT_ABOVE:
      *left = x + m_offsetX;
      *top = y - m_offsetY - m_height;
      return true;
    case E_ALIGN_LEFT_ABOVE:
      *left = x - m_offsetX - m_width;
      *top = y - m_offsetY - m_height;
      return true;
  }
  return false;
}

void CTqSaveUnder::Copy(CDC* dc, int x, int y) {
  if (!m_buffer || !dc) return;
  m_anchorX = x;
  m_anchorY = y;
  int left = 0, top = 0;
  if (_Corner(x, y, &left, &top)) m_buffer->dc.BitBlt(0, 0, m_width + 1, m_height + 1, dc, left, top, SRCCOPY);
}

void CTqSaveUnder::Restore(CDC* dc) {
  if (!m_buffer || !dc || m_anchorX == -1 || m_anchorY == -1) return;
  int left = 0, top = 0;
  if (_Corner(m_anchorX, m_anchorY, &left, &top))
    dc->BitBlt(left, top, m_width + 1, m_height + 1, &m_buffer->dc, 0, 0, SRCCOPY);
  m_anchorX = m_anchorY = -1;
}
