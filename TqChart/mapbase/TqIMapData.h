// CTqIMapData: the abstract data side of the map layers.
//
// A layer's data object (structured grid or mesh) keeps its delete value, the
// projection and geographic placement of its local grid and the quantity of
// its values here, and overrides the readers, extents and geometry conversion.
// Hosts call every operation through the table of virtual operations, so
// their order is part of the interface.
#pragma once

#include "platform/core/AfxString.h"

class CTqAreaReprojector;
class CTqDatumConverter;
class CTqRectangle;

class CTqIMapData {
 public:
  // Its width is fixed, so a caller's other value is one the conversions
  // refuse, not undefined behaviour.
  enum EConvertType : int {
    E_FULL_DATUM_TRANSFORMATION = 0,
    E_AREA_REPROJECT_TRANSFORMATION = 1,
  };

  CTqIMapData();
  CTqIMapData(const CTqIMapData& other) = default;
  CTqIMapData& operator=(const CTqIMapData& other) = default;

  virtual ~CTqIMapData();
  // Readers return 1 when something was read; the base reads nothing.
  virtual int ReadBathymetryData(const char* path);
  virtual int ReadDynamicItem(const char* path, int item, int timeStep);
  virtual int ReadStaticItem(const char* path, int item);
  virtual void GetDataArea(CTqRectangle* area);
  // accuracy: percent of the converted area's extent (area reprojection only).
  virtual void ConvertGeometry(const CString& from, const CString& to, EConvertType type, double accuracy);
  virtual void ConvertGeometry(const CTqAreaReprojector* reprojector);
  virtual void ConvertGeometry(const CTqDatumConverter* converter);
  virtual void XYMinMax();
  virtual void ZMinMax();
  virtual void GetXRange(double& minimum, double& maximum);
  virtual void GetYRange(double& minimum, double& maximum);
  virtual void GetZRange(double& minimum, double& maximum);
  virtual void GetGeoInfoA(CString* projection, double* longitude, double* latitude,
                           double* orientation) const;
  virtual void SetGeoInfo(const CString& projection, double longitude, double latitude, double orientation);
  virtual void GetDeleteValue(float& value);
  virtual void SetDeleteValue(float value);
  virtual int IsGeoReferenced();
  virtual LONG GetQtyItemType();
  virtual void SetQtyItemType(LONG type);
  virtual LONG GetQtyItemUnit();
  virtual void SetQtyItemUnit(LONG unit);

  bool GetUBGConversion() const { return m_UBGConversion; }
  void SetUBGConversion(bool on) { m_UBGConversion = on; }

  // qsort comparisons, ascending: 1 when *a - *b >= 0, else -1 (never 0).
  static int _qsdouble(const void* a, const void* b);
  static int _qsfloat(const void* a, const void* b);

 protected:
  float m_deleteValue;
  CString m_projection;
  double m_geoOriginX;  // -1e-155: not set
  double m_geoOriginY;
  double m_orientation;
  LONG m_qtyItemType;  // 999: not set
  LONG m_qtyItemUnit;
  bool m_UBGConversion;  // the item-unit conversion flag handed to the data-file readers
};
