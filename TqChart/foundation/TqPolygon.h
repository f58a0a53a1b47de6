// CTqPolygon: the growable sequence of world points used as polygon and as
// polyline throughout the system.
//
// Points are stored contiguously and appended without per-point allocation
// (the storage grows by `growBy` points at a time). Every measure treats the
// points as a closed polygon (the last point joins the first), except the
// label-placement search, which walks them as an open polyline.
#pragma once

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqRectangle.h"
#include "platform/core/WinTypes.h"

class CTqVertexElement;

class CTqPolygon {
 public:
  CTqPolygon();
  explicit CTqPolygon(LONG growBy);
  // The four corners (x0, y0), (x1, y0), (x1, y1), (x0, y1), not sorted first.
  explicit CTqPolygon(const CTqRectangle& r);
  // The x and y of each corner node, in the element's vertex order. Defined with
  // the mesh element, whose interface it reads.
  explicit CTqPolygon(CTqVertexElement* e);
  CTqPolygon(POINT* const p, LONG n);
  CTqPolygon(const CTqPolygon& other);
  CTqPolygon& operator=(const CTqPolygon& other);
  virtual ~CTqPolygon();
  // The origin of the polygon's coordinates: (0, 0).
  virtual CTqPoint GetOrigin() const;

  // 1, or 0 when the storage cannot be enlarged (the points are kept).
  int AddPoint(const CTqPoint& p);
  // Keeps the storage for reuse unless freeStorage is non-zero.
  void RemoveAll(int freeStorage);
  LONG GetCount() const { return count; }
  CTqPoint* GetData() const { return points; }
  CTqPoint& operator[](LONG i) const { return points[i]; }

  double GetArea() const;
  int IsCounterClockwise() const;
  double GetPerimeter() const;
  // Not finite for a polygon of zero area.
  CTqPoint GetMassCenter() const;
  // The sorted bounding rectangle; (0, 0, 0, 0) for an empty polygon.
  CTqRectangle GetTranscribingRect() const;
  // Scanline test: vertical and top edges are inside, bottom edges outside.
  int IsInside(double x, double y) const;
  int IsInside(const CTqPoint* p) const;
  // Main direction of the area in degrees in (-90, 90], by the method that
  // the process-wide switch selects.
  double GetDirection() const;
  static void SetUseLinearRegression(int on);

  // Moves every edge parallel to itself by d: outwards for a counter-clockwise
  // polygon with positive d.
  void Inflate(double d);
  // Index in the walking order of the label search, which runs every polyline
  // from its left end to its right end.
  int MapIndex(int i) const;
  // Start (in walking order) of the segment inside r whose end bends least per length; -1 when none.
  int FindMostStraightPart(const CTqRectangle& r) const;
  // Position and angle (degrees) of a label of the given world width along the
  // straightest visible stretch; 0 when there is none.
  int FindVisiblePosition(double width, const CTqRectangle& r, CTqPoint& position, double& angle) const;
  // qsort comparison of two doubles: 1 when *a - *b >= 0, else -1.
  static int _qsdouble(const void* a, const void* b);

  int growBy;
  int count;
  int capacity;
  CTqPoint* points;  // owned, `capacity` points

  static int useLinearRegression;

 protected:
  double GetDirection_LinearRegression() const;
  double GetDirection_95PctConfidenceEllipse() const;

 private:
  bool _reserve(int newCapacity);
  double _bend(int k) const;
  const CTqPoint& _walk(int k) const { return points[MapIndex(k)]; }
};
