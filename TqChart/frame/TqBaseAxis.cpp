#include "TqBaseAxis.h"

#include "TqCustomAxis.h"

CTqBaseAxis::CTqBaseAxis(EAxisType type, double min, double max, EAxisLocation location, const CString& label)
    : m_axisType(type), m_min(min), m_max(max), m_location(location), m_label(label) {}

CTqBaseAxis::~CTqBaseAxis() = default;

bool CTqBaseAxis::IsHorizontalType(int type) {
  return type == E_AXIS_TIME_AXIS || type == E_AXIS_VALUE_AXIS_X || type == E_AXIS_VALUE_AXIS_LOGX ||
         type == E_AXIS_VALUE_AXIS_CUSTOMX || type == E_AXIS_VALUE_AXIS_MANUAL_X;
}

CTqCustomAxis::~CTqCustomAxis() = default;
