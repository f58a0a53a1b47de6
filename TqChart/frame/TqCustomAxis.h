// CTqCustomAxis: an axis whose labels come from a converter object that the
// host owns (null shows the axis values themselves).
#pragma once

#include "TqBaseAxis.h"

class CTqConvert;

class CTqCustomAxis : public CTqBaseAxis {
 public:
  using CTqBaseAxis::CTqBaseAxis;
  ~CTqCustomAxis() override;

  virtual void SetConvertObject(CTqConvert* convert) { m_convert = convert; }
  virtual CTqConvert* GetConvertObject() const { return m_convert; }

 private:
  CTqConvert* m_convert = nullptr;  // not owned
};
