// CTqSpatialData: the base of every feature-layer data object.
//
// It keeps the extremes of the data in x, y and z and a lower-left corner that
// the point converter adds to coordinates it does not reproject. An extreme
// equal to TQ_UNSET_EXTREME is unset; the value is compared exactly, so a real
// coordinate of -1e-155 reads as unset. Hosts call the virtual operations
// through the table, so their order is part of the interface.
#pragma once

#include <functional>

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqRectangle.h"
#include "platform/core/AfxString.h"

class CTqAreaReprojector;
class CTqDatumConverter;

inline constexpr double TQ_UNSET_EXTREME = -1e-155;

class CTqSpatialData {
 public:
  // The kinds of ConvertGeometry offered by the derived classes (the values of
  // the gridded data's conversion kinds). Its width is fixed, so a caller's
  // other value is a value the operations refuse, not undefined behaviour.
  enum EConvertType : int {
    E_FULL_DATUM_TRANSFORMATION = 0,
    E_AREA_REPROJECT_TRANSFORMATION = 1,
  };

  CTqSpatialData();
  CTqSpatialData(const CTqSpatialData& other) = default;
  CTqSpatialData& operator=(const CTqSpatialData& other) = default;

  virtual ~CTqSpatialData();
  virtual void GetDataArea(CTqRectangle& area);
  virtual void GetXextreme(double& min, double& max);
  virtual void GetYextreme(double& min, double& max);
  virtual void GetZextreme(double& min, double& max);
  virtual void GetLowerLefthandCorner(CTqPoint& corner);
  virtual void SetLowerLefthandCorner(const CTqPoint& corner);

  // Widens the extremes by one point; an unset extreme takes the coordinate.
  void ScanMinMax(double x, double y, double z);
  // Unsets the x and y extremes; the z extremes stay.
  void SetDefaultMinMax();

 protected:
  // The shared form of ConvertGeometry(source, target, kind, accuracy): kind 0
  // hands a datum converter of the two projections to byDatum, kind 1 an area
  // reprojector over the data area (accuracy in percent, 8 iterations) to
  // byArea; other kinds convert nothing.
  void _ConvertGeometry(const CString& source, const CString& target, EConvertType kind, double accuracy,
                        const std::function<void(const CTqDatumConverter*)>& byDatum,
                        const std::function<void(const CTqAreaReprojector*)>& byArea);
  // Subtracts 0.5 from the minimum and adds 0.5 to the maximum of x, y and
  // (when withZ) z wherever both are equal (unset ones included), so a flat
  // range has a width.
  void _WidenFlatExtremes(bool withZ);

  double m_xMax;
  double m_xMin;
  double m_yMax;
  double m_yMin;
  double m_zMax;
  double m_zMin;
  CTqPoint m_lowerLeft;
};
