// Isoline-only overlays of curvilinear grids.
//
// CTqIso2DCurveGridOverlay contours the centre quadrangles of its grid (cell
// values at the cell centres, strips out to the edge midpoints), every level
// on every quadrangle, without feathering; quadrangles that vary in both
// directions or hold a delete value are split 6 x 6 (and then all the others
// with them), and the ends of their segments name the side of the
// quadrangles' lattice (or of the one six times as fine) that they lie on.
// A split quadrangle with a side at a level is cut whole at that level, as
// the lattice cuts it.
// The Ex form made from a
// finite-volume overlay contours the cell quadrangles with node values
// averaged from the cells instead. Wrap-around and the finite-volume flag are
// taken once, at construction. The grid data must outlive the overlay.
#pragma once

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqChart/mapbase/TqQuadElements.h"

class CTq2DCurveGridOverlay;
class CTq2DCurveGridOverlayEx;
class CTqQuadrangle;

class CTqIso2DCurveGridOverlay : public CTqIsolineOverlay {
 public:
  explicit CTqIso2DCurveGridOverlay(CTq2DCurveGridOverlay* source);
  CTqIso2DCurveGridOverlay(const CTqIso2DCurveGridOverlay& other) = default;
  CTqIso2DCurveGridOverlay& operator=(const CTqIso2DCurveGridOverlay& other) = default;

  ~CTqIso2DCurveGridOverlay() override;
  CString GetOverlayType() override;
  double GetZMin() override;
  double GetZMax() override;

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override;
  CString GetMapProjection() override;
  // Contours one quadrangle at every level into the search grids.
  void AddElementIsolines(const CTqRectangle& view, const float* levels, int count,
                          CTqQuadrangle* quadrangle);
  // The sides of the centre quadrangles, named so that the chaining joins the
  // segments of neighbours by the side they share (see ComputeIsolines).
  struct SSideNames;
  // As above, for the centre quadrangle (J, K), naming the sides its
  // segments end on.
  void AddElementIsolines(const CTqRectangle& view, const float* levels, int count, CTqQuadrangle* quadrangle,
                          const SSideNames& names, int J, int K);
  // Cuts quadrangle (J, K), split as `sub`, whole at level index l: the
  // segments its corners give, each end on the part of its side that the
  // level crosses, at the point and with the name that the split cells
  // there give it, so that it joins the split quadrangle beside it. False,
  // with nothing filed, where the values along a side turn back by a
  // rounding so that the level crosses more than one part of it.
  bool _ContourWhole(const CTqArray2D<CTqTriNode>& sub, const SSideNames& names, int J, int K, int l,
                     const CTqRectangle& view);

  CTq2DCurveGridData* m_pGridData;  // not owned
  int m_wrapAround;                 // CTq2DCurveGridOverlay::EWrapAroundType
};

class CTqIso2DCurveGridOverlayEx : public CTqIso2DCurveGridOverlay {
 public:
  explicit CTqIso2DCurveGridOverlayEx(CTq2DCurveGridOverlayEx* source);
  CTqIso2DCurveGridOverlayEx(const CTqIso2DCurveGridOverlayEx& other) = default;
  CTqIso2DCurveGridOverlayEx& operator=(const CTqIso2DCurveGridOverlayEx& other) = default;

  ~CTqIso2DCurveGridOverlayEx() override;
  CString GetOverlayType() override;

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override;

  CTqQuadElements m_elements;
  bool m_finiteVolume;
};
