// A projection-to-projection converter for points and rectangles.
#pragma once

#include "TqChart/foundation/TqRectangle.h"
#include "platform/core/AfxString.h"
#include "suite/TqCart/TqDatumConverter.h"

class CTqProj2Proj {
 public:
  CTqProj2Proj(const CString& from, const CString& to);
  CTqProj2Proj(CTqMapProjection* from, CTqMapProjection* to);
  CTqProj2Proj(const CTqProj2Proj& other) = default;
  CTqProj2Proj& operator=(const CTqProj2Proj& other) = default;
  virtual ~CTqProj2Proj();

  // The converter itself, for point conversions.
  CTqDatumConverter* GetDatumConverter();
  // The bounding box of the converted rectangle (edges followed to 1 % of its height).
  CTqRectangle Transform(const CTqRectangle& r);

 private:
  CTqDatumConverter m_converter;
};
