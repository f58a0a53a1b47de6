#pragma once

#include "TqChart/frame/TqActiveOverlay.h"

// Start, follow the mouse, finish: three hooks for the derived figure.
class CTqEasyInteractiveOverlay : public CTqActiveOverlay {
 public:
  CTqEasyInteractiveOverlay();
  ~CTqEasyInteractiveOverlay() override;
  // A copy takes the overlay's settings, never its run: the client DC and the
  // pen stay with their owner and the copy starts idle. Assigning to an overlay
  // in a run first erases its figure and ends the run (without OnFinalize).
  CTqEasyInteractiveOverlay(const CTqEasyInteractiveOverlay& other);
  CTqEasyInteractiveOverlay& operator=(const CTqEasyInteractiveOverlay& other);

  void Invalidate(CDC* dc) override;
  int IsActive() override;
  virtual void OnInitialize(UINT flags, CPoint point) = 0;
  virtual void OnUpdate(UINT flags, CPoint point) = 0;
  // Called after the figure is erased and the DC released.
  virtual void OnFinalize() = 0;

  // Starts editing on the view (nothing for a null view). Called while
  // editing, the figure is erased and editing starts afresh.
  void Initialize(CView* view, UINT flags, CPoint point);
  void Update(UINT flags, CPoint point);
  void Finalize();

 private:
  CTqEditingState m_editing;
};
