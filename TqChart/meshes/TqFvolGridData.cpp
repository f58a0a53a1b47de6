#include "TqChart/meshes/TqFvolGridData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>

#include "TqChart/mapbase/TqLaplaceWeights.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqElementSearch.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/qty/qty.h"

namespace {

const int kMetre = 1000;

}  // namespace

CTqFvolGridData::CTqFvolGridData()
    : m_interpolationType(E_PSEUDO_LAPLACE), m_sliceByLayer(1), m_sliceLayer(1), m_sliceDepth(0.0f) {}

CTqFvolGridData::CTqFvolGridData(const CTqFvolGridData& other)
    : CTqFemGridData(),
      m_interpolationType(other.m_interpolationType),
      m_sliceByLayer(other.m_sliceByLayer),
      m_sliceLayer(other.m_sliceLayer),
      m_sliceDepth(other.m_sliceDepth) {
  *this = other;
}

CTqFvolGridData& CTqFvolGridData::operator=(const CTqFvolGridData& other) {
  if (this == &other) return *this;
  m_interpolationType = other.m_interpolationType;
  m_sliceByLayer = other.m_sliceByLayer;
  m_sliceLayer = other.m_sliceLayer;
  m_sliceDepth = other.m_sliceDepth;
  // The base copy rebuilds the elements, whose centres then hold node means:
  // the cell values are put back by element id.
  CTqFemGridData::operator=(other);
  if (m_elements && other.m_elements) {
    std::map<int, double> values;
    for (int i = 0; i < other.m_elements->count; ++i)
      values[other.m_elements->data[i]->GetIDNo()] = other.m_elements->data[i]->GetMassCenter()->z;
    for (int i = 0; i < m_elements->count; ++i) {
      auto it = values.find(m_elements->data[i]->GetIDNo());
      if (it != values.end()) m_elements->data[i]->GetMassCenter()->z = it->second;
    }
    // Node values are copied as they are; only the derived element data follow.
    _refresh();
  }
  return *this;
}

CTqFvolGridData::~CTqFvolGridData() = default;

bool CTqFvolGridData::_exclude_element(float value, float threshold, EOperator op) const {
  bool near = std::isnan(value) || std::isnan(threshold) || value == threshold;
  if (!near) {
    const float scale = std::max(std::fabs(value), std::fabs(threshold));
    near = std::fabs(value - threshold) / scale <= 1e-6f;
  }
  switch (op) {
    case E_LT:
      return !near && value < threshold;
    case E_LTE:
      return near || value < threshold;
    case E_GT:
      return !near && value > threshold;
    case E_GTE:
      return near || value > threshold;
    case E_EQ:
      return near;
    case E_NEQ:
      return !near;
    case E_UNUSED:
      return false;
  }
  return true;
}

void CTqFvolGridData::_getIDMinMax(int& minimum, int& maximum) const {
  minimum = maximum = -1;
  if (!m_nodes || m_nodes->count == 0) return;
  minimum = maximum = m_nodes->data[0].id;
  for (int i = 1; i < m_nodes->count; ++i) {
    minimum = std::min(minimum, m_nodes->data[i].id);
    maximum = std::max(maximum, m_nodes->data[i].id);
  }
}

void CTqFvolGridData::ZMinMax() {
  double lo = 0.0, hi = 0.0;
  const bool any = m_elements && _ValueRange(
                                     m_elements->count,
                                     [&](int i) { return m_elements->data[i]->GetMassCenter()->z; }, lo, hi);
  _SetZRange(any, lo, hi);
}

CTqArray1D<CTqVertexElement*>* CTqFvolGridData::SwapElements(CTqArray1D<CTqVertexElement*>* elements) {
  if (!elements) return nullptr;
  CTqArray1D<CTqVertexElement*>* previous = m_elements;
  m_elements = elements;
  UpdateDerivedData(false);
  UpdateBorder();
  return previous;
}

CTqArray1D<CTqTriNode>* CTqFvolGridData::SwapNodes(CTqArray1D<CTqTriNode>* nodes) {
  if (!nodes) return nullptr;
  // A border still due is found over the nodes the elements were made on.
  GetBorderList();
  CTqArray1D<CTqTriNode>* previous = m_nodes;
  m_nodes = nodes;
  _NodeGroupsDue();
  XYMinMax();
  return previous;
}

namespace {

// Set while a base builder with given node values runs: nothing is derived.
thread_local bool t_keepNodeValues = false;

struct KeepNodeValues {
  KeepNodeValues() { t_keepNodeValues = true; }
  ~KeepNodeValues() { t_keepNodeValues = false; }
};

}  // namespace

void CTqFvolGridData::CreateNodesAndElements(int nNodes, int nElements, float* const x, float* const y,
                                             float* const z, int* const nodesPerElement,
                                             int* const connectivity) {
  {
    const KeepNodeValues keep;
    CTqFemGridData::CreateNodesAndElements(nNodes, nElements, x, y, z, nodesPerElement, connectivity);
  }
}

void CTqFvolGridData::CreateNodesAndElements(int nNodes, int nElements, double* const x, double* const y,
                                             float* const z, int* const nodesPerElement,
                                             int* const connectivity) {
  {
    const KeepNodeValues keep;
    CTqFemGridData::CreateNodesAndElements(nNodes, nElements, x, y, z, nodesPerElement, connectivity);
  }
}

void CTqFvolGridData::UpdateDerivedData(bool refreshOnly) {
  const bool grouped = !refreshOnly && !t_keepNodeValues && _deriveNodeValues();
  if (t_keepNodeValues) {
    // A mesh built on node values: each cell takes the mean of its corners
    // with a value, and is dry where none has one, as a node takes its value
    // only from cells that are not dry.
    CTqFemGridData::UpdateDerivedData(true);
    _cellsFromWetCorners();
    ZMinMax();
    return;
  }
  // The node groups the derivation found hold for the refresh: not found again.
  const bool samePlaces = m_samePlaces;
  m_samePlaces = samePlaces || grouped;
  _refresh();
  m_samePlaces = samePlaces;
  _FindNodeGroupsIfDue();
}

bool CTqFvolGridData::_deriveNodeValues() {
  if (!m_nodes || !m_elements || m_interpolationType < E_AREA || m_interpolationType > E_PSEUDO_LAPLACE)
    return false;
  const CTqElementDeleteValueScope scope(m_elementDeleteValue);
  const double d = m_elementDeleteValue;
  int idMin = 0, idMax = 0;
  _getIDMinMax(idMin, idMax);
  if (idMin < 0 && idMax < 0) return false;
  const size_t size = static_cast<size_t>(idMax - idMin + 1);
  std::vector<double> weights(size, 0.0), sums(size, 0.0);
  // A node's cells are those round its place: element-wise copies of a node
  // (CTqNodeGroups) pool their cells in the slot of the first of them, as
  // one node shared by those cells would, and all take its value.
  CTqTriNode* const first = m_nodes->data;
  const int64_t count = m_nodes->count;
  const CTqNodeGroups& groups = GetNodeGroups();
  const bool pooled = !groups.Empty() && groups.IsFor(first, int(count));
  auto slot = [&](const CTqTriNode* node) {
    const uintptr_t offset = uintptr_t(node) - uintptr_t(first);
    const uintptr_t at = offset / sizeof(CTqTriNode);
    if (pooled && offset % sizeof(CTqTriNode) == 0 && at < uintptr_t(count))
      node = &first[groups.First(int64_t(at))];
    return static_cast<size_t>(node->id - idMin);
  };

  // Mass centres from the current nodes, with the cell value kept.
  auto centre = [&](CTqVertexElement* e) {
    CTqTriNode* c = e->GetMassCenter();
    const double value = c->z;
    e->UpdateDerivedData(true, false, false, false);
    c = e->GetMassCenter();
    c->z = value;
    c->id = e->GetIDNo();
    return c;
  };

  const int nElements = m_elements->count;
  // Whether cell e, whose centre is c, takes no part: it has no value, or a
  // corner at no finite place (left out of the lines, so of its corners' values).
  auto leftOut = [d](const CTqVertexElement* e, const CTqTriNode* c) {
    return c->z == d || !CTqElementSearch::FinitePlaces(*e);
  };
  // Visits every corner k of every cell with a value, by the cell's centre as it stands.
  auto forEachValidCorner = [&](auto visit) {
    for (int i = 0; i < nElements; ++i) {
      CTqVertexElement* e = m_elements->data[i];
      const CTqTriNode* c = e->GetMassCenter();
      if (leftOut(e, c)) continue;
      for (int k = 0; k < e->GetNoVertices(); ++k) visit(e, c, k, slot(e->GetRawData()[k]));
    }
  };
  if (m_interpolationType != E_PSEUDO_LAPLACE) {
    // The weight of a cell's value at its corner k.
    auto weightAt = [&](CTqVertexElement* e, const CTqTriNode* c, int k) {
      const CTqTriNode* corner = e->GetRawData()[k];
      const double dx = c->x - corner->x, dy = c->y - corner->y;
      switch (m_interpolationType) {
        case E_AREA:
          return e->GetArea() / e->GetNoVertices();
        case E_DISTANCE:
          return std::sqrt(dx * dx + dy * dy);
        case E_SQUARED_DISTANCE:
          return dx * dx + dy * dy;
        default:
          return 1.0;
      }
    };
    for (int i = 0; i < nElements; ++i) {
      CTqVertexElement* e = m_elements->data[i];
      const CTqTriNode* c = centre(e);
      if (leftOut(e, c)) continue;
      CTqTriNode** raw = e->GetRawData();
      for (int k = 0; k < e->GetNoVertices(); ++k) {
        const double w = weightAt(e, c, k);
        weights[slot(raw[k])] += w;
        sums[slot(raw[k])] += w * c->z;
      }
    }
    // Where a weight or weight times value overflowed (a corner far from a centre), the node's
    // mean again as a running mean, which stays within the range of its values.
    std::vector<char> redo(size, 0);
    bool any = false;
    for (size_t n = 0; n < size; ++n)
      if (!std::isfinite(weights[n]) || !std::isfinite(sums[n])) redo[n] = any = true;
    if (any) {
      std::vector<double> means(size, 0.0), totals(size, 0.0);
      forEachValidCorner([&](CTqVertexElement* e, const CTqTriNode* c, int k, size_t n) {
        double w = std::min(weightAt(e, c, k), DBL_MAX);
        if (!redo[n] || !(w > 0.0)) return;
        while (!std::isfinite(totals[n] + w)) {
          totals[n] *= 0.5;
          w *= 0.5;
        }
        totals[n] += w;
        means[n] += (c->z - means[n]) * (w / totals[n]);
      });
      for (size_t n = 0; n < size; ++n)
        if (redo[n]) {
          weights[n] = totals[n] > 0.0 ? 1.0 : 0.0;
          sums[n] = means[n];
        }
    }
  } else {
    std::vector<STqLaplaceMoments> moments(size);
    std::vector<double> inverseWeights(size, 0.0), inverseSums(size, 0.0);
    for (int i = 0; i < nElements; ++i) {
      CTqVertexElement* e = m_elements->data[i];
      const CTqTriNode* c = centre(e);
      if (leftOut(e, c)) continue;
      CTqTriNode** raw = e->GetRawData();
      for (int k = 0; k < e->GetNoVertices(); ++k) {
        moments[slot(raw[k])].Add(c->x - raw[k]->x, c->y - raw[k]->y);
      }
    }
    // The sums again in the axes of each node's cells.
    for (STqLaplaceMoments& m : moments) m.TakeAxes();
    forEachValidCorner([&](CTqVertexElement* e, const CTqTriNode* c, int k, size_t n) {
      const CTqTriNode* corner = e->GetRawData()[k];
      moments[n].Add(c->x - corner->x, c->y - corner->y);
    });
    forEachValidCorner([&](CTqVertexElement* e, const CTqTriNode* c, int k, size_t n) {
      const CTqTriNode* corner = e->GetRawData()[k];
      const double dx = c->x - corner->x, dy = c->y - corner->y;
      // A node whose cells cannot be balanced (one shared by two cells) has
      // weights of rounding noise, counted as none: it takes the inverse-distance
      // mean, by distances measured across its cells as the weights are.
      const auto [w, distance] = moments[n].Weigh(corner->x, corner->y, dx, dy);
      if (w > 0.0) {
        weights[n] += w;
        sums[n] += w * c->z;
      }
      // A corner on the cell centre (a degenerate cell) has no distance weight.
      if (distance > 0.0) {
        inverseWeights[n] += 1.0 / distance;
        inverseSums[n] += c->z / distance;
      }
    });
    for (size_t n = 0; n < size; ++n)
      if (!(weights[n] > 0.0) && inverseWeights[n] > 0.0) {
        weights[n] = inverseWeights[n];
        sums[n] = inverseSums[n];
      }
  }
  // A weight sum below the normal doubles (tiny cells) has lost its
  // precision, and so have the products in the value sum: such a node takes
  // the plain mean of its cells, which stays within their range.
  {
    std::vector<char> tiny(size, 0);
    bool any = false;
    for (size_t n = 0; n < size; ++n)
      if (weights[n] > 0.0 && weights[n] < DBL_MIN) tiny[n] = any = true;
    if (any) {
      std::vector<double> means(size, 0.0), counts(size, 0.0);
      forEachValidCorner([&](CTqVertexElement*, const CTqTriNode* c, int, size_t n) {
        if (!tiny[n]) return;
        counts[n] += 1.0;
        means[n] += (c->z - means[n]) / counts[n];
      });
      for (size_t n = 0; n < size; ++n)
        if (tiny[n]) {
          weights[n] = 1.0;
          sums[n] = means[n];
        }
    }
  }
  CTqTriNode* nodes = m_nodes->data;
  const int nNodes = m_nodes->count;
  const double* w = weights.data();
  const double* s = sums.data();
#pragma omp parallel for schedule(static)
  for (int i = 0; i < nNodes; ++i) {
    const size_t n = slot(&nodes[i]);
    nodes[i].z = w[n] > 0.0 ? s[n] / w[n] : d;
  }
  return true;
}

void CTqFvolGridData::_cellsFromWetCorners() {
  if (!m_elements) return;
  const double d = m_elementDeleteValue;
  CTqVertexElement** elements = m_elements->data;
  const int n = m_elements->count;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < n; ++i) {
    CTqVertexElement* e = elements[i];
    CTqTriNode** corners = e->GetRawData();
    double sum = 0.0, lo = HUGE_VAL, hi = -HUGE_VAL;
    int wet = 0;
    for (int k = 0; k < e->GetNoVertices(); ++k)
      if (const double z = corners[k]->z; !TqIsDeleteValue(z, d)) {
        sum += z;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
        ++wet;
      }
    // Within the corners' range also where the division rounds past it.
    e->GetMassCenter()->z = wet > 0 ? std::clamp(sum / wet, lo, hi) : d;
  }
}

void CTqFvolGridData::_refresh() {
  const int n = m_elements ? m_elements->count : 0;
  m_areas.resize(static_cast<size_t>(n));
  {
    const CTqElementDeleteValueScope scope(m_elementDeleteValue);
    CTqVertexElement** elements = n > 0 ? m_elements->data : nullptr;
    double* areas = m_areas.data();
    bool quadrangles = false;
#pragma omp parallel for schedule(static) reduction(|| : quadrangles)
    for (int i = 0; i < n; ++i) {
      elements[i]->UpdateDerivedData(false, true, true, true);
      areas[i] = elements[i]->GetArea();
      quadrangles = quadrangles || elements[i]->VertexCount() == 4;
    }
    m_hasQuadrangles = quadrangles;
  }
  m_totalArea = 0.0;
  for (double a : m_areas) m_totalArea += a;
  UpdateElementSearch();
  ZMinMax();
}

void CTqFvolGridData::SetElementValues(float* const values) {
  if (!m_elements || !values) return;
  CTqVertexElement** elements = m_elements->data;
  const int n = m_elements->count;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < n; ++i) elements[i]->GetMassCenter()->z = static_cast<double>(values[i]);
  _UpdateForNewValues();
}

template <class T>
void CTqFvolGridData::_createCells(int nNodes, int nElements, const T* x, const T* y,
                                   const int* nodesPerElement, const int* connectivity,
                                   const float* elementValues) {
  _dealloc();
  nNodes = std::max(nNodes, 0);
  nElements = std::max(nElements, 0);
  m_nodes = new CTqArray1D<CTqTriNode>;
  if (!m_nodes->Create(nNodes, 0)) nNodes = 0;
  for (int i = 0; i < nNodes; ++i)
    m_nodes->data[i].SetData(static_cast<double>(x[i]), static_cast<double>(y[i]), 0.0, i + 1);
  XYMinMax();
  _createElements(nNodes > 0 ? nElements : 0, nodesPerElement, connectivity);
  {
    const CTqElementDeleteValueScope scope(m_elementDeleteValue);
    // An element left out by the base builder keeps the id of its place in
    // the lists, so the values stay in step by id.
    for (int i = 0; i < m_elements->count; ++i) {
      CTqVertexElement* e = m_elements->data[i];
      e->UpdateDerivedData(true, false, false, false);
      e->GetMassCenter()->z = static_cast<double>(elementValues[e->GetIDNo() - 1]);
    }
  }
  UpdateDerivedData(false);
  UpdateBorder();
}

void CTqFvolGridData::CreateNodesAndElements(int nNodes, int nElements, float* const x, float* const y,
                                             int* const nodesPerElement, int* const connectivity,
                                             float* const elementValues) {
  _createCells(nNodes, nElements, x, y, nodesPerElement, connectivity, elementValues);
}

void CTqFvolGridData::CreateNodesAndElements(int nNodes, int nElements, double* const x, double* const y,
                                             int* const nodesPerElement, int* const connectivity,
                                             float* const elementValues) {
  _createCells(nNodes, nElements, x, y, nodesPerElement, connectivity, elementValues);
}

void CTqFvolGridData::CreateNodesAndElements(const CString& projection, double lon0, double lat0,
                                             double orientation, long jnum, long knum, long axisUnit,
                                             double dx, double dy, float z) {
  const long cells = std::max(jnum, 0L) * std::max(knum, 0L);
  std::vector<float> values(static_cast<size_t>(cells), z);
  CreateNodesAndElements(projection, lon0, lat0, orientation, jnum, knum, axisUnit, dx, dy, values.data());
}

void CTqFvolGridData::CreateNodesAndElements(const CString& projection, double lon0, double lat0,
                                             double orientation, long jnum, long knum, long axisUnit,
                                             double dx, double dy, float* const z) {
  // Every cell kept: the exclusion builder with the operator that keeps all.
  CreateNodesAndElements(projection, lon0, lat0, orientation, jnum, knum, axisUnit, dx, dy, z, 0.0f,
                         E_UNUSED);
}

void CTqFvolGridData::CreateNodesAndElements(const CString& projection, double lon0, double lat0,
                                             double orientation, long jnum, long knum, long axisUnit,
                                             double dx, double dy, float* const z, float excludeThreshold,
                                             EOperator op) {
  std::vector<int> cells;
  std::vector<SBoundaryNode> b, r, t, l;
  CreateNodesAndElements(projection, lon0, lat0, orientation, jnum, knum, axisUnit, dx, dy, z,
                         excludeThreshold, op, cells, b, r, t, l);
}

void CTqFvolGridData::CreateNodesAndElements(
    const CString& projection, double lon0, double lat0, double orientation, long jnum, long knum,
    long axisUnit, double dx, double dy, float* const z, float excludeThreshold, EOperator op,
    std::vector<int>& elementToCell, std::vector<SBoundaryNode>& bottom, std::vector<SBoundaryNode>& right,
    std::vector<SBoundaryNode>& top, std::vector<SBoundaryNode>& left) {
  _dealloc();
  elementToCell.clear();
  bottom.clear();
  right.clear();
  top.clear();
  left.clear();
  SetGeoInfo(projection, lon0, lat0, orientation);
  double dxm = dx, dym = dy;
  qtyConvertUnit(static_cast<int>(axisUnit), dx, kMetre, &dxm);
  qtyConvertUnit(static_cast<int>(axisUnit), dy, kMetre, &dym);
  jnum = std::max(jnum, 0L);
  knum = std::max(knum, 0L);
  const long rowNodes = jnum + 1;

  struct SCell {
    long corners[4];
    long value;
  };
  std::vector<SCell> kept;
  std::map<long, long> gridNodes;  // grid-node number -> use count, then -> node index
  for (long k = 0; k < knum; ++k) {
    for (long j = 0; j < jnum; ++j) {
      const long c = k * jnum + j;
      if (_exclude_element(z[c], excludeThreshold, op)) continue;
      SCell cell{{k * rowNodes + j, k * rowNodes + j + 1, (k + 1) * rowNodes + j + 1, (k + 1) * rowNodes + j},
                 c};
      for (long g : cell.corners) ++gridNodes[g];
      kept.push_back(cell);
      elementToCell.push_back(static_cast<int>(c));
    }
  }

  const std::unique_ptr<CTqCartography> local(
      new CTqCartography(static_cast<const char*>(projection), lon0, lat0, orientation));
  m_nodes = new CTqArray1D<CTqTriNode>;
  m_nodes->Create(static_cast<int>(gridNodes.size()), 0);
  // The map is ordered by grid-node number, which is the row-after-row order of the pass.
  int n = 0;
  for (auto& [g, use] : gridNodes) {
    const long k = g / rowNodes, j = g % rowNodes;
    double px = 0.0, py = 0.0;
    local->Xy2Proj((static_cast<double>(j) - 0.5) * dxm, (static_cast<double>(k) - 0.5) * dym, &px, &py);
    m_nodes->data[n].SetData(px, py, 0.0, n + 1);
    use = n;
    const SBoundaryNode b{static_cast<int>(j), static_cast<int>(k), n};
    if (k == 0 && j > 0)
      bottom.push_back(b);
    else if (j == jnum && k > 0)
      right.push_back(b);
    else if (k == knum && j < jnum)
      top.push_back(b);
    else if (j == 0 && k < knum)
      left.push_back(b);
    ++n;
  }
  XYMinMax();

  m_elements = new CTqArray1D<CTqVertexElement*>;
  m_elements->Create(static_cast<int>(kept.size()), 0);
  {
    const CTqElementDeleteValueScope scope(m_elementDeleteValue);
    for (size_t e = 0; e < kept.size(); ++e) {
      CTqTriNode* corners[4];
      for (int q = 0; q < 4; ++q) corners[q] = m_nodes->data + gridNodes[kept[e].corners[q]];
      auto* cell = new CTqQuadrangle(corners[0], corners[1], corners[2], corners[3], true);
      cell->SetIDNo(static_cast<int>(e) + 1);
      cell->UpdateDerivedData();
      cell->GetMassCenter()->z = static_cast<double>(z[kept[e].value]);
      m_elements->data[e] = cell;
    }
  }
  UpdateDerivedData(false);
  UpdateBorder();
}
