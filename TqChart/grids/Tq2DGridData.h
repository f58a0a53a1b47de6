// CTq2DGridData: the base of the scalar data on structured 2-D grids.
//
// Adds to the map data the grid's value counts, the unit of its horizontal
// coordinates and one owned array of float values with their range. Value
// (j, k) is element (j, k) of the array: j runs along x and fastest, so each
// k is one row of J values. Geometry belongs to the subclasses.
#pragma once

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/mapbase/TqIMapData.h"

class CTq2DGridData : public CTqIMapData {
 public:
  CTq2DGridData();
  // Copies own a duplicate of the value array, so each object releases its own.
  CTq2DGridData(const CTq2DGridData& other);
  CTq2DGridData& operator=(const CTq2DGridData& other);

  ~CTq2DGridData() override;
  void ZMinMax() override;
  void GetZRange(double& minimum, double& maximum) override;
  virtual void GetXYAxisInfo(LONG* jCount, LONG* kCount, LONG* axisUnit, CString* axisUnitText) const;
  // The grid's array (null when none); it stays the grid's.
  virtual CTqArray2D<float>* GetData(double* minimum, double* maximum);
  // Takes ownership of values and returns the previous array, which the caller
  // then owns. Note the order: maximum first.
  virtual CTqArray2D<float>* SwapContents(CTqArray2D<float>* values, double maximum, double minimum);
  // Copies J x K floats into the held array, then recomputes the range.
  virtual void SetGridValues(float* const values);

 protected:
  void _dealloc();
  // Widens an empty range by 0.5 each way.
  void _widenEqualRange();
  // The mean of the values that are not delete values in the cells marked
  // (a J x K mask); NaN when there is none (0 / 0). Deletes the marks.
  float _MeanOfMarked(CTqArray2D<bool>* marks) const;

  LONG m_jCount;
  LONG m_kCount;
  LONG m_axisUnit;  // qty unit of the horizontal coordinates
  CString m_axisUnitText;
  CTqArray2D<float>* m_values;  // owned
  double m_maxValue;            // -1e-155: not set
  double m_minValue;
};
