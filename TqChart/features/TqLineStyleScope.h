// Selects an overlay's line style and the advanced graphics mode for the
// lifetime of the scope, and puts both back afterwards.
#pragma once

#include "TqChart/frame/TqOverlay.h"

class CTqLineStyleScope {
 public:
  CTqLineStyleScope(CTqOverlay& overlay, CDC* dc, CTqSegmentPresentation* style)
      : m_overlay(overlay), m_dc(dc), m_style(overlay.SelectLineStyle(dc, style)) {
    m_mode = dc->SetGraphicsMode(GM_ADVANCED);
  }
  ~CTqLineStyleScope() {
    m_dc->SetGraphicsMode(m_mode);
    m_overlay.RestoreLineStyle(m_dc, m_style);
  }
  CTqLineStyleScope(const CTqLineStyleScope&) = delete;
  CTqLineStyleScope& operator=(const CTqLineStyleScope&) = delete;

 private:
  CTqOverlay& m_overlay;
  CDC* m_dc;
  CTqOverlay::SLineStyle* m_style;
  int m_mode = 0;
};
