// CTqSaveUnder: a copy of the screen pixels under a small floating box, so
// that the box can be erased by copying the saved pixels back instead of
// repainting the chart. The box lies on one side of an anchor point, at an
// offset, and is width + 1 by height + 1 pixels.
#pragma once

#include <memory>

#include "platform/gdi/DC.h"

class CTqSaveUnder {
 public:
  enum EAlignType : int {
    E_ALIGN_RIGHT_BELOW = 0,
    E_ALIGN_LEFT_BELOW = 1,
    E_ALIGN_RIGHT_ABOVE = 2,
    E_ALIGN_LEFT_ABOVE = 3
  };

  CTqSaveUnder();
  // Copies share the off-screen buffer; it is freed when the last of them lets go.
  CTqSaveUnder(const CTqSaveUnder& other);
  CTqSaveUnder& operator=(const CTqSaveUnder& other);
  virtual ~CTqSaveUnder();

  // Creates the buffer when there is none; an existing buffer keeps its size.
  void Create(CDC* dc, int width, int height);
  void Create(CDC* dc, const CSize& size) { Create(dc, size.cx, size.cy); }
  void Destroy();
  // Saves the box at the anchor (x, y).
  void Copy(CDC* dc, int x, int y);
  void Copy(CDC* dc, const CPoint& point) { Copy(dc, point.x, point.y); }
  // Puts the saved pixels back once; nothing when nothing is saved.
  void Restore(CDC* dc);
  void SetAlignment(EAlignType alignment) { m_alignment = alignment; }
  EAlignType GetAlignment() const { return m_alignment; }
  void SetOffset(int x, int y) {
    m_offsetX = x;
    m_offsetY = y;
  }
  void GetOffset(int& x, int& y) const {
    x = m_offsetX;
    y = m_offsetY;
  }

 protected:
  // The top-left corner of the box for the anchor; false for an unknown alignment.
  bool _Corner(int x, int y, int* left, int* top) const;

  struct SBuffer;
  std::shared_ptr<SBuffer> m_buffer;  // the memory DC and its bitmap
  int m_width = 0, m_height = 0;
  // (-1, -1): nothing saved, also before the first Copy.
  int m_anchorX = -1, m_anchorY = -1;
  int m_offsetX = 0, m_offsetY = 0;
  EAlignType m_alignment = E_ALIGN_RIGHT_BELOW;
};
