/*
 * Turns mouse positions into world coordinates and keeps them as a vertex list or as two opposite
 * corners. A run begins with all points at the pressed position; updates then move the last vertex
 * or corner, and AddPoint fixes the vertex and appends another. The polygon is deleted at the end
 * of the run, so it must be read before OnFinalize, while the rectangle stays.
 */
#include "TqSelectionOverlays.h"

#include <utility>

namespace {

CTqPoint WorldPoint(const CTqOverlay& overlay, CPoint point) {
  double x = 0.0, y = 0.0;
  overlay.GetWorldCoords(static_cast<int>(point.x), static_cast<int>(point.y), &x, &y);
  return CTqPoint(x, y);
}

}  // namespace

CTqPolygonSelectionOverlay::CTqPolygonSelectionOverlay(int polyline) : m_polyline(polyline) {}

CTqPolygonSelectionOverlay::~CTqPolygonSelectionOverlay() { delete m_vertices; }

void CTqPolygonSelectionOverlay::OnInitialize(UINT, CPoint point) {
  delete m_vertices;
  m_vertices = new CTqPolygon();
  const CTqPoint world = WorldPoint(*this, point);
  // The first point is the fixed start and the second follows the mouse, so there is a line to
  // draw at once.
  m_vertices->AddPoint(world);
  m_vertices->AddPoint(world);
}

void CTqPolygonSelectionOverlay::OnUpdate(UINT, CPoint point) {
  if (m_vertices && m_vertices->GetCount() > 0)
    (*m_vertices)[m_vertices->GetCount() - 1] = WorldPoint(*this, point);
}

void CTqPolygonSelectionOverlay::OnFinalize() {
  delete m_vertices;
  m_vertices = nullptr;
  // Back to the starting value, so that the next run again begins with the single line.
  m_drawnCount = 2;
}

void CTqPolygonSelectionOverlay::AddPoint(CPoint point) {
  if (!m_vertices || m_vertices->GetCount() == 0) return;
  const CTqPoint world = WorldPoint(*this, point);
  (*m_vertices)[m_vertices->GetCount() - 1] = world;
  m_vertices->AddPoint(world);
}

void CTqPolygonSelectionOverlay::Draw(CDC* dc) {
  if (!dc || !m_vertices || m_vertices->GetCount() < 2) return;
  const CTqPolygon& v = *m_vertices;
  const int count = static_cast<int>(v.GetCount());
  // Until a drawing has shown three vertices, the single first line is
  // repeated, so that the inverting erase matches the previous drawing.
  if (count < 3 || m_drawnCount < 3) {
    DrawLine(dc, v[0].x, v[0].y, v[1].x, v[1].y, 1);
  } else {
    // With four vertices a polyline stops at i = 2, the line from 2 to 3; a polygon goes on to i =
    // 3, where the modulo leads back to vertex 0.
    const int last = m_polyline ? count - 2 : count - 1;
    for (int i = 0; i <= last; ++i) {
      const CTqPoint& a = v[i];
      const CTqPoint& b = v[(i + 1) % count];
      DrawLine(dc, a.x, a.y, b.x, b.y, 1);
    }
  }
  m_drawnCount = count;
}

CTqRectangleSelectionOverlay::CTqRectangleSelectionOverlay() = default;
CTqRectangleSelectionOverlay::CTqRectangleSelectionOverlay(const CTqRectangleSelectionOverlay& other) =
    default;
CTqRectangleSelectionOverlay& CTqRectangleSelectionOverlay::operator=(
    const CTqRectangleSelectionOverlay& other) = default;
CTqRectangleSelectionOverlay::~CTqRectangleSelectionOverlay() = default;

void CTqRectangleSelectionOverlay::OnInitialize(UINT, CPoint point) {
  const CTqPoint world = WorldPoint(*this, point);
  m_rectangle.Set(world.x, world.y, world.x, world.y);
}

void CTqRectangleSelectionOverlay::OnUpdate(UINT, CPoint point) {
  const CTqPoint world = WorldPoint(*this, point);
  m_rectangle.x1 = world.x;
  m_rectangle.y1 = world.y;
}

void CTqRectangleSelectionOverlay::OnFinalize() {}

// Meant for after the drag: with anchor x 5 and moving x 2 the swap puts 5 into x1, which a
// further OnUpdate would overwrite.
CTqRectangle* CTqRectangleSelectionOverlay::GetRectangle() {
  if (m_rectangle.x0 > m_rectangle.x1) std::swap(m_rectangle.x0, m_rectangle.x1);
  if (m_rectangle.y0 > m_rectangle.y1) std::swap(m_rectangle.y0, m_rectangle.y1);
  return &m_rectangle;
}

void CTqRectangleSelectionOverlay::Draw(CDC* dc) {
  if (!dc) return;
  const CTqRectangle& r = m_rectangle;
  DrawLine(dc, r.x0, r.y0, r.x1, r.y0, 1);
  DrawLine(dc, r.x1, r.y0, r.x1, r.y1, 1);
  DrawLine(dc, r.x1, r.y1, r.x0, r.y1, 1);
  DrawLine(dc, r.x0, r.y1, r.x0, r.y0, 1);
}
