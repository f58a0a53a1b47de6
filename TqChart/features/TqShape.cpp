/*
 * Maps shapefile type codes to three kinds of record, creates the plain record for a kind, and
 * stores a record's attribute. A reader creates a record, adds its vertices and then sets the
 * attribute.
 */
#include "TqChart/features/TqShape.h"

CTqShape::~CTqShape() = default;

CTqShape::EKind CTqShape::KindOfShapeType(int shapeType) {
  switch (shapeType) {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
      return E_POINT_KIND;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM:
      return E_POLYLINE_KIND;
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
      return E_POLYGON_KIND;
    default:
      return E_NO_KIND;
  }
}

// The caller owns the new record and must test for null.
CTqShape* CTqShape::CreateShape(int shapeType) {
  switch (KindOfShapeType(shapeType)) {
    case E_POINT_KIND:
      return new CTqShapePoint;
    case E_POLYLINE_KIND:
      return new CTqShapePolyline;
    case E_POLYGON_KIND:
      return new CTqShapePolygon;
    default:
      return nullptr;
  }
}

// Each overload writes only its own field, so m_attribType tells which of the three values is
// current.
void CTqShape::SetAttribute(const CString& value) {
  m_attribString = value;
  m_attribType = FTString;
  m_attribDefined = 1;
}

void CTqShape::SetAttribute(int value) {
  m_attribInteger = value;
  m_attribType = FTInteger;
  m_attribDefined = 1;
}

void CTqShape::SetAttribute(double value) {
  m_attribDouble = value;
  m_attribType = FTDouble;
  m_attribDefined = 1;
}

CTqShapePoint::~CTqShapePoint() = default;

// A second Add overwrites the first, so the record holds one position at most.
void CTqShapePoint::Add(const CTqPoint& p) {
  x = p.x;
  y = p.y;
}

CTqPoint& CTqShapePoint::GetPoint(int) { return *this; }

CTqShapePolyline::~CTqShapePolyline() = default;

void CTqShapePolyline::Add(const CTqPoint& p) { AddPoint(p); }

CTqShapePolygon::~CTqShapePolygon() = default;

void CTqShapePolygon::Add(const CTqPoint& p) { AddPoint(p); }
