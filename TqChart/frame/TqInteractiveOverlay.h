#pragma once

#include "TqChart/frame/TqActiveOverlay.h"

// The same protocol with one entry point per mouse event and for commands,
// each routed to an empty hook.
class CTqInteractiveOverlay : public CTqActiveOverlay {
 public:
  CTqInteractiveOverlay();
  ~CTqInteractiveOverlay() override;
  CTqInteractiveOverlay(const CTqInteractiveOverlay&) = delete;
  CTqInteractiveOverlay& operator=(const CTqInteractiveOverlay&) = delete;

  void Invalidate(CDC* dc) override;
  int IsActive() override;
  virtual void OnInitialize() {}
  virtual void OnUpdate(UINT, CPoint) {}
  virtual void OnLeftButtonDown(UINT, CPoint) {}
  virtual void OnLeftButtonUp(UINT, CPoint) {}
  virtual void OnLeftButtonDblClk(UINT, CPoint) {}
  virtual void OnRightButtonDown(UINT, CPoint) {}
  virtual void OnRightButtonUp(UINT, CPoint) {}
  virtual void OnRightButtonDblClk(UINT, CPoint) {}
  virtual void OnCustomCommand(UINT) {}
  virtual void OnFinalize() {}

  void Initialize(CView* view);
  void Update(UINT flags, CPoint point);
  void LeftButtonDown(UINT flags, CPoint point);
  void LeftButtonUp(UINT flags, CPoint point);
  void LeftButtonDblClk(UINT flags, CPoint point);
  void RightButtonDown(UINT flags, CPoint point);
  void RightButtonUp(UINT flags, CPoint point);
  void RightButtonDblClk(UINT flags, CPoint point);
  void CustomCommand(UINT command);
  void Finalize();

 private:
  // Erase, run the hook, draw again; nothing while not editing.
  template <class Hook>
  void _Edit(Hook hook);

  CTqEditingState m_editing;
};
