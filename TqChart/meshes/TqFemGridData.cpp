#include "TqChart/meshes/TqFemGridData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/mapbase/TqAreaReprojector.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqElementBlock.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "platform/core/MessageBox.h"
#include "suite/TqCart/TqDatumConverter.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

const double kUnset = -1e-155;
// The float 1e-35: node values come as floats and are compared after widening.
const double kDefaultDeleteValue = static_cast<double>(1e-35f);
// How many elements ahead their corners are fetched.
constexpr int kCornersAhead = 8;

// Edge keys of the distinct-edge walk: equal by node identity, hashed by ids.
struct SegmentHash {
  size_t operator()(const CTqSegment& s) const {
    return static_cast<size_t>(static_cast<long long>(s.node2->id) * 1597 + s.node1->id);
  }
};

// Runs build once while due says it is owed, under the mutex, so that
// several threads asking at once build it once and all read it whole.
template <class Build>
void BuildIfDue(std::atomic<bool>& due, std::mutex& mutex, Build&& build) {
  if (!due.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> lock(mutex);
  if (!due.load(std::memory_order_relaxed)) return;
  build();
  due.store(false, std::memory_order_release);
}

}  // namespace

CTqFemGridData::CTqFemGridData()
    : m_nodes(nullptr),
      m_elements(nullptr),
      m_totalArea(0.0),
      m_xMax(kUnset),
      m_xMin(kUnset),
      m_yMax(kUnset),
      m_yMin(kUnset),
      m_zMax(kUnset),
      m_zMin(kUnset),
      m_elementDeleteValue(kDefaultDeleteValue) {
  SetDeleteValue(static_cast<float>(kDefaultDeleteValue));
  // A new mesh resets the shared element delete value; a host that marks its
  // missing nodes otherwise sets it before handing the nodes in.
  CTqVertexElement::SetDeleteValue(kDefaultDeleteValue);
}

CTqFemGridData::CTqFemGridData(const CTqFemGridData& other)
    : CTqIMapData(other),
      m_nodes(nullptr),
      m_elements(nullptr),
      m_totalArea(0.0),
      m_xMax(kUnset),
      m_xMin(kUnset),
      m_yMax(kUnset),
      m_yMin(kUnset),
      m_zMax(kUnset),
      m_zMin(kUnset),
      m_elementDeleteValue(other.m_elementDeleteValue) {
  _copyFrom(other);
}

CTqFemGridData& CTqFemGridData::operator=(const CTqFemGridData& other) {
  if (this != &other) {
    CTqIMapData::operator=(other);
    m_elementDeleteValue = other.m_elementDeleteValue;
    _copyFrom(other);
  }
  return *this;
}

CTqFemGridData::~CTqFemGridData() { _dealloc(); }

void CTqFemGridData::_copyFrom(const CTqFemGridData& other) {
  _dealloc();
  if (!other.m_nodes) return;
  m_nodes = new CTqArray1D<CTqTriNode>;
  m_nodes->Create(other.m_nodes->size, 0);
  std::copy_n(other.m_nodes->data, m_nodes->count, m_nodes->data);
  m_elements = new CTqArray1D<CTqVertexElement*>;
  const int n = other.m_elements ? other.m_elements->size : 0;
  m_elements->Create(n, 0);
  int built = 0;
  for (int i = 0; i < n; ++i) {
    CTqVertexElement* source = other.m_elements->data[i];
    CTqTriNode* corners[4] = {nullptr, nullptr, nullptr, nullptr};
    const int count = source->GetNoVertices();
    CTqTriNode** raw = source->GetRawData();
    bool inside = true;
    for (int k = 0; k < count && k < 4; ++k) {
      const ptrdiff_t p = raw[k] - other.m_nodes->data;
      inside = inside && p >= 0 && p < m_nodes->count;
      if (inside) corners[k] = m_nodes->data + p;
    }
    if (!inside) continue;
    CTqVertexElement* e = nullptr;
    if (count == 4)
      e = new CTqQuadrangle(corners[0], corners[1], corners[2], corners[3], true);
    else
      e = new CTqTriangle(corners[0], corners[1], corners[2]);
    e->SetIDNo(source->GetIDNo());
    m_elements->data[built++] = e;
  }
  if (built < n) {
    auto* compact = new CTqArray1D<CTqVertexElement*>;
    compact->Create(built, 0);
    std::copy_n(m_elements->data, built, compact->data);
    delete m_elements;
    m_elements = compact;
  }
  // The element search is sized by the data area, so the extent comes first.
  XYMinMax();
  UpdateDerivedData(true);
  UpdateBorder();
}

void CTqFemGridData::_dealloc() {
  delete m_nodes;
  m_nodes = nullptr;
  if (m_elements) {
    for (int i = 0; i < m_elements->count; ++i) delete m_elements->data[i];
    delete m_elements;
    m_elements = nullptr;
  }
  {
    const std::lock_guard<std::mutex> lock(m_searchMutex);
    m_elementSearch.Deallocate();
    m_searchDue.store(false, std::memory_order_relaxed);
  }
  _ClearLocator();
  {
    const std::lock_guard<std::mutex> lock(m_nodeGroupsMutex);
    m_nodeGroups.Clear();
    m_nodeGroupsDue = true;
  }
  {
    const std::lock_guard<std::mutex> lock(m_contourWalkMutex);
    m_contourWalk.Clear();
    m_contourWalkDue = true;
  }
  {
    const std::lock_guard<std::mutex> lock(m_repeatedMutex);
    std::vector<std::pair<int32_t, int32_t>>().swap(m_repeated);
    m_repeatedDue = true;
  }
  {
    const std::lock_guard<std::mutex> lock(m_borderMutex);
    m_borderList.clear();
    m_borderDue = false;
  }
  m_areas.clear();
  m_totalArea = kUnset;
  m_hasQuadrangles = m_placeNotFinite = false;
  m_xMax = m_xMin = m_yMax = m_yMin = m_zMax = m_zMin = kUnset;
}

void CTqFemGridData::GetDataArea(CTqRectangle* area) {
  if (area) area->Set(m_xMin, m_yMin, m_xMax, m_yMax);
}

void CTqFemGridData::GetXRange(double& minimum, double& maximum) {
  minimum = m_xMin;
  maximum = m_xMax;
}

void CTqFemGridData::GetYRange(double& minimum, double& maximum) {
  minimum = m_yMin;
  maximum = m_yMax;
}

void CTqFemGridData::GetZRange(double& minimum, double& maximum) {
  minimum = m_zMin;
  maximum = m_zMax;
}

CTqArray1D<CTqVertexElement*>* CTqFemGridData::GetElements() { return m_elements; }

CTqArray1D<CTqTriNode>* CTqFemGridData::GetNodes(double* valueMinimum, double* valueMaximum) {
  if (valueMinimum) *valueMinimum = m_zMin;
  if (valueMaximum) *valueMaximum = m_zMax;
  return m_nodes;
}

std::list<CTqSegment>* CTqFemGridData::GetBorderList() {
  const std::lock_guard<std::mutex> lock(m_borderMutex);
  if (m_borderDue) {
    _BuildBorder();
    m_borderDue = false;
  }
  return &m_borderList;
}

// Widens the data area [xMin, xMax] x [yMin, yMax] (unset while `any` is
// false) by a node at a finite place; a node at no finite place leaves its
// elements out, and the area with them. False for such a node.
static bool WidenArea(double x, double y, bool& any, double& xMin, double& xMax, double& yMin, double& yMax) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (!any) {
    xMin = xMax = x;
    yMin = yMax = y;
    any = true;
    return true;
  }
  xMin = std::min(xMin, x);
  xMax = std::max(xMax, x);
  yMin = std::min(yMin, y);
  yMax = std::max(yMax, y);
  return true;
}

void CTqFemGridData::XYMinMax() {
  m_xMin = m_xMax = m_yMin = m_yMax = kUnset;
  m_placeNotFinite = false;
  if (!m_nodes) return;
  bool any = false, finite = true;
  const CTqTriNode* p = m_nodes->data;
  for (int i = 0; i < m_nodes->count; ++i)
    finite &= WidenArea(p[i].x, p[i].y, any, m_xMin, m_xMax, m_yMin, m_yMax);
  m_placeNotFinite = !finite;
}

void CTqFemGridData::ZMinMax() {
  double lo = 0.0, hi = 0.0;
  const bool any = _NodeValueRange(lo, hi);
  _SetZRange(any, lo, hi);
}

void CTqFemGridData::_SetZRange(bool any, double lo, double hi) {
  if (!any) {
    lo = -0.5;
    hi = 0.5;
  } else if (lo == hi) {
    lo -= 0.5;
    hi += 0.5;
  }
  m_zMin = lo;
  m_zMax = hi;
}

CTqArray1D<CTqVertexElement*>* CTqFemGridData::SwapElements(CTqArray1D<CTqVertexElement*>* elements) {
  CTqArray1D<CTqVertexElement*>* previous = m_elements;
  m_elements = elements;
  UpdateDerivedData(false);
  UpdateBorder();
  return previous;
}

CTqArray1D<CTqTriNode>* CTqFemGridData::SwapNodes(CTqArray1D<CTqTriNode>* nodes) {
  // A border still due is found over the nodes the elements were made on.
  GetBorderList();
  CTqArray1D<CTqTriNode>* previous = m_nodes;
  m_nodes = nodes;
  _NodeGroupsDue();
  XYMinMax();
  m_zMin = m_zMax = kUnset;
  _NodeValueRange(m_zMin, m_zMax);
  return previous;
}

template <class T>
void CTqFemGridData::_create(int nNodes, int nElements, const T* x, const T* y, const float* z,
                             const int* nodesPerElement, const int* connectivity) {
  _dealloc();
  nNodes = std::max(nNodes, 0);
  nElements = std::max(nElements, 0);
  // The nodes are marked by the shared delete value as it stands now.
  m_elementDeleteValue = CTqVertexElement::GetDeleteValue();
  const float d = static_cast<float>(m_elementDeleteValue);
  m_nodes = new CTqArray1D<CTqTriNode>;
  if (!m_nodes->Create(nNodes, 0)) nNodes = 0;
  bool anyValue = false, anyPlace = false, finite = true;
  for (int i = 0; i < nNodes; ++i) {
    CTqTriNode& node = m_nodes->data[i];
    node.SetData(static_cast<double>(x[i]), static_cast<double>(y[i]), static_cast<double>(z[i]), i + 1);
    finite &= WidenArea(node.x, node.y, anyPlace, m_xMin, m_xMax, m_yMin, m_yMax);
    if (!TqIsDeleteValue(z[i], d)) {
      if (!anyValue) {
        m_zMin = m_zMax = node.z;
        anyValue = true;
      } else {
        m_zMin = std::min(m_zMin, node.z);
        m_zMax = std::max(m_zMax, node.z);
      }
    }
  }
  m_placeNotFinite = !finite;
  _createElements(nNodes > 0 ? nElements : 0, nodesPerElement, connectivity);
  UpdateDerivedData(false);
  UpdateBorder();
}

void CTqFemGridData::_createElements(int nElements, const int* nodesPerElement, const int* connectivity) {
  m_elements = new CTqArray1D<CTqVertexElement*>;
  if (!m_elements->Create(nElements, 0)) nElements = 0;
  if (nElements > 0) TqAdviseLargePages(m_elements->data, size_t(nElements) * sizeof(CTqVertexElement*));
  const int nNodes = m_nodes ? m_nodes->count : 0;
  // The elements side by side; their derived data come with UpdateDerivedData.
  CTqElementBlock block(size_t(nElements), std::max(sizeof(CTqTriangle), sizeof(CTqQuadrangle)));
  long long p = 0;
  int built = 0;
  for (int i = 0; i < nElements; ++i) {
    const int count = nodesPerElement[i];
    const long long offset = p;
    if (count > 0) p += count;
    if (count != 3 && count != 4) continue;
    CTqTriNode* corners[4] = {nullptr, nullptr, nullptr, nullptr};
    bool valid = true;
    for (int k = 0; k < count; ++k) {
      const int number = connectivity[offset + k];
      valid = valid && number >= 1 && number <= nNodes;
      if (valid) corners[k] = m_nodes->data + (number - 1);
    }
    if (!valid) continue;
    CTqVertexElement* e = nullptr;
    if (count == 3)
      e = block.Make<CTqTriangle>();
    else
      e = block.Make<CTqQuadrangle>(true);
    std::copy_n(corners, count, e->GetRawData());
    e->SetIDNo(i + 1);
    m_elements->data[built++] = e;
  }
  if (built < nElements) {
    // A host that numbers its corners from 0 would otherwise lose elements unseen.
    CString message;
    message.Format(
        "%d of %d mesh elements were left out: each needs 3 or 4 corners numbered from 1 to %d (the "
        "number of nodes)",
        nElements - built, nElements, nNodes);
    AfxMessageBox(message);
    // Left-out elements leave no gaps in the array.
    auto* compact = new CTqArray1D<CTqVertexElement*>;
    compact->Create(built, 0);
    std::copy_n(m_elements->data, built, compact->data);
    delete m_elements;
    m_elements = compact;
  }
}

void CTqFemGridData::CreateNodesAndElements(int nNodes, int nElements, float* const x, float* const y,
                                            float* const z, int* const nodesPerElement,
                                            int* const connectivity) {
  _create(nNodes, nElements, x, y, z, nodesPerElement, connectivity);
}

void CTqFemGridData::CreateNodesAndElements(int nNodes, int nElements, double* const x, double* const y,
                                            float* const z, int* const nodesPerElement,
                                            int* const connectivity) {
  _create(nNodes, nElements, x, y, z, nodesPerElement, connectivity);
}

void CTqFemGridData::SetNodeValues(float* const values) {
  if (!m_nodes || !values) return;
  for (int i = 0; i < m_nodes->count; ++i) m_nodes->data[i].z = static_cast<double>(values[i]);
  _UpdateForNewValues();
}

void CTqFemGridData::_UpdateForNewValues() {
  m_samePlaces = true;
  UpdateDerivedData(false);
  m_samePlaces = false;
}

void CTqFemGridData::_NodeGroupsDue() {
  if (m_samePlaces) return;
  {
    const std::lock_guard<std::mutex> lock(m_contourWalkMutex);
    m_contourWalkDue = true;
  }
  {
    const std::lock_guard<std::mutex> lock(m_repeatedMutex);
    m_repeatedDue = true;
  }
  const std::lock_guard<std::mutex> lock(m_nodeGroupsMutex);
  m_nodeGroupsDue = true;
}

void CTqFemGridData::_FindNodeGroupsIfDue() {
  if (!m_samePlaces) GetNodeGroups();
}

void CTqFemGridData::UpdateDerivedData(bool) {
  const int n = m_elements ? m_elements->count : 0;
  TqResizeLargePages(m_areas, static_cast<size_t>(n));
  {
    const CTqElementDeleteValueScope scope(m_elementDeleteValue);
    CTqVertexElement** elements = n > 0 ? m_elements->data : nullptr;
    double* areas = m_areas.data();
    bool quadrangles = false;
#pragma omp parallel for schedule(static) reduction(|| : quadrangles)
    for (int i = 0; i < n; ++i) {
      // Corners in the order of a file lie all over the node array: those
      // of an element some way ahead are fetched in the meantime.
      if (i + kCornersAhead < n) {
        const CTqVertexElement* ahead = elements[i + kCornersAhead];
        for (int k = 0; k < ahead->VertexCount(); ++k) __builtin_prefetch(&ahead->Vertex(k));
      }
      elements[i]->UpdateDerivedData();
      areas[i] = elements[i]->GetArea();
      quadrangles = quadrangles || elements[i]->VertexCount() == 4;
    }
    m_hasQuadrangles = quadrangles;
  }
  m_totalArea = 0.0;
  for (double a : m_areas) m_totalArea += a;
  UpdateElementSearch();
  ZMinMax();
  _FindNodeGroupsIfDue();
}

void CTqFemGridData::UpdateElementSearch() {
  CTqRectangle area;
  GetDataArea(&area);
  _ClearLocator();
  {
    const std::lock_guard<std::mutex> lock(m_searchMutex);
    m_elementSearch.Deallocate();
    m_locatorArea = area;
    m_searchDue.store(true, std::memory_order_release);
  }
  m_locatorDue.store(true, std::memory_order_release);
  // The node positions may have changed with the rest.
  _NodeGroupsDue();
}

void CTqFemGridData::_ClearLocator() {
  const std::lock_guard<std::mutex> lock(m_locatorMutex);
  m_locatorDue.store(false, std::memory_order_relaxed);
  m_elementLocator.Clear();
}

const CTqElementSearch& CTqFemGridData::GetElementSearch() const {
  BuildIfDue(m_searchDue, m_searchMutex, [this] { m_elementSearch.Build(m_locatorArea, m_elements); });
  return m_elementSearch;
}

const CTqElementLocator& CTqFemGridData::GetElementLocator() const {
  BuildIfDue(m_locatorDue, m_locatorMutex, [this] { m_elementLocator.Build(m_elements); });
  return m_elementLocator;
}

const CTqNodeGroups& CTqFemGridData::GetNodeGroups() const {
  const std::lock_guard<std::mutex> lock(m_nodeGroupsMutex);
  const CTqTriNode* nodes = m_nodes ? m_nodes->data : nullptr;
  const int count = m_nodes ? m_nodes->count : 0;
  CTqVertexElement* const* elements = m_elements ? m_elements->data : nullptr;
  const int elementCount = m_elements ? m_elements->count : 0;
  if (m_nodeGroupsDue || !m_nodeGroups.IsFor(nodes, count, elements, elementCount)) {
    m_nodeGroups.Build(nodes, count, elements, elementCount);
    m_nodeGroupsDue = false;
  }
  return m_nodeGroups;
}

const CTqMeshWalk& CTqFemGridData::GetContourWalk() const {
  const std::lock_guard<std::mutex> lock(m_contourWalkMutex);
  CTqVertexElement* const* elements = m_elements ? m_elements->data : nullptr;
  const int count = m_elements ? m_elements->count : 0;
  const CTqTriNode* nodes = m_nodes ? m_nodes->data : nullptr;
  const int nodeCount = m_nodes ? m_nodes->count : 0;
  if (m_contourWalkDue || !m_contourWalk.IsFor(elements, count, nodes, nodeCount)) {
    m_contourWalk.Build(elements, count, nodes, nodeCount, &GetNodeGroups());
    m_contourWalkDue = false;
  }
  return m_contourWalk;
}

const std::vector<std::pair<int32_t, int32_t>>& CTqFemGridData::GetRepeatedElements() const {
  const std::lock_guard<std::mutex> lock(m_repeatedMutex);
  if (!m_repeatedDue) return m_repeated;
  m_repeatedDue = false;
  m_repeated.clear();
  const CTqTriNode* nodes = m_nodes ? m_nodes->data : nullptr;
  const int nodeCount = m_nodes ? m_nodes->count : 0;
  const int count = m_elements ? m_elements->count : 0;
  if (!nodes || nodeCount <= 0 || count < 2) return m_repeated;
  CTqVertexElement* const* elements = m_elements->data;
  // Element i's corners as node numbers in a round from its least one,
  // towards the lesser of that one's neighbours (a triangle's fourth -1);
  // false for other elements (another count of corners, a corner outside
  // the node array).
  auto round = [&](int i, std::array<int32_t, 4>& c) {
    const CTqVertexElement* e = elements[i];
    const int m = e ? e->GetNoVertices() : 0;
    if (m < 3 || m > 4) return false;
    CTqTriNode* const* raw = const_cast<CTqVertexElement*>(e)->GetRawData();
    int32_t node[4];
    for (int k = 0; k < m; ++k) {
      const uintptr_t offset = uintptr_t(raw[k]) - uintptr_t(nodes);
      if (offset % sizeof(CTqTriNode) != 0 || offset / sizeof(CTqTriNode) >= uintptr_t(nodeCount))
        return false;
      node[k] = int32_t(offset / sizeof(CTqTriNode));
    }
    int first = 0;
    for (int k = 1; k < m; ++k)
      if (node[k] < node[first]) first = k;
    const int after = first + 1 == m ? 0 : first + 1, before = first == 0 ? m - 1 : first - 1;
    const int step = node[after] < node[before] ? 1 : m - 1;
    c[3] = -1;
    for (int k = 0, at = first; k < m; ++k, at = at + step >= m ? at + step - m : at + step) c[k] = node[at];
    return true;
  };
  // One pass in the array's order hashes each element's round; a bit table
  // tells the hashes met more than once, and only the elements on them (few:
  // copies, and rounds that share a bit by chance) are matched, each to the
  // last element of its round before it. Reading elements in their order
  // keeps a mesh in a file's order from costing a random read an element.
  struct SRoundHash {
    size_t operator()(const std::array<int32_t, 4>& c) const {
      uint64_t h = 0;
      for (int32_t v : c) h = (h ^ uint32_t(v)) * 0x9e3779b97f4a7c15ull, h ^= h >> 32;
      return size_t(h);
    }
  };
  int bits = 12;
  while (bits < 31 && (uint64_t(1) << bits) < uint64_t(count) * 8) ++bits;
  const uint64_t mask = (uint64_t(1) << bits) - 1;
  // Two bits a hash, side by side: met once, met again.
  std::vector<uint64_t> met(size_t((mask >> 5) + 1), 0);
  std::vector<uint32_t> slot(size_t(count), UINT32_MAX);  // the element's hash, or none
  std::array<int32_t, 4> key;
  for (int i = 0; i < count; ++i) {
    if (!round(i, key)) continue;
    const uint64_t h = SRoundHash()(key) & mask, once = uint64_t(1) << ((h & 31) * 2);
    uint64_t& word = met[size_t(h >> 5)];
    word |= (word & once) << 1 | once;
    slot[size_t(i)] = uint32_t(h);
  }
  std::unordered_map<std::array<int32_t, 4>, int32_t, SRoundHash> last;
  for (int i = 0; i < count; ++i) {
    const uint64_t h = slot[size_t(i)];
    if (h == UINT32_MAX || !(met[size_t(h >> 5)] & uint64_t(2) << ((h & 31) * 2)) || !round(i, key)) continue;
    const auto [at, isNew] = last.try_emplace(key, i);
    if (!isNew) m_repeated.emplace_back(i, at->second), at->second = i;
  }
  return m_repeated;
}

void CTqFemGridData::UpdateBorder() {
  const std::lock_guard<std::mutex> lock(m_borderMutex);
  m_borderList.clear();
  m_borderDue = true;
}

void CTqFemGridData::_BuildBorder() {
  m_borderList.clear();
  if (!m_nodes || !m_elements) return;
  const int nNodes = m_nodes->count;
  const CTqTriNode* base = m_nodes->data;
  // Every element side as (lower node, higher node), by positions from the
  // node addresses, not from the ids: the ids of a file need not number the
  // nodes. f(a, b) for each side in element order.
  auto sides = [&](auto f) {
    for (int i = 0; i < m_elements->count; ++i) {
      CTqVertexElement* e = m_elements->data[i];
      const int n = e->GetNoVertices();
      CTqTriNode** raw = e->GetRawData();
      for (int j = 0; j < n; ++j) {
        ptrdiff_t a = raw[j] - base, b = raw[(j + 1) % n] - base;
        if (a < 0 || a >= nNodes || b < 0 || b >= nNodes || a == b) continue;
        if (a > b) std::swap(a, b);
        f(a, b);
      }
    }
  };
  // The higher nodes of each lower node's sides, in element order, in two
  // flat arrays (a few large blocks that go back to the system when done,
  // rather than a small list per node that would stay in the heap).
  std::vector<int64_t> start(static_cast<size_t>(nNodes) + 1, 0);
  sides([&](ptrdiff_t a, ptrdiff_t) { ++start[static_cast<size_t>(a) + 1]; });
  for (int a = 0; a < nNodes; ++a) start[static_cast<size_t>(a) + 1] += start[static_cast<size_t>(a)];
  std::vector<int> higher(static_cast<size_t>(start.back()));
  {
    std::vector<int64_t> fill(start.begin(), start.end() - 1);
    sides([&](ptrdiff_t a, ptrdiff_t b) {
      higher[static_cast<size_t>(fill[static_cast<size_t>(a)]++)] = int(b);
    });
  }
  // Per node, the neighbours met so far; -1 marks a side seen twice. A side
  // met an odd number of times is on the border.
  std::vector<int> list;
  for (int a = 0; a < nNodes; ++a) {
    list.clear();
    for (int64_t k = start[static_cast<size_t>(a)]; k < start[static_cast<size_t>(a) + 1]; ++k) {
      const int b = higher[static_cast<size_t>(k)];
      auto it = std::find(list.begin(), list.end(), b);
      if (it != list.end())
        *it = -1;
      else
        list.push_back(b);
    }
    for (int b : list)
      if (b != -1) m_borderList.emplace_back(&m_nodes->data[a], &m_nodes->data[b]);
  }
}

double CTqFemGridData::GetAverageNodeDistance() {
  if (!m_elements) return 0.0;
  std::unordered_set<CTqSegment, SegmentHash> open;
  open.max_load_factor(1.0f);
  open.reserve(static_cast<size_t>(m_elements->count));
  double sum = 0.0;
  long long count = 0;
  for (int i = 0; i < m_elements->count; ++i) {
    CTqVertexElement* e = m_elements->data[i];
    const int n = e->GetNoVertices();
    CTqTriNode** raw = e->GetRawData();
    for (int j = 0; j < n; ++j) {
      const CTqSegment s(raw[j], raw[(j + 1) % n]);
      auto it = open.find(s);
      if (it == open.end()) {
        open.insert(s);
      } else {
        sum += s.GetLengthXY();
        ++count;
        open.erase(it);
      }
    }
  }
  for (const CTqSegment& s : open) {
    sum += s.GetLengthXY();
    ++count;
  }
  return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

void CTqFemGridData::FindElements(const CTqTriNode* node, std::vector<CTqVertexElement*>& out) {
  if (!m_elements) return;
  for (int i = 0; i < m_elements->count; ++i)
    if (m_elements->data[i]->IsMemberOf(node)) out.push_back(m_elements->data[i]);
}

void CTqFemGridData::ConvertGeometry(const CString& from, const CString& to, EConvertType type,
                                     double accuracy) {
  if (type != E_FULL_DATUM_TRANSFORMATION && type != E_AREA_REPROJECT_TRANSFORMATION) return;
  const CTqDatumConverter converter(from, to);
  if (type == E_FULL_DATUM_TRANSFORMATION) {
    ConvertGeometry(&converter);
  } else {
    CTqRectangle area;
    GetDataArea(&area);
    const CTqAreaReprojector reprojector(area, converter, accuracy, 8);
    ConvertGeometry(&reprojector);
  }
}

namespace {

template <class Converter>
void ConvertMesh(CTqArray1D<CTqTriNode>* nodes, CTqArray1D<CTqVertexElement*>* elements,
                 const Converter& converter) {
  const int nNodes = nodes ? nodes->count : 0;
  CTqTriNode* p = nNodes > 0 ? nodes->data : nullptr;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < nNodes; ++i) converter.Convert(p[i].x, p[i].y);
  const int nElements = elements ? elements->count : 0;
  CTqVertexElement** e = nElements > 0 ? elements->data : nullptr;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < nElements; ++i) {
    CTqTriNode* centre = e[i]->GetMassCenter();
    converter.Convert(centre->x, centre->y);
  }
}

}  // namespace

void CTqFemGridData::ConvertGeometry(const CTqAreaReprojector* reprojector) {
  if (!reprojector) return;
  ConvertMesh(m_nodes, m_elements, *reprojector);
  XYMinMax();
  UpdateDerivedData(true);
}

void CTqFemGridData::ConvertGeometry(const CTqDatumConverter* converter) {
  if (!converter) return;
  ConvertMesh(m_nodes, m_elements, *converter);
  XYMinMax();
  UpdateDerivedData(true);
}

void CTqFemGridData::_setGeoOriginFromExtremes() {
  const CTqMapProjection projection(m_projection);
  double longitude = 0.0, latitude = 0.0;
  projection.Proj2Geo(m_xMin, m_yMin, &longitude, &latitude);
  m_geoOriginX = longitude;
  m_geoOriginY = latitude;
  m_orientation = projection.GetConvergence(longitude, latitude);
}
