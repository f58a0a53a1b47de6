// The demonstration's isoline overlay of an equidistant grid, in the grid's
// map coordinates: the grid scene exports its isolines through it, and the
// isoline benchmark measures it as a host runs it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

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
    // The mapping turns and shifts the grid without bending it: node (j, k),
    // the cell centre at grid metres (j dx, k dy), lies at the first node plus
    // j column steps and k row steps. So the class maps the corners alone, not
    // every node. The grid's axes are the map's where each column keeps one
    // easting and each row one northing (a grid facing projection north) to
    // within a ten-millionth of a cell side (10 micrometres for cells of
    // 100 m) from one end of the grid to the other: the mapping's rounding
    // leaves that much where the orientation is the convergence, and the
    // lattice then moves no node further. Such a grid keeps the columns'
    // eastings and the rows' northings, each mapped once, so that cells
    // sharing a side cut it at the same point and their segments join.
    m_columns = std::max(0L, long(jCount));
    m_rows = std::max(0L, long(kCount));
    if (m_columns < 1 || m_rows < 1) return;
    const double lastX = (m_columns - 1) * double(dx), lastY = (m_rows - 1) * double(dy);
    double corner[4][2];  // nodes (0, 0), (last, 0), (0, last), (last, last)
    cartography.Xy2Proj(0.0, 0.0, &corner[0][0], &corner[0][1]);
    cartography.Xy2Proj(lastX, 0.0, &corner[1][0], &corner[1][1]);
    cartography.Xy2Proj(0.0, lastY, &corner[2][0], &corner[2][1]);
    cartography.Xy2Proj(lastX, lastY, &corner[3][0], &corner[3][1]);
    const double side = std::min(std::fabs(double(dx)), std::fabs(double(dy)));
    const double along = 1e-7 * side;
    m_alongMap =
        std::fabs(corner[1][1] - corner[0][1]) <= along && std::fabs(corner[2][0] - corner[0][0]) <= along;
    m_area = CTqRectangle(corner[0][0], corner[0][1], corner[0][0], corner[0][1]);
    for (const double* c : corner) {
      m_area.x0 = std::min(m_area.x0, c[0]);
      m_area.x1 = std::max(m_area.x1, c[0]);
      m_area.y0 = std::min(m_area.y0, c[1]);
      m_area.y1 = std::max(m_area.y1, c[1]);
    }
    if (m_alongMap) {
      m_xs.resize(static_cast<size_t>(m_columns));
      m_ys.resize(static_cast<size_t>(m_rows));
      double unused = 0.0;
      for (long j = 0; j < m_columns; ++j)
        cartography.Xy2Proj(j * double(dx), 0.0, &m_xs[size_t(j)], &unused);
      for (long k = 0; k < m_rows; ++k) cartography.Xy2Proj(0.0, k * double(dy), &unused, &m_ys[size_t(k)]);
    } else {
      // The first node and the steps of a column and of a row, taken over the whole grid.
      m_map[0] = corner[0][0];
      m_map[1] = m_columns > 1 ? (corner[1][0] - corner[0][0]) / double(m_columns - 1) : 0.0;
      m_map[2] = m_rows > 1 ? (corner[2][0] - corner[0][0]) / double(m_rows - 1) : 0.0;
      m_map[3] = corner[0][1];
      m_map[4] = m_columns > 1 ? (corner[1][1] - corner[0][1]) / double(m_columns - 1) : 0.0;
      m_map[5] = m_rows > 1 ? (corner[2][1] - corner[0][1]) / double(m_rows - 1) : 0.0;
    }
    SetHorizontalRange(m_area.x0, m_area.x1);
    SetVerticalRange(m_area.y0, m_area.y1);
    SetDataArea(&m_area, 1);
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
    if (m_alongMap) {
      lattice.xs = m_xs.data();
      lattice.ys = m_ys.data();
    } else {
      // Node (j, k) at the first node plus j column steps and k row steps.
      lattice.mapped = true;
      std::copy(m_map, m_map + 6, lattice.map);
    }
    _ContourLattice(lattice, adjusted.data(), count, view);
  }
  CString GetMapProjection() override { return m_projection; }

 private:
  CTq2DOrthoGridData* m_grid;  // not owned
  CString m_projection;
  long m_columns = 0;
  long m_rows = 0;
  bool m_alongMap = false;
  std::vector<double> m_xs;  // facing north: the columns' eastings
  std::vector<double> m_ys;  // and the rows' northings
  double m_map[6] = {};      // turned: the first node, a column's step and a row's step, in x and in y
  CTqRectangle m_area;
};

}  // namespace tqdemo
