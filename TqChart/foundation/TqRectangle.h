// CTqRectangle: an axis-parallel rectangle in world units.
//
// The corners need not be ordered: constructors and assignment store them as
// given, Set/SetXRange/SetYRange sort afterwards, and every query works on a
// sorted copy without changing the object.
#pragma once

#include "TqChart/foundation/TqPoint.h"

class CTqRectangle {
 public:
  CTqRectangle() : x0(0.0), y0(0.0), x1(0.0), y1(0.0) {}
  CTqRectangle(double x0, double y0, double x1, double y1) : x0(x0), y0(y0), x1(x1), y1(y1) {}
  CTqRectangle(const CTqRectangle& other) = default;
  CTqRectangle& operator=(const CTqRectangle& other) = default;
  virtual ~CTqRectangle();

  void Get(double& x0, double& y0, double& x1, double& y1) const;
  void Set(double x0, double y0, double x1, double y1);
  void SetXRange(double x0, double x1);
  void SetYRange(double y0, double y1);
  void Sort();

  double GetWidth() const;
  double GetHeight() const;
  double GetArea() const;
  // Zero width or zero height counts as NULL.
  bool IsNULL() const;

  // Sorts, then moves every side out by d (in when negative).
  void Grow(double d);
  // Moves the sides by percent of the width and height; uniform moves all four
  // by one distance, the larger share when growing and the smaller when shrinking.
  void Inflate(double percent, bool uniform);

  // The common part when the rectangles overlap (touching does not count), else (0, 0, 0, 0).
  CTqRectangle Intersect(const CTqRectangle& r) const;
  bool IsOverlapping(const CTqRectangle& r, bool touching) const;
  bool IsInside(const CTqRectangle& r) const;
  bool IsInside(const CTqPoint& p) const;
  bool IsInside(double x, double y) const;

  bool operator==(const CTqRectangle& r) const;
  bool operator!=(const CTqRectangle& r) const;
  // The bounding rectangle of both; a rectangle of zeros takes part like any other.
  CTqRectangle operator+(const CTqRectangle& r) const;
  // The sorted copy moved by (p.x, p.y).
  CTqRectangle operator+(const CTqPoint& p) const;

  double x0;
  double y0;
  double x1;
  double y1;

 private:
  CTqRectangle _sorted() const;
};
