// CTqStructuredElements: the frame of a search index over a mesh area.
//
// A regular grid of nx x ny cells whose per-cell lists of element indices the
// owner fills; the cell coordinates along x and y come from caller-supplied
// iterators. Null cell entries are empty lists. The index owns its arrays and
// every list in them; a copy duplicates them.
#pragma once

#include <vector>

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqRectangle.h"

class CTqStructuredElements {
 public:
  // A source of cell coordinates, one per call of Current, moved on by Advance.
  class CCoordIterator {
   public:
    virtual ~CCoordIterator() = default;
    virtual CCoordIterator& Advance() = 0;
    virtual double Current() = 0;
    virtual void Rewind() = 0;
  };

  CTqStructuredElements();
  CTqStructuredElements(const CTqStructuredElements& other);
  CTqStructuredElements& operator=(const CTqStructuredElements& other);
  virtual ~CTqStructuredElements();

  // Takes nx coordinates from xs and ny from ys (the iterators are not rewound
  // first); negative counts are taken as 0.
  void Create(int nx, int ny, CCoordIterator& xs, CCoordIterator& ys, const CTqRectangle& area);
  void Deallocate();

  CTqArray2D<std::vector<int>*>* GetElements() { return m_cells; }
  CTqArray1D<double>* GetX() { return m_x; }
  CTqArray1D<double>* GetY() { return m_y; }
  const CTqRectangle& GetArea() const { return m_area; }
  int GetNx() const { return m_nx; }
  int GetNy() const { return m_ny; }
  // Distance between the first two coordinates; 1.0 with fewer than two.
  double GetDx() const { return m_dx; }
  double GetDy() const { return m_dy; }

 private:
  void _copyFrom(const CTqStructuredElements& other);

  CTqArray2D<std::vector<int>*>* m_cells;  // owned, and so is every list in it
  CTqArray1D<double>* m_x;                 // owned
  CTqArray1D<double>* m_y;                 // owned
  CTqRectangle m_area;
  int m_nx;
  int m_ny;
  double m_dx;
  double m_dy;
};
