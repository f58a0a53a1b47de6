// Selections drawn with the mouse on a map. CTqPolygonSelectionOverlay
// digitises a polygon (or an open polyline) vertex by vertex,
// CTqRectangleSelectionOverlay drags a rectangle. The host forwards mouse-down,
// mouse-move and mouse-up to Initialize, Update and Finalize and reads the
// result in world coordinates; the figure is drawn inverted, so every drawing
// repeats the previous one's lines to erase them.
#pragma once

#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/frame/TqEasyInteractiveOverlay.h"

class CTqPolygonSelectionOverlay : public CTqEasyInteractiveOverlay {
 public:
  explicit CTqPolygonSelectionOverlay(int polyline = 0);
  // Not copyable: a member-wise copy would share the vertex polygon that each
  // destructor deletes.
  CTqPolygonSelectionOverlay(const CTqPolygonSelectionOverlay&) = delete;
  CTqPolygonSelectionOverlay& operator=(const CTqPolygonSelectionOverlay&) = delete;
  ~CTqPolygonSelectionOverlay() override;

  void Draw(CDC* dc) override;
  void OnInitialize(UINT flags, CPoint point) override;
  void OnUpdate(UINT flags, CPoint point) override;
  void OnFinalize() override;

  void EnablePolyline(int polyline) { m_polyline = polyline; }
  // The vertices of the run, the last following the mouse; null outside a run.
  CTqPolygon* GetPolygon() { return m_vertices; }
  // Fixes the moving vertex at the point and starts a new one there.
  void AddPoint(CPoint point);

 protected:
  CTqPolygon* m_vertices = nullptr;  // owned
  int m_drawnCount = 2;              // vertices at the last drawing
  int m_polyline = 0;
};

class CTqRectangleSelectionOverlay : public CTqEasyInteractiveOverlay {
 public:
  CTqRectangleSelectionOverlay();
  // Copies take the base's settings and the rectangle; a copy starts idle.
  CTqRectangleSelectionOverlay(const CTqRectangleSelectionOverlay& other);
  CTqRectangleSelectionOverlay& operator=(const CTqRectangleSelectionOverlay& other);
  ~CTqRectangleSelectionOverlay() override;

  void Draw(CDC* dc) override;
  void OnInitialize(UINT flags, CPoint point) override;
  void OnUpdate(UINT flags, CPoint point) override;
  void OnFinalize() override;

  // Sorts the rectangle in place (x0 <= x1, y0 <= y1); it outlives the run.
  CTqRectangle* GetRectangle();

 private:
  CTqRectangle m_rectangle;  // (x0, y0) the anchor, (x1, y1) the moving corner
};
