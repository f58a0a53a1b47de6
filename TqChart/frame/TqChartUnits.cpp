// The chart's spatial units and items: the data unit of the world
// coordinates, the unit the axes show, and the quantities they stand for.
// The axes get the conversion factor and the unit text of the display unit.
#include "TqChart.h"
#include "TqCoordinateSystem.h"
#include "suite/qty/qty.h"

namespace {

// Marks an axis without an item; no unit is looked up for it.
constexpr LONG kNoItem = 999;

// An unknown unit gives an empty text rather than an error.
CString UnitAbbreviation(LONG unit) {
  const char* text = nullptr;
  if (!qtyGetUnitAbbreviation(static_cast<int>(unit), &text) || !text) return CString();
  return CString(text);
}

}  // namespace

// A vertical unit of 0 means the same unit as the horizontal one.
void CTqChart::SetSpatialDataUnits(LONG horizontal, LONG vertical) {
  m_spatialDataUnits[0] = static_cast<int32_t>(horizontal);
  m_spatialDataUnits[1] = static_cast<int32_t>(vertical == 0 ? horizontal : vertical);
}

void CTqChart::GetSpatialDataUnits(LONG& horizontal, LONG& vertical) const {
  horizontal = m_spatialDataUnits[0];
  vertical = m_spatialDataUnits[1];
}

// The data units must be set before this call, because the axis factors are worked out from them
// here and SetSpatialDataUnits does not update them.
void CTqChart::SetSpatialDisplayUnits(LONG horizontal, LONG vertical) {
  if (vertical == 0) vertical = horizontal;
  m_spatialDisplayUnits[0] = static_cast<int32_t>(horizontal);
  m_spatialDisplayUnits[1] = static_cast<int32_t>(vertical);
  const CString xText = UnitAbbreviation(horizontal);
  const CString yText = UnitAbbreviation(vertical);
  // Each factor is 1.0 converted from the data unit to the display unit, so metres shown as
  // kilometres give 0.001. Units of different kinds cannot be converted; the factor then stays 1
  // and the axis shows the data values as they are.
  double fx = 1.0, fy = 1.0;
  if (qtyUnitsEqv(m_spatialDataUnits[0], m_spatialDisplayUnits[0]))
    qtyConvertUnit(m_spatialDataUnits[0], 1.0, m_spatialDisplayUnits[0], &fx);
  if (qtyUnitsEqv(m_spatialDataUnits[1], m_spatialDisplayUnits[1]))
    qtyConvertUnit(m_spatialDataUnits[1], 1.0, m_spatialDisplayUnits[1], &fy);
  // A coordinate system takes a single length unit, so it is passed on only when both directions
  // share one.
  if (horizontal == vertical)
    for (CTqCoordinateSystem* system : m_coordinateSystems)
      system->SetQtyLengthUnit(static_cast<int>(horizontal));
  SetAxisUnitConvFactor(E_AXIS_VALUE_AXIS_X, fx);
  SetUnitStr(E_AXIS_VALUE_AXIS_X, xText);
  SetAxisUnitConvFactor(E_AXIS_VALUE_AXIS_Y, fy);
  SetUnitStr(E_AXIS_VALUE_AXIS_Y, yText);
}

void CTqChart::GetSpatialDisplayUnits(LONG& horizontal, LONG& vertical) const {
  horizontal = m_spatialDisplayUnits[0];
  vertical = m_spatialDisplayUnits[1];
}

void CTqChart::RegisterSpatialItems(LONG horizontalItem, LONG verticalItem) {
  // In this version a missing vertical item takes over the horizontal one, so both directions are
  // looked up alike.
  if (verticalItem == kNoItem) verticalItem = horizontalItem;
  m_spatialItems[0] = static_cast<int32_t>(horizontalItem);
  m_spatialItems[1] = static_cast<int32_t>(verticalItem);
  LONG data[2] = {0, 0}, display[2] = {0, 0};
  const LONG items[2] = {horizontalItem, verticalItem};
  for (int k = 0; k < 2; ++k) {
    if (items[k] == kNoItem) continue;
    // A failed lookup leaves the entry at 0. For the vertical direction the setters below read
    // that 0 as "same as horizontal".
    int unit = 0;
    if (qtyGetItemUnitSeq(static_cast<int>(items[k]), 1, &unit, nullptr)) data[k] = unit;
    unit = 0;
    if (qtyGetItemUserUnit(static_cast<int>(items[k]), &unit)) display[k] = unit;
  }
  // Data units go first, since SetSpatialDisplayUnits computes the conversion factors from them.
  SetSpatialDataUnits(data[0], data[1]);
  SetSpatialDisplayUnits(display[0], display[1]);
}

void CTqChart::RegisterSpatialItems(LONG horizontalItem, LONG horizontalUnit, LONG verticalItem,
                                    LONG verticalUnit) {
  // Here the caller names the data units and only the display units are looked up. The items are
  // recorded in any case, and a missing vertical item is not replaced by the horizontal one.
  m_spatialItems[0] = static_cast<int32_t>(horizontalItem);
  m_spatialItems[1] = static_cast<int32_t>(verticalItem);
  int user[2] = {0, 0};
  const LONG items[2] = {horizontalItem, verticalItem};
  for (int k = 0; k < 2; ++k)
    if (items[k] != kNoItem) qtyGetItemUserUnit(static_cast<int>(items[k]), &user[k]);
  // Both directions must be convertible to their display units. If either is not, neither pair is
  // applied and the chart keeps the units it had.
  if (qtyUnitsEqv(static_cast<int>(horizontalUnit), user[0]) &&
      qtyUnitsEqv(static_cast<int>(verticalUnit), user[1])) {
    SetSpatialDataUnits(horizontalUnit, verticalUnit);
    SetSpatialDisplayUnits(user[0], user[1]);
  }
}

void CTqChart::GetSpatialItems(LONG& horizontal, LONG& vertical) const {
  horizontal = m_spatialItems[0];
  vertical = m_spatialItems[1];
}
