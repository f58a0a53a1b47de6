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
