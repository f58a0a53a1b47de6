/*
 * Runs an interactive figure by drawing it inverted on the view's client DC, so that a second Draw
 * in the same state erases the first. Initialize starts a run, Update moves the figure and
 * Finalize removes it, each calling its hook. The client DC in m_editing marks a run in progress;
 * Update and Finalize do nothing without it.
 */
#include "TqChart/frame/TqEasyInteractiveOverlay.h"

#include "platform/gdi/DC.h"

CTqEasyInteractiveOverlay::CTqEasyInteractiveOverlay() = default;
CTqEasyInteractiveOverlay::~CTqEasyInteractiveOverlay() = default;

CTqEasyInteractiveOverlay::CTqEasyInteractiveOverlay(const CTqEasyInteractiveOverlay& other)
    : CTqActiveOverlay(other) {}

CTqEasyInteractiveOverlay& CTqEasyInteractiveOverlay::operator=(const CTqEasyInteractiveOverlay& other) {
  if (this != &other) {
    // The figure on the screen is this overlay's state before the copy.
    if (m_editing.m_clientDC) {
      Draw(m_editing.m_clientDC);
      m_editing.End();
    }
    // Copies the base part alone; m_editing stays out of it.
    CTqActiveOverlay::operator=(other);
  }
  return *this;
}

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
  // Erase before OnUpdate changes the state, or the old outline would stay on the screen.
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
  // With a DC the figure is painted into that one; without, it is toggled on the client DC of the
  // run.
  if (dc)
    CTqEditingState::PaintInverted(*this, dc, m_penWidth);
  else if (m_editing.m_clientDC)
    Draw(m_editing.m_clientDC);
}

int CTqEasyInteractiveOverlay::IsActive() { return m_editing.m_clientDC ? 1 : 0; }
