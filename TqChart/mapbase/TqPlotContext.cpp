#include "TqChart/mapbase/TqPlotContext.h"

#include <algorithm>
#include <climits>

#include "TqChart/mapbase/TqZOverlay.h"

CTqPlotContext::~CTqPlotContext() = default;

CTqVectorContext::CTqVectorContext(CDC* dc) : m_pDC(dc), m_savedGraphicsMode(GM_COMPATIBLE) {
  if (m_pDC) m_savedGraphicsMode = m_pDC->SetGraphicsMode(GM_ADVANCED);
}

CTqVectorContext::~CTqVectorContext() {
  if (m_pDC) m_pDC->SetGraphicsMode(m_savedGraphicsMode);
}

CTqRasterContext::CTqRasterContext(CDC* dc, CTqZOverlay* overlay, CTqImage::EDrawColorType colourType,
                                   float transparency, const CTqRectangle& area)
    : m_pReplacedBitmap(nullptr),
      m_left(0),
      m_right(0),
      m_top(0),
      m_bottom(0),
      m_savedGraphicsMode(GM_COMPATIBLE),
      m_printerScaling(1) {
  CTqRectangle view;
  overlay->GetView(&view);
  const double x0 = std::max(area.x0, view.x0), y0 = std::max(area.y0, view.y0);
  const double x1 = std::min(area.x1, view.x1), y1 = std::min(area.y1, view.y1);
  // An area outside the view leaves nothing to draw (and pixels at the ends of the int range).
  if (!(x0 <= x1 && y0 <= y1)) return;
  overlay->GetPixels(x0, y0, &m_left, &m_bottom);
  overlay->GetPixels(x1, y1, &m_right, &m_top);
  m_printerScaling = std::max(overlay->GetPrinterScaling(), 1);
  const long long wide = (static_cast<long long>(m_right) - m_left + 1) / m_printerScaling;
  const long long high = (static_cast<long long>(m_bottom) - m_top + 1) / m_printerScaling;
  if (wide <= 0 || high <= 0 || wide > INT_MAX || high > INT_MAX) return;
  const int width = static_cast<int>(wide), height = static_cast<int>(high);
  if (!m_image.CreateNewBitmap(width, height, 24, 1)) return;
  m_image.SetDrawColorType(colourType);
  m_image.SetTransparency(transparency);
  if (!m_memoryDC.CreateCompatibleDC(dc)) return;
  m_pReplacedBitmap = m_memoryDC.SelectObject(static_cast<CBitmap*>(&m_image));
  m_selected = true;
  m_savedGraphicsMode = m_memoryDC.SetGraphicsMode(GM_ADVANCED);
  CBrush white(RGB(255, 255, 255));
  const RECT all{0, 0, width, height};
  m_memoryDC.FillRect(&all, &white);
}

void CTqRasterContext::_Deselect() {
  if (!m_selected) return;
  m_memoryDC.SelectObject(static_cast<CBitmap*>(m_pReplacedBitmap));
  m_memoryDC.SetGraphicsMode(m_savedGraphicsMode);
  m_selected = false;
}

CTqRasterContext::~CTqRasterContext() { _Deselect(); }

void CTqRasterContext::Flush(CDC* target) {
  if (!m_image.GetSafeHandle()) return;
  const bool scaled = m_printerScaling != 1;
  m_image.Draw(target, m_left, m_top, scaled ? m_right - m_left : 0, scaled ? m_bottom - m_top : 0);
  // The bitmap leaves the memory DC before it is deleted.
  _Deselect();
  m_image.DeleteContents();
}
