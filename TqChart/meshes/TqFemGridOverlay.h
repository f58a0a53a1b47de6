// CTqFemGridOverlay: draws a flexible mesh (CTqFemGridData) on a chart.
//
// The overlay's world coordinates are the mesh's coordinates. Each Draw picks
// what to paint from the map-overlay options: raster shading and raster box
// contours (TqFemGridOverlayRaster.cpp), vector box contours and dividers
// (TqFemGridOverlayBoxes.cpp), isolines and labels
// (TqFemGridOverlayIsolines.cpp), mesh lines, border, node symbols and
// numbers (TqFemGridOverlayLines.cpp). While it draws, the mesh's own element
// delete value is the process-wide one.
//
// The data are held by pointer and never deleted; a host detaches them with
// SetGridData(nullptr) before deleting them. Hosts and the managed wrapper
// call the operations through the table of virtual operations, so their
// order is part of the interface.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include "TqChart/foundation/TqNodeIterator.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/meshes/TqFemGridData.h"

class CTqIsolineLabel;

class CTqFemGridOverlay : public CTqIMapOverlay {
 public:
  CTqFemGridOverlay();
  CTqFemGridOverlay(const CTqFemGridOverlay& other) = default;
  CTqFemGridOverlay& operator=(const CTqFemGridOverlay& other) = default;

  ~CTqFemGridOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  double GetZMin() override;
  double GetZMax() override;
  // A CTqIsoFemGridOverlay over this overlay's data, owned by the caller; null without data.
  CTqIsolineOverlay* CreateIsolineOverlay() override;

  // Returns the data held before; the caller keeps ownership of both.
  virtual CTqFemGridData* SetGridData(CTqFemGridData* data);
  virtual CTqFemGridData* GetGridData();
  // The element under a world point; null without data or outside the mesh.
  virtual CTqVertexElement* FindElement(double x, double y);
  // The element under a device pixel.
  virtual CTqVertexElement* FindElement(const CPoint& pixel);
  virtual void FindElements(const CTqTriNode* node, std::vector<CTqVertexElement*>& out);
  // The enablers return the previous value.
  virtual int EnableDrawNodeValues(int enable);
  virtual int IsDrawNodeValues();
  virtual int EnableDrawElementNumbers(int enable);
  virtual int EnableDrawNodeNumbers(int enable);
  virtual void DrawIsolines(CDC* dc);
  virtual void CreateIsolineLabels(CDC* dc, const CTqArray1D<CTqVertexElement*>* elements,
                                   std::list<CTqIsolineLabel*>& labels);
  virtual void DrawBorder(CDC* dc);
  virtual void DrawMesh(CDC* dc);
  virtual void DrawBoxContour(CDC* dc);
  virtual void DrawBoxContourTransparent(CDC* dc);
  virtual void DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType, float transparency);
  virtual void DrawBoxContourVectorized(CDC* dc, CTqImage::EDrawColorType colorType, float transparency);
  virtual void DrawBoxContourDivider(CDC* dc);
  virtual void DrawShadedContour(CDC* dc);
  virtual void DrawNodes(CDC* dc);
  // Released with DestroyNodeIterator.
  virtual CTqNodeIterator* CreateNodeIterator();
  virtual void DestroyNodeIterator(CTqNodeIterator* iterator);

 protected:
  // Whether an element is dry; dry elements get no isoline labels. Never here.
  virtual int IsDry(CTqVertexElement* element);

 public:
  uint32_t GetVisibleSegmentsThreshold() const { return m_visibleSegmentsThreshold; }
  // 0 draws every mesh line.
  void SetVisibleSegmentsThreshold(unsigned long threshold) {
    m_visibleSegmentsThreshold = static_cast<uint32_t>(threshold);
  }

 protected:
  // The edges of the elements visible in view (one per vertex).
  uint32_t _CountSegments(const CTqRectangle& view, CTqArray1D<CTqVertexElement*>* elements);
  CTqVertexElement* _FindElement(double x, double y, CTqFemGridData* data);

 protected:
  // The raster frame shared by the raster painters.
  struct SRaster;
  bool _PrepareRaster(CDC* dc, SRaster& r);
  void _ColorTables(std::vector<unsigned char>& red, std::vector<unsigned char>& green,
                    std::vector<unsigned char>& blue) const;
  // kind: 0 box discrete, 1 box continuous, 2 shaded discrete, 3 shaded continuous,
  // 4 shaded discrete on the side triangles of each cell (corners and centre).
  // dryRule: elements that IsDry are painted whole in the delete colour.
  void _DrawRaster(CDC* dc, int kind, CTqImage::EDrawColorType colorType, float transparency,
                   bool dryRule = false);
  // The isolines on the node values; dryRule: elements that IsDry are left out.
  void _DrawNodeIsolines(CDC* dc, bool dryRule);
  void _DrawBoxContourRasterizedDiscrete(CDC* dc, CTqImage::EDrawColorType colorType, float transparency);
  void _DrawBoxContourRasterizedContinuous(CDC* dc, CTqImage::EDrawColorType colorType, float transparency);
  void _DrawShadedContourDiscrete(CDC* dc);
  void _DrawShadedContourContinuous(CDC* dc);
  // fill (vertices, count, class index): one polygon of a vector box contour.
  using BoxPolygonFill = std::function<void(const CTqTriNode* const* vertices, int count, int index)>;
  // A vector box contour in the plot context of colorType: for each visible
  // element, polygons (element, fill) hands its polygons (at most six
  // vertices each) to fill, which paints them in their class brushes.
  void _FillBoxPolygons(CDC* dc, CTqImage::EDrawColorType colorType, float transparency,
                        const std::function<void(CTqVertexElement*, const BoxPolygonFill&)>& polygons);
  // Calls visit(buffer) for each contouring buffer of an element (see the isoline file).
  template <class Visit>
  void _ContourElement(CTqVertexElement* element, Visit visit);

  CTqFemGridData* m_pGridData;  // not owned
  int m_drawNodeValues;
  int m_drawElementNumbers;
  int m_drawNodeNumbers;
  uint32_t m_visibleSegmentsThreshold;
};

// Walks the nodes of a mesh for hosts.
class CTqFemNodeIterator : public CTqNodeIterator {
 public:
  explicit CTqFemNodeIterator(CTqFemGridData* data) : m_pData(data) {}
  CTqFemNodeIterator(const CTqFemNodeIterator& other) = default;
  CTqFemNodeIterator& operator=(const CTqFemNodeIterator& other) = default;
  ~CTqFemNodeIterator() override;
  int FirstNodeIndex() const override;
  int LastNodeIndex() const override;
  CTqTriNode* GetNode(int i) const override;

 private:
  CTqFemGridData* m_pData;  // not owned
};
