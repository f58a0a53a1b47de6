// CTq2DOrthoNeqGridData: a scalar field on an orthogonal grid of uneven cells.
//
// Cell (j, k) covers x[j]..x[j + 1] by y[k]..y[k + 1]: the grid holds nj + 1
// ascending x edges and nk + 1 ascending y edges besides the nj x nk values of
// its base. World coordinates are found in cells by bisection (XWorld2JCell,
// YWorld2KCell). Files with an equidistant axis are placed with the grid point
// offsets (-0.5: the file's grid points are the cell centres), at the
// projected geographic origin when map-projection coordinates are enabled.
//
// The grid owns its value and edge arrays; copies own duplicates. A read
// that fails after its file was opened leaves empty arrays with counts 0, and
// a file whose edges are not strictly increasing, whose counts disagree with
// its data or whose values are not floats is refused that way.
#pragma once

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/grids/Tq2DGridData.h"

struct GrdHeader;
struct xfioFile;
struct GrdItem;

class CTq2DOrthoNeqGridData : public CTq2DGridData {
 public:
  CTq2DOrthoNeqGridData();
  CTq2DOrthoNeqGridData(const CTq2DOrthoNeqGridData& other);
  CTq2DOrthoNeqGridData& operator=(const CTq2DOrthoNeqGridData& other);

  ~CTq2DOrthoNeqGridData() override;
  // The only item's first time step, or the first static item of a three-item file of data type 1.
  int ReadBathymetryData(const char* path) override;
  // item counts from 1, timeStep from 0.
  int ReadDynamicItem(const char* path, int item, int timeStep) override;
  int ReadStaticItem(const char* path, int staticItem) override;
  // (x[0], y[0]) to (x[nj], y[nk]).
  void GetDataArea(CTqRectangle* area) override;
  void GetXRange(double& minimum, double& maximum) override;
  void GetYRange(double& minimum, double& maximum) override;

  // Takes ownership of values (may be null). originIsEdge nonzero: (x0, y0) is
  // the first edge, else the centre of the first cell. maximum and minimum
  // (-1e-155: compute) give the value range.
  virtual void InitContentsAndGeometry(CTqArray2D<float>* values, LONG nj, LONG nk, LONG axisUnit, double x0,
                                       double y0, double dx, double dy, double maximum, double minimum,
                                       int originIsEdge);
  // Takes ownership of the three arrays.
  virtual void InitContentsAndGeometry(CTqArray2D<float>* values, CTqArray1D<double>* x,
                                       CTqArray1D<double>* y, LONG nj, LONG nk, LONG axisUnit, double maximum,
                                       double minimum);
  // The held edge arrays; they stay the grid's.
  virtual CTqArray1D<double>* GetXCoords();
  // Installs x (not null, at least nj + 1 values) and returns the previous array, which the caller then owns.
  virtual CTqArray1D<double>* SwapXCoords(CTqArray1D<double>* x);
  virtual CTqArray1D<double>* GetYCoords();
  virtual CTqArray1D<double>* SwapYCoords(CTqArray1D<double>* y);
  // Edges copied from nj + 1 and nk + 1 values (a null pointer leaves that array unfilled).
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y, float value);
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y, float* values);
  // Edges (i - h) d + origin with h = 0.5 when centred (origin at the first cell's centre), else 0.
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double x0, double y0, double dx,
                                     double dy, float value, bool centred);
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double x0, double y0, double dx,
                                     double dy, float* values, bool centred);
  // New edges for the held counts; the values stay. originIsEdge as for InitContentsAndGeometry.
  virtual void SetGeometry(LONG axisUnit, double x0, double y0, double dx, double dy, int originIsEdge);
  virtual void GetGridPointOffset(double& x, double& y);
  virtual void SetGridPointOffset(double x, double y);
  virtual void EnableMapProjCoords(int enable);
  // lower nonzero: the column holding x (-1 left of the grid, nj right of it);
  // zero: the edge at or above x (0 left of the grid, -1 right of it).
  virtual int XWorld2JCell(double x, int lower) const;
  virtual int YWorld2KCell(double y, int lower) const;
  // Sets mark on every cell whose centre lies inside the polygon; a null
  // marks makes a new all-false array of the value array's shape, owned by
  // the caller (null when the grid holds no values).
  virtual CTqArray2D<bool>* MarkPointsInsidePolygon(CTqPolygon* polygon, bool mark,
                                                    CTqArray2D<bool>* marks) const;
  // Writes value into every cell inside the polygon; the range is kept.
  virtual void AssignPointsInsidePolygon(CTqPolygon* polygon, float value);
  // Mean of the valid cells inside; NaN when there is none.
  virtual float GetMeanValue(CTqPolygon* polygon);

 protected:
  void _deallocCoords();
  // Releases every array and installs empty ones with counts 0: the state after a failed read.
  void _installEmpty();
  // New edge arrays (i - h) d + origin for the held counts.
  bool _buildEdges(double x0, double y0, double dx, double dy, double h);
  // Both counts and edge arrays with room for them: the grid can be drawn or searched.
  bool _hasGeometry() const;
  void _refreshExtremes();
  // Exchanges what a read replaces (values, edges, counts, units, range, geo
  // information, delete value, item type and unit) with other.
  void _SwapGrid(CTq2DOrthoNeqGridData& other);

  CTqArray1D<double>* m_x;  // owned, nj + 1 edges
  CTqArray1D<double>* m_y;  // owned, nk + 1 edges
  double m_xMax;            // -1e-155: not set
  double m_xMin;
  double m_yMax;
  double m_yMin;
  double m_gridPointOffsetX;
  double m_gridPointOffsetY;
  int m_mapProjCoords;

 private:
  enum EReader { eBathymetry, eDynamic, eStatic };
  int _Read(EReader reader, const char* path, int item, int timeStep);
  // The item's edges from an equidistant (5) or non-equidistant (6) axis; false for anything else.
  bool _ReadAxis(GrdItem* item);
  static int _Lookup(const CTqArray1D<double>* c, LONG n, double v, int lower);
};
