// Vector fields on orthogonal grids of uneven cells: one x coordinate per node
// column and one y coordinate per node row (CTq2DOrthoNeqVectorData), and the
// same grid turned by an angle about a pivot (CTq2DOrthoRotatedVectorData),
// whose coordinates stay in the grid's own frame. Only the Ex classes, which
// carry the host's declared component range, are instantiated.
#pragma once

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/grids/Tq2DVectorData.h"

class CTq2DOrthoNeqVectorData : public CTq2DVectorData, public CTqVectorStat {
 public:
  CTq2DOrthoNeqVectorData();
  ~CTq2DOrthoNeqVectorData() override;

  // x(0)..x(nj) by y(0)..y(nk); unchanged without coordinates.
  void GetDataArea(CTqRectangle* area) override;

  virtual CTqArray1D<double>* GetXCoords();
  virtual CTqArray1D<double>* SwapXCoords(CTqArray1D<double>* x);
  virtual CTqArray1D<double>* GetYCoords();
  virtual CTqArray1D<double>* SwapYCoords(CTqArray1D<double>* y);
  // nj + 1 node x and nk + 1 node y values; a null source leaves its array unfilled.
  virtual void CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float u, float v);
  virtual void CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float* u, float* v);
  // Node i at (i - o) * d + origin, o = 0.5 when the origin is the centre of cell (0, 0).
  virtual void CreateUVandGeometry(LONG nj, LONG nk, double x0, double y0, double dx, double dy, float u,
                                   float v, bool originInCellCentre);
  virtual void CreateUVandGeometry(LONG nj, LONG nk, double x0, double y0, double dx, double dy, float* u,
                                   float* v, bool originInCellCentre);
  // The mean length of the edges between neighbouring nodes; never negative, 0 without edges.
  virtual double GetAverageNodeDistance();

  // nj + 1 x and nk + 1 y coordinates besides consistent values.
  bool HasConsistentGeometry() const;

 protected:
  void _dealloc();
  void _createGeometry(LONG nj, LONG nk);

  CTqArray1D<double>* m_x;
  CTqArray1D<double>* m_y;
};

class CTq2DOrthoRotatedVectorData : public CTq2DOrthoNeqVectorData {
 public:
  CTq2DOrthoRotatedVectorData();
  ~CTq2DOrthoRotatedVectorData() override;

  // The bounding box of the unrotated area turned about the pivot.
  void GetDataArea(CTqRectangle* area) override;
  void ConvertGeometry(const CString& from, const CString& to, EConvertType type, double accuracy) override;
  // Moves node (0, 0) to its converted place and turns the grid by the bearing of its converted k axis.
  void ConvertGeometry(const CTqAreaReprojector* reprojector) override;
  // Moves node (0, 0) to its converted place and turns the grid by the change of meridian convergence.
  void ConvertGeometry(const CTqDatumConverter* converter) override;
  CTqArray1D<double>* SwapXCoords(CTqArray1D<double>* x) override;
  CTqArray1D<double>* SwapYCoords(CTqArray1D<double>* y) override;
  void CreateUVandGeometry(LONG nj, LONG nk, double x0, double y0, double dx, double dy, float u, float v,
                           bool originInCellCentre) override;
  void CreateUVandGeometry(LONG nj, LONG nk, double x0, double y0, double dx, double dy, float* u, float* v,
                           bool originInCellCentre) override;
  using CTq2DOrthoNeqVectorData::CreateUVandGeometry;
  // The pivot goes to the centre of cell (0, 0) with the flag, else to node (0, 0).
  virtual void CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float u, float v,
                                   bool originInCellCentre);
  virtual void CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float* u, float* v,
                                   bool originInCellCentre);
  virtual void GetDataAreaUnrotated(CTqRectangle* area);

  void GetPivotPoint(double& x, double& y) const {
    x = m_pivotX;
    y = m_pivotY;
  }
  void SetPivotPoint(double x, double y) {
    m_pivotX = x;
    m_pivotY = y;
  }
  double GetRotation() const { return m_rotation; }
  // Radians, or degrees with the flag; reduced to pi or below. A rotation that
  // is not finite is refused (false) and the previous one kept.
  bool SetRotation(double angle, bool inDegrees);
  // Turns the points about (px, py) by the rotation, counter-clockwise for a positive angle.
  void RotateVector(double px, double py, double* x, double* y, int count) const;

 protected:
  void _setPivot(bool cellCentre);

  double m_rotation;
  double m_cos;
  double m_sin;
  double m_pivotX;
  double m_pivotY;
};

class CTq2DOrthoNeqVectorDataEx : public CTqVectorRangeEx<CTq2DOrthoNeqVectorData> {};
class CTq2DOrthoRotatedVectorDataEx : public CTqVectorRangeEx<CTq2DOrthoRotatedVectorData> {};
