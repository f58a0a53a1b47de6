/*
 * Runs an interactive drawing session on a view, keeping the overlay's picture in step with mouse
 * and command input. Initialize opens the session in m_editing, the event methods pass through
 * _Edit to the matching hook, and Finalize closes it. Drawing the same state a second time removes
 * it from the screen, so a hook's state changes must fall between the two Draw calls. A null
 * m_clientDC means no session, and events are then dropped.
 */
#include "TqChart/frame/TqInteractiveOverlay.h"

#include "platform/gdi/DC.h"

CTqInteractiveOverlay::CTqInteractiveOverlay() = default;
CTqInteractiveOverlay::~CTqInteractiveOverlay() = default;

void CTqInteractiveOverlay::Initialize(CView* view) {
  if (!view) return;
  // A session still open is wiped from its old view and ended first, because Begin replaces the DC
  // needed to erase it.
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
  // This must see the state last drawn, or it would leave remains on screen.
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
  // Erasing has to come before End, while the client DC is still there.
  Draw(m_editing.m_clientDC);
  m_editing.End();
  OnFinalize();
}

void CTqInteractiveOverlay::Invalidate(CDC* dc) {
  // A given DC gets a full inverted painting; without one, the picture is toggled on the session's
  // own DC.
  if (dc)
    CTqEditingState::PaintInverted(*this, dc, m_penWidth);
  else if (m_editing.m_clientDC)
    Draw(m_editing.m_clientDC);
}

int CTqInteractiveOverlay::IsActive() { return m_editing.m_clientDC ? 1 : 0; }
