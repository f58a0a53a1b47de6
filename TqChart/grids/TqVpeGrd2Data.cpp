/*
 * Keeps the per-item state that goes with a curvilinear grid: item names, colour ranges, the
 * current item and the file path. ReadItemNames fills the names and ranges, and the current item
 * then selects the name used for the title. Item numbers count from 1, so array access subtracts
 * 1.
 */
#include "TqChart/grids/TqVpeGrd2Data.h"

#include "TqChart/grids/TqDataFileItems.h"
#include "suite/qty/qty.h"
#include "suite/xfio/xfio.h"

namespace {
const double kUnset = -1e-155;
}

CTqVpeGrd2Data::CTqVpeGrd2Data(const CTqVpeGrd2Data& other) : CTq2DCurveGridData(other) { _copyItems(other); }

CTqVpeGrd2Data& CTqVpeGrd2Data::operator=(const CTqVpeGrd2Data& other) {
  if (this != &other) {
    CTq2DCurveGridData::operator=(other);
    _copyItems(other);
  }
  return *this;
}

CTqVpeGrd2Data::~CTqVpeGrd2Data() = default;

// Shared by the copy constructor and the assignment, which handle just the base part themselves; a
// member added to the class must be added here too.
void CTqVpeGrd2Data::_copyItems(const CTqVpeGrd2Data& other) {
  m_currentItem = other.m_currentItem;
  m_itemNames.Copy(other.m_itemNames);
  m_itemMinimum.Copy(other.m_itemMinimum);
  m_itemMaximum.Copy(other.m_itemMaximum);
  m_filePath = other.m_filePath;
}

void CTqVpeGrd2Data::ReadItemNames(const char* path) {
  if (TqReadDataFileItems(path, m_itemNames, m_itemMinimum, m_itemMaximum, kUnset)) m_filePath = path;
}

CString CTqVpeGrd2Data::GetItemName() const { return m_itemNames.GetAt(m_currentItem - 1); }

void CTqVpeGrd2Data::GetItemNames(CStringArray& names) const {
  names.RemoveAll();
  names.Append(m_itemNames);
}

CString CTqVpeGrd2Data::GetItemUnit() {
  CString unit;
  unit.Format(" [%s]", qtyGetUnitAbbreviation(static_cast<int>(GetQtyItemUnit())));
  return unit;
}

CString CTqVpeGrd2Data::GetCurrentItemTitle() {
  CString title = GetItemName();
  // Without a unit above 0 the title stays the bare name.
  if (GetQtyItemUnit() > 0) title += GetItemUnit();
  return title;
}

void CTqVpeGrd2Data::GetZMinMax(double* minimum, double* maximum) const {
  if (minimum) *minimum = m_minValue;
  if (maximum) *maximum = m_maxValue;
}

void CTqVpeGrd2Data::SetItemRange(int item, double minimum, double maximum) {
  m_itemMinimum.SetAt(item - 1, minimum);
  m_itemMaximum.SetAt(item - 1, maximum);
}
