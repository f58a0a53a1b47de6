// CTq2DOrthoRotatedGridData: a grid of uneven cells turned about a pivot.
//
// The edges, extremes and cell lookup of the base describe the grid in its
// own frame; a grid-frame point is placed on the map by turning it about the
// pivot through the rotation (radians, counter-clockwise positive):
//   X = px + (x - px) cos - (y - py) sin,  Y = py + (x - px) sin + (y - py) cos.
// Read files take the rotation from the projection north at the file's
// geographic origin and the pivot from that origin's projected position;
// create, init, swap and set-geometry operations move the pivot to the first
// node (or the first cell's centre) and keep the rotation.
//
// A rotation that is not finite is refused: SetRotation keeps the previous one
// and a read that would give one fails and keeps the grid as it was.
#pragma once

#include <vector>

#include "TqChart/grids/Tq2DOrthoNeqGridData.h"

class CTq2DOrthoRotatedGridData : public CTq2DOrthoNeqGridData {
 public:
  CTq2DOrthoRotatedGridData();
  CTq2DOrthoRotatedGridData(const CTq2DOrthoRotatedGridData& other) = default;
  CTq2DOrthoRotatedGridData& operator=(const CTq2DOrthoRotatedGridData& other) = default;

  ~CTq2DOrthoRotatedGridData() override;
  int ReadBathymetryData(const char* path) override;
  int ReadDynamicItem(const char* path, int item, int timeStep) override;
  int ReadStaticItem(const char* path, int staticItem) override;
  // The bounding box of the turned grid.
  void GetDataArea(CTqRectangle* area) override;
  void ConvertGeometry(const CString& from, const CString& to, EConvertType type, double accuracy) override;
  // Moves the grid so that its first node lands on its converted position and
  // turns it by the bearing change there; the cell sizes stay.
  void ConvertGeometry(const CTqAreaReprojector* reprojector) override;
  void ConvertGeometry(const CTqDatumConverter* converter) override;
  void XYMinMax() override;
  void GetXRange(double& minimum, double& maximum) override;
  void GetYRange(double& minimum, double& maximum) override;
  void InitContentsAndGeometry(CTqArray2D<float>* values, LONG nj, LONG nk, LONG axisUnit, double x0,
                               double y0, double dx, double dy, double maximum, double minimum,
                               int originIsEdge) override;
  void InitContentsAndGeometry(CTqArray2D<float>* values, CTqArray1D<double>* x, CTqArray1D<double>* y,
                               LONG nj, LONG nk, LONG axisUnit, double maximum, double minimum) override;
  CTqArray1D<double>* SwapXCoords(CTqArray1D<double>* x) override;
  CTqArray1D<double>* SwapYCoords(CTqArray1D<double>* y) override;
  using CTq2DOrthoNeqGridData::CreateGridAndGeometry;
  // The edges are always centred on (x0, y0); centred only chooses the pivot:
  // (x0, y0) when true, the first edge when false.
  void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double x0, double y0, double dx, double dy,
                             float value, bool centred) override;
  void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double x0, double y0, double dx, double dy,
                             float* values, bool centred) override;
  void SetGeometry(LONG axisUnit, double x0, double y0, double dx, double dy, int originIsEdge) override;
  // The polygon is turned into the grid frame first; the caller's stays as it is.
  CTqArray2D<bool>* MarkPointsInsidePolygon(CTqPolygon* polygon, bool mark,
                                            CTqArray2D<bool>* marks) const override;
  void AssignPointsInsidePolygon(CTqPolygon* polygon, float value) override;

  // Edges copied from the arrays; centred: the pivot is the first cell's centre, else the first node.
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y, float value,
                                     bool centred);
  virtual void CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y, float* values,
                                     bool centred);
  // The grid-frame area (x[0], y[0])..(x[nj], y[nk]).
  virtual void GetDataAreaUnrotated(CTqRectangle* area);

  // Angles above pi are reduced by 2 pi; a non-finite angle is refused (false).
  bool SetRotation(double angle, bool inDegrees);
  double GetRotation() const { return m_rotation; }
  void SetPivotPoint(double x, double y);
  void GetPivotPoint(double& x, double& y) const;
  // rect replaced by the bounding box of its corners turned about (px, py),
  // forward when inverse is 0, else in reverse.
  void RotateRectangle(double px, double py, CTqRectangle& rect, int inverse) const;
  // The corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) turned forward, appended or written.
  void RotateRectangle(double px, double py, const CTqRectangle& rect, CTqPolygon* polygon) const;
  void RotateRectangle(double px, double py, const CTqRectangle& rect, double* xs, double* ys) const;
  void RotateReverse(double px, double py, double& x, double& y) const;
  void RotateVector(double px, double py, std::vector<double>& xs, std::vector<double>& ys) const;
  void RotateVector(double px, double py, double* xs, double* ys, int count) const;

 protected:
  void _PivotAtFirstNode();
  void _Forward(double px, double py, double& x, double& y) const;
  // After a base read: rotation and pivot from the geo information; false when they are not finite.
  int _ReadRotated(int result, CTq2DOrthoNeqGridData& read);

  double m_rotation;
  double m_cos;
  double m_sin;
  double m_pivotX;
  double m_pivotY;
};
