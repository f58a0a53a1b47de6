// Shape records: one point, polyline or polygon of a shapefile (or one point
// of an xyz file) in the chart's map coordinates, with at most one attribute
// value, taken from one column of the attribute table or from the z of a line.
#pragma once

#include <shapefil.h>

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqPolygon.h"
#include "platform/core/AfxString.h"

class CTqShape {
 public:
  CTqShape() = default;
  CTqShape(const CTqShape& other) = default;
  CTqShape& operator=(const CTqShape& other) = default;
  virtual ~CTqShape();
  virtual void Add(const CTqPoint& p) = 0;
  virtual long GetPointCount() = 0;
  virtual CTqPoint& GetPoint(int i) = 0;

  // A record for a shapefile shape type, or null for a type that gives none
  // (null shape, multipoint, multipatch, anything unknown).
  static CTqShape* CreateShape(int shapeType);

  double GetAttribDouble() const { return m_attribDouble; }
  int GetAttribInteger() const { return m_attribInteger; }
  CString GetAttribString() { return m_attribString; }
  DBFFieldType GetAttribType() { return m_attribType; }
  int GetAttribDefined() const { return m_attribDefined; }

  // The attribute as a reader sets it: the kind and its one value, defined from then on.
  void SetAttribute(const CString& value);
  void SetAttribute(int value);
  void SetAttribute(double value);

  // The attribute type of a record without attribute.
  static constexpr DBFFieldType kNoAttribute = DBFFieldType(3);

  // The point, polyline and polygon kinds of the shapefile format, each with
  // its z and measure variants.
  enum EKind { E_NO_KIND = 0, E_POINT_KIND = 1, E_POLYLINE_KIND = 2, E_POLYGON_KIND = 3 };
  static EKind KindOfShapeType(int shapeType);

 private:
  double m_attribDouble = 0.0;
  int m_attribInteger = 0;
  CString m_attribString;
  DBFFieldType m_attribType = kNoAttribute;
  int m_attribDefined = 0;
};

class CTqShapePoint : public CTqPoint, public CTqShape {
 public:
  CTqShapePoint() = default;
  CTqShapePoint(const CTqShapePoint& other) = default;
  CTqShapePoint& operator=(const CTqShapePoint& other) = default;
  ~CTqShapePoint() override;
  // Replaces x and y.
  void Add(const CTqPoint& p) override;
  long GetPointCount() override { return 1; }
  // The point itself, whatever i is.
  CTqPoint& GetPoint(int i) override;
};

class CTqShapePolyline : public CTqPolygon, public CTqShape {
 public:
  CTqShapePolyline() = default;
  CTqShapePolyline(const CTqShapePolyline& other) = default;
  CTqShapePolyline& operator=(const CTqShapePolyline& other) = default;
  ~CTqShapePolyline() override;
  void Add(const CTqPoint& p) override;
  long GetPointCount() override { return GetCount(); }
  CTqPoint& GetPoint(int i) override { return (*this)[i]; }
};

class CTqShapePolygon : public CTqPolygon, public CTqShape {
 public:
  CTqShapePolygon() = default;
  CTqShapePolygon(const CTqShapePolygon& other) = default;
  CTqShapePolygon& operator=(const CTqShapePolygon& other) = default;
  ~CTqShapePolygon() override;
  void Add(const CTqPoint& p) override;
  long GetPointCount() override { return GetCount(); }
  CTqPoint& GetPoint(int i) override { return (*this)[i]; }
};
