// CTq2DCurveVectorData: a vector field on a curvilinear grid, every one of the
// (nj + 1) x (nk + 1) nodes at its own map position. Only the Ex class, which
// carries the host's declared component range, is instantiated.
#pragma once

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/grids/Tq2DVectorData.h"

class CTq2DCurveVectorData : public CTq2DVectorData, public CTqVectorStat {
 public:
  CTq2DCurveVectorData();
  ~CTq2DCurveVectorData() override;

  // The extent of the boundary nodes; unchanged without nodes.
  void GetDataArea(CTqRectangle* area) override;
  void ConvertGeometry(const CString& from, const CString& to, EConvertType type, double accuracy) override;
  void ConvertGeometry(const CTqAreaReprojector* reprojector) override;
  void ConvertGeometry(const CTqDatumConverter* converter) override;

  virtual CTqArray2D<CTqPoint>* GetGeometry();
  virtual CTqArray2D<CTqPoint>* SwapGeometry(CTqArray2D<CTqPoint>* geometry);
  // Node (j, k) at the projected place of the grid-local point ((j - 0.5) dx, (k - 0.5) dy).
  virtual void CreateUVandGeometry(const CString& projection, double lon0, double lat0, double orientation,
                                   LONG nj, LONG nk, double dx, double dy, float u, float v);
  virtual void CreateUVandGeometry(const CString& projection, double lon0, double lat0, double orientation,
                                   LONG nj, LONG nk, double dx, double dy, float* u, float* v);
  // (nj + 1) x (nk + 1) node coordinates each, j fastest.
  virtual void CreateUVandGeometry(LONG nj, LONG nk, float* x, float* y, float u, float v);
  virtual void CreateUVandGeometry(LONG nj, LONG nk, float* x, float* y, float* u, float* v);
  virtual void CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float u, float v);
  virtual void CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float* u, float* v);
  virtual void SetGeometry(float* x, float* y);
  virtual void SetGeometry(double* x, double* y);
  // The mean length of the edges between neighbouring nodes; 0 without edges.
  virtual double GetAverageNodeDistance();

  // (nj + 1) x (nk + 1) nodes besides consistent values.
  bool HasConsistentGeometry() const;

 protected:
  void _dealloc();
  bool _hasNodes() const;
  void _createGeometry(LONG nj, LONG nk);
  template <class T>
  void _fill(const T* x, const T* y);
  void _project(const CString& projection, double lon0, double lat0, double orientation, double dx,
                double dy);

  CTqArray2D<CTqPoint>* m_geometry;
};

class CTq2DCurveVectorDataEx : public CTqVectorRangeEx<CTq2DCurveVectorData> {};
