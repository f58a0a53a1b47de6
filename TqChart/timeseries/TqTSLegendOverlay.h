// CTqTSLegendOverlay: the legend of a time-series chart, attached to a side
// of the chart: one entry per item with its name, optionally its unit, and a
// sample of its line (or filled area) and point symbols; the items in one
// column or in one row, filtered by vertical axis. The legend keeps its own
// copies of the item definitions it is given.
#pragma once

#include <list>

#include "TqChart/foundation/TqTSItemDef.h"
#include "TqChart/frame/TqAttachedOverlay.h"

namespace tqts {
class CLegendFrame;
}

class CTqTSLegendOverlay : public CTqAttachedOverlay {
 public:
  // Bit flags: which vertical axes' items are listed.
  enum EAxisFilterType : int { E_PRIMARY_AXIS = 1, E_SECONDARY_AXIS = 2, E_BOTH_AXES = 3 };

  CTqTSLegendOverlay();
  CTqTSLegendOverlay(const CTqTSLegendOverlay& other);
  CTqTSLegendOverlay& operator=(const CTqTSLegendOverlay& other);
  ~CTqTSLegendOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;

  virtual void DrawItemsRowWise(CDC* dc);
  virtual void DrawItemsColumnWise(CDC* dc);
  // 0 for null and for an item with neither line nor points displayed; else
  // whether the axis filter holds the item's axis.
  virtual int IsItemVisible(const CTqTSItemDef* item);

  // Appends a copy and resizes.
  void AddItem(const CTqTSItemDef* item);
  // Appends a copy of each and resizes once.
  void AddItems(const CTqTSItemDef* items, int count);
  void RemoveAllItems();
  int GetNoOfVisibleItems();
  int GetDrawColumnWise() const { return m_columnWise; }
  void SetDrawColumnWise(int columnWise) { m_columnWise = columnWise; }
  EAxisFilterType GetAxisFilterType() const { return m_axisFilter; }
  void SetAxisFilterType(EAxisFilterType filter) { m_axisFilter = filter; }
  int GetDrawUnit() const { return m_drawUnit; }
  void SetDrawUnit(int drawUnit) { m_drawUnit = drawUnit; }
  const std::list<CTqTSItemDef*>& GetItems() const { return m_items; }

 protected:
  // The drawings of this legend; arrows: a direction item shows an arrow in
  // place of its samples.
  void _DrawColumnWise(CDC* dc, bool arrows);
  void _DrawRowWise(CDC* dc, bool arrows);
  void _DrawSamples(CDC* dc, CTqTSItemDef& item, int x, int y, const tqts::CLegendFrame& frame, bool arrows);
  // The widest visible name and, with the unit switch, the widest unit text.
  void _ColumnWidths(CDC* dc, int& names, int& units);
  void _copyItems(const CTqTSLegendOverlay& other);

  std::list<CTqTSItemDef*> m_items;  // owned copies
  int m_columnWise = 1;
  EAxisFilterType m_axisFilter = E_BOTH_AXES;
  int m_drawUnit = 1;
};
