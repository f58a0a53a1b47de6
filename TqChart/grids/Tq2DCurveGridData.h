// CTq2DCurveGridData: a scalar field on a curvilinear structured grid.
//
// One float value per cell of an nj x nk grid whose (nj + 1) x (nk + 1) corner
// nodes have free world coordinates. Cell (j, k) has the corners (j, k),
// (j + 1, k), (j + 1, k + 1) and (j, k + 1); in both arrays j runs fastest, and
// flat arrays handed in by hosts use the same order (node (j, k) is element
// k * (nj + 1) + j, value (j, k) is element k * nj + j). The grid owns its value
// array, its geometry and its boundary ring, which is rebuilt whenever the
// geometry changes.
#pragma once

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/grids/Tq2DGridData.h"

struct GrdItem;

class CTq2DCurveGridData : public CTq2DGridData {
 public:
  CTq2DCurveGridData();
  // Copies own duplicates of the arrays and of the boundary.
  CTq2DCurveGridData(const CTq2DCurveGridData& other);
  CTq2DCurveGridData& operator=(const CTq2DCurveGridData& other);

  ~CTq2DCurveGridData() override;
  int ReadBathymetryData(const char* path) override;
  // item is 1-based, timeStep 0-based.
  int ReadDynamicItem(const char* path, int item, int timeStep) override;
  int ReadStaticItem(const char* path, int item) override;
  // (x minimum, y minimum, x maximum, y maximum) of the nodes.
  void GetDataArea(CTqRectangle* area) override;
  void ConvertGeometry(const CString& from, const CString& to, EConvertType type, double accuracy) override;
  void ConvertGeometry(const CTqAreaReprojector* reprojector) override;
  void ConvertGeometry(const CTqDatumConverter* converter) override;
  void XYMinMax() override;
  void GetXRange(double& minimum, double& maximum) override;
  void GetYRange(double& minimum, double& maximum) override;

  virtual int ReadBathymetryDataFromAscii(const char* path);
  // New values on the geometry already held.
  virtual int UpdateDynamicItem(const char* path, int item, int timeStep);
  // Takes ownership of both arrays; -1e-155 for either extreme computes the range.
  virtual void InitContentsAndGeometry(CTqArray2D<float>* values, CTqArray2D<CTqPoint>* geometry, LONG nj,
                                       LONG nk, LONG axisUnit, double maximum, double minimum);
  // The held node array; it stays the grid's.
  virtual CTqArray2D<CTqPoint>* GetGeometry();
  // Installs geometry and returns the previous array, which the caller then owns.
  virtual CTqArray2D<CTqPoint>* SwapGeometry(CTqArray2D<CTqPoint>* geometry);
  // Node (j, k) at the projection point of the local grid point ((j - 0.5) dx, (k - 0.5) dy).
  virtual void CreateGridAndGeometry(const CString& projection, double lon0, double lat0, double orientation,
                                     LONG nj, LONG nk, LONG axisUnit, double dx, double dy, float value);
  virtual void CreateGridAndGeometry(const CString& projection, double lon0, double lat0, double orientation,
                                     LONG nj, LONG nk, LONG axisUnit, double dx, double dy, float* values);
  // Node coordinates from flat arrays of (nj + 1)(nk + 1) entries.
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, float* x, float* y, float value);
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, float* x, float* y, float* values);
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y, float value);
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y, float* values);
  virtual void SetGeometry(float* x, float* y);
  virtual void SetGeometry(double* x, double* y);
  // Read by the file readers for equidistant axes only.
  virtual void EnableMapProjCoords(int on);

  // The ring of border nodes, counter-clockwise in index space; 2 (nj + nk) + 2
  // points with the corner (0, nk) twice and the first point again at the end.
  void FillBoundary();
  CTqPolygon* GetBoundary() { return m_boundary; }

 protected:
  void _dealloc();

 private:
  enum EReader { eBathymetry, eDynamic, eStatic, eUpdate };
  // The data-file readers; see Tq2DCurveGridDataRead.cpp.
  int _ReadFile(EReader reader, const char* path, int item, int timeStep);
  // Node geometry from an item's equidistant, uneven or curvilinear axis.
  bool _ReadAxis(GrdItem* item);
  // Empty value and node arrays with counts 0.
  void _installEmpty();
  // Releases both arrays and sets up empty ones for nj x nk cells; false (and an
  // empty grid) for negative counts or when storage is not obtained.
  bool _allocate(LONG nj, LONG nk, LONG axisUnit);
  // A single value v gives the range (v - 0.5, v + 0.5); an array the computed range.
  void _fillValues(float value);
  void _fillValues(const float* values);
  template <class T>
  void _copyNodes(const T* x, const T* y);
  void _placeNodes(const CString& projection, double lon0, double lat0, double orientation, double dx,
                   double dy);
  // The geometry holds every node of the counts.
  bool _hasAllNodes() const;
  // Node (j, k) counted from the array's lower bounds.
  CTqPoint& _node(LONG j, LONG k) {
    return (*m_geometry)(m_geometry->lowerBound + static_cast<int>(j),
                         m_geometry->lowerBound2 + static_cast<int>(k));
  }

  CTqArray2D<CTqPoint>* m_geometry;  // owned
  CTqPolygon* m_boundary;            // owned
  double m_xMax;                     // -1e-155: not set
  double m_xMin;
  double m_yMax;
  double m_yMin;
  int m_mapProjCoords;
};
