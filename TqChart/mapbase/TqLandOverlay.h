// CTqLandOverlay: paints the land of a grid of values, or a list of land
// polygons, in one colour, solid or hatched, with an optional coastline.
//
// A cell is land when its value compares with the land level (above, below or
// equal) or holds the delete value. The grid is drawn in cell-index
// coordinates: cell (j, k) is the unit square centred on (j, k), so the
// overlay belongs in a coordinate system whose axes count cells. Three edge
// styles shape the coastline: cell by cell (staircase), transcribed (water
// cells between two land cells sharing a corner are cut diagonally) and
// averaged (marching squares on the cell centres, cut half-way).
//
// The grid and the polygon list are not owned: the caller keeps them alive
// while the overlay draws.
#pragma once

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/frame/TqOverlay.h"
#include "platform/core/AfxColl.h"
#include "platform/gdi/DC.h"

class CTqLandOverlay : public CTqOverlay {
 public:
  CTqLandOverlay();
  CTqLandOverlay(const CTqLandOverlay& other) = default;
  CTqLandOverlay& operator=(const CTqLandOverlay& other) = default;
  ~CTqLandOverlay() override;

  void Draw(CDC* dc) override;
  void DrawBorder(CDC* dc);
  // Nested: limited to the index extent of the grid.
  void GetView(CTqRectangle* view) override;
  CString GetOverlayType() override;

  // Grid mode over the grid's index bounds; the data becomes valid.
  void SetData(CTqArray2D<float>* grid);
  // Polygon mode over a list of CTqPolygon pointers; the data becomes valid.
  void SetData(CPtrList* polygons);
  // Forgets both, back to grid mode; the data becomes invalid.
  void SetData();

  void SetNested(int nested) { m_nested = nested; }
  int IsNested() const { return m_nested; }
  // Land lies above (at or over) the level, or below (at or under) it; clears equality.
  void SetAbove(int above) {
    m_above = above;
    m_equal = 0;
  }
  // Land is exactly the level.
  void SetEqual(int equal) { m_equal = equal; }
  void SetLevel(float level) { m_level = level; }
  void SetDeleteValue(float value) { m_deleteValue = value; }
  void SetLandColor(COLORREF color) { m_landColor = static_cast<COLORREF>(color); }
  // 0 solid, any other value hatched.
  void SetLandAppearance(int appearance) { m_landAppearance = appearance; }
  // edgeType: 0 standard, 1 transcribed, 2 average; thickness as a segment presentation's.
  void SetEdgeStyle(int edgeOn, int edgeType, int edgeLineStyle, int edgeThickness, COLORREF edgeColor);
  int EnableBorder(int enable);
  int IsBorderEnabled() const { return m_border; }
  // Fills runs of land cells in a row with one rectangle.
  void OptimizeRectangles(int optimize) { m_optimizeRectangles = optimize; }
  // Outlines filled areas in the land colour.
  void OutlinePolygons(int outline);

 protected:
  int IsLand(int column, int row);
  // Land states of the four neighbours; one outside the ranges is the cell itself.
  void GetCrossLand(int column, int row, int& north, int& east, int& south, int& west);
  // Land states at the corners of the square between cell centres (column, row)
  // and (column + 1, row + 1), clamped to the border cells.
  void GetSquareLand(int column, int row, int& upperLeft, int& upperRight, int& lowerLeft, int& lowerRight);
  void DrawStandardLand(CDC* dc);
  void DrawLandTranscribed(CDC* dc);
  void DrawLandAverage(CDC* dc);
  void DrawLandFromPolygonList(CDC* dc);
  void FillPolygonTranscribed(CDC* dc, double column, double row);
  void FillPolygonAverage(CDC* dc, double column, double row, int upperLeft, int upperRight, int lowerLeft,
                          int lowerRight);
  void DrawLineSegmentsTranscribed(CDC* dc, double column, double row, int north, int east, int south,
                                   int west);
  void DrawLineSegmentsAverage(CDC* dc, double column, double row, int upperLeft, int upperRight,
                               int lowerLeft, int lowerRight);

  int m_nested;
  int m_gridMode;
  int m_above;
  int m_equal;
  float m_level;
  float m_deleteValue;
  COLORREF m_landColor;
  int m_landAppearance;
  COLORREF m_edgeColor;
  int m_edgeOn;
  int m_edgeType;
  int m_edgeThickness;
  int m_edgeLineStyle;
  int m_firstColumn;
  int m_endColumn;  // exclusive
  int m_firstRow;
  int m_endRow;  // exclusive
  int m_border;
  int m_optimizeRectangles;
  int m_outlinePenStyle;
  CTqArray2D<float>* m_pGrid;  // not owned
  CPtrList* m_pPolygons;       // of CTqPolygon*, not owned

 private:
  // Selects the land brush and the fill pen; the brush must outlive the selection.
  SLineStyle* _SelectFillStyle(CDC* dc, CBrush& brush);
  SLineStyle* _SelectEdgeStyle(CDC* dc);
  // Fills the rows' land cells, merging runs when optimizing.
  void _FillLandCells(CDC* dc);
  void _FillPolygon(CDC* dc, std::initializer_list<CTqPoint> points);
  void _FillBox(CDC* dc, double x0, double y0, double x1, double y1);
};
