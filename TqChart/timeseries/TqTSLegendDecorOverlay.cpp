/*
 * Draws a vertical list of the visible items, each row holding a name, an optional unit, and line
 * and point samples. It works on its own copies of the item definitions, and DrawVertical measures
 * the visible ones before drawing so that the columns line up. It reports zero width and height,
 * and the horizontal form draws nothing.
 */
#include "TqChart/timeseries/TqTSLegendDecorOverlay.h"

#include <algorithm>

#include "TqChart/timeseries/TqTSLegendDrawing.h"

CTqTSLegendDecorOverlay::CTqTSLegendDecorOverlay() : CTqAttachedOverlay(CString(), E_RECT_LEFT_OF) {}

CTqTSLegendDecorOverlay::CTqTSLegendDecorOverlay(const CString& title, ERectanglePosition side)
    : CTqAttachedOverlay(title, side) {}

CTqTSLegendDecorOverlay::~CTqTSLegendDecorOverlay() { RemoveAllItems(); }

CString CTqTSLegendDecorOverlay::GetOverlayType() { return "Time Series Legend Decoration Overlay"; }
int CTqTSLegendDecorOverlay::GetOverlayWidth(CDC*) { return 0; }
int CTqTSLegendDecorOverlay::GetOverlayHeight(CDC*) { return 0; }
void CTqTSLegendDecorOverlay::Resize() {}
void CTqTSLegendDecorOverlay::DrawHorizontal(CDC*) {}

void CTqTSLegendDecorOverlay::AddItems(const CTqTSItemDef* items, int count) {
  for (int i = 0; items && i < count; ++i) {
    auto* copy = new CTqTSItemDef();
    *copy = items[i];
    m_items.AddTail(copy);
  }
  Resize();
}

// The list holds untyped pointers to copies it owns, so each must be cast back before delete for
// its destructor to run.
void CTqTSLegendDecorOverlay::RemoveAllItems() {
  while (!m_items.IsEmpty()) delete static_cast<CTqTSItemDef*>(m_items.RemoveHead());
}

int CTqTSLegendDecorOverlay::IsItemVisible(const CTqTSItemDef* item) const {
  return (item && (item->m_linePresentation.GetDisplayOn() || item->m_pointPresentation.GetDisplayOn())) ? 1
                                                                                                         : 0;
}

void CTqTSLegendDecorOverlay::Draw(CDC* dc) {
  if (!dc) return;
  if (m_vertical)
    DrawVertical(dc);
  else
    DrawHorizontal(dc);
}

void CTqTSLegendDecorOverlay::DrawVertical(CDC* dc) {
  if (!dc) return;
  tqts::CLegendFrame frame(this, dc);
  int names = 0, units = 0;
  for (POSITION p = m_items.GetHeadPosition(); p;) {
    auto* item = static_cast<CTqTSItemDef*>(m_items.GetNext(p));
    if (!IsItemVisible(item)) continue;
    names = std::max(names, tqts::TextWidth(this, dc, item->m_itemName));
    if (m_drawUnit) units = std::max(units, tqts::TextWidth(this, dc, tqts::UnitText(*item, true)));
  }
  // With names 40 and 60 wide, units up to 20 and frame.m at 5, names start at 0, units at 60 and
  // samples at 85. Hidden items are skipped without advancing y, so they leave no gap.
  int y = 0;
  for (POSITION p = m_items.GetHeadPosition(); p;) {
    auto* item = static_cast<CTqTSItemDef*>(m_items.GetNext(p));
    if (!IsItemVisible(item)) continue;
    DrawTextA(dc, 0, y, item->m_itemName);
    if (m_drawUnit) DrawTextA(dc, names, y, tqts::UnitText(*item, true));
    tqts::DrawLineSample(this, dc, *item, names + units + frame.m, y, frame);
    tqts::DrawPointSample(this, dc, *item, names + units + frame.m, y, frame);
    y += frame.h;
  }
}
