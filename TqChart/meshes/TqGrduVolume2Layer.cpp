/*
 * Cuts 2-D meshes out of a layered 3-D mesh: a layer, the bed or a slice at one elevation. A
 * SetNodesAndElements call must come first, as the extractions return at once without a mesh. Each
 * then clears the last result and lets _WalkColumns group the element list into columns, handing
 * them one by one to a step that appends to the shared layer vectors. The layer and depth steps
 * append one value per item for each element they register, so values and layer elements share an
 * index; the bed step appends none.
 */
#include "TqChart/meshes/TqGrduVolume2Layer.h"

#include <algorithm>
#include <cmath>

CTqGrduVolume2Layer::CElement::CElement(int id, const int* nodes, int count) : m_id(id) {
  // A negative count is taken as 0, since its cast to size_t would ask for a huge reserve.
  m_nodes.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) m_nodes.push_back(nodes[i] - 1);
}

CTqGrduVolume2Layer::CElement::~CElement() = default;

int CTqGrduVolume2Layer::CElement::GetNodes(int* out) const {
  std::copy(m_nodes.begin(), m_nodes.end(), out);
  return GetNodeCount();
}

int CTqGrduVolume2Layer::CElement::GetBottomNodes(int* out) const {
  const int half = GetNodeCount() / 2;
  std::copy_n(m_nodes.begin(), half, out);
  return half;
}

int CTqGrduVolume2Layer::CElement::GetTopNodes(int* out) const {
  // The last half: with an odd count the middle node belongs to neither face.
  const int half = GetNodeCount() / 2;
  std::copy(m_nodes.end() - half, m_nodes.end(), out);
  return half;
}

bool CTqGrduVolume2Layer::CElement::IsUpstairsNeighbour(const CElement& other) const {
  const int n = GetNodeCount();
  if (other.GetNodeCount() != n) return false;
  const int half = n / 2;
  // Compares in listed order: a prism ending in nodes 4 5 6 is followed by one starting 4 5 6, not
  // by one starting 5 6 4.
  return std::equal(m_nodes.end() - half, m_nodes.end(), other.m_nodes.begin());
}

CTqGrduVolume2Layer::CIntersectPt::~CIntersectPt() = default;

CTqGrduVolume2Layer::CTqGrduVolume2Layer(bool bSigmaOnly)
    : m_meshSet(false),
      m_sigmaOnly(bSigmaOnly),
      m_nodeCount(0),
      m_elementCount(0),
      m_xd(nullptr),
      m_yd(nullptr),
      m_xf(nullptr),
      m_yf(nullptr),
      m_z(nullptr),
      m_nodesPerElement(nullptr),
      m_connectivity(nullptr),
      m_deleteValue(1e-35f) {}

CTqGrduVolume2Layer::~CTqGrduVolume2Layer() {
  Clear();
  RemoveItems();
}

void CTqGrduVolume2Layer::SetNodesAndElements(int nNodes, int nElements, float* const x, float* const y,
                                              float* const z, int* const nodesPerElement,
                                              int* const connectivity) {
  m_nodeCount = std::max(nNodes, 0);
  m_elementCount = std::max(nElements, 0);
  m_xf = x;
  m_yf = y;
  // X and Y prefer the double arrays whenever they are set, so pointers left from an earlier mesh
  // would win over the new float ones.
  m_xd = m_yd = nullptr;
  m_z = z;
  m_nodesPerElement = nodesPerElement;
  m_connectivity = connectivity;
  m_meshSet = true;
}

void CTqGrduVolume2Layer::SetNodesAndElements(int nNodes, int nElements, double* const x, double* const y,
                                              float* const z, int* const nodesPerElement,
                                              int* const connectivity) {
  m_nodeCount = std::max(nNodes, 0);
  m_elementCount = std::max(nElements, 0);
  m_xd = x;
  m_yd = y;
  m_xf = m_yf = nullptr;
  m_z = z;
  m_nodesPerElement = nodesPerElement;
  m_connectivity = connectivity;
  m_meshSet = true;
}

// Swaps the elevations under the same mesh; a layer already extracted keeps its old z until the
// next extraction.
void CTqGrduVolume2Layer::SetZNodes(float* const z) { m_z = z; }

void CTqGrduVolume2Layer::AddItem(float* const values) {
  m_items.push_back(values);
  m_layerItems.emplace_back();
}

void CTqGrduVolume2Layer::RemoveItems() {
  m_items.clear();
  m_layerItems.clear();
}

void CTqGrduVolume2Layer::Clear() {
  m_layerX.clear();
  m_layerY.clear();
  m_layerZ.clear();
  m_layerElementNodes.clear();
  m_layerConnectivity.clear();
  // Only the values go: the list itself must keep one entry per item for the next extraction to
  // fill.
  for (std::vector<float>& values : m_layerItems) values.clear();
}

float* CTqGrduVolume2Layer::GetLayerItem(int item) {
  if (item < 0 || item >= GetItemCount()) return nullptr;
  return m_layerItems[static_cast<size_t>(item)].data();
}

float CTqGrduVolume2Layer::GetZElement(const CElement& element, EZType type) const {
  const int n = element.GetNodeCount(), half = n / 2;
  const int* nodes = element.GetNodeData();
  int first = 0, count = n;
  if (type == TopFace) {
    first = n - half;
    count = half;
  } else if (type == BottomFace) {
    count = half;
  }
  // A face is empty when the element has fewer than two nodes, and its mean would divide by 0.
  if (count <= 0) return m_deleteValue;
  float sum = 0.0f;
  for (int i = first; i < first + count; ++i) sum += Z(nodes[i]);
  return sum / static_cast<float>(count);
}

bool CTqGrduVolume2Layer::_ElementIsValid(int offset, int count) const {
  if (count <= 0) return false;
  for (int k = 0; k < count; ++k) {
    const int number = m_connectivity[offset + k];
    if (number < 1 || number > m_nodeCount) return false;
  }
  return true;
}

void CTqGrduVolume2Layer::_WalkColumns(const std::function<void(const std::vector<CElement>&)>& step) const {
  std::vector<CElement> column;
  long long offset = 0;
  for (int i = 0; i < m_elementCount; ++i) {
    const int count = m_nodesPerElement[i];
    const long long at = offset;
    // Moves on for rejected elements too, or all later ones would read the wrong nodes: counts 6,
    // 6, 8 start at 0, 6 and 12.
    if (count > 0) offset += count;
    // An element naming nodes outside the list ends its column and is left out.
    if (!_ElementIsValid(static_cast<int>(at), count)) {
      if (!column.empty()) step(column);
      column.clear();
      continue;
    }
    CElement element(i, m_connectivity + at, count);
    if (!column.empty() && !column.back().IsUpstairsNeighbour(element)) {
      step(column);
      column.clear();
    }
    column.push_back(std::move(element));
  }
  // The last column has no following element to close it.
  if (!column.empty()) step(column);
}

template <class ZOf>
void CTqGrduVolume2Layer::_RegisterTopFace(const CElement& element, std::map<int, int>& numbers, ZOf zOf) {
  std::vector<int> top(static_cast<size_t>(element.GetNodeCount()));
  const int n = element.GetTopNodes(top.data());
  m_layerElementNodes.push_back(n);
  for (int k = 0; k < n; ++k) {
    const int node = top[static_cast<size_t>(k)];
    auto it = numbers.find(node);
    if (it == numbers.end()) {
      m_layerX.push_back(X(node));
      m_layerY.push_back(Y(node));
      m_layerZ.push_back(zOf(node));
      // Counted after the push above, so the first node gets number 1. Later elements sharing the
      // node find it in the map and reuse both number and z.
      it = numbers.emplace(node, GetLayerNodeCount()).first;
    }
    m_layerConnectivity.push_back(it->second);
  }
}

void CTqGrduVolume2Layer::_AppendItemValues(int element) {
  for (size_t j = 0; j < m_items.size(); ++j) m_layerItems[j].push_back(m_items[j][element]);
}

void CTqGrduVolume2Layer::_AppendDeleteValues() {
  for (std::vector<float>& values : m_layerItems) values.push_back(m_deleteValue);
}

void CTqGrduVolume2Layer::ExtractLayer(int layer) {
  if (!m_meshSet) return;
  Clear();
  std::map<int, int> numbers;
  _WalkColumns([&](const std::vector<CElement>& column) {
    const int n = static_cast<int>(column.size());
    // A column with fewer elements than the layer number adds neither element nor values, which
    // leaves a gap in the layer.
    if (layer < 1 || layer > n) return;
    // Columns run from the bed upward: of 5 elements, layer 1 is index 4 and layer 5 is index 0.
    const CElement& selected = column[static_cast<size_t>(n - layer)];
    _AppendItemValues(selected.GetID());
    _RegisterTopFace(selected, numbers, [this](int node) { return Z(node); });
  });
}

void CTqGrduVolume2Layer::ExtractBathymetry() {
  if (!m_meshSet) return;
  Clear();
  std::vector<float> bed(static_cast<size_t>(m_nodeCount));
  if (m_nodeCount > 0) {
    float current = m_z[0];
    for (int i = 0; i < m_nodeCount; ++i) {
      // A drop in z marks the first node of the next vertical, so nodes must be listed vertical by
      // vertical from the bed up, each starting below the surface before it. For z of -10, -5, 0,
      // -8, -4, 0 the bed is -10 three times, then -8 three times.
      if (i > 0 && m_z[i - 1] > m_z[i]) current = m_z[i];
      bed[static_cast<size_t>(i)] = current;
    }
  }
  std::map<int, int> numbers;
  _WalkColumns([&](const std::vector<CElement>& column) {
    _RegisterTopFace(column.back(), numbers, [&bed](int node) { return bed[static_cast<size_t>(node)]; });
  });
}

void CTqGrduVolume2Layer::ExtractDepth(float depth) {
  if (!m_meshSet) return;
  Clear();
  std::map<int, int> numbers;
  _WalkColumns([&](const std::vector<CElement>& column) {
    const CElement& bottom = column.front();
    const CElement& top = column.back();
    const float bed = GetZElement(bottom, BottomFace);
    if (depth < bed) {
      // Below the bed the column is left out of the slice, unless m_sigmaOnly is set, which keeps
      // it with delete values.
      if (!m_sigmaOnly) return;
      _AppendDeleteValues();
    } else if (depth > GetZElement(top, TopFace)) {
      _AppendDeleteValues();
    } else if (depth > GetZElement(top, AllNodes)) {
      // Above the highest centre there is nothing to interpolate towards, so the top element's
      // value is used as it is; the bottom element is treated alike below its centre.
      _AppendItemValues(top.GetID());
    } else if (depth < GetZElement(bottom, AllNodes)) {
      _AppendItemValues(bottom.GetID());
    } else {
      bool found = false;
      for (size_t i = 0; i + 1 < column.size() && !found; ++i) {
        const float c0 = GetZElement(column[i], AllNodes), c1 = GetZElement(column[i + 1], AllNodes);
        if (!(c0 <= depth && depth <= c1)) continue;
        found = true;
        const int lower = column[i].GetID(), upper = column[i + 1].GetID();
        for (size_t j = 0; j < m_items.size(); ++j) {
          const float* v = m_items[j];
          // Linear between the two centres: with c0 = -8, c1 = -4 and depth = -5 the upper value
          // weighs 0.75 and the lower 0.25. Equal centres would give 0 / 0, so the upper value is
          // taken.
          m_layerItems[j].push_back(c1 == c0 ? v[upper]
                                             : (depth - c0) / (c1 - c0) * v[upper] +
                                                   (c1 - depth) / (c1 - c0) * v[lower]);
        }
      }
      if (!found) {
        // A single element at its centre, or centres out of order: no pair encloses the depth.
        if (column.size() == 1)
          _AppendItemValues(top.GetID());
        else
          _AppendDeleteValues();
      }
    }
    // Reached by every branch that did not return, each having appended one value per item. The
    // slice is flat, so its nodes all take the depth as z.
    _RegisterTopFace(top, numbers, [depth](int) { return depth; });
  });
}
