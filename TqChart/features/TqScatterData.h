// CTqScatterData: points with a value and an optional text per point, read
// from a text file of lines "x y z [text]", plain or encrypted.
//
// The points are converted into the chart's map coordinates while they are
// read. Reading appends to the points held; SetData replaces them. The object
// owns every point and every wrapper; a wrapper refers to the point of the
// same position and does not own it.
#pragma once

#include <string_view>
#include <vector>

#include "TqChart/foundation/TqPointWrapper.h"
#include "TqGeoReferencedData.h"

class CTqPointConverter;

class CTqScatterData : public CTqGeoReferencedData {
 public:
  using CPointList = std::vector<CTqPointWrapper*>;

  CTqScatterData();
  // Copies would share the owned points; a host copies through SetData.
  CTqScatterData(const CTqScatterData&) = delete;
  CTqScatterData& operator=(const CTqScatterData&) = delete;

  ~CTqScatterData() override;
  // Plain when the file's first lines read as numbers, else encrypted; 1 read, 0 not.
  virtual int ReadXYZfromTextFile(const char* path);
  // Deletes every point and wrapper; extremes and file name stay.
  virtual void Empty();
  // The stored path (full non-zero) or its file name and extension only.
  virtual CString GetFileName(int full);
  // count points used as given (no conversion), each with a plain wrapper.
  virtual void SetData(const double* x, const double* y, const double* z, int count);

  CPointList* GetPointList() { return &m_pointList; }
  int IsXYZandText() const { return m_xyzAndText; }

 protected:
  virtual int ReadAscii(const char* path);
  virtual int ReadEncrypted(const char* path);

 private:
  // The lines of a file's text into points, repeated lines and (encrypted)
  // marked lines left out; flat extremes are widened at the end.
  void _ReadLines(std::string_view text, bool skipMarked);
  // One line "x y z [text]": 0 when its first three tokens are not numbers.
  int _ParseLine(std::string_view line, const CTqPointConverter& converter);

  std::vector<CTqPoint*> m_points;  // owned
  CPointList m_pointList;           // owned wrappers
  CString m_fileName;
  int m_xyzAndText;
};
