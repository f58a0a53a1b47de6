// The demonstration's isoline overlay of an equidistant grid, in the grid's
// map coordinates: the grid scene exports its isolines through it, and the
// isoline benchmark measures it as a host runs it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "suite/TqCart/TqCartography.h"

namespace tqdemo {

// An isoline overlay of an equidistant grid in the grid's map coordinates: a
// host supplies the contour segments of its own data in ComputeIsolines, and
// the base chains, draws and exports them.
class CDemoGridIsolines : public CTqIsolineOverlay {
 public:
  CDemoGridIsolines(CTqIMapOverlay* source, CTq2DOrthoGridData* grid) : m_grid(grid) {
    Init(source);
    LONG jCount = 0, kCount = 0;
    float dx = 0.0f, dy = 0.0f;
    grid->GetXYAxisInfo(&jCount, &kCount, nullptr, nullptr, nullptr, nullptr, &dx, &dy);
    double longitude = 0.0, latitude = 0.0, orientation = 0.0;
    grid->GetGeoInfoA(&m_projection, &longitude, &latitude, &orientation);
    // The library's own mapping of the grid, as the chart and its graticule
    // place it: turned by the grid's orientation and by the meridian
    // convergence at its origin, so off the central meridian a grid column
    // does not run north on the map.
    const CTqCartography cartography(m_projection, longitude, latitude, orientation);
    // Every node (cell centre) in map coordinates, computed once: cells
    // sharing a side then cut it at the same point, and their segments join.
    // The grid's axes are the map's where each column keeps one easting and
    // each row one northing (a grid facing projection north), to within a
    // ten-millionth of a cell side (10 micrometres for cells of 100 m): the
    // mapping's rounding leaves that much where the orientation is the
    // convergence, and the lattice then moves no node further. Row 0 first,
    // which the others are compared with; the other rows on the threads the
    // work is worth.
    m_columns = std::max(0L, long(jCount));
    m_rows = std::max(0L, long(kCount));
    m_x.resize(size_t(m_columns) * size_t(m_rows));
    m_y.resize(m_x.size());
    const double side = std::min(std::fabs(double(dx)), std::fabs(double(dy)));
    const double along = 1e-7 * side;
    // Per row: whether it keeps row 0's eastings and its first northing, and
    // the box of its nodes.
    struct SRow {
      bool along = true;
      CTqRectangle box;
    };
    std::vector<SRow> found(static_cast<size_t>(m_rows));
    auto mapRow = [&](long k) {
      double* x = &m_x[size_t(k * m_columns)];
      double* y = &m_y[size_t(k * m_columns)];
      SRow& row = found[size_t(k)];
      for (long j = 0; j < m_columns; ++j) {
        cartography.Xy2Proj(j * double(dx), k * double(dy), &x[j], &y[j]);
        row.along = row.along && std::fabs(x[j] - m_x[size_t(j)]) <= along && std::fabs(y[j] - y[0]) <= along;
        row.box.x0 = j ? std::min(row.box.x0, x[j]) : x[j];
        row.box.x1 = j ? std::max(row.box.x1, x[j]) : x[j];
        row.box.y0 = j ? std::min(row.box.y0, y[j]) : y[j];
        row.box.y1 = j ? std::max(row.box.y1, y[j]) : y[j];
      }
    };
    if (m_rows > 0 && m_columns > 0) {
      mapRow(0);
      TqParallelFor(int(m_rows - 1), TqThreadsFor(m_x.size(), 65536), [&](int k) { mapRow(k + 1); });
    }
    m_alongMap = true;
    for (size_t k = 0; k < found.size(); ++k) {
      const SRow& row = found[k];
      m_alongMap = m_alongMap && row.along;
      m_area.x0 = k ? std::min(m_area.x0, row.box.x0) : row.box.x0;
      m_area.x1 = k ? std::max(m_area.x1, row.box.x1) : row.box.x1;
      m_area.y0 = k ? std::min(m_area.y0, row.box.y0) : row.box.y0;
      m_area.y1 = k ? std::max(m_area.y1, row.box.y1) : row.box.y1;
    }
    if (!m_x.empty()) {
      SetHorizontalRange(m_area.x0, m_area.x1);
      SetVerticalRange(m_area.y0, m_area.y1);
      SetDataArea(&m_area, 1);
    }
  }

  // The area the grid's nodes cover on the map.
  CTqRectangle GetArea() const { return m_area; }

 protected:
  // Each cell between four neighbouring nodes is contoured at every level it
  // spans; a cell with a node without a value is left out. The grid goes
  // whole to the lattice contouring, which traces each line through the
  // cells: a grid facing projection north with the columns' eastings and the
  // rows' northings, a turned one with the map of its node numbers (the
  // mapping turns and shifts the grid), each cell the quadrangle its four
  // nodes make on the map.
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    CTqArray2D<float>* values = m_grid->GetData(nullptr, nullptr);
    if (!values || !values->data || count < 1) return;
    float deleteValue = 0.0f;
    m_grid->GetDeleteValue(deleteValue);
    // The levels as the finders move them, compared in float with the values.
    std::vector<float> adjusted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) adjusted[size_t(i)] = float(_ContourValueAdjust(levels[i]));
    const int columns = int(std::min(m_columns, long(values->size)));
    const int rows = int(std::min(m_rows, long(values->size2)));
    if (columns < 2 || rows < 2) return;
    SLattice<float> lattice;
    lattice.columns = columns - 1;
    lattice.rows = rows - 1;
    lattice.values = values->data;
    lattice.stride = size_t(values->size);
    // The delete value, or a value that is not finite, stands for none.
    lattice.hasDelete = true;
    lattice.deleteValue = deleteValue;
    std::vector<double> xs, ys;
    if (m_alongMap) {
      xs.assign(m_x.begin(), m_x.begin() + columns);
      ys.resize(static_cast<size_t>(rows));
      for (int k = 0; k < rows; ++k) ys[size_t(k)] = m_y[size_t(k) * size_t(m_columns)];
      lattice.xs = xs.data();
      lattice.ys = ys.data();
    } else {
      // Node (j, k) at the first node plus j column steps and k row steps,
      // the steps taken over the whole grid.
      const size_t lastColumn = size_t(columns - 1), lastRow = size_t(rows - 1) * size_t(m_columns);
      lattice.mapped = true;
      lattice.map[0] = m_x[0];
      lattice.map[1] = (m_x[lastColumn] - m_x[0]) / double(columns - 1);
      lattice.map[2] = (m_x[lastRow] - m_x[0]) / double(rows - 1);
      lattice.map[3] = m_y[0];
      lattice.map[4] = (m_y[lastColumn] - m_y[0]) / double(columns - 1);
      lattice.map[5] = (m_y[lastRow] - m_y[0]) / double(rows - 1);
    }
    _ContourLattice(lattice, adjusted.data(), count, view);
  }
  CString GetMapProjection() override { return m_projection; }

 private:
  CTq2DOrthoGridData* m_grid;  // not owned
  CString m_projection;
  long m_columns = 0;
  long m_rows = 0;
  std::vector<double> m_x;  // node (j, k) at [k * columns + j]
  std::vector<double> m_y;
  bool m_alongMap = false;
  CTqRectangle m_area;
};

}  // namespace tqdemo
