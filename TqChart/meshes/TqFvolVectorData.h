// CTqFvolVectorData: a vector field on a finite-volume mesh, one (u, v) pair
// per element (u along the map's x axis, v along its y axis), next to the
// cell values and mesh of CTqFvolGridData.
//
// The components rotate (a positive angle turns clockwise) and convert
// between map projections (turned by the difference of the meridian
// convergence). A structured resampling grid of nx x ny cells over the data
// area lists, per cell, the elements that contain the cell centre, so that
// arrows can be drawn at regular spacing.
//
// The component arrays follow the mesh: when a rebuild changes the element
// count they are resized, every entry set to the delete value, and a
// resampling grid in use is rebuilt.
//
// CTqFvolVectorDataEx adds the declared u and v bounds (default -1 .. 1) that
// the vector overlay's automatic scale is derived from.
#pragma once

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/grids/Tq2DVectorData.h"
#include "TqChart/mapbase/TqStructuredElements.h"
#include "TqChart/meshes/TqFvolGridData.h"

class CTqFvolVectorData : public CTqFvolGridData, public CTqVectorStat {
 public:
  // Cell centres origin + (index + 0.5) x step.
  using CCoordIt = CTqElementSearch::CCoordIt;

  CTqFvolVectorData();
  // Copies own their own component arrays.
  CTqFvolVectorData(const CTqFvolVectorData& other);
  CTqFvolVectorData& operator=(const CTqFvolVectorData& other);
  ~CTqFvolVectorData() override;

  void ConvertGeometry(const CString& from, const CString& to, EConvertType type, double accuracy) override;
  void ConvertGeometry(const CTqAreaReprojector* reprojector) override;
  void ConvertGeometry(const CTqDatumConverter* converter) override;

  // The component arrays (null until created); the object keeps them.
  virtual CTqArray1D<float>* GetUSpeed();
  // Installs the array (may be null) and hands back the previous one, which the caller then owns.
  virtual CTqArray1D<float>* SwapUSpeed(CTqArray1D<float>* u);
  virtual CTqArray1D<float>* GetVSpeed();
  virtual CTqArray1D<float>* SwapVSpeed(CTqArray1D<float>* v);
  // Two new arrays of count entries, all u and all v.
  virtual void CreateUV(int count, float u, float v);
  // Two new arrays of count entries copied from u and v; a null source gives zeros.
  virtual void CreateUV(int count, float* const u, float* const v);
  // Copies into the existing arrays as many values as each holds; missing arrays and null sources are
  // skipped.
  virtual void SetUV(float* const u, float* const v);
  // Turns the vectors from the grid directions of projection `from` into those of `to`.
  virtual void ConvertUV(const CString& from, const CString& to);
  virtual void ConvertUV(const CTqDatumConverter* converter);
  // Turns every vector clockwise by angle degrees; delete-valued vectors stay as they are.
  virtual void RotateUV(double angle);

  // A resampling grid of nx x ny cells (each at least 1) over the data area.
  void CreateStructuredElements(int nx, int ny);
  void DeallocateStructuredElements();
  CTqStructuredElements* GetStructuredElements() { return &m_structured; }

 protected:
  void _dealloc();
  // The components of element i (0 for a missing array).
  void _uv(int i, float& u, float& v) const;

  CTqArray1D<float>* m_u;  // owned
  CTqArray1D<float>* m_v;  // owned
  CTqStructuredElements m_structured;
};

class CTqFvolVectorDataEx : public CTqVectorRangeEx<CTqFvolVectorData> {
 public:
  CTqFvolVectorDataEx() = default;
  CTqFvolVectorDataEx(const CTqFvolVectorDataEx& other) = default;
  CTqFvolVectorDataEx& operator=(const CTqFvolVectorDataEx& other) = default;
  ~CTqFvolVectorDataEx() override;
};
