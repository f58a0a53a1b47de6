/*
 * Manages the pens and device contexts for inverted figures: Begin opens a client DC that lasts
 * for the whole edit, End must close it, and PaintInverted borrows a caller's DC for a single
 * drawing.
 */
#include "TqActiveOverlay.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Wnd.h"

// The qualified call is needed because this class's own SetDisplay ignores its argument; only the
// base version can switch the display off.
CTqActiveOverlay::CTqActiveOverlay() { CTqOverlay::SetDisplay(0); }

CTqActiveOverlay::~CTqActiveOverlay() = default;

int CTqActiveOverlay::SetDisplay(int) { return 0; }

// ---- Editing state ----

CTqEditingState::~CTqEditingState() {
  // The figure is left as it is; only what the state owns goes.
  delete m_pen;
  delete m_clientDC;
}

void CTqEditingState::Begin(CView* view, int penWidth) {
  m_clientDC = new CClientDC(view);
  view->OnPrepareDC(m_clientDC, nullptr);
  m_clientDC->SetROP2(R2_NOT);
  m_pen = new CPen();
  m_pen->CreatePen(PS_SOLID, penWidth, RGB(0, 0, 0));
  m_previousPen = m_clientDC->SelectObject(m_pen);
}

void CTqEditingState::End() {
  m_clientDC->SelectObject(m_previousPen);
  delete m_pen;
  m_pen = nullptr;
  m_previousPen = nullptr;
  delete m_clientDC;
  m_clientDC = nullptr;
}

void CTqEditingState::PaintInverted(CTqOverlay& overlay, CDC* dc, int penWidth) {
  CPen pen;
  pen.CreatePen(PS_SOLID, penWidth, RGB(0, 0, 0));
  const int previousRop = dc->SetROP2(R2_NOT);
  CPen* previousPen = dc->SelectObject(&pen);
  overlay.Draw(dc);
  dc->SelectObject(previousPen);
  dc->SetROP2(previousRop);
}
