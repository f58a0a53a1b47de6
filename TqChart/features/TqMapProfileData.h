// CTqMapProfileData: the geometry of a map profile read through a
// CTqMapProfileGrdReader: the base line along the file's one-dimensional axis
// and a spatial line with one point per base line point, placed by distances
// from the base line or by x and y items, each point carrying three values.
//
// The reader is the host's: the data hold it without owning it and read the
// values it last interpolated. A spatial point whose x or y equals the
// reader's double delete value has no position; a point value equal to the
// file's float delete value becomes that double delete value too.
#pragma once

#include <vector>

#include "TqChart/mapbase/TqAreaReprojector.h"
#include "TqGeoReferencedData.h"
#include "TqLineSeriesFile.h"

class CTqMapProfileData : public CTqGeoReferencedData {
 public:
  CTqMapProfileData();
  // The reader is shared, the lines are copied.
  CTqMapProfileData(const CTqMapProfileData& other);
  CTqMapProfileData& operator=(const CTqMapProfileData& other);

  ~CTqMapProfileData() override;
  // Builds the base line from the axis of the file's first item and the
  // spatial line from the reader's values; nothing without an open file.
  virtual void CreateGeometry(const CTqMapProfileGrdReader& reader);
  // The spatial line from distances (line location 0) ...
  virtual void SetDataDist(const CTqMapProfileGrdReader& reader);
  // ... or from x and y items (line location 1).
  virtual void SetDataXY(const CTqMapProfileGrdReader& reader);
  // The spatial line and values again after the reader read another time.
  virtual void UpdateData(const CTqMapProfileGrdReader& reader);
  virtual void ConvertGeometry(const CString& source, const CString& target, EConvertType kind, double accuracy);
  // A host's own reprojector moves the lines as they are; values placed later
  // follow only conversions given by projections or datum converters.
  virtual void ConvertGeometry(const CTqAreaReprojector* reprojector);
  virtual void ConvertGeometry(const CTqDatumConverter* converter);
  virtual CString GetFileName();

  CTqMapProfileGrdReader* GetGrdReader() { return m_reader; }
  std::vector<CTqPoint>* GetBaseline() { return &m_baseline; }
  std::vector<CTqSpatialLinePoint>* GetSpatialLine() { return &m_spatialLine; }
  void SetDistScaleFactor(double factor) { m_distScaleFactor = factor; }
  double GetDistScaleFactor() const { return m_distScaleFactor; }
  int GetAxisUnit() const { return m_axisUnit; }
  CString GetAxisUnitText() const { return m_axisUnitText; }

 private:
  // The point values from selected items first .. first + 2.
  void _SetValues(const CTqMapProfileGrdReader& reader, size_t first);
  // The spatial points with a position, from the geo-origin projection into
  // the projection the base line is shown in.
  void _ToShownProjection(const CTqMapProfileGrdReader& reader, size_t count);
  template <class Converter>
  void _Convert(const Converter& converter);

  CTqMapProfileGrdReader* m_reader;  // not owned
  double m_distScaleFactor;
  int m_axisUnit;
  CString m_axisUnitText;
  std::vector<CTqPoint> m_sourcePoints;
  std::vector<CTqPoint> m_baseline;
  std::vector<CTqSpatialLinePoint> m_spatialLine;
  // The datum conversions the base line went through since it was built, so
  // that later values are placed in the same projection.
  CTqAreaReprojector::CTransformation m_shownConversion;
};
