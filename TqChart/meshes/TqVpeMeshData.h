// CTqVpeMeshData: finite-element mesh data for hosts that step through the
// items of a file, read by the base's readers. It adds the current item and
// the titles built from the data's item type and unit.
#pragma once

#include "TqChart/meshes/TqFemGridData.h"

class CTqVpeMeshData : public CTqFemGridData {
 public:
  CTqVpeMeshData() = default;
  CTqVpeMeshData(const CTqVpeMeshData& other) = default;
  CTqVpeMeshData& operator=(const CTqVpeMeshData& other) = default;
  ~CTqVpeMeshData() override;

  void SetCurrentItem(int item) { m_currentItem = item; }
  int GetCurrentItem() const { return m_currentItem; }
  // " [key]" of the data's item type.
  CString GetItemName();
  // " [abbreviation]" of the data's unit.
  CString GetItemUnit();
  // The item name, then the unit when the data have one.
  CString GetCurrentItemTitle();
  double GetXMin() const { return m_xMin; }
  double GetXMax() const { return m_xMax; }
  double GetYMin() const { return m_yMin; }
  double GetYMax() const { return m_yMax; }
  void GetZMinMax(double* minimum, double* maximum) const;

 private:
  int m_currentItem = 1;
};
