/*
 * Builds display titles from the item type and unit held by the base, and hands out its value
 * range.
 */
#include "TqChart/meshes/TqVpeMeshData.h"

#include "suite/qty/qty.h"

CTqVpeMeshData::~CTqVpeMeshData() = default;

CString CTqVpeMeshData::GetItemName() {
  CString name;
  name.Format(" [%s]", qtyGetItemTypeKey(static_cast<int>(GetQtyItemType())));
  return name;
}

CString CTqVpeMeshData::GetItemUnit() {
  CString unit;
  unit.Format(" [%s]", qtyGetUnitAbbreviation(static_cast<int>(GetQtyItemUnit())));
  return unit;
}

CString CTqVpeMeshData::GetCurrentItemTitle() {
  CString title = GetItemName();
  // Only a unit above 0 adds a second bracket, giving " [key] [abbreviation]"; otherwise the title
  // is " [key]", leading space included.
  if (GetQtyItemUnit() > 0) title += GetItemUnit();
  return title;
}

void CTqVpeMeshData::GetZMinMax(double* minimum, double* maximum) const {
  if (minimum) *minimum = m_zMin;
  if (maximum) *maximum = m_zMax;
}
