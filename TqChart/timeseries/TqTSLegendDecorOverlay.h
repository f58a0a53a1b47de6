// CTqTSLegendDecorOverlay: a vertical list of time-series items without axis
// filter, whose size the host sets; it keeps its own copies of the items.
#pragma once

#include "TqChart/foundation/TqTSItemDef.h"
#include "TqChart/frame/TqAttachedOverlay.h"
#include "platform/core/AfxColl.h"

class CTqTSLegendDecorOverlay : public CTqAttachedOverlay {
 public:
  CTqTSLegendDecorOverlay();
  CTqTSLegendDecorOverlay(const CString& title, ERectanglePosition side);
  // Owns its item copies and gives no copy.
  CTqTSLegendDecorOverlay(const CTqTSLegendDecorOverlay&) = delete;
  CTqTSLegendDecorOverlay& operator=(const CTqTSLegendDecorOverlay&) = delete;
  ~CTqTSLegendDecorOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;
  virtual void DrawHorizontal(CDC* dc);
  virtual void DrawVertical(CDC* dc);

  void AddItems(const CTqTSItemDef* items, int count);
  void RemoveAllItems();
  // 1 for an item whose line or points are displayed.
  int IsItemVisible(const CTqTSItemDef* item) const;
  int GetVerticalDraw() const { return m_vertical; }
  void SetVerticalDraw(int vertical) { m_vertical = vertical; }
  int GetDrawUnit() const { return m_drawUnit; }
  void SetDrawUnit(int drawUnit) { m_drawUnit = drawUnit; }
  int GetItemCount() const { return static_cast<int>(m_items.GetCount()); }

 protected:
  CPtrList m_items{10};  // owned CTqTSItemDef copies
  int m_vertical = 1;
  int m_drawUnit = 1;
};
