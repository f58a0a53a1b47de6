// CTq2DOrthoNeqGridOverlay: draws a grid of uneven cells (CTq2DOrthoNeqGridData).
//
// The overlay works in world coordinates: the data area is the extent of the
// edge arrays and cells are found through the data's bisection lookup. Each
// Draw paints, by the map overlay's settings, a white background, box
// contours (rasterised, as run-merged rectangles, or blended), a shaded
// contour, isolines with labels, the grid lines and the border. Raster fills
// sample the grid every device pixel with running cell indices, so a pixel
// takes the cell whose centre is nearer along each axis; rectangles follow the
// cell edges. The drawing lives in Tq2DOrthoNeqGridOverlayDraw.cpp.
//
// The data are held by pointer and never deleted; a host detaches them with
// SetGridData(nullptr) before deleting them.
#pragma once

#include <list>
#include <vector>

#include "TqChart/grids/Tq2DGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/mapbase/TqRasterBands.h"

class CTq2DOrthoNeqGridOverlay : public CTq2DGridOverlay {
 public:
  CTq2DOrthoNeqGridOverlay();
  CTq2DOrthoNeqGridOverlay(const CTq2DOrthoNeqGridOverlay& other) = default;
  CTq2DOrthoNeqGridOverlay& operator=(const CTq2DOrthoNeqGridOverlay& other) = default;

  ~CTq2DOrthoNeqGridOverlay() override;
  void Draw(CDC* dc) override;
  // The chart's view clipped to the data area.
  void GetView(CTqRectangle* view) override;
  CString GetOverlayType() override;
  double GetZMin() override;
  double GetZMax() override;
  // A new CTqIso2DOrthoNeqGridOverlay on this overlay, owned by the caller.
  CTqIsolineOverlay* CreateIsolineOverlay() override;
  // The cell under a device pixel; the right and top edges of the grid are outside.
  int FindElement(const CPoint& pixel, CTqPoint& cell) override;

  // Returns the data held before; the caller keeps ownership of both.
  virtual CTq2DOrthoNeqGridData* SetGridData(CTq2DOrthoNeqGridData* data);
  virtual CTq2DOrthoNeqGridData* GetGridData();
  virtual void DrawWhiteBackground(CDC* dc);
  virtual void DrawBorder(CDC* dc);
  // Every grid line.
  virtual void DrawMesh(CDC* dc);
  virtual void DrawBoxContour(CDC* dc);
  virtual void DrawBoxContourTransparent(CDC* dc);
  // Lines between neighbouring cells of different colour class (discrete colouring only).
  virtual void DrawBoxContourDivider(CDC* dc);
  virtual void DrawShadedContour(CDC* dc, int withLand);
  virtual void DrawIsolines(CDC* dc, int withLand);
  // marks: usually from MarkPointsInsidePolygon; the caller keeps it.
  virtual void DrawSelection(CDC* dc, const CTqArray2D<bool>* marks);
  virtual void CreateIsolineLabels(CDC* dc, const CTqArray2D<float>* samples, int levelCount,
                                   std::list<CTqIsolineLabel*>& labels);
  virtual void SetEraseBackgroundWhenNoShading(int erase);
  virtual int IsEraseBackgroundWhenNoShading();
  // The view in the data's projection coordinates; without data out is left alone.
  virtual void GetViewInUTM(CTqRectangle* out);

 protected:
  // A rectangle of the grid frame (clipped to the edges) with its device pixels
  // and the size of an image over it at the printer scaling.
  struct SUnevenFrame {
    double L = 0, B = 0, R = 0, T = 0;
    int pxL = 0, pyB = 0, pxR = 0, pyT = 0;
    int scaling = 1;
    int width = 0, height = 0;
    int nj = 0, nk = 0;  // cells the arrays describe
  };
  enum ERasterKind { eBoxRaster, eShaded, eSelection };

  // The edges and value array when the data can be drawn (nj and nk bounded by both).
  bool _Arrays(const CTqArray2D<float>*& values, const double*& x, const double*& y, int& nj, int& nk) const;
  // area clipped to the edges x[0]..x[nj], y[0]..y[nk]; dc given: the image size
  // at the printer scaling. False when the frame holds no pixel.
  bool _MakeFrame(CDC* dc, const CTqRectangle& area, int nj, int nk, SUnevenFrame& frame);
  // Paints the frame's raster, box colours, shaded colours or the selection
  // marks, and draws it with settings' drawing settings at (x, y) of dc.
  bool _RenderRaster(ERasterKind kind, const SUnevenFrame& f, int withLand, const CTqArray2D<bool>* marks,
                     CDC* dc, const CTqImage& settings, int x, int y);
  // Run-merged device rectangles of the cells of the frame, one list per colour class.
  void _UnevenBoxRectangles(const SUnevenFrame& f, std::vector<std::vector<CRect>>& lists);
  // Fills the rectangles, moved to the frame's corner and divided by the
  // scaling, into a white raster (brush i for list i; the given brush for
  // all when not null) and draws it as _RenderRaster does.
  bool _PaintRectangles(CDC* dc, const SUnevenFrame& f, const std::vector<std::vector<CRect>>& lists,
                        CBrush* brush, const CTqImage& settings, int x, int y);
  // Draws the frame's raster, made band by band by paint, at (x, y),
  // stretched back when scaled (TqDrawRasterBands).
  static bool _Place(CDC* dc, const CTqImage& settings, const SUnevenFrame& f, int x, int y, int fill,
                     const TqRasterBandPainter& paint);
  // Isoline samples: every few pixels over the frame, values interpolated as for the shading.
  bool _IsolineSamples(const SUnevenFrame& f, int withLand, CTqArray2D<float>& samples);

  CTq2DOrthoNeqGridData* m_pGridData;  // not owned
  int m_eraseBackground;

 private:
  void _GetBoxContourRectangles(std::vector<std::vector<CRect>>& lists);
  void _DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType, float transparency);
  void _DrawBoxContourVectorized(CDC* dc);
  void _DrawBoxContourTransparentVectorized(CDC* dc);
  void _DrawSelectionRasterized(CDC* dc, const CTqArray2D<bool>* marks);
  void _DrawSelectionVectorized(CDC* dc, const CTqArray2D<bool>* marks);
};
