// Reading meshes: the mesh text file and the ".grdu" data file (2-D, or a
// layered 3-D mesh of which the surface is taken).
//
// Both readers check what they read before they index or allocate with it:
// counts are checked against what the file holds, node ids and corner numbers
// against the node count, and a data file of an unknown dimension or
// coordinate type is refused.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/mapbase/TqUnitConverter.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqGrduArrays.h"
#include "TqChart/meshes/TqGrduVolume2Layer.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"
#include "suite/xfio/xfio.h"

namespace {

const int kItemTypeDefault = 100079;
const int kUnitDefault = 1000;
const int kItemTypeCode = 100370;

bool IsGrduPath(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  const char* dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot, ".grdu") == 0;
}

// Lines of a text file, each read whole whatever its length (a projection text of the header may
// run to many thousand characters).
class LineReader {
 public:
  explicit LineReader(FILE* file) : m_file(file) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader() { std::free(m_line); }
  bool Next() { return getline(&m_line, &m_capacity, m_file) >= 0; }
  const char* Line() const { return m_line; }

 private:
  FILE* m_file;
  char* m_line = nullptr;  // grown by getline
  size_t m_capacity = 0;
};

// An int in the given base (10 as "%d", 0 as "%i"), after blanks; false when none or out of range.
bool ScanInt(const char*& p, int base, long long& value) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, base);
  if (end == p || errno == ERANGE || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  value = v;
  p = end;
  return true;
}

bool ScanDouble(const char*& p, double& value) {
  char* end = nullptr;
  const double v = TqStrtodC(p, &end);
  if (end == p) return false;
  value = v;
  p = end;
  return true;
}

// The rest of the line after blanks, without the line end; empty when none.
CString RestOfLine(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  CString rest(p);
  rest.TrimRight("\r\n");
  return rest;
}

struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

int CTqFemGridData::ReadBathymetryData(const char* path) {
  if (!path) return 0;
  return IsGrduPath(path) ? _read_bathymetry_grdu(path) : _read_bathymetry_mesh(path);
}

int CTqFemGridData::ReadCodeValueData(const char* path) {
  if (!path) return 0;
  return IsGrduPath(path) ? _read_codevalue_grdu(path) : _read_codevalue_mesh(path);
}

int CTqFemGridData::_read_bathymetry_mesh(const char* path) { return _read_mesh(path, false); }

int CTqFemGridData::_read_codevalue_mesh(const char* path) { return _read_mesh(path, true); }

int CTqFemGridData::_read_mesh(const char* path, bool codes) {
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  const FileCloser closer{file};
  _dealloc();
  m_elementDeleteValue = CTqVertexElement::GetDeleteValue();
  // Node values come as text: one that reads as the delete value in the
  // file's float precision ("1e-35") marks a missing node.
  const float missing = static_cast<float>(m_elementDeleteValue);
  LineReader reader(file);

  // Header: "item type, unit, node count, projection" or "node count[, projection]".
  if (!reader.Next()) return 0;
  long long itemType = 999, unit = 0, nodeCount = 0;
  CString projection;
  {
    const char* p = reader.Line();
    long long a = 0, b = 0, c = 0;
    const char* q = p;
    CString rest;
    if (ScanInt(q, 10, a) && ScanInt(q, 10, b) && ScanInt(q, 10, c) && !(rest = RestOfLine(q)).IsEmpty()) {
      itemType = a;
      unit = b;
      nodeCount = c;
      projection = rest;
    } else {
      q = p;
      if (!ScanInt(q, 10, nodeCount)) return 0;
      itemType = kItemTypeDefault;
      unit = kUnitDefault;
      projection = RestOfLine(q);
    }
  }
  if (nodeCount < 0) return 0;
  projection.Trim();
  m_projection = projection.IsEmpty() ? CTqMapProjection::IDtoProjectionString(1) : projection;

  double factor = 1.0, offset = 0.0;
  if (codes) {
    m_qtyItemType = kItemTypeCode;
    m_qtyItemUnit = 0;
  } else {
    long target = static_cast<long>(unit);
    if (GetUBGConversion()) {
      int user = 0;
      if (qtyGetItemUserUnit(static_cast<int>(itemType), &user)) target = user;
    }
    const CTqUnitConverter converter(static_cast<long>(unit), target);
    double one = 1.0, zero = 0.0;
    converter.Convert(one);
    converter.Convert(zero);
    offset = zero;
    factor = one - zero;
    m_qtyItemType = static_cast<long>(itemType);
    m_qtyItemUnit = target;
  }

  // Nodes, read before anything is allocated for them: a count beyond the
  // lines of the file fails when the lines run out.
  std::vector<CTqTriNode> nodes;
  nodes.reserve(static_cast<size_t>(std::min<long long>(nodeCount, 1 << 16)));
  for (long long i = 0; i < nodeCount; ++i) {
    if (!reader.Next()) return 0;
    const char* p = reader.Line();
    long long id = 0;
    double x = 0, y = 0, z = 0, code = 0;
    if (!ScanInt(p, 10, id) || !ScanDouble(p, x) || !ScanDouble(p, y) || !ScanDouble(p, z)) return 0;
    if (codes && !ScanDouble(p, code)) return 0;
    double value = codes ? code : z * factor + offset;
    if (static_cast<float>(value) == missing || (!codes && static_cast<float>(z) == missing))
      value = m_elementDeleteValue;
    nodes.emplace_back(x, y, value, static_cast<int>(id));
  }

  // Element header: count and nodes per element in C integer syntax; without
  // the second number every element is a triangle.
  if (!reader.Next()) return 0;
  long long elementCount = 0, perElement = 0;
  {
    const char* p = reader.Line();
    if (!ScanInt(p, 0, elementCount) || elementCount < 0) return 0;
    if (!ScanInt(p, 0, perElement)) perElement = 0;
  }
  struct SElement {
    int id;
    int corners[4];
    int count;
  };
  std::vector<SElement> elements;
  elements.reserve(static_cast<size_t>(std::min<long long>(elementCount, 1 << 16)));
  for (long long i = 0; i < elementCount; ++i) {
    if (!reader.Next()) return 0;
    const char* p = reader.Line();
    long long v[5] = {0, 0, 0, 0, 0};
    const int fields = perElement == 4 ? 5 : 4;
    for (int k = 0; k < 4; ++k)
      if (!ScanInt(p, 10, v[k])) return 0;
    // A missing fourth corner reads as 0: the element is a triangle.
    if (fields == 5 && !ScanInt(p, 10, v[4])) v[4] = 0;
    SElement e{static_cast<int>(v[0]), {0, 0, 0, 0}, (perElement == 4 && v[4] != 0) ? 4 : 3};
    for (int k = 0; k < e.count; ++k) {
      if (v[k + 1] < 1 || v[k + 1] > nodeCount) return 0;
      e.corners[k] = static_cast<int>(v[k + 1]);
    }
    elements.push_back(e);
  }

  // Build.
  m_nodes = new CTqArray1D<CTqTriNode>;
  m_nodes->Create(static_cast<int>(nodes.size()), 0);
  std::copy(nodes.begin(), nodes.end(), m_nodes->data);
  XYMinMax();
  m_elements = new CTqArray1D<CTqVertexElement*>;
  m_elements->Create(static_cast<int>(elements.size()), 0);
  for (size_t i = 0; i < elements.size(); ++i) {
    const SElement& s = elements[i];
    CTqTriNode* c[4];
    for (int k = 0; k < s.count; ++k) c[k] = m_nodes->data + (s.corners[k] - 1);
    CTqVertexElement* e =
        s.count == 4 ? static_cast<CTqVertexElement*>(new CTqQuadrangle(c[0], c[1], c[2], c[3], true))
                     : new CTqTriangle(c[0], c[1], c[2]);
    e->SetIDNo(s.id);
    m_elements->data[i] = e;
  }
  _setGeoOriginFromExtremes();
  UpdateDerivedData(true);
  UpdateBorder();
  return 1;
}

int CTqFemGridData::_read_bathymetry_grdu(const char* path) { return _read_grdu(path, false); }

int CTqFemGridData::_read_codevalue_grdu(const char* path) { return _read_grdu(path, true); }

int CTqFemGridData::_read_grdu(const char* path, bool codes) {
  GrdHeader* header = nullptr;
  xfioFile* file = nullptr;
  if (grdFileRead(path, &header, &file) != 0 || !header || !file) {
    if (file) grdFileClose(header, &file);
    if (header) grdHeaderDestroy(&header);
    return 0;
  }
  _dealloc();
  if (grdGetGeoInfoType(header) == 1) {
    const char* projection = nullptr;
    double x0 = 0, y0 = 0, orientation = 0;
    if (grdGetGeoInfoUTMProj(header, &projection, &x0, &y0, &orientation) == 0) {
      m_projection = projection ? projection : "";
      m_geoOriginX = x0;
      m_geoOriginY = y0;
      m_orientation = orientation;
    }
  }
  m_elementDeleteValue = static_cast<double>(grdGetDeleteValFloat(header));
  CTqVertexElement::SetDeleteValue(m_elementDeleteValue);

  // A dimension other than 2 or 3 reads no mesh: the mesh stays empty.
  int result = 1;
  const GrdCustomBlock* block = nullptr;
  const int32_t* values = nullptr;
  int count = 0;
  if (grdGetCustomBlockRef(header, &block) != 0 || !block ||
      grdGetCustomBlock(block, nullptr, nullptr, &count, &values, nullptr) != 0 || !values || count < 3) {
    result = 0;
  } else {
    if (values[2] == 2)
      result = codes ? _read_codevalue_grdu_2d(header, file, values)
                     : _read_bathymetry_grdu_2d(header, file, values);
    else if (values[2] == 3)  // the layer counts must be there
      result = count < 5 ? 0
               : codes   ? _read_codevalue_grdu_3d(header, file, values)
                         : _read_bathymetry_grdu_3d(header, file, values);
  }
  if (file) grdFileClose(header, &file);
  if (header) grdHeaderDestroy(&header);
  if (!result) {
    _dealloc();
    return 0;
  }
  if (m_nodes) _setGeoOriginFromExtremes();
  return 1;
}

namespace tqgrdu {

bool SGrduArrays::HasCoordinates() const {
  return nodes > 0 && (coordinateType == XFIO_FLOAT || coordinateType == XFIO_DOUBLE);
}

// Passes the next static item over.
bool SkipStatic(xfioFile* file) {
  int error = 0;
  GrdStatic* item = grdStaticRead(file, &error);
  if (!item) return false;
  grdStaticDestroy(&item);
  return true;
}

// Reads the next static item, which must hold `expected` values of the type
// dataTypeWanted, into values. The count a block claims is only believed once
// the item holds that many: values is sized after the check.
// convert: the unit-conversion flag for the item (negative: left as it is);
// itemType, unit: where the item's type and unit go (may be null).
template <class T>
bool ReadStatic(xfioFile* file, int expected, int dataTypeWanted, std::vector<T>& values, int convert,
                int32_t* itemType, int32_t* unit) {
  int error = 0;
  GrdStatic* item = grdStaticRead(file, &error);
  if (!item) return false;
  bool ok = true;
  GrdItem* info = grdItemS(item);
  if (convert >= 0 && grdSetItemUnitConversion(info, convert, 0) != 0) ok = false;
  int type = 0;
  int32_t t = 0, u = 0;
  if (ok && grdGetItemInfo(info, &t, nullptr, nullptr, &u, nullptr, &type) != 0) ok = false;
  if (ok && (grdGetItemElements(info) != expected || type != dataTypeWanted)) ok = false;
  if (itemType) *itemType = t;
  if (unit) *unit = u;
  if (ok) {
    values.resize(static_cast<size_t>(expected));
    ok = grdStaticGetData(item, values.data()) == 0;
  }
  grdStaticDestroy(&item);
  return ok;
}

// Reads the nine static items; false when any is missing or does not fit the others.
bool ReadGrduArrays(GrdHeader* header, xfioFile* file, const int32_t* block, int dimension, bool codes,
                    bool convert, SGrduArrays& a) {
  a.nodes = block[0];
  a.elements = block[1];
  if (a.nodes < 0 || a.elements < 0) return false;
  if (grdGetNoOfStaticItems(header) < 9 || grdFindBlockStatic(header, file) != 0) return false;
  // 1 node ids: passed over.
  if (!SkipStatic(file)) return false;
  // 2 x and 3 y, float or double alike; the count is checked before the
  // buffer is sized. Coordinates of another type, or x and y of different
  // types, build no mesh (coordinate type 0 or the other type); the file is
  // still read.
  enum class ECoordinate { Read, NoMesh, Failed };
  auto readCoordinate = [&](int wantType, std::vector<float>& floats, std::vector<double>& doubles) {
    int error = 0;
    GrdStatic* item = grdStaticRead(file, &error);
    if (!item) return ECoordinate::Failed;
    GrdItem* info = grdItemS(item);
    int type = 0;
    grdGetItemInfo(info, nullptr, nullptr, nullptr, nullptr, nullptr, &type);
    const int n = grdGetItemElements(info);
    ECoordinate result = ECoordinate::Failed;
    if ((type != XFIO_FLOAT && type != XFIO_DOUBLE) || (wantType && type != wantType)) {
      a.coordinateType = wantType ? 0 : type;
      result = ECoordinate::NoMesh;
    } else if (n == a.nodes) {
      a.coordinateType = type;
      const bool got =
          type == XFIO_FLOAT
              ? (floats.resize(static_cast<size_t>(n)), grdStaticGetData(item, floats.data()) == 0)
              : (doubles.resize(static_cast<size_t>(n)), grdStaticGetData(item, doubles.data()) == 0);
      result = got ? ECoordinate::Read : ECoordinate::Failed;
    }
    grdStaticDestroy(&item);
    return result;
  };
  for (int axis = 0; axis < 2; ++axis) {
    const ECoordinate read =
        axis == 0 ? readCoordinate(0, a.xf, a.xd) : readCoordinate(a.coordinateType, a.yf, a.yd);
    if (read == ECoordinate::Failed) return false;
    if (read == ECoordinate::NoMesh) return true;
  }
  // 4 z and 5 codes.
  if (!codes) {
    if (!ReadStatic(file, a.nodes, XFIO_FLOAT, a.values, convert ? XFIO_CONVERT_USER_UNIT : XFIO_CONVERT_NONE,
                    &a.itemType, &a.unit))
      return false;
    if (!SkipStatic(file)) return false;
  } else {
    if (!SkipStatic(file)) return false;
    std::vector<int32_t> codeValues;
    if (!ReadStatic(file, a.nodes, XFIO_INT32, codeValues, -1, &a.itemType, &a.unit)) return false;
    a.values.resize(static_cast<size_t>(a.nodes));
    for (int i = 0; i < a.nodes; ++i)
      a.values[static_cast<size_t>(i)] = static_cast<float>(codeValues[static_cast<size_t>(i)]);
  }
  // 6 element ids and 7 element types.
  for (int k = 0; k < 2; ++k)
    if (!SkipStatic(file)) return false;
  // 8 nodes per element: 3 or 4 in 2-D, 6 or 8 in 3-D. The element count
  // of the block is only believed once the item holds that many values.
  if (!ReadStatic(file, a.elements, XFIO_INT32, a.nodesPerElement, -1, nullptr, nullptr)) return false;
  // A 2-D element of another corner count is left out when the mesh is
  // built; the layered extractor needs prisms and hexahedra throughout.
  long long total = 0;
  for (int c : a.nodesPerElement) {
    if (dimension == 3 && c != 6 && c != 8) return false;
    total += std::max(c, 0);
  }
  // 9 connectivity: exactly the corners of the elements, each a node number.
  {
    int error = 0;
    GrdStatic* item = grdStaticRead(file, &error);
    if (!item) return false;
    GrdItem* info = grdItemS(item);
    int ctype = 0;
    grdGetItemInfo(info, nullptr, nullptr, nullptr, nullptr, nullptr, &ctype);
    const int cn = grdGetItemElements(info);
    bool ok = ctype == XFIO_INT32 && cn >= total;
    if (ok) {
      a.connectivity.resize(static_cast<size_t>(cn));
      ok = grdStaticGetData(item, a.connectivity.data()) == 0;
    }
    grdStaticDestroy(&item);
    if (!ok) return false;
  }
  // 2-D elements with a corner outside the nodes are left out when the mesh is built.
  if (dimension == 3)
    for (int c : a.connectivity)
      if (c < 1 || c > a.nodes) return false;
  return true;
}

}  // namespace tqgrdu

using tqgrdu::ReadGrduArrays;
using tqgrdu::SGrduArrays;

int CTqFemGridData::_read_bathymetry_grdu_2d(GrdHeader* header, xfioFile* file, const int32_t* block) {
  SGrduArrays a;
  if (!ReadGrduArrays(header, file, block, 2, false, GetUBGConversion(), a)) return 0;
  m_qtyItemType = a.itemType;
  m_qtyItemUnit = a.unit;
  if (!a.HasCoordinates()) return 1;
  if (a.coordinateType == XFIO_FLOAT)
    CreateNodesAndElements(a.nodes, a.elements, a.xf.data(), a.yf.data(), a.values.data(),
                           a.nodesPerElement.data(), a.connectivity.data());
  else
    CreateNodesAndElements(a.nodes, a.elements, a.xd.data(), a.yd.data(), a.values.data(),
                           a.nodesPerElement.data(), a.connectivity.data());
  return 1;
}

int CTqFemGridData::_read_codevalue_grdu_2d(GrdHeader* header, xfioFile* file, const int32_t* block) {
  SGrduArrays a;
  if (!ReadGrduArrays(header, file, block, 2, true, false, a)) return 0;
  m_qtyItemType = a.itemType;
  m_qtyItemUnit = a.unit;
  if (!a.HasCoordinates()) return 1;
  if (a.coordinateType == XFIO_FLOAT)
    CreateNodesAndElements(a.nodes, a.elements, a.xf.data(), a.yf.data(), a.values.data(),
                           a.nodesPerElement.data(), a.connectivity.data());
  else
    CreateNodesAndElements(a.nodes, a.elements, a.xd.data(), a.yd.data(), a.values.data(),
                           a.nodesPerElement.data(), a.connectivity.data());
  return 1;
}

namespace {

// The surface of a layered mesh: the bed (bathymetry) or the top layer (codes).
void ExtractSurface(SGrduArrays& a, bool sigmaOnly, bool codes, CTqFemGridData& mesh) {
  CTqGrduVolume2Layer volume(sigmaOnly);
  if (a.coordinateType == XFIO_FLOAT)
    volume.SetNodesAndElements(a.nodes, a.elements, a.xf.data(), a.yf.data(), a.values.data(),
                               a.nodesPerElement.data(), a.connectivity.data());
  else
    volume.SetNodesAndElements(a.nodes, a.elements, a.xd.data(), a.yd.data(), a.values.data(),
                               a.nodesPerElement.data(), a.connectivity.data());
  if (codes)
    volume.ExtractLayer(1);
  else
    volume.ExtractBathymetry();
  mesh.CreateNodesAndElements(volume.GetLayerNodeCount(), volume.GetLayerElementCount(),
                              volume.GetLayerNodeX(), volume.GetLayerNodeY(), volume.GetLayerNodeZ(),
                              volume.GetLayerElementNode(), volume.GetLayerElementNodeID());
}

}  // namespace

int CTqFemGridData::_read_bathymetry_grdu_3d(GrdHeader* header, xfioFile* file, const int32_t* block) {
  SGrduArrays a;
  if (!ReadGrduArrays(header, file, block, 3, false, GetUBGConversion(), a)) return 0;
  m_qtyItemType = a.itemType;
  m_qtyItemUnit = a.unit;
  if (!a.HasCoordinates()) return 1;
  ExtractSurface(a, block[4] == block[3], false, *this);
  return 1;
}

int CTqFemGridData::_read_codevalue_grdu_3d(GrdHeader* header, xfioFile* file, const int32_t* block) {
  SGrduArrays a;
  if (!ReadGrduArrays(header, file, block, 3, true, false, a)) return 0;
  m_qtyItemType = a.itemType;
  m_qtyItemUnit = a.unit;
  if (!a.HasCoordinates()) return 1;
  ExtractSurface(a, block[4] == block[3], true, *this);
  return 1;
}
