// CTqElementLocator: fine grids over a mesh that find the element under a
// point in a few memory reads.
//
// The element search grid lists about a hundred elements per cell, and
// testing them means reading a hundred elements scattered over memory. This
// grid is laid over the elements' own extent (spare nodes widen nothing) with
// about one cell per eight elements, its cells shaped like the elements'
// boxes on average. Each cell lists, in element order, the index of every
// element whose box reaches into it, with the part of the box inside the cell
// in 256ths of the cell, rounded outwards. A cell that more elements reach
// than a look-up should read (the dense part of a graded mesh, the whole mesh
// beside an element far away) gets a grid of its own over the part of the
// cell its elements cover, and so on down, as long as that does not multiply
// the entries. A point is looked up in each grid as its elements' boxes were
// entered (a monotonic function of the coordinate, clamped to the grid), so a
// point inside an element always finds it among its cell's candidates. The
// boxes only rule candidates out.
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
  // What look-ups read, added up: the entries of the cells they walked and
  // the elements whose inside test they ran.
  struct SWork {
    uint64_t entries = 0;
    uint64_t tests = 0;
  };

  // Lays the grids over the elements at finite places and enters them.
  void Build(const CTqArray1D<CTqVertexElement*>* elements);
  void Clear();
  // The first element, in array order, whose IsInside holds for (x, y):
  // found is set to it (null for none) and the answer is true. False when the
  // grid cannot answer: built for another array, or too large to build.
  bool Find(const CTqArray1D<CTqVertexElement*>* elements, double x, double y, CTqVertexElement*& found,
            SWork* work = nullptr) const;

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
  // A grid: cell (c, r) holds the points whose (x - x0) * ix lies in [c, c + 1)
  // and (y - y0) * iy in [r, r + 1), the first and last cells also those
  // beyond; its cells are m_cells[cells + r * nx + c].
  struct SGrid {
    double x0, y0, ix, iy;
    int nx, ny;
    uint32_t cells;
  };
  // The entries m_entries[begin] .. [end - 1], or, when end is kInner, the grid m_grids[begin].
  struct SCell {
    uint32_t begin, end;
  };
  static constexpr uint32_t kInner = UINT32_MAX;
  struct SBox {
    double x0, y0, x1, y1;
  };
  struct SBuild;

  // Copies e's corners and says how a look-up decides on it.
  static EKind _Copy(const CTqVertexElement& e, SCorners& corners);
  // The box an entry stands for.
  SBox _Box(const CTqArray1D<CTqVertexElement*>& elements, uint32_t item) const;
  // Adds a grid over the items' boxes within `limit`, and the grids of its
  // crowded cells; false, adding nothing, when a grid below the top one
  // would take more entries than it saves.
  bool _Grid(SBuild& build, const SBox& limit, const std::vector<uint32_t>& items, int depth);
  template <int N>
  static bool _Inside(const SCorners& corners, double x, double y);

  const void* m_array = nullptr;  // the element storage the grid was built for
  int m_count = 0;
  SBox m_extent{0.0, 0.0, 0.0, 0.0};  // the top grid's, the elements' boxes together
  std::vector<SGrid> m_grids;         // the top one first
  std::vector<SCell> m_cells;
  std::vector<SEntry> m_entries;
  std::vector<SCorners> m_corners;  // by element index
};
