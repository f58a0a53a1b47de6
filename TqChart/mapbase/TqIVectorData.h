// CTqIVectorData: the abstract data side of the vector-field layers (u and v
// components on a grid or mesh): a delete value for missing components and
// the interface through which a layer reports its area and moves its
// geometry to another projection. The base conversions do nothing.
#pragma once

#include "TqChart/foundation/TqRectangle.h"
#include "platform/core/AfxString.h"

class CTqAreaReprojector;
class CTqDatumConverter;

class CTqIVectorData {
 public:
  // The same values as the map data's conversion kinds, with the same fixed
  // width, so a caller's other value is refused without undefined behaviour.
  enum EConvertType : int {
    E_FULL_DATUM_TRANSFORMATION = 0,
    E_AREA_REPROJECT_TRANSFORMATION = 1,
  };

  CTqIVectorData();
  CTqIVectorData(const CTqIVectorData& other) = default;
  CTqIVectorData& operator=(const CTqIVectorData& other) = default;

  virtual ~CTqIVectorData();
  virtual void GetDataArea(CTqRectangle* area);
  virtual void ConvertGeometry(const CString& sourceProjection, const CString& targetProjection,
                               EConvertType kind, double accuracyPercent);
  virtual void ConvertGeometry(const CTqAreaReprojector* reprojector);
  virtual void ConvertGeometry(const CTqDatumConverter* converter);
  virtual void GetDeleteValue(float& value);
  virtual void SetDeleteValue(float value);

 protected:
  float m_deleteValue;
};
