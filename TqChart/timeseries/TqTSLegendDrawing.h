// What the three time-series legends draw alike: the frame of a list drawing
// (black pen, left-top text, transparent background, the chart font at 0.9)
// with its measures, the unit texts and the line and point samples of an item.
// Coordinates are pixels relative to the legend's own corner.
#pragma once

#include "TqChart/foundation/TqTSItemDef.h"
#include "TqChart/frame/TqAttachedOverlay.h"
#include "platform/gdi/DC.h"

namespace tqts {

// Selects the frame for one list drawing and restores it when it goes. m is
// the width of "M", h its height, g = 4 m the width of a sample.
class CLegendFrame {
 public:
  CLegendFrame(CTqAttachedOverlay* overlay, CDC* dc);
  ~CLegendFrame();
  CLegendFrame(const CLegendFrame&) = delete;
  CLegendFrame& operator=(const CLegendFrame&) = delete;

  int m = 0;
  int h = 0;
  int g = 0;

 private:
  CTqAttachedOverlay* m_overlay;
  CDC* m_dc;
  CPen m_pen;
  CPen* m_oldPen = nullptr;
  UINT m_oldAlign = 0;
  int m_oldBkMode = 0;
  CTqOverlay::SFontSize* m_fontSize = nullptr;
};

// The unit abbreviation of the item as " [%s]" (withSpace) or "[%s]".
CString UnitText(const CTqTSItemDef& item, bool withSpace);
// Width of a text in the chart font (selected for the measure).
int TextWidth(CTqAttachedOverlay* overlay, CDC* dc, const CString& text);
// The line (or filled-area) sample from x to x + g in the row whose top is y.
void DrawLineSample(CTqAttachedOverlay* overlay, CDC* dc, CTqTSItemDef& item, int x, int y,
                    const CLegendFrame& f);
// Two point symbols at a quarter and three quarters of the sample.
void DrawPointSample(CTqAttachedOverlay* overlay, CDC* dc, CTqTSItemDef& item, int x, int y,
                     const CLegendFrame& f);
// For a direction item: one arrow (angle 0, 5 mm) at a quarter of the sample.
void DrawArrowSample(CTqAttachedOverlay* overlay, CDC* dc, CTqTSItemDef& item, int x, int y,
                     const CLegendFrame& f);

}  // namespace tqts
