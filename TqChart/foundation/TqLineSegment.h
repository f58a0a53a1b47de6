// CTqLineSegment: a segment between two world points with on-segment tests.
// The contouring code derives its line pieces from it.
#pragma once

#include "TqChart/foundation/TqPoint.h"

class CTqLineSegment {
 public:
  CTqLineSegment() = default;
  CTqLineSegment(const CTqPoint& begin, const CTqPoint& end) : begin(begin), end(end) {}
  CTqLineSegment(double x0, double y0, double x1, double y1) : begin(x0, y0), end(x1, y1) {}
  CTqLineSegment(const CTqLineSegment& other);
  CTqLineSegment& operator=(const CTqLineSegment& other);
  virtual ~CTqLineSegment();

  CTqPoint GetBegin() const { return begin; }
  CTqPoint GetEnd() const { return end; }
  void SetBegin(const CTqPoint& p) { begin = p; }
  void SetEnd(const CTqPoint& p) { end = p; }

  double GetU() const { return end.x - begin.x; }
  double GetV() const { return end.y - begin.y; }
  CTqPoint GetCenter() const;
  double GetLength() const;

  // Tolerant (CTqPoint::operator==) tests against one end.
  bool IsBegin(const CTqPoint& p) const { return begin == p; }
  bool IsEnd(const CTqPoint& p) const { return end == p; }
  // The end when p is the begin, otherwise the begin (also for a point that is neither).
  CTqPoint GetOpposite(const CTqPoint& p) const;
  bool IsNull() const;

  // The point lies on the closed segment, within 1e-8 of its magnitude.
  bool IsInside(const CTqPoint& p) const;
  bool IsInside(double x, double y) const;

  // Direction matters: a reversed segment is not equal.
  bool operator==(const CTqLineSegment& other) const;
  bool operator!=(const CTqLineSegment& other) const;
  bool operator<(const CTqLineSegment& other) const;

  CTqPoint begin;
  CTqPoint end;

 protected:
  void _copy(const CTqLineSegment& other);
};
