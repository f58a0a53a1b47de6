/*
 * Lays a grid of nodes over an area turned by an orientation and tells whether a datum conversion
 * spoils its right angle. SetArea must come first: without nodes, IsConversionDistorted returns
 * false.
 */
#include "TqAreaGrid.h"

#include <cmath>

#include "suite/TqCart/TqCartography.h"

CTqAreaGrid::CTqAreaGrid() = default;

CTqAreaGrid::CTqAreaGrid(int nx, int ny) : m_nx(nx), m_ny(ny) {}

CTqAreaGrid::CTqAreaGrid(const CTqAreaGrid& other) = default;
CTqAreaGrid& CTqAreaGrid::operator=(const CTqAreaGrid& other) = default;
CTqAreaGrid::~CTqAreaGrid() = default;

void CTqAreaGrid::SetArea(const CTqRectangle& area, double orientation) {
  m_nodes.Free();
  if (m_nx < 2 || m_ny < 2 || !m_nodes.Create(m_ny, m_nx, 0, 0)) return;
  const CTqCartography frame(CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_DEFAULT),
                             area.x0, area.y0, orientation);
  // Nodes lie on both borders, so 11 nodes across a width of 10 are 1 apart.
  const double dx = area.GetWidth() / (m_nx - 1), dy = area.GetHeight() / (m_ny - 1);
  for (int i = 0; i < m_ny; ++i)
    for (int j = 0; j < m_nx; ++j) frame.Xy2Proj(j * dx, i * dy, &m_nodes(i, j).x, &m_nodes(i, j).y);
}

bool CTqAreaGrid::IsConversionDistorted(CTqDatumConverter* converter) {
  if (!m_nodes.data || m_nodes.size != m_ny || m_nodes.size2 != m_nx) return false;
  // Converting a copy leaves the stored nodes ready for another converter.
  CTqArray2D<CTqPoint> nodes(m_nodes);
  if (converter)
    for (int i = 0; i < m_ny; ++i)
      for (int j = 0; j < m_nx; ++j) converter->Convert(nodes(i, j).x, nodes(i, j).y);
  const CTqPoint& origin = nodes(0, 0);
  // Edges at right angles have a dot product of 0: (10, 0) and (0, 5) pass, while (10, 0) and (1,
  // 5) give 10.
  const double ux = nodes(0, m_nx - 1).x - origin.x, uy = nodes(0, m_nx - 1).y - origin.y;
  const double vx = nodes(m_ny - 1, 0).x - origin.x, vy = nodes(m_ny - 1, 0).y - origin.y;
  // A node that could not be converted (NaN) counts as distorted.
  return !(std::fabs(ux * vx + uy * vy) < 1e-6);
}
