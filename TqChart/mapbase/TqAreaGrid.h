// A regular grid of nodes over a rectangle turned about its lower-left corner.
#pragma once

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqRectangle.h"
#include "suite/TqCart/TqDatumConverter.h"

class CTqAreaGrid {
 public:
  CTqAreaGrid();
  CTqAreaGrid(int nx, int ny);
  CTqAreaGrid(const CTqAreaGrid& other);
  CTqAreaGrid& operator=(const CTqAreaGrid& other);
  virtual ~CTqAreaGrid();

  // nx columns by ny rows over the area's width and height, turned by the orientation (degrees,
  // clockwise, as the cartography library's local grids) about (x0, y0). Counts below 2 leave no nodes.
  void SetArea(const CTqRectangle& area, double orientation);
  // True when the converted grid's first row and first column are no longer perpendicular. A null
  // converter tests the grid as it is; without nodes nothing is distorted, and an unconvertible
  // node is.
  bool IsConversionDistorted(CTqDatumConverter* converter);

 private:
  CTqArray2D<CTqPoint> m_nodes;  // (row, column)
  int m_nx = 10;
  int m_ny = 10;
};
