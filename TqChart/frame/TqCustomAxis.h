// CTqCustomAxis: an axis whose labels come from a converter object that the
// host owns (null shows the axis values themselves).
#pragma once

#include "TqBaseAxis.h"

class CTqConvert;

class CTqCustomAxis : public CTqBaseAxis {
 public:
  explicit CTqCustomAxis(float magnification = 1.0f) : CTqBaseAxis(magnification) {}
  ~CTqCustomAxis() override;

  virtual void SetConvertObject(CTqConvert* convert) { m_convert = convert; }
  virtual CTqConvert* GetConvertObject() const { return m_convert; }

 protected:
  CTqConvert* m_convert = nullptr;  // not owned
};
