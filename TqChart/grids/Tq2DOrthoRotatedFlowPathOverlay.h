// CTq2DOrthoRotatedFlowPathOverlay: the flow paths of a flow-code grid. Each
// cell whose count reaches the threshold gets a line from its centre to the
// centre of the cell it drains into, optionally with direction arrows (at most
// one per block of cells, so about nx x ny across the view) and with a marker
// on outlet cells. Centres are computed in the grid's frame and turned onto
// the map. All paths share one line colour.
#pragma once

#include "TqChart/grids/Tq2DOrthoRotatedFlowPathData.h"
#include "TqChart/mapbase/TqZOverlay.h"

class CTq2DOrthoRotatedFlowPathOverlay : public CTqZOverlay {
 public:
  enum EFlowPathIndicator : int { E_DIRECTION_ARROW = 0, E_DOWNSTREAM_INDICATOR = 1 };

  CTq2DOrthoRotatedFlowPathOverlay();
  CTq2DOrthoRotatedFlowPathOverlay(const CTq2DOrthoRotatedFlowPathOverlay& other);
  CTq2DOrthoRotatedFlowPathOverlay& operator=(const CTq2DOrthoRotatedFlowPathOverlay& other);
  ~CTq2DOrthoRotatedFlowPathOverlay() override;

  void Draw(CDC* dc) override;

  virtual CTq2DOrthoRotatedFlowPathData* SetGridData(CTq2DOrthoRotatedFlowPathData* data);
  virtual CTq2DOrthoRotatedFlowPathData* GetGridData();
  virtual void DrawFlowPath(CDC* dc);
  virtual void SetLineThickness(float millimetres);
  virtual float GetLineThickness();
  virtual void SetLineColor(ULONG colour);
  virtual ULONG GetLineColor();
  virtual void SetIndicatorSize(EFlowPathIndicator kind, float millimetres);
  virtual float GetIndicatorSize(EFlowPathIndicator kind);
  virtual void SetThreshold(ULONG threshold);
  virtual ULONG GetThreshold();
  virtual int EnableDownstreamIndicator(int on);
  virtual int IsDownstreamIndicatorEnabled();
  virtual int EnableDirection(int on);
  virtual int IsDirectionEnabled();
  // Numbers below 1 are refused; the previous ones stay.
  virtual void SetMaxNumberOfDirectionArrows(int nx, int ny);
  virtual void GetMaxNumberOfDirectionArrows(int& nx, int& ny);

 protected:
  CTq2DOrthoRotatedFlowPathData* m_flowData;
  float m_lineThickness;
  ULONG m_lineColor;
  float m_indicatorSize[2];
  ULONG m_threshold;
  int m_downstreamIndicator;
  int m_direction;
  int m_maxArrowsX;
  int m_maxArrowsY;
};
