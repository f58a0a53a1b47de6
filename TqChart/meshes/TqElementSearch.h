// CTqElementSearch: the search grid that finds the mesh elements near a point.
//
// A regular grid of cells over a mesh's data area; each cell lists (by
// position in the mesh's element array, in array order) the elements whose
// bounding boxes reach into it. About 100 elements share a cell: 10 x 10
// cells up to about 12,100 elements, then the columns and rows grow with the
// square root of the element count. The grid origin is the lower-left corner
// of the area; cell (c, r) spans [origin + c x cell width, origin + (c + 1) x
// cell width) and likewise in y.
#pragma once

#include <vector>

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/mapbase/TqStructuredElements.h"

class CTqVertexElement;

class CTqElementSearch : public CTqStructuredElements {
 public:
  // Cell centres origin + (index + 0.5) x step.
  class CCoordIt : public CTqStructuredElements::CCoordIterator {
   public:
    CCoordIt(double step, double origin) : m_index(0), m_step(step), m_origin(origin) {}
    ~CCoordIt() override;
    CCoordIterator& Advance() override;
    double Current() override;
    void Rewind() override;

   private:
    int m_index;
    double m_step;
    double m_origin;
  };

  CTqElementSearch() = default;
  CTqElementSearch(const CTqElementSearch& other) = default;
  CTqElementSearch& operator=(const CTqElementSearch& other) = default;
  ~CTqElementSearch() override;

  // Lays the grid over area (sized for the element count) and enters every
  // element. A zero-width or zero-height area (a mesh on a line or a point, or
  // none) gets 10 x 10 cells of a positive size.
  void Build(const CTqRectangle& area, const CTqArray1D<CTqVertexElement*>* elements);
  // Enters index into every cell the element's bounding box reaches.
  void AddElement(const CTqVertexElement& element, int index);
  // The candidates of the cell holding (x, y), in entry order; null outside the
  // grid or for a cell no element reaches. A point on the area's right or top
  // edge belongs to the last column or row.
  const std::vector<int>* GetCandidates(double x, double y) const;
  // The cell holding (x, y) as GetCandidates finds it, without reading its
  // list; false outside the grid (or before it is built).
  bool FindCell(double x, double y, int& column, int& row) const;

  // The grid size for n elements over a w x h area.
  static void GridSize(double w, double h, int n, int& columns, int& rows);
  // Whether every corner of e lies at a finite place: the searches enter no
  // element with one that does not, as the isolines leave it out.
  static bool FinitePlaces(const CTqVertexElement& e);
  // The area to lay a search over: `area` where it is finite, else the box
  // of the elements at finite places (a node at no finite place widens a
  // mesh's area past any grid).
  static CTqRectangle SearchArea(const CTqRectangle& area, const CTqArray1D<CTqVertexElement*>* elements);
};
