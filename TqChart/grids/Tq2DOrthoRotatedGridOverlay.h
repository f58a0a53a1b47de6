// CTq2DOrthoRotatedGridOverlay: draws a rotated grid (CTq2DOrthoRotatedGridData).
//
// At rotation 0 every drawing operation hands over to the uneven-grid
// overlay. Otherwise area fills (box contours, shaded contour, selection) are
// rendered in the grid's own frame into an image that is put on the device
// under a world transform turning the device plane about the view's
// lower-left pixel, placed so that it lands where the grid lies; line work
// (isolines, dividers, grid lines, border, labels) is computed in the grid
// frame and turned point by point about the pivot. The image fills match the
// turned lines when a world unit covers as many pixels in x as in y.
//
// Attached data that are not a rotated grid draw nothing.
#pragma once

#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"

class CTq2DOrthoRotatedGridOverlay : public CTq2DOrthoNeqGridOverlay {
 public:
  CTq2DOrthoRotatedGridOverlay();
  CTq2DOrthoRotatedGridOverlay(const CTq2DOrthoRotatedGridOverlay& other) = default;
  CTq2DOrthoRotatedGridOverlay& operator=(const CTq2DOrthoRotatedGridOverlay& other) = default;

  ~CTq2DOrthoRotatedGridOverlay() override;
  CString GetOverlayType() override;
  // A new CTqIso2DOrthoRotatedGridOverlay on this overlay, owned by the caller.
  CTqIsolineOverlay* CreateIsolineOverlay() override;
  void DrawIsolineLabels(CDC* dc, const std::list<CTqIsolineLabel*>& labels) override;
  // The cell under a device pixel, the pixel turned back into the grid frame.
  int FindElement(const CPoint& pixel, CTqPoint& cell) override;
  void DrawBorder(CDC* dc) override;
  void DrawMesh(CDC* dc) override;
  void DrawBoxContour(CDC* dc) override;
  void DrawBoxContourTransparent(CDC* dc) override;
  void DrawBoxContourDivider(CDC* dc) override;
  void DrawShadedContour(CDC* dc, int withLand) override;
  void DrawIsolines(CDC* dc, int withLand) override;
  void DrawSelection(CDC* dc, const CTqArray2D<bool>* marks) override;
  void CreateIsolineLabels(CDC* dc, const CTqArray2D<float>* samples, int levelCount,
                           std::list<CTqIsolineLabel*>& labels) override;

  // Turns a grid-frame picture, whose pixel (0, 0) sat at device (offsetX,
  // offsetY) of the unrotated drawing, into place over area (nearest
  // neighbour, white outside the grid and the picture).
  virtual void RotateImage(CDC* dc, const CTqImage& image, const CTqRectangle& area, int offsetX,
                           int offsetY);

 protected:
  // The device transform turning the plane by the rotation about the view's lower-left pixel.
  void PopulateWorldTransform(CTq2DOrthoRotatedGridData* grid, XFORM& xform);
  // Where, before the transform, the top-left corner of a grid-frame image is drawn.
  void GetWorldTransformRasterOffset(CTq2DOrthoRotatedGridData* grid, int& ox, int& oy);

 private:
  CTq2DOrthoRotatedGridData* _Rotated() const;
  // The view turned back into the grid frame and clipped to the grid.
  CTqRectangle _GridFrameView(CTq2DOrthoRotatedGridData* grid);
  template <class F>
  void _InWorldTransform(CDC* dc, CTq2DOrthoRotatedGridData* grid, F draw);
  void _DrawBoxContourUnrotated(CDC* dc);
  void _DrawBoxContourUnrotatedRasterized(CDC* dc, CTqImage::EDrawColorType type, float transparency);
  void _DrawBoxContourUnrotatedVectorized(CDC* dc, CTqImage::EDrawColorType type, float transparency);
  void _DrawShadedContourUnrotated(CDC* dc, int withLand);
  void _GetSelectionRectangles(const CTqArray2D<bool>* marks, std::vector<CRect>& rects);
  void _DrawSelectionUnrotated(CDC* dc, const CTqArray2D<bool>* marks);
};
