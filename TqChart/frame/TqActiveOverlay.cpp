#include "TqActiveOverlay.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Wnd.h"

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

// ---- Easy interactive overlay ----

CTqEasyInteractiveOverlay::CTqEasyInteractiveOverlay() = default;
CTqEasyInteractiveOverlay::~CTqEasyInteractiveOverlay() = default;

void CTqEasyInteractiveOverlay::Initialize(CView* view, UINT flags, CPoint point) {
  if (!view) return;
  if (m_editing.m_clientDC) {
    Draw(m_editing.m_clientDC);
    m_editing.End();
  }
  m_editing.Begin(view, m_penWidth);
  OnInitialize(flags, point);
  Draw(m_editing.m_clientDC);
}

void CTqEasyInteractiveOverlay::Update(UINT flags, CPoint point) {
  if (!m_editing.m_clientDC) return;
  Draw(m_editing.m_clientDC);
  OnUpdate(flags, point);
  Draw(m_editing.m_clientDC);
}

void CTqEasyInteractiveOverlay::Finalize() {
  if (!m_editing.m_clientDC) return;
  Draw(m_editing.m_clientDC);
  m_editing.End();
  OnFinalize();
}

void CTqEasyInteractiveOverlay::Invalidate(CDC* dc) {
  if (dc)
    CTqEditingState::PaintInverted(*this, dc, m_penWidth);
  else if (m_editing.m_clientDC)
    Draw(m_editing.m_clientDC);
}

int CTqEasyInteractiveOverlay::IsActive() { return m_editing.m_clientDC ? 1 : 0; }

// ---- Interactive overlay ----

CTqInteractiveOverlay::CTqInteractiveOverlay() = default;
CTqInteractiveOverlay::~CTqInteractiveOverlay() = default;

void CTqInteractiveOverlay::Initialize(CView* view) {
  if (!view) return;
  if (m_editing.m_clientDC) {
    Draw(m_editing.m_clientDC);
    m_editing.End();
  }
  m_editing.Begin(view, m_penWidth);
  OnInitialize();
  Draw(m_editing.m_clientDC);
}

template <class Hook>
void CTqInteractiveOverlay::_Edit(Hook hook) {
  if (!m_editing.m_clientDC) return;
  Draw(m_editing.m_clientDC);
  hook();
  Draw(m_editing.m_clientDC);
}

void CTqInteractiveOverlay::Update(UINT flags, CPoint point) {
  _Edit([&] { OnUpdate(flags, point); });
}
void CTqInteractiveOverlay::LeftButtonDown(UINT flags, CPoint point) {
  _Edit([&] { OnLeftButtonDown(flags, point); });
}
void CTqInteractiveOverlay::LeftButtonUp(UINT flags, CPoint point) {
  _Edit([&] { OnLeftButtonUp(flags, point); });
}
void CTqInteractiveOverlay::LeftButtonDblClk(UINT flags, CPoint point) {
  _Edit([&] { OnLeftButtonDblClk(flags, point); });
}
void CTqInteractiveOverlay::RightButtonDown(UINT flags, CPoint point) {
  _Edit([&] { OnRightButtonDown(flags, point); });
}
void CTqInteractiveOverlay::RightButtonUp(UINT flags, CPoint point) {
  _Edit([&] { OnRightButtonUp(flags, point); });
}
void CTqInteractiveOverlay::RightButtonDblClk(UINT flags, CPoint point) {
  _Edit([&] { OnRightButtonDblClk(flags, point); });
}
void CTqInteractiveOverlay::CustomCommand(UINT command) {
  _Edit([&] { OnCustomCommand(command); });
}

void CTqInteractiveOverlay::Finalize() {
  if (!m_editing.m_clientDC) return;
  Draw(m_editing.m_clientDC);
  m_editing.End();
  OnFinalize();
}

void CTqInteractiveOverlay::Invalidate(CDC* dc) {
  if (dc)
    CTqEditingState::PaintInverted(*this, dc, m_penWidth);
  else if (m_editing.m_clientDC)
    Draw(m_editing.m_clientDC);
}

int CTqInteractiveOverlay::IsActive() { return m_editing.m_clientDC ? 1 : 0; }
