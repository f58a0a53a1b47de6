// CTq2DOrthoGridOverlay: draws an equidistant grid (CTq2DOrthoGridData).
//
// The overlay's world coordinates are the grid's cell coordinates: the centre
// of cell (j, k) is the point (j, k). Map coordinates appear only in
// GetViewInUTM and in the axis labels. Each Draw picks what to paint from the
// shading, isoline and border settings of the map overlay: raster shading and
// box contours (Tq2DOrthoGridOverlayRaster.cpp), vector box contours, dividers
// and selections (Tq2DOrthoGridOverlayBoxes.cpp), isolines and their labels
// (Tq2DOrthoGridOverlayIsolines.cpp).
//
// The data are held by pointer and never deleted; a host detaches them with
// SetGridData(nullptr) before deleting them.
#pragma once

#include <list>
#include <vector>

#include "TqChart/grids/Tq2DGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"

class CTq2DOrthoGridOverlay : public CTq2DGridOverlay {
 public:
  CTq2DOrthoGridOverlay();
  CTq2DOrthoGridOverlay(const CTq2DOrthoGridOverlay& other) = default;
  CTq2DOrthoGridOverlay& operator=(const CTq2DOrthoGridOverlay& other) = default;

  ~CTq2DOrthoGridOverlay() override;
  void Draw(CDC* dc) override;
  // The chart's view, clipped to the cell centres when nested.
  void GetView(CTqRectangle* view) override;
  CString GetOverlayType() override;
  double GetZMin() override;
  double GetZMax() override;
  int FindElement(const CPoint& pixel, CTqPoint& cell) override;

  virtual void SetGridText(const CString& x, const CString& y);
  virtual void GetGridText(CString* x, CString* y);
  virtual void SetUnitText(const CString& x, const CString& y);
  virtual void GetUnitText(CString* x, CString* y);
  virtual void ResetText();
  // Returns the data held before; the caller keeps ownership of both.
  virtual CTq2DOrthoGridData* SetGridData(CTq2DOrthoGridData* data);
  virtual CTq2DOrthoGridData* GetGridData();
  virtual void DrawWhiteBackground(CDC* dc);
  virtual void DrawBorder(CDC* dc);
  virtual void DrawBoxContour(CDC* dc);
  virtual void DrawBoxContourTransparent(CDC* dc);
  virtual void DrawBoxContourDivider(CDC* dc);
  virtual void DrawShadedContour(CDC* dc, int withLand);
  virtual void DrawIsolines(CDC* dc, int withLand);
  virtual void DrawIsolinesColor(CDC* dc);
  virtual void DrawIsolineLabelsColor(CDC* dc, const std::list<CTqIsolineLabel*>& labels,
                                      const COLORREF* colours);
  // marks: usually from CTq2DOrthoGridData::MarkPointsInsidePolygon; the caller keeps it.
  virtual void DrawSelection(CDC* dc, const CTqArray2D<bool>* marks);
  virtual void CreateIsolineLabels(CDC* dc, const CTqArray2D<float>* samples, int levelCount,
                                   std::list<CTqIsolineLabel*>& labels);
  virtual void UpdateAxisLabels(int show);
  virtual void SetNested(int nested);
  virtual int IsNested();
  virtual void SetEraseBackgroundWhenNoShading(int erase);
  virtual int IsEraseBackgroundWhenNoShading();
  virtual void EnableIsolineColor(int enable);
  virtual int IsIsolineColorEnabled();
  // The view in the data's projection coordinates.
  virtual void GetViewInUTM(CTqRectangle* out);

 private:
  // The visible cell range of a value or mark array (inclusive ends).
  struct SCellRange {
    int jStart, jEnd, kStart, kEnd;
  };
  // The view clamped to the grid and its pixel raster, shared by the raster operations.
  struct SRasterFrame;

  // Classes of values for discrete colouring, where a table can stand in for GetColorIndex.
  struct SClassTable;
  SClassTable _ClassTable() const;
  // Whether a raster image must start with its fill pattern: only colouring
  // types that leave pixels unpainted show it.
  int _KeepsUnpaintedPixels() const;

  bool _PrepareRaster(CDC* dc, int jUpper, int kUpper, SRasterFrame& frame);
  void _ColorTables(std::vector<unsigned char>& blue, std::vector<unsigned char>& green,
                    std::vector<unsigned char>& red) const;
  // Colours the 24-bit pixel `p` (blue, green, red) for a defined `value`:
  // discrete colouring sets `index` for the caller to draw and returns true;
  // continuous colouring blends the bracketing colours into `p` and returns
  // false, as does no colouring, so that the caller leaves the pixel alone.
  bool _ColorForValue(unsigned char* p, float value, EColoringType coloring, const std::vector<unsigned char>& blue,
                      const std::vector<unsigned char>& green, const std::vector<unsigned char>& red,
                      int deleted, int& index);
  void _DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType, float transparency);
  void _DrawBoxContourVectorized(CDC* dc);
  void _DrawBoxContourTransparentVectorized(CDC* dc);
  // One list of device rectangles per colour index 0 .. n + 1.
  void _GetBoxContourRectangles(std::vector<std::vector<CRect>>& lists);
  void _DrawSelectionRasterized(CDC* dc, const CTqArray2D<bool>* marks);
  void _DrawSelectionVectorized(CDC* dc, const CTqArray2D<bool>* marks);
  SCellRange _VisibleCells(int jUpper, int kUpper);
  // The grid's values with their delete value, or null when there are none to draw.
  const CTqArray2D<float>* _GridValues(float& deleteValue) const;
  // n + 1 for a delete value, else the palette class.
  int _CellColorIndex(float value, float deleteValue) const;
  // Isolines: the visible grid resampled every few pixels (false when the
  // view holds no sample), and the segments of every sample cell and level,
  // in one presentation per level when given.
  bool _BuildIsolineSamples(CDC* dc, int withLand, CTqArray2D<float>& samples);
  void _DrawIsolineSegments(CDC* dc, const CTqArray2D<float>& samples,
                            const std::list<CTqIsolineLabel*>& labels,
                            const std::vector<CTqSegmentPresentation*>* presentations);

  CTq2DOrthoGridData* m_pGridData;  // not owned
  CString m_gridTextX;
  CString m_gridTextY;
  CString m_unitTextX;
  CString m_unitTextY;
  CString m_axisLabelX;
  CString m_axisLabelY;
  int m_nested;
  int m_eraseBackground;
  int m_isolineColor;
};
