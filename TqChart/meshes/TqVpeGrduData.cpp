/*
 * Loads a mesh of triangles and quadrangles from a text or .grdu file and puts the values of one
 * item and time step on it. Both geometry readers collect nodes and elements in local vectors,
 * check them, and only then let _install replace the mesh. Item values arrive one per element, go
 * to the elements' mass centres, and _UpdateForNewValues then runs on them. The readers share
 * m_header and m_file: UpdateItem needs them open, and _finishRead closes them after a load unless
 * m_keepFileOpen is set.
 */
#include "TqChart/meshes/TqVpeGrduData.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "TqChart/grids/TqDataFileItems.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "platform/core/PathUtil.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"
#include "suite/xfio/xfio.h"

namespace {

// Stays in m_zMin and m_zMax when no node has a finite value, and is handed to the item reader
// along with the range arrays.
const double kUnset = -1e-155;

bool IsGrdu(const char* path) { return strcasecmp(PathFindExtensionA(path), ".grdu") == 0; }

// A text file read line by line, whatever the line length.
class LineFile {
 public:
  explicit LineFile(const char* path) : m_file(std::fopen(path, "r")) {}
  ~LineFile() {
    if (m_file) std::fclose(m_file);
    std::free(m_line);
  }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  bool IsOpen() const { return m_file != nullptr; }
  // The next line, or null at the end of the file.
  const char* Next() {
    // getline enlarges and reuses m_line, so the pointer returned holds only until the next call;
    // a caller that needs text for longer must copy it. The file must be open here, so IsOpen
    // comes first.
    if (getline(&m_line, &m_capacity, m_file) < 0) return nullptr;
    return m_line;
  }

 private:
  FILE* m_file;
  char* m_line = nullptr;
  size_t m_capacity = 0;
};

// Moves p past the number only on success. A failed scan leaves p where it was and tells the
// caller that the field is absent, which is how optional numbers are recognised. With base 0 the
// prefix decides the base: "010" is 8 and "0x10" is 16.
bool ScanLong(const char*& p, int base, long& value) {
  char* end = nullptr;
  value = std::strtol(p, &end, base);
  if (end == p) return false;
  p = end;
  return true;
}

bool ScanDouble(const char*& p, double& value) {
  char* end = nullptr;
  value = TqStrtodC(p, &end);
  if (end == p) return false;
  p = end;
  return true;
}

// Node values are derived into one slot per id between the smallest and the
// largest id: any numbering (from 0, with gaps) is read, but a span far beyond
// the node count would ask for more memory than the mesh is worth.
bool IdsFitTheNodes(const std::vector<CTqTriNode>& nodes) {
  if (nodes.empty()) return true;
  // Held in long long because the distance between two int ids can be larger than an int.
  long long lo = nodes[0].id, hi = nodes[0].id;
  for (const CTqTriNode& node : nodes) {
    lo = std::min<long long>(lo, node.id);
    hi = std::max<long long>(hi, node.id);
  }
  // With 100 nodes the limit is 4 * 100 + 65536 = 65936: ids from 1 to 65936 pass (span 65935),
  // ids from 1 to 65937 do not.
  return hi - lo < 4 * static_cast<long long>(nodes.size()) + 65536;
}

// The number of time steps of the file's time axis; 0 for other axis types.
int TimeStepCount(const GrdHeader* header) {
  int steps = 0;
  switch (grdGetTimeAxisType(header)) {
    case 1:
      grdGetEqTimeAxis(header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case 2:
      grdGetNeqTimeAxis(header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case 3:
      grdGetEqCalendarAxis(header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case 4:
      grdGetNeqCalendarAxis(header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    default:
      break;
  }
  return steps;
}

// Static item n as its data type and values; the type is checked by the caller.
template <class T>
int ReadStatic(GrdHeader* header, xfioFile* file, int n, bool (*accepts)(int), std::vector<T>& out) {
  // Returns 0 on success and -1 on failure. The find has to come first, since it places the file
  // at the item that grdStaticRead then reads.
  if (grdFindItemStatic(header, file, n) != 0) return -1;
  int error = 0;
  GrdStatic* item = grdStaticRead(file, &error);
  if (!item || error != 0) {
    if (item) grdStaticDestroy(&item);
    return -1;
  }
  int type = 0;
  const GrdItem* info = grdItemS(item);
  int status = grdGetItemInfo(info, nullptr, nullptr, nullptr, nullptr, nullptr, &type) == 0 ? 0 : -1;
  // Checked before any data is copied: grdStaticGetData fills an untyped buffer, so a type of
  // another size or format than the buffer would give garbage or run past its end.
  if (status == 0 && !accepts(type)) status = -1;
  const int count = grdGetItemElements(info);
  if (status == 0 && count < 0) status = -1;
  if (status == 0) {
    // Float data wanted in another type goes through a float buffer and is converted value by
    // value; read straight into doubles, two floats would land in each slot.
    if (type == 1 && !std::is_same<T, float>::value) {
      std::vector<float> buffer(static_cast<size_t>(count));
      if (grdStaticGetData(item, buffer.data()) != 0) status = -1;
      out.assign(buffer.begin(), buffer.end());
    } else {
      out.resize(static_cast<size_t>(count));
      if (grdStaticGetData(item, out.data()) != 0) status = -1;
    }
  }
  // Every path after a successful read ends here, so the item is released whatever the status.
  grdStaticDestroy(&item);
  return status;
}

}  // namespace

CTqVpeGrduData::CTqVpeGrduData() = default;

CTqVpeGrduData::CTqVpeGrduData(const CTqVpeGrduData& other) : CTqFvolGridData(other) { _copyItems(other); }

CTqVpeGrduData& CTqVpeGrduData::operator=(const CTqVpeGrduData& other) {
  if (this != &other) {
    CTqFvolGridData::operator=(other);
    _copyItems(other);
  }
  return *this;
}

CTqVpeGrduData::~CTqVpeGrduData() { _closeFile(); }

// The header and file handles are left out on purpose: each object closes its own in its
// destructor, and a shared handle would be closed twice.
void CTqVpeGrduData::_copyItems(const CTqVpeGrduData& other) {
  m_currentItem = other.m_currentItem;
  m_itemNames.Copy(other.m_itemNames);
  m_keepFileOpen = other.m_keepFileOpen;
  m_itemMinimum.Copy(other.m_itemMinimum);
  m_itemMaximum.Copy(other.m_itemMaximum);
  m_filePath = other.m_filePath;
}

void CTqVpeGrduData::_closeFile() {
  // Closing the file still takes the header, so the header is destroyed last. The nulls make a
  // second call do nothing, which the error paths and the destructor rely on.
  if (m_file) grdFileClose(m_header, &m_file);
  if (m_header) grdHeaderDestroy(&m_header);
  m_file = nullptr;
  m_header = nullptr;
}

void CTqVpeGrduData::_finishRead() {
  if (!m_keepFileOpen) _closeFile();
}

// ---- Geometry ----

int CTqVpeGrduData::ReadBathymetryData(const char* path) {
  if (!path) return 0;
  if (!IsGrdu(path)) return _readMeshText(path);
  // Ends any file kept open by an earlier read before the handles are overwritten. If the new file
  // fails, the old mesh stays, but no file is open any more.
  _closeFile();
  if (grdFileRead(path, &m_header, &m_file) != 0) {
    _closeFile();
    return 0;
  }
  if (!_readGrduGeometry()) {
    _closeFile();
    return 0;
  }
  _finishRead();
  return 1;
}

int CTqVpeGrduData::_readMeshText(const char* path) {
  LineFile file(path);
  if (!file.IsOpen()) return 0;

  // "count [projection]": the count is read from the start of the first token
  // (text glued to it, as in "3;UTM", is passed over); the projection is the
  // rest of the line after that token.
  const char* p = file.Next();
  if (!p) return 0;
  p += std::strspn(p, " \t");
  const char* token = p;
  p += std::strcspn(p, " \t\r\n");
  long nodeCount = 0;
  if (!ScanLong(token, 0, nodeCount) || nodeCount < 0) return 0;
  CString projection(p);
  projection.Trim();
  if (projection.IsEmpty()) projection = CTqMapProjection::IDtoProjectionString(1);

  // Missing nodes carry the shared element delete value; one written as text
  // ("1e-35") matches it in the file's float precision.
  const double deleteValue = CTqVertexElement::GetDeleteValue();
  const float missing = static_cast<float>(deleteValue);

  // Every line the counts announce must be there: a file that ends early fails.
  std::vector<CTqTriNode> nodes;
  // The reserve is capped at 65536 entries, so a huge count in a short file does not claim memory
  // before its lines turn up; longer lists grow as they are read.
  nodes.reserve(static_cast<size_t>(std::min(nodeCount, 1L << 16)));
  for (long i = 0; i < nodeCount; ++i) {
    p = file.Next();
    if (!p) return 0;
    long id = 0;
    double x = 0, y = 0, z = 0;
    // Further text after these four fields is ignored.
    if (!ScanLong(p, 10, id) || !ScanDouble(p, x) || !ScanDouble(p, y) || !ScanDouble(p, z)) return 0;
    // A long may be wider than an int, and a cut-off id could coincide with that of another node.
    if (id < INT_MIN || id > INT_MAX) return 0;
    if (static_cast<float>(z) == missing) z = deleteValue;
    nodes.emplace_back(x, y, z, static_cast<int>(id));
  }
  if (!IdsFitTheNodes(nodes)) return 0;

  p = file.Next();
  if (!p) return 0;
  long elementCount = 0, perElement = 0;
  if (!ScanLong(p, 0, elementCount) || elementCount < 0) return 0;
  // Without the second number, or with another than 4, every element is a triangle.
  if (!ScanLong(p, 0, perElement)) perElement = 3;

  std::vector<SElement> elements;
  elements.reserve(static_cast<size_t>(std::min(elementCount, 1L << 16)));
  for (long i = 0; i < elementCount; ++i) {
    p = file.Next();
    if (!p) return 0;
    long id = 0, corner[4] = {0, 0, 0, 0};
    if (!ScanLong(p, 10, id)) return 0;
    for (long c = 0; c < 3; ++c)
      if (!ScanLong(p, 10, corner[c])) return 0;
    // A triangle in a file of quadrangles may leave the fourth number out.
    if (perElement == 4 && !ScanLong(p, 10, corner[3])) corner[3] = 0;
    // With perElement 4, both "7 1 2 3" and "7 1 2 3 0" give element 7 as a triangle, while "7 1 2
    // 3 4" gives a quadrangle.
    SElement e{static_cast<int>(id), perElement == 4 && corner[3] != 0 ? 4 : 3, {0, 0, 0, 0}};
    for (int c = 0; c < e.count; ++c) {
      // Corners are 1-based positions in the node list, not node ids: corner 1 is nodes[0]
      // whatever its id. The range check keeps the pointers formed in _install inside the node
      // array.
      if (corner[c] < 1 || corner[c] > nodeCount) return 0;
      e.corner[c] = static_cast<int>(corner[c] - 1);
    }
    elements.push_back(e);
  }
  // Set before _install, which creates the elements under this value, and only once the whole file
  // has been accepted.
  m_elementDeleteValue = deleteValue;
  _install(projection, nodes, elements);
  return 1;
}

int CTqVpeGrduData::_readGrduGeometry() {
  const char* text = nullptr;
  CString projection = grdGetGeoInfoUTMProj(m_header, &text, nullptr, nullptr, nullptr) == 0 && text
                           ? CString(text)
                           : CTqMapProjection::IDtoProjectionString(1);
  // The numbered static items are looked up after the static block has been found.
  if (grdFindBlockStatic(m_header, m_file) != 0) return 0;
  std::vector<int> ids, codes, elementIds, types, perElement, connectivity;
  std::vector<double> x, y;
  std::vector<float> z;
  // All nine items must be readable, but codes and types serve only as part of that check; their
  // values are not used below.
  if (readStaticItem(m_header, m_file, 1, ids) || readStaticItem(m_header, m_file, 2, x) ||
      readStaticItem(m_header, m_file, 3, y) || readStaticItem(m_header, m_file, 4, z) ||
      readStaticItem(m_header, m_file, 5, codes) || readStaticItem(m_header, m_file, 6, elementIds) ||
      readStaticItem(m_header, m_file, 7, types) || readStaticItem(m_header, m_file, 8, perElement) ||
      readStaticItem(m_header, m_file, 9, connectivity))
    return 0;
  const size_t nodeCount = ids.size();
  if (x.size() != nodeCount || y.size() != nodeCount || z.size() != nodeCount) return 0;
  if (perElement.size() != elementIds.size()) return 0;

  std::vector<CTqTriNode> nodes;
  nodes.reserve(nodeCount);
  for (size_t i = 0; i < nodeCount; ++i) nodes.emplace_back(x[i], y[i], z[i], ids[i]);
  if (!IdsFitTheNodes(nodes)) return 0;
  std::vector<SElement> elements;
  elements.reserve(elementIds.size());
  // The connectivity is one flat list without separators, so each element starts where the one
  // before ended: for counts 3 and 4, the first takes entries 0 to 2 and the second 3 to 6.
  size_t position = 0;
  for (size_t i = 0; i < elementIds.size(); ++i) {
    SElement e{elementIds[i], perElement[i], {0, 0, 0, 0}};
    if (e.count != 3 && e.count != 4) return 0;
    if (position + static_cast<size_t>(e.count) > connectivity.size()) return 0;
    for (int c = 0; c < e.count; ++c) {
      const int node = connectivity[position + static_cast<size_t>(c)];
      if (node < 1 || static_cast<size_t>(node) > nodeCount) return 0;
      e.corner[c] = node - 1;
    }
    position += static_cast<size_t>(e.count);
    elements.push_back(e);
  }
  _install(projection, nodes, elements);
  return 1;
}

void CTqVpeGrduData::_install(const CString& projection, std::vector<CTqTriNode>& nodes,
                              const std::vector<SElement>& elements) {
  // The old mesh goes first, then the nodes are copied to their final array, and only then are
  // elements made, because these are built from pointers into that array. Moving or recreating
  // m_nodes afterwards would leave such pointers dangling.
  _dealloc();
  m_nodes = new CTqArray1D<CTqTriNode>;
  m_nodes->Create(static_cast<int>(nodes.size()), 0);
  std::copy(nodes.begin(), nodes.end(), m_nodes->data);
  m_elements = new CTqArray1D<CTqVertexElement*>;
  m_elements->Create(static_cast<int>(elements.size()), 0);
  CTqTriNode* n = m_nodes->data;
  {
    // The braces limit the delete value to the creation of the elements; the steps after them run
    // outside this scope.
    const CTqElementDeleteValueScope scope(m_elementDeleteValue);
    for (size_t i = 0; i < elements.size(); ++i) {
      const SElement& e = elements[i];
      CTqVertexElement* element = nullptr;
      if (e.count == 4)
        element = new CTqQuadrangle(n + e.corner[0], n + e.corner[1], n + e.corner[2], n + e.corner[3], true);
      else
        element = new CTqTriangle(n + e.corner[0], n + e.corner[1], n + e.corner[2]);
      element->SetIDNo(e.id);
      m_elements->data[i] = element;
    }
  }
  m_projection = projection;
  // The extremes must be known before the origin is set from them.
  XYMinMax();
  _setGeoOriginFromExtremes();
  // The border and the element search follow the new geometry.
  UpdateDerivedData(true);
  UpdateBorder();
  SetMinMaxForScaling();
}

// ---- Values ----

int CTqVpeGrduData::ReadDynamicItem(const char* path, int item, int timeStep) {
  if (!path || !IsGrdu(path)) return 0;
  _closeFile();
  if (grdFileRead(path, &m_header, &m_file) != 0) {
    _closeFile();
    return 0;
  }
  // Items count from 1 and time steps from 0: with 10 steps, 0 to 9 are valid. An axis type that
  // TimeStepCount does not know gives 0 steps, so every time step is refused.
  if (item < 1 || item > grdGetNoOfItems(m_header) || timeStep < 0 || timeStep >= TimeStepCount(m_header) ||
      grdFindItemDynamic(m_header, m_file, timeStep, item) != 0) {
    _closeFile();
    return 0;
  }
  // Everything is read before the object changes: a failed read keeps the mesh.
  const double processDeleteValue = CTqVertexElement::GetDeleteValue();
  CTqVpeGrduData read;
  read.m_interpolationType = m_interpolationType;
  const float deleteValue = grdGetDeleteValFloat(m_header);
  read.m_deleteValue = deleteValue;
  read.SetElementDeleteValue(deleteValue);
  // The scratch object borrows the open handles so that its own methods can read from them.
  // Geometry comes first, since UpdateItem compares the number of values with the elements.
  std::swap(read.m_header, m_header);
  std::swap(read.m_file, m_file);
  const int ok = read._readGrduGeometry() && read.UpdateItem(item, timeStep);
  // Handed back on success and failure alike; otherwise the scratch object's destructor would
  // close the file that this object still uses.
  std::swap(read.m_header, m_header);
  std::swap(read.m_file, m_file);
  if (!ok) {
    // The delete value is static, shared by all elements of the process, so a failed read puts
    // back the one noted before.
    CTqVertexElement::SetDeleteValue(processDeleteValue);
    _closeFile();
    return 0;
  }

  _swapMesh(read);  // geometry, values, projection, delete value and quantity of the read
  m_deleteValue = deleteValue;
  CTqVertexElement::SetDeleteValue(deleteValue);
  const char* projection = nullptr;
  double lon = 0, lat = 0, orientation = 0;
  // Where the header has this information, its origin and orientation are taken; if the call
  // fails, the three members keep what they hold.
  if (grdGetGeoInfoUTMProj(m_header, &projection, &lon, &lat, &orientation) == 0) {
    m_geoOriginX = lon;
    m_geoOriginY = lat;
    m_orientation = orientation;
  }
  int32_t itemType = 999, unit = 0;
  if (grdGetItemInfo(grdItemD(m_header, item), &itemType, nullptr, nullptr, &unit, nullptr, nullptr) == 0) {
    m_qtyItemType = itemType;
    m_qtyItemUnit = unit;
  }
  SetMinMaxForScaling();
  _finishRead();
  return 1;
}

bool CTqVpeGrduData::UpdateItem(int item, int timeStep) {
  // After a load with m_keepFileOpen off, the file is already closed and this returns false,
  // leaving the values as they were.
  if (!m_file) return false;
  std::vector<float> values;
  double time = 0.0;
  if (!readDynamicItem(m_header, m_file, item, timeStep, values, time)) return false;
  if (!UpdateNodesAndElements(item, values)) return false;
  SetMinMaxForScaling();
  return true;
}

bool CTqVpeGrduData::UpdateNodesAndElements(int, std::vector<float>& values) {
  const int n = m_elements ? m_elements->count : 0;
  // Exactly one value per element, in element order; any other number is refused before anything
  // changes.
  if (static_cast<size_t>(n) != values.size()) return false;
  for (int i = 0; i < n; ++i) {
    CTqVertexElement* element = m_elements->data[i];
    CTqTriNode* centre = element->GetMassCenter();
    centre->z = static_cast<double>(values[static_cast<size_t>(i)]);
    element->SetCenterNode(centre);
  }
  // Called once after the loop, when every centre has its new value, so that nothing is derived
  // from a mix of old and new ones.
  _UpdateForNewValues();
  return true;
}

void CTqVpeGrduData::SetMinMaxForScaling() {
  // Every node counts, delete values included; only values that are not
  // numbers at all are left out.
  m_zMin = m_zMax = kUnset;
  bool any = false;
  for (int i = 0; m_nodes && i < m_nodes->count; ++i) {
    const double z = m_nodes->data[i].z;
    if (!std::isfinite(z)) continue;
    // The first finite value starts both ends. Without `any`, kUnset would take part in the
    // comparison: values 2 and 5 would give a minimum near 0 instead of 2.
    m_zMin = any ? std::min(m_zMin, z) : z;
    m_zMax = any ? std::max(m_zMax, z) : z;
    any = true;
  }
}

int CTqVpeGrduData::readStaticItem(GrdHeader* header, xfioFile* file, int n, std::vector<int>& out) {
  return ReadStatic<int>(
      header, file, n, [](int type) { return type == XFIO_INT32; }, out);
}

int CTqVpeGrduData::readStaticItem(GrdHeader* header, xfioFile* file, int n, std::vector<float>& out) {
  return ReadStatic<float>(
      header, file, n, [](int type) { return type == XFIO_FLOAT; }, out);
}

int CTqVpeGrduData::readStaticItem(GrdHeader* header, xfioFile* file, int n, std::vector<double>& out) {
  // The only overload that takes two stored types: coordinates may be float or double, and
  // ReadStatic widens the floats.
  return ReadStatic<double>(
      header, file, n, [](int type) { return type == XFIO_FLOAT || type == XFIO_DOUBLE; }, out);
}

bool CTqVpeGrduData::readDynamicItem(GrdHeader* header, xfioFile* file, int item, int timeStep,
                                     std::vector<float>& values, double& time) {
  if (grdFindItemDynamic(header, file, timeStep, item) != 0) return false;
  const GrdItem* info = grdItemD(header, item);
  int type = 0;
  if (!info || grdGetItemInfo(info, nullptr, nullptr, nullptr, nullptr, nullptr, &type) != 0) return false;
  const int n = grdGetItemElements(info);
  if (n <= 0) return false;
  // Sized before the read, as grdReadItemTimeStep writes straight into the buffer.
  values.assign(static_cast<size_t>(n), 0.0f);
  if (type == XFIO_FLOAT) return grdReadItemTimeStep(header, file, &time, values.data()) == 0;
  if (type == XFIO_INT32) {
    std::vector<int32_t> ints(static_cast<size_t>(n));
    if (grdReadItemTimeStep(header, file, &time, ints.data()) != 0) return false;
    // A float holds whole numbers exactly only up to 16777216; 16777217 becomes 16777216.
    for (size_t i = 0; i < ints.size(); ++i) values[i] = static_cast<float>(ints[i]);
    return true;
  }
  return false;  // double and unknown data types
}

// ---- Items ----

void CTqVpeGrduData::ReadItemNames(const char* path) {
  // The path is remembered only when the items could be read, so a failure keeps the former one.
  if (TqReadDataFileItems(path, m_itemNames, m_itemMinimum, m_itemMaximum, kUnset)) m_filePath = path;
}

// Items count from 1 and the array from 0: item 1 is entry 0.
CString CTqVpeGrduData::GetItemName() const { return m_itemNames.GetAt(m_currentItem - 1); }

void CTqVpeGrduData::GetItemNames(CStringArray& names) const {
  names.RemoveAll();
  names.Append(m_itemNames);
}

CString CTqVpeGrduData::GetItemUnit() {
  CString unit;
  // The leading space belongs to the unit text, so GetCurrentItemTitle can append it directly to
  // the name.
  unit.Format(" [%s]", qtyGetUnitAbbreviation(static_cast<int>(GetQtyItemUnit())));
  return unit;
}

CString CTqVpeGrduData::GetCurrentItemTitle() {
  CString title = GetItemName();
  if (GetQtyItemUnit() > 0) title += GetItemUnit();
  return title;
}

void CTqVpeGrduData::GetZMinMax(double* minimum, double* maximum) const {
  if (minimum) *minimum = m_zMin;
  if (maximum) *maximum = m_zMax;
}

void CTqVpeGrduData::SetItemRange(int item, double minimum, double maximum) {
  // Takes the same 1-based item number as GetItemName; the arrays must already have an entry for
  // it.
  m_itemMinimum.SetAt(item - 1, minimum);
  m_itemMaximum.SetAt(item - 1, maximum);
}
