/*
 * Reads shapefiles and text files of points into a list of owned records. A shapefile read first
 * settles the projection and the length factor, then opens its files, and then builds the records
 * in a list of its own that joins m_shapes only on success. The virtual CreateShape decides the
 * class of each record, so derived data reuse the readers unchanged. Length factor, attribute
 * scale and attribute offset are state that stays from call to call, so units have to be set
 * before the read they are meant for.
 */
#include "TqChart/features/TqShapeData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "TqChart/features/TqShapePointGUI.h"
#include "TqChart/features/TqShapePolygonGUI.h"
#include "TqChart/mapbase/TqPointConverter.h"
#include "platform/core/PathUtil.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/TqCart/TqPRJParser.h"
#include "suite/qty/qty.h"

namespace {

constexpr double kUnset = -1e-155;
constexpr int kShapeLengthItem = 100187;
constexpr int kMetre = 1000;

// shapelib reports through these hooks; a reader shows nothing, so its messages go nowhere.
SAHooks SilentHooks() {
  SAHooks hooks;
  SASetupDefaultHooks(&hooks);
  hooks.Error = [](const char*) {};
  // Attribute numbers have a decimal point whatever the host's locale.
  hooks.Atof = [](const char* text) { return TqStrtodC(text, nullptr); };
  return hooks;
}

// A path with the extension of its last component replaced, or appended when it has none.
CString WithExtension(const char* path, const char* extension) {
  // PathFindExtensionA points at the terminating null when there is no extension, so "map.shp" and
  // "map" both give "map.dbf" for ".dbf".
  const char* dot = PathFindExtensionA(path);
  return CString(path, static_cast<int>(dot - path)) + extension;
}

// The first line of a text file without its line end; false when the file is missing or empty.
bool ReadFirstLine(const char* path, CString& line) {
  FILE* file = std::fopen(path, "rt");
  if (!file) return false;
  char* buffer = nullptr;
  size_t capacity = 0;
  const ssize_t length = getline(&buffer, &capacity, file);
  std::fclose(file);
  // getline returns -1 at the end of the file, and line then keeps its old content.
  if (length > 0) {
    line = CString(buffer, static_cast<int>(length));
    line.TrimRight("\r\n");
  }
  // getline may have allocated the buffer even when it read nothing, so it is freed on both
  // outcomes.
  std::free(buffer);
  return length > 0;
}

SHPHandle OpenShapefile(const char* path) {
  if (!PathFileExistsA(path)) return nullptr;
  SAHooks hooks = SilentHooks();
  return SHPOpenLL(path, "rb", &hooks);
}

DBFHandle OpenTable(const char* path) {
  SAHooks hooks = SilentHooks();
  return DBFOpenLL(WithExtension(path, ".dbf"), "rb", &hooks);
}

}  // namespace

CTqShapeData::CTqShapeData() : m_lengthUnit(kMetre) {
  int unit = 0;
  if (qtyGetItemUnitSeq(kShapeLengthItem, 1, &unit, nullptr)) m_lengthUnit = unit;
}

// During destruction the virtual call reaches this class's Empty, so an override in a derived
// class does not run here.
CTqShapeData::~CTqShapeData() { Empty(); }

void CTqShapeData::Empty() {
  for (CTqShape* shape : m_shapes) delete shape;
  m_shapes.clear();
}

CTqShape* CTqShapeData::CreateShape(int shapeType) { return CTqShape::CreateShape(shapeType); }

CTqShape* CTqShapeData::GetShape(long i) const {
  return i >= 0 && i < GetShapeCount() ? m_shapes[static_cast<size_t>(i)] : nullptr;
}

// Tests the plain and the drawable class of each kind. A null shape fails every cast and gives
// E_NONE.
CTqShapeData::EType CTqShapeData::GetType(CTqShape* shape) {
  if (dynamic_cast<CTqShapePoint*>(shape) || dynamic_cast<CTqShapePointGUI*>(shape)) return E_POINT;
  if (dynamic_cast<CTqShapePolyline*>(shape) || dynamic_cast<CTqShapePolylineGUI*>(shape)) return E_POLYLINE;
  if (dynamic_cast<CTqShapePolygon*>(shape) || dynamic_cast<CTqShapePolygonGUI*>(shape)) return E_POLYGON;
  return E_NONE;
}

long CTqShapeData::GetVertexCount(CTqShape* shape) { return shape->GetPointCount(); }

void CTqShapeData::GetVertex(CTqShape* shape, long i, double& x, double& y) {
  const CTqPoint& p = shape->GetPoint(static_cast<int>(i));
  x = p.x;
  y = p.y;
}

CString CTqShapeData::GetFileName(int full) {
  if (full) return m_fileName;
  return CString(PathFindFileNameA(static_cast<const char*>(m_fileName)));
}

// projection is written only after the line has parsed, so on 0 the caller's text is unchanged.
int CTqShapeData::ReadAttachedProjectionFile(const CString& path, CString& projection) {
  CString line;
  if (!ReadFirstLine(WithExtension(path, ".prj"), line)) return 0;
  if (!CTqPRJParser(line).Parse(false)) return 0;
  projection = line;
  return 1;
}

// A unit that is not a length leaves the factor as it was.
void CTqShapeData::SetAxisLengthUnit(int unit) {
  if (unit == 0)
    m_axisLengthUnitFactor = 1.0;
  else if (qtyUnitsEqv(unit, kMetre))
    m_axisLengthUnitFactor = qtyConvertUnit(unit, 1.0, m_lengthUnit);
}

void CTqShapeData::SetItemTypeAndUnit(long item, long unit) {
  int first = 0;
  qtyGetItemUnitSeq(static_cast<int>(item), 1, &first, nullptr);
  if (unit != 0 && first != 0 && item != QTY_ITEM_UNDEFINED && qtyUnitsEqv(static_cast<int>(unit), first)) {
    // Two conversions give the line through both results: converting 0 yields the offset, and
    // converting 1 less the offset yields the scale. From Celsius to Fahrenheit, 0 gives 32 and 1
    // gives 33.8, so the scale is 1.8 and a value of 10 becomes 10 * 1.8 + 32 = 50.
    m_attribOffset = qtyConvertUnit(static_cast<int>(unit), 0.0, first);
    m_attribScale = qtyConvertUnit(static_cast<int>(unit), 1.0, first) - m_attribOffset;
  } else {
    m_attribScale = 1.0;
    m_attribOffset = 0.0;
  }
}

// A factor found in the projection replaces the one from SetAxisLengthUnit; otherwise the earlier
// factor stays. This must run before the point converter is created, which takes the factor.
void CTqShapeData::_ReadProjectionAndUnit(const char* path) {
  CString projection;
  if (ReadAttachedProjectionFile(path, projection)) SetSourceProjection(projection);
  const CTqMapProjection mapProjection(GetSourceProjection());
  double factor = 1.0;
  // A zero or non-finite factor would turn every coordinate into 0, inf or NaN.
  if (mapProjection.GetUnit(CTqMapProjection::E_INFO_LENGTH_UNIT, &factor, nullptr) &&
      std::isfinite(factor) && factor != 0.0)
    m_axisLengthUnitFactor = factor;
}

int CTqShapeData::ReadShapeFile(const char* path) {
  _ReadProjectionAndUnit(path);
  SHPHandle shapefile = OpenShapefile(path);
  if (!shapefile) return 0;
  m_fileName = path;
  const int read = _CreateShapesFromHandles(shapefile, nullptr, -1);
  SHPClose(shapefile);
  return read;
}

// Column 1 becomes index 0. Number 0 becomes -1, which _CreateShapesFromHandles refuses.
int CTqShapeData::ReadShapeAndDbfFile(const char* path, int fieldNumber) {
  return _ReadShapeAndDbf(path, nullptr, fieldNumber - 1);
}

int CTqShapeData::ReadShapeAndDbfFile(const char* path, const char* fieldName) {
  // A null name is turned into an empty one because _ReadShapeAndDbf takes null to mean selection
  // by index.
  return _ReadShapeAndDbf(path, fieldName ? fieldName : "", -1);
}

// Selects the column by name when fieldName is not null, else by fieldIndex. A failed read clears
// both stored names, although records from earlier reads stay.
int CTqShapeData::_ReadShapeAndDbf(const char* path, const char* fieldName, int fieldIndex) {
  _ReadProjectionAndUnit(path);
  DBFHandle table = OpenTable(path);
  SHPHandle shapefile = table ? OpenShapefile(path) : nullptr;
  int read = 0;
  if (table && shapefile) {
    if (fieldName) {
      m_fieldName = fieldName;
      // The search stops at the first match. Without one, fieldIndex stays -1 and the read fails.
      for (int i = 0; i < DBFGetFieldCount(table) && fieldIndex < 0; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(table, i, name, nullptr, nullptr);
        CString trimmed(name);
        trimmed.TrimRight(' ');
        if (trimmed.CompareNoCase(fieldName) == 0) fieldIndex = i;
      }
    }
    read = _CreateShapesFromHandles(shapefile, table, fieldIndex);
    // When chosen by number, the column's name is looked up only after a successful read, which
    // has proved the index to be in range.
    if (read && !fieldName) {
      char name[XBASE_FLDNAME_LEN_READ + 1] = {};
      DBFGetFieldInfo(table, fieldIndex, name, nullptr, nullptr);
      m_fieldName = name;
      m_fieldName.TrimRight(' ');
    }
  }
  if (read) {
    m_fileName = path;
  } else {
    m_fieldName.Empty();
    m_fileName.Empty();
  }
  if (shapefile) SHPClose(shapefile);
  if (table) DBFClose(table);
  return read;
}

// Returns 1 once the file has been opened, even if no line gave a point. Unlike the shapefile
// readers, it leaves the stored file name alone.
int CTqShapeData::ReadXyzFile(const char* path) {
  if (!path || !*path) return 0;
  std::unique_ptr<CTqPointConverter> converter(CreatePointConverter(m_axisLengthUnitFactor));
  FILE* file = std::fopen(path, "rt");
  if (!file) return 0;
  // Line by line, so that the three numbers of a point all come from one line
  // and a line that holds no numbers is passed over.
  char* line = nullptr;
  size_t capacity = 0;
  const CTqCNumericScope cNumbers;  // a decimal point whatever the host's locale
  while (getline(&line, &capacity, file) > 0) {
    double x = 0.0, y = 0.0, z = 0.0;
    // Each gap needs at least one blank, tab, comma or semicolon, and a run of them counts as one
    // gap: "1.5; 2.5, 3" gives 1.5, 2.5 and 3. Text after the third number is ignored.
    if (std::sscanf(line, "%lf%*[ ;,\t]%lf%*[ ;,\t]%lf", &x, &y, &z) != 3) continue;
    CTqShape* shape = CreateShape(SHPT_POINT);
    if (!shape) continue;
    // Conversion comes before both Add and ScanMinMax, so points and extremes are in the same
    // coordinates.
    if (converter) converter->Convert(x, y);
    shape->Add(CTqPoint(x, y));
    ScanMinMax(x, y, kUnset);
    shape->SetAttribute(z * m_attribScale + m_attribOffset);
    m_shapes.push_back(shape);
  }
  std::free(line);
  std::fclose(file);
  return 1;
}

int CTqShapeData::_CreateShapesFromHandles(SHPHandle shapefile, DBFHandle table, int fieldIndex) {
  DBFFieldType kind = FTInvalid;
  if (table) {
    // Catches an unknown column name and a number out of range before any entity is read.
    if (fieldIndex < 0 || fieldIndex >= DBFGetFieldCount(table)) return 0;
    kind = DBFGetFieldInfo(table, fieldIndex, nullptr, nullptr, nullptr);
  }
  int entityCount = 0, shapeType = SHPT_NULL;
  SHPGetInfo(shapefile, &entityCount, &shapeType, nullptr, nullptr);
  // Entity i takes record i whatever the table's length: shapelib answers a
  // record beyond the table with no string and zero numbers.
  std::unique_ptr<CTqPointConverter> converter(CreatePointConverter(m_axisLengthUnitFactor));

  // Records and extremes go in only when every entity was read.
  std::vector<CTqShape*> made;
  // Copies only the CTqSpatialData part of this object, which ScanMinMax changes during the loop
  // and a failed read has to put back.
  const CTqSpatialData extremes = *this;
  bool failed = false;
  for (int i = 0; i < entityCount && !failed; ++i) {
    CString text;
    int integer = 0;
    double number = 0.0;
    if (kind == FTString) {
      const char* value = DBFReadStringAttribute(table, i, fieldIndex);
      text = value ? value : "";
      text.Trim();
    } else if (kind == FTInteger) {
      integer = DBFReadIntegerAttribute(table, i, fieldIndex);
    } else if (kind == FTDouble) {
      // Only double columns are scaled; integers and texts are kept as read.
      number = DBFReadDoubleAttribute(table, i, fieldIndex) * m_attribScale + m_attribOffset;
    }

    SHPObject* entity = SHPReadObject(shapefile, i);
    if (!entity) {
      failed = true;
      break;
    }
    const size_t first = made.size();
    CTqShape* current = CreateShape(shapeType);
    if (current) {
      // shapelib has checked the vertex and part counts against the record's
      // length and the part starts for order and range. A part's vertices are
      // stored in one step rather than a hundred at a time.
      auto start = [&](int part, int from) {
        const int end = part < entity->nParts ? entity->panPartStart[part] : entity->nVertices;
        if (auto* polygon = dynamic_cast<CTqPolygon*>(current))
          polygon->growBy = std::max(polygon->growBy, end - from);
        made.push_back(current);
      };
      start(1, 0);
      int part = 1;
      for (int v = 0; v < entity->nVertices; ++v) {
        // part is the index of the next part to begin, so reaching its first vertex closes the
        // current record and opens a new one.
        if (part < entity->nParts && v == entity->panPartStart[part]) {
          current = CreateShape(shapeType);
          start(++part, v);
        }
        double x = entity->padfX[v], y = entity->padfY[v];
        if (converter) converter->Convert(x, y);
        current->Add(CTqPoint(x, y));
        ScanMinMax(x, y, kUnset);
      }
      // first marks where this entity's records begin in made, so every part gets the same
      // attribute.
      for (size_t k = first; k < made.size(); ++k) {
        if (kind == FTString)
          made[k]->SetAttribute(text);
        else if (kind == FTInteger)
          made[k]->SetAttribute(integer);
        else if (kind == FTDouble)
          made[k]->SetAttribute(number);
      }
    }
    SHPDestroyObject(entity);
  }
  // An empty file, or a type for which CreateShape gives null, also counts as failure.
  if (failed || entityCount == 0 || made.empty()) {
    for (CTqShape* shape : made) delete shape;
    // The cast limits the assignment to the base part, so records, names and units are not
    // touched.
    static_cast<CTqSpatialData&>(*this) = extremes;
    return 0;
  }
  m_shapes.insert(m_shapes.end(), made.begin(), made.end());
  return 1;
}
