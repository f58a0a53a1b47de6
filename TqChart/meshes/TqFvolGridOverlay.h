// CTqFvolGridOverlay: draws a finite-volume result (CTqFvolGridData) on a chart.
//
// Two ways of looking at the cells, chosen by one flag:
// - cell mode (flag off): every cell is one value; shaded contours and
//   isolines are computed on the fan of side triangles that joins each side
//   of a cell to its centre (node values at the corners, the cell value at
//   the centre);
// - finite-element mode (flag on, the default): the derived node values are
//   contoured like a finite-element mesh. With smooth edges off, dry cells
//   (cell value = delete value) are left out of isolines and painted in the
//   delete colour; with smooth edges on, the finite-element drawing is used
//   unchanged.
// Box contours and their dividers always colour whole cells by the cell value.
#pragma once

#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"

class CTqTriangle;

class CTqFvolGridOverlay : public CTqFemGridOverlay {
 public:
  CTqFvolGridOverlay();
  CTqFvolGridOverlay(const CTqFvolGridOverlay& other) = default;
  CTqFvolGridOverlay& operator=(const CTqFvolGridOverlay& other) = default;

  ~CTqFvolGridOverlay() override;
  CString GetOverlayType() override;
  // A CTqIsoFvolGridOverlay over this overlay's data and mode; the caller owns it.
  // Null without data or when memory runs out.
  CTqIsolineOverlay* CreateIsolineOverlay() override;
  void DrawIsolines(CDC* dc) override;
  void DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType, float transparency) override;
  void DrawBoxContourVectorized(CDC* dc, CTqImage::EDrawColorType colorType, float transparency) override;
  void DrawBoxContourDivider(CDC* dc) override;
  void DrawShadedContour(CDC* dc) override;
  // Iterates the cell centres, which carry the cell values.
  CTqNodeIterator* CreateNodeIterator() override;

 protected:
  // 1 when the cell's value is the delete value.
  int IsDry(CTqVertexElement* element) override;

 public:
  virtual void DrawIsolinesAsFiniteElement(CDC* dc);
  virtual void DrawShadedContourAsFiniteElement(CDC* dc);

  void EnableDrawAsFiniteElement(int enable) { m_drawAsFiniteElement = enable; }
  int IsDrawAsFiniteElementEnabled() const { return m_drawAsFiniteElement; }

 protected:
  // A triangle over nodes[0..2] (referenced, not copied); null when memory runs out.
  CTqTriangle* CreateTriangle(CTqTriNode* const nodes);

 private:
  void _DrawCellIsolines(CDC* dc);
  void _DrawShadedContourAsFiniteElementDiscrete(CDC* dc);
  void _DrawShadedContourAsFiniteElementContinuous(CDC* dc);

  int m_drawAsFiniteElement;
};

// Walks the cell centres of a finite-volume mesh: index i is element i.
class CTqFvolNodeIterator : public CTqNodeIterator {
 public:
  explicit CTqFvolNodeIterator(CTqFemGridData* data) : m_pData(data) {}
  CTqFvolNodeIterator(const CTqFvolNodeIterator& other) = default;
  CTqFvolNodeIterator& operator=(const CTqFvolNodeIterator& other) = default;
  ~CTqFvolNodeIterator() override;
  int FirstNodeIndex() const override;
  int LastNodeIndex() const override;
  // Null for an index outside the element array.
  CTqTriNode* GetNode(int i) const override;

 private:
  CTqFemGridData* m_pData;  // not owned
};
