// CTq2DOrthoGridData: one item of a result on an equidistant rectangular grid.
//
// J x K cells of dx x dy, one float per cell. The grid works in cell
// coordinates: the centre of cell (j, k) is the point (j, k), so the grid
// covers [-0.5, J - 0.5] x [-0.5, K - 0.5]; map coordinates are (j dx, k dy)
// from the geo origin. Values come from data files (through xfio), from a
// picture (grey levels) or from the host (SwapContents).
//
// After a read that fails past the opening of the file the grid holds an empty
// value array and both counts are 0, so nothing reads beyond the array.
#pragma once

#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/grids/Tq2DGridData.h"

class CTq2DOrthoGridData : public CTq2DGridData {
 public:
  CTq2DOrthoGridData();
  CTq2DOrthoGridData(const CTq2DOrthoGridData& other);
  CTq2DOrthoGridData& operator=(const CTq2DOrthoGridData& other);

  ~CTq2DOrthoGridData() override;
  // The only item's first time step, or the first static item of a three-item file of data type 1.
  int ReadBathymetryData(const char* path) override;
  // item counts from 1, timeStep from 0.
  int ReadDynamicItem(const char* path, int item, int timeStep) override;
  int ReadStaticItem(const char* path, int staticItem) override;
  // (-0.5, -0.5) to (J - 0.5, K - 0.5).
  void GetDataArea(CTqRectangle* area) override;

  // Grey levels 0..255 of a picture; the first picture row becomes the top grid row.
  virtual int ReadBitmapData(const char* path);
  using CTq2DGridData::GetXYAxisInfo;
  virtual void GetXYAxisInfo(LONG* jCount, LONG* kCount, LONG* axisUnit, CString* axisUnitText, float* x0,
                             float* y0, float* dx, float* dy) const;
  // Installs values with their geometry and returns the previous array, which
  // the caller then owns. Note the order of the extremes: maximum first.
  using CTq2DGridData::SwapContents;
  virtual CTqArray2D<float>* SwapContents(CTqArray2D<float>* values, LONG jCount, LONG kCount, LONG axisUnit,
                                          float x0, float y0, float dx, float dy, double maximum,
                                          double minimum);
  // The UTM zone projection of the geo origin's longitude.
  virtual void GuessUTMZone(CString& projection) const;
  // rect (or other's whole area when null), in other's cell coordinates, in
  // this grid's cell coordinates; (xOffset, yOffset) is this grid's origin in
  // other's cell coordinates. Single precision.
  virtual CTqRectangle GetNestedBoundingRect(const CTq2DOrthoGridData* other, float xOffset, float yOffset,
                                             const CTqRectangle* rect);
  // The same with the offsets from both grids' geographic placement.
  virtual CTqRectangle GetNestedBoundingRect(const CTq2DOrthoGridData* other, const CTqRectangle* rect);
  // Sets mark on every cell inside the polygon; a null marks makes a new
  // all-false array of the value array's shape, owned by the caller (null
  // when the grid holds no values).
  virtual CTqArray2D<bool>* MarkPointsInsidePolygon(CTqPolygon* polygon, bool mark,
                                                    CTqArray2D<bool>* marks) const;
  // Writes value into every cell inside the polygon; the range is kept.
  virtual void AssignPointsInsidePolygon(CTqPolygon* polygon, float value);
  // Mean of the valid cells inside; NaN when there is none.
  virtual float GetMeanValue(CTqPolygon* polygon);
  // dy / dx.
  virtual float GetAspectRatio();

 protected:
  // Replaces the values by an empty array and drops the counts: the state after a failed read.
  void _installEmptyValues();

  float m_x0;  // axis unit
  float m_y0;
  float m_dx;
  float m_dy;
};
