// The palette pens and brushes of a value-coloured overlay selected around a
// walk over its points, and put back afterwards: symbols outlined in one frame
// colour (framed) or each in its value's own colour, starting with index 0;
// a labelled walk also writes transparent text on its baseline.
#pragma once

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

class CTqPaletteScope {
 public:
  CTqPaletteScope(CDC* dc, CBrush* brushes, CPen* pens, COLORREF frame, bool framed, bool labelled)
      : m_dc(dc), m_brushes(brushes), m_pens(pens), m_frame(PS_SOLID, 0, frame), m_framed(framed),
        m_labelled(labelled) {
    m_oldPen = dc->SelectObject(framed ? &m_frame : &pens[0]);
    m_oldBrush = dc->SelectObject(&brushes[0]);
    if (labelled) {
      m_oldMode = dc->SetBkMode(TRANSPARENT);
      m_oldAlign = dc->SetTextAlign(TA_BASELINE | TA_LEFT);
    }
  }
  ~CTqPaletteScope() {
    if (m_labelled) {
      m_dc->SetTextAlign(m_oldAlign);
      m_dc->SetBkMode(m_oldMode);
    }
    m_dc->SelectObject(m_oldBrush);
    m_dc->SelectObject(m_oldPen);
  }
  CTqPaletteScope(const CTqPaletteScope&) = delete;
  CTqPaletteScope& operator=(const CTqPaletteScope&) = delete;

  // The brush (and, unframed, the pen) of index, selected only when it changes.
  void Select(int index) {
    if (index == m_current) return;
    if (!m_framed) m_dc->SelectObject(&m_pens[index]);
    m_dc->SelectObject(&m_brushes[index]);
    m_current = index;
  }

 private:
  CDC* m_dc;
  CBrush* m_brushes;
  CPen* m_pens;
  CPen m_frame;
  bool m_framed;
  bool m_labelled;
  CPen* m_oldPen = nullptr;
  CBrush* m_oldBrush = nullptr;
  int m_oldMode = 0;
  UINT m_oldAlign = 0;
  int m_current = 0;
};
