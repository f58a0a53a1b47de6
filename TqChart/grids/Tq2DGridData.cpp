/*
 * Owns the float values of a structured grid and keeps their minimum and maximum beside them. The
 * range is either handed in with the values or found by scanning them without the delete values,
 * and an empty range is widened so that its ends differ. Arrays enter and leave by pointer through
 * SwapContents, while copying the object duplicates the array. The loops over cells rely on both
 * the counts and the array's own size, so the two should be set together.
 */
#include "TqChart/grids/Tq2DGridData.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "TqChart/mapbase/TqDeleteValue.h"

namespace {
// Marker for a range that is not set. It is assigned and compared as the same double, so the exact
// comparison holds.
const double kUnset = -1e-155;
}

CTq2DGridData::CTq2DGridData()
    : m_jCount(0), m_kCount(0), m_axisUnit(0), m_values(nullptr), m_maxValue(kUnset), m_minValue(kUnset) {}

CTq2DGridData::CTq2DGridData(const CTq2DGridData& other)
    : CTqIMapData(other),
      m_jCount(other.m_jCount),
      m_kCount(other.m_kCount),
      m_axisUnit(other.m_axisUnit),
      m_axisUnitText(other.m_axisUnitText),
      m_values(other.m_values ? new CTqArray2D<float>(*other.m_values) : nullptr),
      m_maxValue(other.m_maxValue),
      m_minValue(other.m_minValue) {}

CTq2DGridData& CTq2DGridData::operator=(const CTq2DGridData& other) {
  if (this == &other) return *this;
  CTqIMapData::operator=(other);
  // The duplicate is made before the old array is released, so an allocation that throws leaves
  // the held array in place.
  CTqArray2D<float>* values = other.m_values ? new CTqArray2D<float>(*other.m_values) : nullptr;
  _dealloc();
  m_jCount = other.m_jCount;
  m_kCount = other.m_kCount;
  m_axisUnit = other.m_axisUnit;
  m_axisUnitText = other.m_axisUnitText;
  m_values = values;
  m_maxValue = other.m_maxValue;
  m_minValue = other.m_minValue;
  return *this;
}

CTq2DGridData::~CTq2DGridData() { _dealloc(); }

void CTq2DGridData::ZMinMax() {
  bool found = false;
  float minimum = 0.0f;
  float maximum = 0.0f;
  if (m_values && m_values->data) {
    // Never read past the array, whatever the counts claim.
    const LONG jCount = std::min<LONG>(m_jCount, m_values->size);
    const LONG kCount = std::min<LONG>(m_kCount, m_values->size2);
    for (LONG j = 0; j < jCount; ++j) {
      for (LONG k = 0; k < kCount; ++k) {
        const float v = m_values->data[k * m_values->size + j];
        if (TqIsDeleteValue(v, m_deleteValue)) continue;
        // The first valid value seeds both ends, so no artificial start value can leak into the
        // range; after that a value can lower the minimum or raise the maximum, not both.
        if (!found) {
          minimum = maximum = v;
          found = true;
        } else if (v < minimum) {
          minimum = v;
        } else if (v > maximum) {
          maximum = v;
        }
      }
    }
  }
  // Without a valid value the range becomes -0.5 to 0.5, which still has a width of 1.
  if (!found) {
    m_minValue = -0.5;
    m_maxValue = 0.5;
    return;
  }
  m_minValue = minimum;
  m_maxValue = maximum;
  _widenEqualRange();
}

void CTq2DGridData::GetZRange(double& minimum, double& maximum) {
  minimum = m_minValue;
  maximum = m_maxValue;
}

void CTq2DGridData::GetXYAxisInfo(LONG* jCount, LONG* kCount, LONG* axisUnit, CString* axisUnitText) const {
  if (jCount) *jCount = m_jCount;
  if (kCount) *kCount = m_kCount;
  if (axisUnit) *axisUnit = m_axisUnit;
  if (axisUnitText) *axisUnitText = m_axisUnitText;
}

CTqArray2D<float>* CTq2DGridData::GetData(double* minimum, double* maximum) {
  if (minimum) *minimum = m_minValue;
  if (maximum) *maximum = m_maxValue;
  return m_values;
}

CTqArray2D<float>* CTq2DGridData::SwapContents(CTqArray2D<float>* values, double maximum, double minimum) {
  CTqArray2D<float>* previous = m_values;
  // A null array only detaches the present one; range and counts stay as they were.
  if (!values) {
    m_values = nullptr;
    return previous;
  }
  m_values = values;
  // A NaN would compare unequal to the marker and be stored as a range end, so non-finite limits
  // are turned into the marker and lead to a scan.
  if (!std::isfinite(maximum) || !std::isfinite(minimum)) maximum = minimum = kUnset;
  if (maximum == kUnset || minimum == kUnset) {
    ZMinMax();
  } else {
    m_maxValue = maximum;
    m_minValue = minimum;
  }
  // Matters for limits passed in: 3 and 3 become 2.5 and 3.5. After ZMinMax the ends already
  // differ and nothing changes.
  _widenEqualRange();
  return previous;
}

void CTq2DGridData::SetGridValues(float* const values) {
  if (!m_values) return;
  // The source must hold count elements. A null source copies nothing, but the range is still
  // recomputed.
  if (values && m_values->data) std::copy_n(values, m_values->count, m_values->data);
  ZMinMax();
}

void CTq2DGridData::_dealloc() {
  if (!m_values) return;
  if (m_values->data) m_values->Free();
  delete m_values;
  m_values = nullptr;
}

void CTq2DGridData::_widenEqualRange() {
  if (m_minValue == m_maxValue) {
    m_minValue -= 0.5;
    m_maxValue += 0.5;
  }
}

float CTq2DGridData::_MeanOfMarked(CTqArray2D<bool>* marks) const {
  double sum = 0.0;
  LONG count = 0;
  if (marks && marks->data && m_values && m_values->data) {
    const LONG jCount = std::min<LONG>(m_jCount, m_values->size);
    const LONG kCount = std::min<LONG>(m_kCount, m_values->size2);
    for (LONG j = 0; j < jCount; ++j) {
      for (LONG k = 0; k < kCount; ++k) {
        const float v = m_values->data[k * m_values->size + j];
        // The marks are indexed with their own row length, but the loop limits come from the
        // values, so the mask must cover at least the same cells.
        if (marks->data[k * marks->size + j] && !TqIsDeleteValue(v, m_deleteValue)) {
          sum += v;
          ++count;
        }
      }
    }
  }
  // The marks are released on every path, also when no values are held, so the caller must not use
  // them again.
  delete marks;
  return static_cast<float>(sum / count);  // 0 / 0 gives NaN: no valid cell inside
}
