// Overlays that the user edits with the mouse on top of a finished chart: a
// rubber band, a polygon being digitised, a tape measure.
//
// They paint by inverting the pixels under their figure (R2_NOT), so painting
// the figure twice restores the picture and the chart never has to be redrawn
// while the figure moves. The chart's overlay pass never draws them (their
// display switch stays off); after each full redraw CTqChart repaints the
// active ones through Invalidate.
#pragma once

#include "TqOverlay.h"

class CView;

class CTqActiveOverlay : public CTqOverlay {
 public:
  CTqActiveOverlay();
  CTqActiveOverlay(const CTqActiveOverlay& other) = default;
  CTqActiveOverlay& operator=(const CTqActiveOverlay& other) = default;
  ~CTqActiveOverlay() override;

  // The display switch stays off: does nothing and returns 0.
  int SetDisplay(int display) override;
  // Paints the figure inverted on dc (or on the editing DC when dc is null).
  virtual void Invalidate(CDC* dc) = 0;
  virtual int IsActive() = 0;

  int GetPenWidth() const { return m_penWidth; }
  void SetPenWidth(int width) { m_penWidth = width; }

 protected:
  int m_penWidth = 0;  // 0: a one-pixel pen whatever the mapping
};

// The editing state shared by both interactive overlays: the client DC of the
// view (non-null exactly while editing), the inverting pen and the pen it
// replaced. Owns the DC and the pen, so it cannot be copied.
class CTqEditingState {
 public:
  CTqEditingState() = default;
  ~CTqEditingState();
  CTqEditingState(const CTqEditingState&) = delete;
  CTqEditingState& operator=(const CTqEditingState&) = delete;

  // Opens a client DC on the view, prepared by it, with R2_NOT and a solid black pen.
  void Begin(CView* view, int penWidth);
  // Puts the old pen back and releases the DC and the pen.
  void End();
  // Paints `overlay` inverted on dc with its own pen, leaving dc as it was.
  static void PaintInverted(CTqOverlay& overlay, CDC* dc, int penWidth);

  CDC* m_clientDC = nullptr;
  CPen* m_pen = nullptr;
  CPen* m_previousPen = nullptr;
};

// Start, follow the mouse, finish: three hooks for the derived figure.
class CTqEasyInteractiveOverlay : public CTqActiveOverlay {
 public:
  CTqEasyInteractiveOverlay();
  ~CTqEasyInteractiveOverlay() override;
  CTqEasyInteractiveOverlay(const CTqEasyInteractiveOverlay&) = delete;
  CTqEasyInteractiveOverlay& operator=(const CTqEasyInteractiveOverlay&) = delete;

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
