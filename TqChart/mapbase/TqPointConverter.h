// Converts points of a data file into the chart's map projection.
//
// In order: the file's units to metres or degrees, then longitude/latitude or
// datum conversion into the map projection, then optionally into a local grid
// placed in it (divided by the grid spacing).
#pragma once

#include "TqChart/foundation/TqPoint.h"
#include "TqUnitConverter.h"
#include "platform/core/AfxString.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqDatumConverter.h"

class CTqPointConverter {
 public:
  enum EXYConversionType {
    E_NO_CONVERSION = 0,     // coordinates kept, shifted by the local origin
    E_FROM_LONG_LAT = 1,     // from geographic longitude and latitude
    E_DATUM_CONVERSION = 2,  // from another projection and datum
  };

  CTqPointConverter(const CString& sourceProjection, const CString& mapProjection, double originLongitude,
                    double originLatitude, double orientation, const CTqPoint& localOrigin);
  CTqPointConverter(const CTqPointConverter&) = delete;
  CTqPointConverter& operator=(const CTqPointConverter&) = delete;
  virtual ~CTqPointConverter();

  void Convert(double& x, double& y) const;
  void Convert(double& x, double& y, double& z) const;

  static EXYConversionType GetConversionType(const CString& source, const CString& target);
  // 1000 (metre) or 2401 (degree) when the unit converts into it, else 0.
  static LONG GetPrimaryUnit(LONG unit);

  void SetSourceUnits(LONG xyUnit, LONG zUnit);
  void SetUnits(LONG xyUnit, LONG zUnit, LONG zTargetUnit);
  void GetSourceUnits(LONG& xyUnit, LONG& zUnit) const;
  void SetSpacing(double dx, double dy);
  void GetSpacing(double& dx, double& dy) const;
  void SetAxisUnitConversionFactor(double factor);
  double GetAxisUnitConversionFactor() const;
  void SetConvertToLocalCoordinates(int convert);
  int GetConvertToLocalCoordinates() const;

 private:
  void _ToLocal(double& x, double& y) const;

  int m_conversionType = E_NO_CONVERSION;
  int m_convertToLocal = 0;
  CTqDatumConverter* m_datumConverter = nullptr;
  CTqCartography* m_cartography = nullptr;
  CTqPoint m_localOrigin;
  double m_spacingX = 1.0;
  double m_spacingY = 1.0;
  double m_axisFactor = 1.0;
  LONG m_sourceXYUnit = 0;
  LONG m_sourceZUnit = 0;
  CTqUnitConverter* m_xyUnitConverter = nullptr;
  CTqUnitConverter* m_zUnitConverter = nullptr;
};
