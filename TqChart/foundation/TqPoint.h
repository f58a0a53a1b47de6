// World points: CTqPoint and the points that carry extra values.
//
// Plain polymorphic values stored by value in large vectors and arrays; the
// fields are public and read directly by every layer. Only CTqPoint compares
// with a tolerance; the points with values compare exactly.
#pragma once

class CTqPoint {
 public:
  CTqPoint() : x(0.0), y(0.0) {}
  CTqPoint(double x, double y) : x(x), y(y) {}
  CTqPoint(const CTqPoint& other) = default;
  CTqPoint& operator=(const CTqPoint& other) = default;
  virtual ~CTqPoint();

  // x and y each nearly equal: exactly equal or within a relative 1e-12.
  bool operator==(const CTqPoint& other) const;
  bool operator!=(const CTqPoint& other) const;
  // Exact lexicographic order on (x, y).
  bool operator<(const CTqPoint& other) const;

  double x;
  double y;
};

class CTqZPoint : public CTqPoint {
 public:
  CTqZPoint() : CTqPoint(), z(0.0) {}
  CTqZPoint(double x, double y, double z) : CTqPoint(x, y), z(z) {}
  CTqZPoint(const CTqZPoint& other) = default;
  CTqZPoint& operator=(const CTqZPoint& other) = default;

  int operator==(const CTqZPoint& other);
  int operator!=(const CTqZPoint& other);

  double z;
};

class CTqZCPoint : public CTqPoint {
 public:
  CTqZCPoint() : CTqPoint(), z(0.0), c(0.0) {}
  CTqZCPoint(double x, double y, double z, double c) : CTqPoint(x, y), z(z), c(c) {}
  CTqZCPoint(const CTqZCPoint& other) = default;
  CTqZCPoint& operator=(const CTqZCPoint& other) = default;

  int operator==(const CTqZCPoint& other);
  int operator!=(const CTqZCPoint& other);

  // 0 x, 1 y, 3 c, any other index z.
  double GetValue(int i) const;
  double GetZValue(int useC) const;

  double z;
  double c;  // the fourth column of XYZ point data
};

class CTqSpatialLinePoint : public CTqPoint {
 public:
  CTqSpatialLinePoint() : CTqPoint(), value1(0.0), value2(0.0), value3(0.0) {}
  CTqSpatialLinePoint(double x, double y, double value1, double value2, double value3)
      : CTqPoint(x, y), value1(value1), value2(value2), value3(value3) {}
  CTqSpatialLinePoint(const CTqSpatialLinePoint& other) = default;
  CTqSpatialLinePoint& operator=(const CTqSpatialLinePoint& other) = default;

  int operator==(const CTqSpatialLinePoint& other);
  int operator!=(const CTqSpatialLinePoint& other);

  double value1;
  double value2;
  double value3;
};
