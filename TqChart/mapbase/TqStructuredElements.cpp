/*
 * Builds, copies and frees a grid of element lists with its cell coordinates. Create sets up null
 * cells and reads both coordinate arrays from the iterators; the lists come later from outside
 * through GetElements. Deallocate releases lists and arrays, and runs before a rebuild, an
 * assignment and destruction.
 */
#include "TqChart/mapbase/TqStructuredElements.h"

#include <algorithm>

namespace {

// Advances after each value, the last included, so the iterator ends one step past what was
// stored.
CTqArray1D<double>* _fillCoordinates(int n, CTqStructuredElements::CCoordIterator& it) {
  auto* array = new CTqArray1D<double>;
  array->Create(n, 0);
  for (int i = 0; i < array->size; ++i) {
    (*array)[i] = it.Current();
    it.Advance();
  }
  return array;
}

CTqArray1D<double>* _copyCoordinates(const CTqArray1D<double>* source) {
  if (!source) return nullptr;
  auto* array = new CTqArray1D<double>;
  if (array->Create(source->size, source->lowerBound) && source->data)
    std::copy_n(source->data, source->count, array->data);
  return array;
}

double _spacing(const CTqArray1D<double>* coordinates) {
  return coordinates->size >= 2 ? coordinates->data[1] - coordinates->data[0] : 1.0;
}

}  // namespace

CTqStructuredElements::CTqStructuredElements()
    : m_cells(nullptr), m_x(nullptr), m_y(nullptr), m_nx(0), m_ny(0), m_dx(1.0), m_dy(1.0) {}

CTqStructuredElements::CTqStructuredElements(const CTqStructuredElements& other) : CTqStructuredElements() {
  _copyFrom(other);
}

CTqStructuredElements& CTqStructuredElements::operator=(const CTqStructuredElements& other) {
  // Without this test a self-assignment would free the lists it is about to copy.
  if (this != &other) {
    Deallocate();
    _copyFrom(other);
  }
  return *this;
}

CTqStructuredElements::~CTqStructuredElements() { Deallocate(); }

void CTqStructuredElements::Create(int nx, int ny, CCoordIterator& xs, CCoordIterator& ys,
                                   const CTqRectangle& area) {
  Deallocate();
  m_nx = std::max(nx, 0);
  m_ny = std::max(ny, 0);
  m_cells = new CTqArray2D<std::vector<int>*>;
  if (m_cells->Create(m_nx, m_ny, 0, 0)) {
    // Deallocate deletes each entry and _copyFrom dereferences those not null, so they must start
    // as null.
    std::fill_n(m_cells->data, m_cells->count, nullptr);
  } else {
    // Without cells the counts drop to 0, so that they and the coordinate requests agree with the
    // empty grid.
    m_nx = m_ny = 0;
  }
  m_x = _fillCoordinates(m_nx, xs);
  m_y = _fillCoordinates(m_ny, ys);
  m_dx = _spacing(m_x);
  m_dy = _spacing(m_y);
  m_area = area;
}

void CTqStructuredElements::Deallocate() {
  if (m_cells) {
    for (int i = 0; i < m_cells->count; ++i) {
      delete m_cells->data[i];
      m_cells->data[i] = nullptr;
    }
    delete m_cells;
    m_cells = nullptr;
  }
  delete m_x;
  m_x = nullptr;
  delete m_y;
  m_y = nullptr;
}

// Overwrites the pointers without freeing them: the caller must have released the old arrays.
void CTqStructuredElements::_copyFrom(const CTqStructuredElements& other) {
  if (other.m_cells) {
    m_cells = new CTqArray2D<std::vector<int>*>(*other.m_cells);
    for (int i = 0; i < m_cells->count; ++i) {
      // The copied entry still points to the other grid's list; left so, both grids would delete
      // it.
      if (m_cells->data[i]) m_cells->data[i] = new std::vector<int>(*m_cells->data[i]);
    }
  }
  m_x = _copyCoordinates(other.m_x);
  m_y = _copyCoordinates(other.m_y);
  m_area = other.m_area;
  m_nx = other.m_nx;
  m_ny = other.m_ny;
  m_dx = other.m_dx;
  m_dy = other.m_dy;
}
