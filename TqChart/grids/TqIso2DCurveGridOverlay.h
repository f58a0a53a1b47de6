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
  // Contours one cell (a quadrangle, or a part of a split one) whose corners
  // are (x, y, z), sides named `sides` as _ContourNamedElement takes them, at
  // the levels [first, end) that `cut` keeps. At a level at which a side of
  // it on the quadrangle's edge lies (both corners there) while the values
  // inside rise from it, its one segment runs along that side: it is held
  // in `names` until every cell is cut, and dropped with the one the cell
  // across the side gives back along it (a line there and back, of no area),
  // leaving at each end of the side a point that links the two cells' names.
  template <class Cut>
  void _ContourCell(const double* x, const double* y, const double* z, const int* sides, unsigned outer,
                    int first, int end, Cut cut, const SSideNames& names, const CTqRectangle& view);
  // Files the segments held back that no other cell ran back along their
  // side, and for those that one did, the points linking their ends.
  void _FileHeldSides(const SSideNames& names, const CTqRectangle& view);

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
