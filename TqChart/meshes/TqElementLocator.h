// CTqElementLocator: a fine grid over a mesh that finds the element under a
// point in a few memory reads.
//
// The element search grid lists about a hundred elements per cell, and
// testing them means reading a hundred elements scattered over memory. This
// grid has about one cell per eight elements, each listing, in element order,
// the index of every element whose box reaches into it, with the part of the
// box inside the cell in 256ths of the cell, rounded outwards (a point is
// looked up in its cell as in the search grid, so a point inside an element
// always finds it among its cell's candidates). The boxes only rule
// candidates out.
//
// The corners of every triangle and quadrangle are copied too, one cache line
// per element in element order, and the inside test runs on that copy with
// the element's own arithmetic (CTqVertexElement::IsInside), so a look-up
// reads no element or node object. Elements of another class, or whose box
// does not match their corners, are asked through IsInside. The grid is tied
// to the element array it was built for and answers nothing for another one;
// it is rebuilt whenever the elements' derived data are.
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
  bool Find(const CTqArray1D<CTqVertexElement*>* elements, double x, double y,
            CTqVertexElement*& found) const;

 private:
  // What decides whether a candidate holds the point (the low bits of SEntry::item).
  enum EKind : uint32_t { E_ASK = 0, E_TRIANGLE = 1, E_QUADRANGLE = 2 };
  // An element's box within one cell, in 256ths of the cell, rounded outwards.
  struct SEntry {
    uint8_t x0, y0, x1, y1;
    uint32_t item;  // element index << 2 | kind
  };
  // Corner k of an element at xy[2k], xy[2k + 1].
  struct alignas(64) SCorners {
    double xy[8];
  };
  // The cell of (x, y) and where the point lies across it (see SEntry).
  bool _Cell(double x, double y, int& cell, uint8_t& qx, uint8_t& qy) const;
  // Copies e's corners and says how a look-up decides on it.
  static EKind _Copy(const CTqVertexElement& e, SCorners& corners);
  template <int N>
  static bool _Inside(const SCorners& corners, double x, double y);

  const void* m_array = nullptr;  // the element storage the grid was built for
  int m_count = 0;
  double m_x0 = 0.0, m_y0 = 0.0, m_x1 = 0.0, m_y1 = 0.0, m_dx = 1.0, m_dy = 1.0;
  int m_nx = 0, m_ny = 0;
  std::vector<uint32_t> m_start;  // entries of cell c: m_start[c] .. m_start[c + 1] - 1
  std::vector<SEntry> m_entries;
  std::vector<SCorners> m_corners;  // by element index
};
