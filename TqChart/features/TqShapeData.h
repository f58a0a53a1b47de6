// CTqShapeData: the records of shapefiles (geometry, index, optional attribute
// table and projection file) and of x, y, z text files, in the chart's map
// coordinates.
//
// Every part of a multi-part entity becomes a record of its own that carries
// the entity's attribute. Reads append to the records held and widen the
// extremes; a read that fails adds nothing. Shapefiles and attribute tables are
// read through shapelib, which checks offsets, record lengths and part and
// point counts against the files; a file it refuses or an entity it cannot read
// makes the read fail. Entity i takes record i of the attribute table: records
// beyond the entities are not used, and an entity beyond the records gets an
// empty text or a zero number.
#pragma once

#include <shapefil.h>

#include <vector>

#include "TqChart/features/TqGeoReferencedData.h"
#include "TqChart/features/TqShape.h"
#include "platform/core/AfxString.h"

class CTqShapeData : public CTqGeoReferencedData {
 public:
  enum EType { E_NONE = 0, E_POINT = 1, E_POLYLINE = 2, E_POLYGON = 3 };

  CTqShapeData();
  // Each object deletes its records, so copies are withheld.
  CTqShapeData(const CTqShapeData&) = delete;
  CTqShapeData& operator=(const CTqShapeData&) = delete;
  ~CTqShapeData() override;

  // Geometry only; the file name is set as soon as the shapefile opens.
  virtual int ReadShapeFile(const char* path);
  // Geometry with the attribute of one column, by number counted from 1 or by name (case ignored).
  virtual int ReadShapeAndDbfFile(const char* path, int fieldNumber);
  virtual int ReadShapeAndDbfFile(const char* path, const char* fieldName);
  // Point records from lines of three numbers x, y, z; z becomes a double attribute.
  virtual int ReadXyzFile(const char* path);
  // The first line of the ".prj" file next to path, when it is a projection text.
  virtual int ReadAttachedProjectionFile(const CString& path, CString& projection);
  // Deletes every record; names, units and extremes remain.
  virtual void Empty();
  // The full path of the last shapefile read, or (full 0) its last component.
  virtual CString GetFileName(int full);
  // A length unit (qty code) for the coordinates of the next reads; 0 for none.
  virtual void SetAxisLengthUnit(int unit);
  // Double attributes read from then on are converted from unit into the item's first unit.
  virtual void SetItemTypeAndUnit(long item, long unit);
  // The record of a shapefile shape type; derived data make their own record classes.
  virtual CTqShape* CreateShape(int shapeType);

  std::vector<CTqShape*>& GetData() { return m_shapes; }
  long GetShapeCount() const { return static_cast<long>(m_shapes.size()); }
  // Null for an index outside the list.
  CTqShape* GetShape(long i) const;
  EType GetType(CTqShape* shape);
  long GetVertexCount(CTqShape* shape);
  void GetVertex(CTqShape* shape, long i, double& x, double& y);
  double GetAttribDouble(CTqShape* shape) { return shape->GetAttribDouble(); }
  int GetAttribInteger(CTqShape* shape) { return shape->GetAttribInteger(); }
  CString GetAttribString(CTqShape* shape) { return shape->GetAttribString(); }
  DBFFieldType GetAttribType(CTqShape* shape) { return shape->GetAttribType(); }
  int GetAttribDefined(CTqShape* shape) { return shape->GetAttribDefined(); }
  CString GetFieldName() { return m_fieldName; }

 private:
  // The records of the entities of an open shapefile with the attribute of
  // one field of an open table (table null: geometry only); 1 when the file
  // holds an entity and a record was made. On 0 nothing was added.
  int _CreateShapesFromHandles(SHPHandle shapefile, DBFHandle table, int fieldIndex);
  // The projection text and length unit of a shapefile, before its points are read.
  void _ReadProjectionAndUnit(const char* path);
  int _ReadShapeAndDbf(const char* path, const char* fieldName, int fieldIndex);

  std::vector<CTqShape*> m_shapes;  // owned, in reading order
  CString m_fileName;
  CString m_fieldName;
  int m_lengthUnit;  // qty unit of the chart's lengths
  double m_axisLengthUnitFactor = 1.0;
  double m_attribScale = 1.0;
  double m_attribOffset = 0.0;
};
