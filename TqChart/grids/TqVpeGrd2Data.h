// CTqVpeGrd2Data: curvilinear grid data for hosts that show one item of a
// two-dimensional grid data file at a time. Besides the grid it knows the
// file's path, the names of its items, a colour range per item and the item
// shown.
#pragma once

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "platform/core/AfxColl.h"

class CTqVpeGrd2Data : public CTq2DCurveGridData {
 public:
  CTqVpeGrd2Data() = default;
  CTqVpeGrd2Data(const CTqVpeGrd2Data& other);
  CTqVpeGrd2Data& operator=(const CTqVpeGrd2Data& other);
  ~CTqVpeGrd2Data() override;

  // Takes the names of the file's items and resets every item's range to
  // unset; the path becomes the data's file path. A file that cannot be
  // opened changes nothing.
  void ReadItemNames(const char* path);
  // The data file that overlays reload the items from.
  void SetFilePath(const CString& path) { m_filePath = path; }
  CString GetFilePath() const { return m_filePath; }

  void SetCurrentItem(int item) { m_currentItem = item; }
  int GetCurrentItem() const { return m_currentItem; }
  // The current item's name; an item outside the names throws CInvalidArgException.
  CString GetItemName() const;
  void GetItemNames(CStringArray& names) const;
  CString GetItemUnit();
  CString GetCurrentItemTitle();
  void GetZMinMax(double* minimum, double* maximum) const;

  // The colour range of an item (1-based); -1e-155 = not set. An item
  // outside the arrays throws CInvalidArgException.
  double GetItemMinimum(int item) const { return m_itemMinimum.GetAt(item - 1); }
  double GetItemMaximum(int item) const { return m_itemMaximum.GetAt(item - 1); }
  void SetItemRange(int item, double minimum, double maximum);
  // Whether the range arrays hold the item.
  bool HasItemRange(int item) const { return item >= 1 && item <= m_itemMinimum.GetSize(); }

 private:
  void _copyItems(const CTqVpeGrd2Data& other);

  int m_currentItem = 1;
  CStringArray m_itemNames;
  CArray<double> m_itemMinimum;
  CArray<double> m_itemMaximum;
  CString m_filePath;
};
