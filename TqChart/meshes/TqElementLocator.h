// CTqElementLocator: a fine grid over a mesh that finds the element under a
// point in a few memory reads.
//
// The element search grid lists about a hundred elements per cell, and
// testing them means reading a hundred elements scattered over memory. This
// grid has about one cell per eight elements, each listing, in element order,
// the index and a copy of the bounding box of every element whose box reaches
// into it (a point is looked up in its cell as in the search grid, so a point
// inside an element always finds it among its cell's candidates). The copied boxes are single precision,
// rounded outwards: they only rule candidates out, and the element's own
// IsInside decides. The grid is tied to the element array it was built for
// and answers nothing for another one.
#pragma once

#include <cstdint>
#include <vector>

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/foundation/TqRectangle.h"

class CTqVertexElement;

class CTqElementLocator {
 public:
  // Lays the grid over area and enters every element.
  void Build(const CTqRectangle& area, const CTqArray1D<CTqVertexElement*>* elements);
  void Clear();
  // The first element, in array order, whose IsInside holds for (x, y):
  // found is set to it (null for none) and the answer is true. False when the
  // grid cannot answer: built for another array, or (x, y) outside it.
  bool Find(const CTqArray1D<CTqVertexElement*>* elements, double x, double y, CTqVertexElement*& found) const;

 private:
  struct SEntry {
    float x0, y0, x1, y1;
    CTqVertexElement* element;
  };
  bool _Cell(double x, double y, int& cell) const;

  const void* m_array = nullptr;  // the element storage the grid was built for
  int m_count = 0;
  double m_x0 = 0.0, m_y0 = 0.0, m_x1 = 0.0, m_y1 = 0.0, m_dx = 1.0, m_dy = 1.0;
  int m_nx = 0, m_ny = 0;
  std::vector<uint32_t> m_start;  // entries of cell c: m_start[c] .. m_start[c + 1] - 1
  std::vector<SEntry> m_entries;
};
