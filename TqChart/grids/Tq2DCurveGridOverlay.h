// CTq2DCurveGridOverlay: draws a curvilinear grid (CTq2DCurveGridData).
//
// Box contours fill each cell quadrangle with its class colour (rasterised or
// as polygons) with optional dividers between classes; the shaded contour,
// isolines and labels work on the centre quadrangles, which join the cell
// centres and reach out to the midpoints of the boundary edges. The mesh and
// border come in a standard form on the nodes and an averaged one on the
// midpoint outline (with the shaded contour). A grid closed in one direction
// (wrap-around) repeats its first cell column or row as its last: box cells
// leave the repeated one out, centre quadrangles leave out the strips and
// corners along the seam.
//
// Raster drawings paint elements in parallel into a staging buffer of whole
// 32-bit pixels, written atomically, so a pixel on an edge that two elements
// share takes one element's colour and never a mix; the buffer is then copied
// into the 24-bit image. Both hold one band of rows at a time (see
// TqRasterBands.h), each band painted by the elements that reach it. The
// grid data are held, never owned.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DGridOverlay.h"
#include "TqChart/mapbase/TqImage.h"

class CTqPolyLineSet;
class CTqQuadrangle;
class CTqVertexElement;

class CTq2DCurveGridOverlay : public CTq2DGridOverlay {
 public:
  enum EWrapAroundType { NoWrapAround = 0, HorizontalWrapAround = 1, VerticalWrapAround = 2 };

  CTq2DCurveGridOverlay();
  CTq2DCurveGridOverlay(const CTq2DCurveGridOverlay& other) = default;
  CTq2DCurveGridOverlay& operator=(const CTq2DCurveGridOverlay& other) = default;

  ~CTq2DCurveGridOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  double GetZMin() override;
  double GetZMax() override;
  // A new CTqIso2DCurveGridOverlay on this overlay, owned by the caller; null without memory.
  CTqIsolineOverlay* CreateIsolineOverlay() override;
  // The cell under a device pixel: x = j, y = k (and z = its value for a CTqZPoint).
  int FindElement(const CPoint& pixel, CTqPoint& cell) override;

  // Returns the data held before; the caller keeps ownership of both.
  virtual CTq2DCurveGridData* SetGridData(CTq2DCurveGridData* data);
  virtual CTq2DCurveGridData* GetGridData();
  // Types other than the three defined are stored as NoWrapAround.
  virtual void SetWrapAround(EWrapAroundType type);
  virtual EWrapAroundType GetWrapAround();
  virtual void DrawBoxContour(CDC* dc);
  virtual void DrawBoxContourTransparent(CDC* dc);
  virtual void DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType, float transparency);
  virtual void DrawBoxContourVectorized(CDC* dc, CTqImage::EDrawColorType colorType, float transparency);
  // Lines between neighbouring cells of different class (discrete colouring only).
  virtual void DrawBoxContourDivider(CDC* dc);
  virtual void DrawShadedContour(CDC* dc);
  virtual void DrawIsolines(CDC* dc);
  virtual void CreateIsolineLabels(CDC* dc, const CTqArray2D<float>* values,
                                   const CTqArray2D<CTqPoint>* geometry, std::list<CTqIsolineLabel*>& labels);
  // The averaged form with the shaded contour, else the standard one.
  virtual void DrawMesh(CDC* dc);
  virtual void DrawBorder(CDC* dc);

 protected:
  // The painters: the element's covered pixels into the staging buffer of the
  // raster being drawn (whole pixels, 0x00RRGGBB, rows bottom-up).
  void AddBoxContourElementToImage(unsigned char* bits, CTqVertexElement* element);
  void AddShadedContourElementToImage(unsigned char* bits, CTqVertexElement* element);
  void AddDeleteValueElementToImage(unsigned char* bits, CTqVertexElement* element);
  // One element's isoline segments (feathered, subdivided) into the set.
  void AddElementIsolines(CTqPolyLineSet& set, CTqQuadrangle* quadrangle);
  void AddElementIsolines(CTqPolyLineSet& set, CTqQuadrangle* quadrangle,
                          const std::list<CTqIsolineLabel*>& labels);
  void DrawElementIsolines(CDC* dc, CTqQuadrangle* quadrangle);
  // One element's labels into free slots.
  void AddElementIsolineLabels(CDC* dc, CTqQuadrangle* quadrangle, const CString& format,
                               CTqArray2D<CTqIsolineLabel*>& slots);
  void DrawBorderAvg(CDC* dc);
  void DrawBorderStd(CDC* dc);
  void DrawMeshAvg(CDC* dc);
  void DrawMeshStd(CDC* dc);
  // 0 for a cell outside 0..nj-1, 0..nk-1; else 1 and the cell's centre or box.
  int CenterPoint(const CTqArray2D<CTqPoint>* geometry, int j, int k, int nj, int nk, CTqPoint& centre);
  int TranscribedBox(const CTqArray2D<CTqPoint>* geometry, int j, int k, int nj, int nk, CTqRectangle& box);
  // The four corner nodes of cell (j, k) with z = 0.
  void FillNodes(CTqTriNode* const nodes, const CTqArray2D<CTqPoint>* geometry, int j, int k);
  // Removes colliding and repeated labels from the slot grid and appends the rest in slot order.
  void _ThinLabels(CTqArray2D<CTqIsolineLabel*>& slots, std::list<CTqIsolineLabel*>& labels);

  // The raster being painted: image rectangle, size and the staging pixels
  // of the band being painted.
  struct SRaster {
    int px0 = 0, py0 = 0, px1 = 0, py1 = 0, scaling = 1;
    std::vector<uint32_t> pixels;
  };
  // Sets up the raster over the view cut to the data area; false when it holds no pixels.
  bool _BeginRaster(CDC* dc, SRaster& raster);
  // Draws the raster a band of rows at a time: paint(bits) paints every
  // element into the staging pixels, which hold the band's rows only (the
  // painters keep to them), and the band is drawn and let go of. Memory
  // stays bounded by a band whatever the page.
  void _DrawRaster(CDC* dc, SRaster& raster, CTqImage::EDrawColorType colorType, bool keyed,
                   float transparency, const std::function<void(unsigned char*)>& paint);
  // Whether an element of these corners may paint a pixel of the band being painted.
  bool _MeetsBand(const CTqTriNode* nodes, int count) const;
  // The image rectangle: the view cut to the data area.
  void _UpdateImageRect();
  // Runs paint(j) for j in [0, count) on the threads, even j first, then odd
  // j, so that neighbouring elements never paint at the same time.
  template <class Paint>
  static void _AlternateParallel(int count, Paint paint) {
    for (int parity = 0; parity < 2; ++parity) {
      const int n = (count - parity + 1) / 2;
#pragma omp parallel for schedule(static)
      for (int i = 0; i < n; ++i) paint(2 * i + parity);
    }
  }

  CTq2DCurveGridData* m_pGridData;  // not owned
  EWrapAroundType m_wrapAround;
  CTqRectangle m_imageRect;
  int m_imageWidth;
  int m_imageHeight;
  int m_rowTail;
  // The band being painted: its first line (bottom-up, as the painters
  // count them) and line count, and the world y its elements may reach.
  int m_bandLine = 0, m_bandLines = 0;
  double m_bandYLow = 0, m_bandYHigh = 0;
  std::vector<unsigned char> m_red, m_green, m_blue;
  int m_lastCellJ;
  int m_lastCellK;
  int m_featherWidth;

 private:
  void _AddBoxContourElementToImageContinuous(unsigned char* bits, CTqVertexElement* element);
  void _AddBoxContourElementToImageDiscrete(unsigned char* bits, CTqVertexElement* element);
  void _AddShadedContourElementToImageContinuous(unsigned char* bits, CTqVertexElement* element);
  void _AddShadedContourElementToImageDiscrete(unsigned char* bits, CTqVertexElement* element);
  // kind: 0 box, 1 shaded; continuous blends; painting 2 is the delete colour throughout.
  void _Paint(uint32_t* pixels, CTqVertexElement* element, int kind, bool continuous);
  uint32_t _Pack(int index) const;
  // One element's segments, each handed to add (points 0-1, and 2-3 for a saddle).
  template <class Add>
  void _ContourElement(CTqQuadrangle* quadrangle, Add add);
  // The polyline set of the standard or averaged lines of a line type.
  template <class Build>
  void _DrawLines(CDC* dc, ELineType type, Build build);
  bool _CellContains(const CTqPoint& p, int j, int k, CTqQuadrangle& quadrangle, CTqTriNode* nodes);
};
