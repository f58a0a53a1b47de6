// CTqBaseAxis: one axis of a coordinate system: its type, its value range,
// its side and its label text. Scales, tics and drawing build on this.
#pragma once

#include "TqChart/foundation/TqChartDef.h"
#include "platform/core/AfxString.h"

class CTqBaseAxis : public CTqChartDef {
 public:
  CTqBaseAxis(EAxisType type, double min, double max, EAxisLocation location, const CString& label);
  virtual ~CTqBaseAxis();

  virtual int GetAxisType() const { return m_axisType; }
  virtual double GetMin() const { return m_min; }
  virtual double GetMax() const { return m_max; }
  virtual EAxisLocation GetLocation() const { return m_location; }
  virtual CString GetLabel() const { return m_label; }
  // Horizontal types: time, x, logarithmic x, custom x and manual x.
  static bool IsHorizontalType(int type);

 protected:
  EAxisType m_axisType;
  double m_min;
  double m_max;
  EAxisLocation m_location;
  CString m_label;
};
