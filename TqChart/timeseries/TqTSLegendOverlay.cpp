/*
 * Keeps a list of owned item copies and draws the visible ones as legend entries, in a column or
 * in a row. Draw picks the layout; both layouts and the two size methods go through IsItemVisible
 * and the same text measures, so that the attached rectangle fits what is drawn. Resize computes
 * that rectangle and runs when items are added. After a change through a setter or RemoveAllItems
 * the caller has to call Resize to bring the size up to date.
 */
#include "TqChart/timeseries/TqTSLegendOverlay.h"

#include <algorithm>

#include "TqChart/timeseries/TqTSLegendDrawing.h"

using tqts::CLegendFrame;

CTqTSLegendOverlay::CTqTSLegendOverlay() = default;

CTqTSLegendOverlay::CTqTSLegendOverlay(const CTqTSLegendOverlay& other)
    : CTqAttachedOverlay(other),
      m_columnWise(other.m_columnWise),
      m_axisFilter(other.m_axisFilter),
      m_drawUnit(other.m_drawUnit) {
  // The items are duplicated, not the pointers: both legends delete their own list, so a shared
  // item would be freed twice.
  _copyItems(other);
}

CTqTSLegendOverlay& CTqTSLegendOverlay::operator=(const CTqTSLegendOverlay& other) {
  // Without this check RemoveAllItems would empty the very list that is copied next.
  if (this == &other) return *this;
  CTqAttachedOverlay::operator=(other);
  m_columnWise = other.m_columnWise;
  m_axisFilter = other.m_axisFilter;
  m_drawUnit = other.m_drawUnit;
  RemoveAllItems();
  _copyItems(other);
  return *this;
}

CTqTSLegendOverlay::~CTqTSLegendOverlay() { RemoveAllItems(); }

void CTqTSLegendOverlay::_copyItems(const CTqTSLegendOverlay& other) {
  for (const CTqTSItemDef* item : other.m_items) m_items.push_back(new CTqTSItemDef(*item));
}

CString CTqTSLegendOverlay::GetOverlayType() { return "Time Series Legend Overlay"; }

void CTqTSLegendOverlay::AddItem(const CTqTSItemDef* item) {
  if (item) m_items.push_back(new CTqTSItemDef(*item));
  Resize();
}

void CTqTSLegendOverlay::AddItems(const CTqTSItemDef* items, int count) {
  for (int i = 0; items && i < count; ++i) m_items.push_back(new CTqTSItemDef(items[i]));
  Resize();
}

void CTqTSLegendOverlay::RemoveAllItems() {
  for (CTqTSItemDef* item : m_items) delete item;
  m_items.clear();
}

int CTqTSLegendOverlay::IsItemVisible(const CTqTSItemDef* item) {
  if (!item) return 0;
  if (!item->m_linePresentation.GetDisplayOn() && !item->m_pointPresentation.GetDisplayOn()) return 0;
  const int flag = item->m_secondaryYAxis ? E_SECONDARY_AXIS : E_PRIMARY_AXIS;
  // With the filter E_PRIMARY_AXIS a secondary item gives 1 & 2 = 0 and is hidden; with
  // E_BOTH_AXES it gives 3 & 2 = 2, returned as 1 so that GetNoOfVisibleItems can add the results
  // up.
  return (m_axisFilter & flag) ? 1 : 0;
}

int CTqTSLegendOverlay::GetNoOfVisibleItems() {
  int n = 0;
  for (const CTqTSItemDef* item : m_items) n += IsItemVisible(item);
  return n;
}

void CTqTSLegendOverlay::Draw(CDC* dc) {
  if (!dc) return;
  if (m_columnWise)
    DrawItemsColumnWise(dc);
  else
    DrawItemsRowWise(dc);
}

void CTqTSLegendOverlay::DrawItemsColumnWise(CDC* dc) { _DrawColumnWise(dc, false); }
void CTqTSLegendOverlay::DrawItemsRowWise(CDC* dc) { _DrawRowWise(dc, false); }

void CTqTSLegendOverlay::_ColumnWidths(CDC* dc, int& names, int& units) {
  // units stays 0 while the unit switch is off, which moves the samples up to the names.
  names = units = 0;
  for (const CTqTSItemDef* item : m_items) {
    if (!IsItemVisible(item)) continue;
    names = std::max(names, tqts::TextWidth(this, dc, item->m_itemName));
    if (m_drawUnit) units = std::max(units, tqts::TextWidth(this, dc, tqts::UnitText(*item, true)));
  }
}

void CTqTSLegendOverlay::_DrawSamples(CDC* dc, CTqTSItemDef& item, int x, int y, const CLegendFrame& frame,
                                      bool arrows) {
  if (arrows && item.IsDirectionItem()) {
    tqts::DrawArrowSample(this, dc, item, x, y, frame);
    return;
  }
  tqts::DrawLineSample(this, dc, item, x, y, frame);
  tqts::DrawPointSample(this, dc, item, x, y, frame);
}

void CTqTSLegendOverlay::_DrawColumnWise(CDC* dc, bool arrows) {
  if (!dc) return;
  CLegendFrame frame(this, dc);
  int names = 0, units = 0;
  _ColumnWidths(dc, names, units);
  int y = 0;
  for (CTqTSItemDef* item : m_items) {
    if (!IsItemVisible(item)) continue;
    DrawTextA(dc, 0, y, item->m_itemName);
    if (m_drawUnit) DrawTextA(dc, names, y, tqts::UnitText(*item, true));
    // With names 80, units 30 and m 10 the sample starts at 120 and ends at 160, the width
    // GetOverlayWidth gets from 110 + 5 m.
    _DrawSamples(dc, *item, names + units + frame.m, y, frame, arrows);
    y += frame.h;
  }
}

void CTqTSLegendOverlay::_DrawRowWise(CDC* dc, bool arrows) {
  if (!dc) return;
  CLegendFrame frame(this, dc);
  int x = 0;
  for (CTqTSItemDef* item : m_items) {
    if (!IsItemVisible(item)) continue;
    DrawTextA(dc, x, 0, item->m_itemName);
    x += tqts::TextWidth(this, dc, item->m_itemName) + frame.m;
    if (m_drawUnit) {
      const CString unit = tqts::UnitText(*item, false);
      DrawTextA(dc, x, 0, unit);
      x += tqts::TextWidth(this, dc, unit) + frame.m;
    }
    _DrawSamples(dc, *item, x, 0, frame, arrows);
    x += frame.g + 2 * frame.m;
  }
}

int CTqTSLegendOverlay::GetOverlayWidth(CDC* dc) {
  if (!dc) return 0;
  SelectCurrentFontIntoDC(dc);
  const int m = static_cast<int>(dc->GetTextExtent("M", 1).cx);
  SelectCurrentFontOutOfDC(dc);
  if (m_columnWise) {
    int names = 0, units = 0;
    _ColumnWidths(dc, names, units);
    return names + units + 5 * m;
  }
  int width = 0;
  for (const CTqTSItemDef* item : m_items) {
    if (!IsItemVisible(item)) continue;
    width += tqts::TextWidth(this, dc, item->m_itemName) + m;
    if (m_drawUnit) width += tqts::TextWidth(this, dc, tqts::UnitText(*item, false)) + m;
    // 6 m is the sample of 4 m and the gap of 2 m behind it; the last entry has no gap, so the
    // return takes 2 m off. One entry with a name 50 wide, no unit and m = 10 gives 50 + 10 + 60 -
    // 20 = 100.
    width += 6 * m;
  }
  return width > 0 ? width - 2 * m : width;
}

int CTqTSLegendOverlay::GetOverlayHeight(CDC* dc) {
  if (!dc) return 0;
  SelectCurrentFontIntoDC(dc);
  const int h = static_cast<int>(dc->GetTextExtent("Any text", 8).cy);
  SelectCurrentFontOutOfDC(dc);
  return m_columnWise ? GetNoOfVisibleItems() * h : h;
}

void CTqTSLegendOverlay::Resize() {
  CDC* dc = GetDC();
  if (!dc) return;
  // The size is measured at the scale the drawing uses; measured in the unscaled font it would not
  // match the drawn texts.
  SFontSize* font = ScaleFont(0.9);
  CSize size(GetOverlayWidth(dc), GetOverlayHeight(dc));
  RescaleFont(font);
  DPtoLOMETRIC(dc, size);
  SetAttachedRectangle(size);
  ReleaseDC(dc);
}
