// CTqGeoReferencedData: feature data whose coordinates come from a file in a
// projection of their own.
//
// It keeps the source projection, the geo origin of the chart's coordinates
// (projection, origin and orientation), a grid spacing, the source units and
// a switch for local coordinates, and builds from them the point converter
// that every reader of a derived class applies to each point it reads. A
// reader asks for a fresh converter per read, so settings changed between two
// reads take effect at the next one.
#pragma once

#include "TqSpatialData.h"
#include "platform/core/WinTypes.h"

class CTqCartography;
class CTqPointConverter;

class CTqGeoReferencedData : public CTqSpatialData {
 public:
  CTqGeoReferencedData();
  // A copy holds a cartography of its own, built from the same geo origin.
  CTqGeoReferencedData(const CTqGeoReferencedData& other);
  CTqGeoReferencedData& operator=(const CTqGeoReferencedData& other);

  ~CTqGeoReferencedData() override;
  // The caller owns the converter and deletes it when its read ends.
  virtual CTqPointConverter* CreatePointConverter(double axisUnitFactor);

  void SetSourceProjection(const CString& projection);
  CString GetSourceProjection();
  // Replaces the owned cartography by one of the new origin.
  void SetGeoOrigin(const CString& projection, double longitude, double latitude, double orientation);
  // Null pointers are skipped.
  void GetGeoInfoA(CString* projection, double* longitude, double* latitude, double* orientation) const;
  void SetGridSpacing(double dx, double dy);
  void GetGridSpacing(double* dx, double* dy);
  // Units-library units of the horizontal coordinates and of z.
  void SetSourceUnits(LONG horizontalUnit, LONG zUnit);
  void GetSourceUnits(LONG& horizontalUnit, LONG& zUnit);
  void SetConvertToLocalCoordinates(int convert);
  int GetConvertToLocalCoordinates();
  // Still owned by this object.
  CTqCartography* GetCartography();

 protected:
  // The converter of the current settings without its units, which
  // CreatePointConverter and its overrides set last.
  CTqPointConverter* _NewPointConverter(double axisUnitFactor) const;

  CString m_sourceProjection;
  CString m_geoProjection;
  double m_originLongitude;
  double m_originLatitude;
  double m_orientation;
  double m_gridSpacingX;
  double m_gridSpacingY;
  int m_convertToLocal;
  LONG m_sourceUnitXY;
  LONG m_sourceUnitZ;
  CTqCartography* m_cartography;
};
