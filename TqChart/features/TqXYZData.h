// CTqXYZData: points with x, y, z and an optional fourth value c, read from a
// text file of three or four numeric columns, plain or encrypted.
//
// The points are converted into the chart's map coordinates while they are
// read; the first lines of the file are kept as a sample for the host to show.
// Each read starts afresh: the points, the sample, the column count and the
// extremes are those of the last file alone.
#pragma once

#include <list>
#include <string_view>
#include <vector>

#include "TqGeoReferencedData.h"

class CTqPointConverter;

class CTqXYZData : public CTqGeoReferencedData {
 public:
  // Lines kept as the file sample.
  static constexpr size_t kSampleLines = 25;

  CTqXYZData();
  CTqXYZData(const CTqXYZData& other) = default;
  CTqXYZData& operator=(const CTqXYZData& other) = default;

  ~CTqXYZData() override;
  // Its own converter: z goes into the user unit of the z item, not a primary unit.
  CTqPointConverter* CreatePointConverter(double axisUnitFactor) override;
  // 1 read, 0 when the file's size cannot be found or it cannot be read or decrypted.
  virtual int ReadXYZfromTextFile(const char* path);
  // Clears the points and the sample; column count, extremes and file name stay.
  virtual void Empty();
  virtual CString GetFileName(int full);
  virtual void GetCextreme(double& min, double& max);
  virtual void ConvertGeometry(const CString& source, const CString& target, EConvertType kind,
                               double accuracy);
  virtual void ConvertGeometry(const CTqAreaReprojector* reprojector);
  virtual void ConvertGeometry(const CTqDatumConverter* converter);

  // Columns found in the first line of the last read that holds one (-1 for a blank line).
  int GetColumnCount() const { return m_columnCount; }
  std::vector<CTqZCPoint>* GetData() { return &m_points; }
  std::list<CString>* GetFileSample() { return &m_fileSample; }

 private:
  void _ReadLines(std::string_view text, const CTqPointConverter& converter);
  // x and y extremes from the points, flat ones widened.
  template <class Converter>
  void _ConvertXY(const Converter& converter);

  CString m_fileName;
  std::vector<CTqZCPoint> m_points;
  int m_columnCount;
  std::list<CString> m_fileSample;
  double m_cMax;
  double m_cMin;
};
