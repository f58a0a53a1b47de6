// Isoline-only overlays of uneven and rotated grids.
//
// CTqIso2DOrthoNeqGridOverlay resamples its grid on a regular raster of at
// least 5000 x 5000 points over the requested rectangle (cut to the grid),
// each sample interpolated between the four surrounding cell centres as the
// shading does, and contours every raster cell at every level.
// CTqIso2DOrthoRotatedGridOverlay does the same in the grid's own unrotated
// frame and turns the segments back about the pivot. The raster is made two
// rows at a time, and rows are walked in parts on the threads with the
// segments filed in row order, so the result does not depend on the thread
// count. The grid data must outlive the overlay.
#pragma once

#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

class CTq2DOrthoNeqGridOverlay;
class CTq2DOrthoRotatedGridOverlay;

class CTqIso2DOrthoNeqGridOverlay : public CTqIsolineOverlay {
 public:
  explicit CTqIso2DOrthoNeqGridOverlay(CTq2DOrthoNeqGridOverlay* source);
  CTqIso2DOrthoNeqGridOverlay(const CTqIso2DOrthoNeqGridOverlay& other) = default;
  CTqIso2DOrthoNeqGridOverlay& operator=(const CTqIso2DOrthoNeqGridOverlay& other) = default;

  ~CTqIso2DOrthoNeqGridOverlay() override;
  CString GetOverlayType() override;
  double GetZMin() override;
  double GetZMax() override;

  void GetMinimumResolution(int& x, int& y) const;
  // Raster columns and rows are at least these and at least the cell counts.
  void SetMinimumResolution(int x, int y);

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override;
  CString GetMapProjection() override;

  // Contours the grid over rect (grid frame); each segment end goes through
  // turn (when given) before AddLine clips it to clip.
  void _ContourRaster(const CTqRectangle& rect, const CTqRectangle& clip, const float* levels, int count,
                      double pivotX, double pivotY, double angle);

  CTq2DOrthoNeqGridData* m_pGridData;  // not owned
  int m_minResolutionX;
  int m_minResolutionY;
};

class CTqIso2DOrthoRotatedGridOverlay : public CTqIso2DOrthoNeqGridOverlay {
 public:
  explicit CTqIso2DOrthoRotatedGridOverlay(CTq2DOrthoRotatedGridOverlay* source);
  CTqIso2DOrthoRotatedGridOverlay(const CTqIso2DOrthoRotatedGridOverlay& other) = default;
  CTqIso2DOrthoRotatedGridOverlay& operator=(const CTqIso2DOrthoRotatedGridOverlay& other) = default;

  ~CTqIso2DOrthoRotatedGridOverlay() override;
  CString GetOverlayType() override;

 protected:
  // Nothing for data that is not a rotated grid.
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override;
};
