#include "TqChart/meshes/TqIsoFemGridOverlay.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqElementSearch.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"

namespace {

// Elements that come in no order of the plane read their nodes all over
// memory: a cache miss each. Told from a sample of neighbouring elements
// (most of whose first nodes lie far apart, and most of which a level
// crosses, so that their nodes are read at all): then the nodes of the
// element some places ahead are fetched while one is contoured, with no
// branch on what it holds.
class CNodePrefetch {
 public:
  CNodePrefetch(const CTqArray1D<CTqVertexElement*>& elements, const float* levels, int count)
      : m_elements(elements.data) {
    const int64_t n = elements.size;
    if (n < 2 * kSample) return;
    int far = 0, crossed = 0;
    for (int64_t s = 0; s < kSample; ++s) {
      const int64_t i = s * (n - 1) / kSample;
      CTqVertexElement *a = elements.data[i], *b = elements.data[i + 1];
      const auto p = reinterpret_cast<uintptr_t>(a->GetRawData()[0]);
      const auto q = reinterpret_cast<uintptr_t>(b->GetRawData()[0]);
      far += (p > q ? p - q : q - p) > kNear;
      crossed += a->HasZIntersections(levels, count);
    }
    m_on = far > kSample / 2 && crossed > kSample / 4;
  }
  bool On() const { return m_on; }
  void Ahead(int i, int last) const {
    if (i + kAhead >= last) return;
    const CTqVertexElement* e = m_elements[i + kAhead];
    for (int k = 0; k < 3; ++k) __builtin_prefetch(&e->Vertex(k));
  }

 private:
  static constexpr int64_t kSample = 256;
  static constexpr uintptr_t kNear = 64 << 10;
  static constexpr int kAhead = 8;
  CTqVertexElement* const* m_elements;
  bool m_on = false;
};

}  // namespace

CTqIsoFemGridOverlay::CTqIsoFemGridOverlay(CTqFemGridOverlay* source)
    : m_pGridData(source ? source->GetGridData() : nullptr) {
  if (!source) return;
  Init(source);
  if (!m_pGridData) return;
  CTqRectangle area;
  m_pGridData->GetDataArea(&area);
  _ShowDataArea(area);
}

CTqIsoFemGridOverlay::~CTqIsoFemGridOverlay() = default;

CString CTqIsoFemGridOverlay::GetOverlayType() { return "Finite Element Grid Isoline Overlay"; }

double CTqIsoFemGridOverlay::GetZMin() { return _DataZMin(m_pGridData); }

double CTqIsoFemGridOverlay::GetZMax() { return _DataZMax(m_pGridData); }

CString CTqIsoFemGridOverlay::GetMapProjection() {
  if (!m_pGridData) return CString();
  CString projection;
  m_pGridData->GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
  return projection;
}

std::vector<double> CTqIsoFemGridOverlay::_AdjustedLevels(const float* levels, int count) {
  std::vector<double> adjusted(size_t(std::max(count, 0)));
  for (int l = 0; l < count; ++l) adjusted[size_t(l)] = _ContourValueAdjust(static_cast<double>(levels[l]));
  return adjusted;
}

std::vector<double> CTqIsoFemGridOverlay::_LevelsToWalk(const float* levels, int count) const {
  std::vector<double> adjusted = _AdjustedLevels(levels, count);
  if (m_traced.size() == adjusted.size())
    for (size_t l = 0; l < adjusted.size(); ++l)
      if (m_traced[l]) adjusted[l] = std::numeric_limits<double>::quiet_NaN();
  return adjusted;
}

bool CTqIsoFemGridOverlay::_Crossed(const CTqVertexElement* e, const float* levels, const double* adjusted,
                                    int count) {
  if (e->HasZIntersections(levels, count)) return true;
  const double lo = e->GetZMin(), hi = e->GetZMax();
  for (int l = 0; l < count; ++l)
    if (lo <= adjusted[l] && adjusted[l] <= hi) return true;
  return false;
}

bool CTqIsoFemGridOverlay::_CellCrossed(const CTqVertexElement* e, double centre, const float* levels,
                                        const double* adjusted, int count) {
  const double lo = std::min(e->GetZMin(), centre), hi = std::max(e->GetZMax(), centre);
  for (int l = 0; l < count; ++l)
    if ((lo <= levels[l] && levels[l] <= hi) || (lo <= adjusted[l] && adjusted[l] <= hi)) return true;
  return false;
}

template <class Part>
void CTqIsoFemGridOverlay::_AddUnnamedCrossings(const Part& part, const float* levels, int first, int end,
                                                CIntersections& rec, const CTqRectangle& rect) {
  for (int l = first; l < end; ++l) {
    if (size_t(l) < m_traced.size() && m_traced[size_t(l)]) continue;
    const int code = _FindIntersections(&part, static_cast<double>(levels[l]), &rec);
    if (!code) continue;
    AddLine(l, rec.x[0], rec.y[0], rec.x[1], rec.y[1], rect);
    if (code == kSaddleCrossing) AddLine(l, rec.x[2], rec.y[2], rec.x[3], rec.y[3], rect);
  }
}

std::vector<std::pair<int, int>> CTqIsoFemGridOverlay::_LevelGroups(const float* levels, int count,
                                                                    bool sideTriangles) const {
  const CTqArray1D<CTqVertexElement*>* elements = m_pGridData ? m_pGridData->GetElements() : nullptr;
  const std::vector<std::pair<int, int>> whole{{0, std::max(count, 0)}};
  const int64_t n = elements ? elements->size : 0;
  if (count <= 1 || n * (sideTriangles ? 4 : 1) * count <= int64_t(m_heldSegments)) return whole;
  // The segments of a level, about: one for each element whose value range
  // holds it, or for each of its side triangles (levels in ascending order
  // only; others go in one walk), counted on some 16k elements spread over
  // the mesh and scaled up.
  if (!std::is_sorted(levels, levels + count)) return whole;
  std::vector<int64_t> starting(size_t(count) + 1, 0);
  const int64_t stride = std::max<int64_t>(1, n / 16384);
  for (int64_t i = 0; i < n; i += stride) {
    const CTqVertexElement* e = elements->data[i];
    const double lo = e->GetZMin(), hi = e->GetZMax();
    const auto a = std::lower_bound(levels, levels + count, lo, [](float l, double v) { return l < v; });
    const auto b = std::upper_bound(levels, levels + count, hi, [](double v, float l) { return v < l; });
    if (a >= b) continue;
    const int64_t segments = stride * (sideTriangles ? e->VertexCount() : 1);
    starting[size_t(a - levels)] += segments;
    starting[size_t(b - levels)] -= segments;
  }
  std::vector<std::pair<int, int>> groups;
  int64_t held = 0, segments = 0;
  for (int l = 0; l < count; ++l) {
    segments += starting[size_t(l)];
    if (!groups.empty() && held + segments <= int64_t(m_heldSegments)) {
      groups.back().second = l + 1;
      held += segments;
    } else {
      groups.emplace_back(l, l + 1);
      held = segments;
    }
  }
  return groups;
}

template <class Walk>
void CTqIsoFemGridOverlay::_WalkByLevelGroups(const float* levels, int count, bool sideTriangles, Walk walk) {
  const std::vector<std::pair<int, int>> groups = _LevelGroups(levels, count, sideTriangles);
  if (groups.size() <= 1) {
    walk(0, count);
    return;
  }
  for (const auto& [first, end] : groups) {
    walk(first, end);
    _ConnectLevels(first, end);
  }
}

bool CTqIsoFemGridOverlay::_ContourTrianglePart(CTqVertexElement* e, const int* sides, const double* adjusted,
                                                int first, int end, const CTqRectangle& rect) {
  const auto* triangle = dynamic_cast<const CTqTriangle*>(e);
  CTqQuadrangle* part = triangle ? triangle->GetQuadrangle() : nullptr;
  if (!part) return false;
  // The part runs from the cut node on one side to the two corners with
  // values and on to the cut node on the other: its side from corner 1 to
  // corner 2 is the triangle's side between those corners, its sides beside
  // it hold one value each (no level crosses them), and its fourth is the
  // cut. An end on the cut ends its line: it takes the name of the
  // triangle's side from the corner without a value to the next one
  // counter-clockwise, which no level crosses and no other triangle's cut
  // takes (for the neighbour across it that corner comes before), so that
  // it stands alone by name, whichever way each triangle lists its corners.
  CTqTriNode** corners = part->GetRawData();
  CTqTriNode** raw = e->GetRawData();
  const bool clockwise =
      (raw[1]->x - raw[0]->x) * (raw[2]->y - raw[0]->y) - (raw[1]->y - raw[0]->y) * (raw[2]->x - raw[0]->x) <
      0;
  int names[5] = {int(kNoEdge), int(kNoEdge), int(kNoEdge), int(kNoEdge), int(kNoEdge)};
  for (int p = 0; p < 3; ++p) {
    const CTqTriNode* a = raw[p];
    const CTqTriNode* b = raw[p == 2 ? 0 : p + 1];
    if ((a == corners[1] && b == corners[2]) || (a == corners[2] && b == corners[1])) names[2] = sides[p];
    const CTqTriNode* dry = clockwise ? b : a;
    if (dry != corners[1] && dry != corners[2]) names[4] = sides[p];
  }
  double x[4], y[4], z[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = corners[k]->x;
    y[k] = corners[k]->y;
    z[k] = corners[k]->z;
  }
  _ContourNamedElement(4, x, y, z, adjusted, first, end, names, rect);
  return true;
}

void CTqIsoFemGridOverlay::_ContourQuadrangleParts(CTqQuadrangle* q, int a, int b, const int* sides,
                                                   int inner, const double* adjusted, int first, int end,
                                                   const CTqRectangle& rect) {
  const double d = CTqVertexElement::GetDeleteValue();
  int names[5] = {int(kNoEdge), int(kNoEdge), int(kNoEdge), int(kNoEdge), int(kNoEdge)};
  if (a == 1 && b == 1) {
    // Whole, on its corners whatever they hold.
    CQuadElement whole;
    tqmesh_contour::FillQuad(whole, q->GetRawData());
    for (int k = 0; k < 4; ++k) names[k + 1] = sides[k];
    _ContourNamedElement(4, whole.x, whole.y, whole.z, adjusted, first, end, names, rect);
    return;
  }
  std::unique_ptr<CTqArray2D<CTqTriNode>> sub(q->GetSubQuadrangles(a, b));
  if (!sub) return;
  // Part (k, j) lies k parts along side 0 (corner 0 to 1) and j along side 3
  // (corner 0 to 3): its side p lies on the quadrangle's where it is the
  // first or last part that way. Between two parts, the side on line j
  // across (between rows j - 1 and j) is inner + (j - 1) a + k, the side on
  // line k along is inner + a (b - 1) + j (a - 1) + k - 1, where there are
  // names enough.
  const bool named = inner >= 0 && a * (b - 1) + (a - 1) * b <= kPartSides;
  auto across = [&](int j, int k) { return named ? inner + (j - 1) * a + k : int(kNoEdge); };
  auto along = [&](int j, int k) { return named ? inner + a * (b - 1) + j * (a - 1) + k - 1 : int(kNoEdge); };
  for (int j = 0; j < b; ++j) {
    for (int k = 0; k < a; ++k) {
      CQuadElement part;
      part.SetFromNodes(sub.get(), k, j);
      if (part.z[0] == d || part.z[1] == d || part.z[2] == d || part.z[3] == d) continue;
      names[1] = j == 0 ? sides[0] : across(j, k);
      names[2] = k == a - 1 ? sides[1] : along(j, k + 1);
      names[3] = j == b - 1 ? sides[2] : across(j + 1, k);
      names[4] = k == 0 ? sides[3] : along(j, k);
      _ContourNamedElement(4, part.x, part.y, part.z, adjusted, first, end, names, rect);
    }
  }
}

template <class Skip, class Subdivide>
void CTqIsoFemGridOverlay::_ContourNodeElements(const CTqRectangle& rect, const float* levels, int count,
                                                Skip skip, Subdivide subdivide) {
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData ? m_pGridData->GetElements() : nullptr;
  if (!elements || elements->size == 0 || !levels || count <= 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  const CTqArray1D<CTqTriNode>* nodes = m_pGridData->GetNodes(nullptr, nullptr);
  // With quadrangles, room for the names of the sides between the parts of
  // each element (CSideNames::Inner, 4 a cell), where the mesh is small
  // enough to leave room for its node pairs.
  const int64_t parted =
      m_pGridData->HasQuadrangles() && elements->size <= (int64_t(1) << 24) ? elements->size : 0;
  const tqmesh_contour::CSideNames names(nodes ? nodes->data : nullptr, nodes ? nodes->count : 0,
                                         parted * (kPartSides / 4),
                                         m_namedSides ? &m_pGridData->GetNodeGroups() : nullptr);
  const std::vector<double> adjusted = _LevelsToWalk(levels, count);
  const CNodePrefetch prefetch(*elements, levels, count);
  const bool ahead = prefetch.On();
  // Elements with a corner at no finite place are left out; looked for only
  // where the mesh has such a node.
  const bool placesToTest = m_pGridData->HasPlaceNotFinite();
  // An element written again is contoured once (the first of its copies
  // not skipped): a copy's segments would lie on the sides it shares with
  // its neighbours as a third end each, and a line through it would turn
  // back into the copy or go round twice. Copies are crossed, seen and
  // skipped alike but by `skip`, so they are looked for among the elements
  // walked: the first walk hashes their corners as it goes, and only where
  // two hashes agree are the mesh's copies found, and the levels of that
  // walk walked again without them. Every walk takes the same elements.
  const std::vector<std::pair<int32_t, int32_t>>* repeated = nullptr;
  bool hashing = true;
  std::mutex hashesMutex;
  std::vector<std::vector<uint64_t>> hashes;  // per part of the first walk
  auto again = [&](int i) {
    for (auto at = std::lower_bound(repeated->begin(), repeated->end(), std::pair<int32_t, int32_t>(i, -1));
         at != repeated->end() && at->first == i;
         at = std::lower_bound(repeated->begin(), at, std::pair<int32_t, int32_t>(at->second, -1))) {
      if (!skip(elements->data[at->second])) return true;
    }
    return false;
  };
  // Unnamed ends are chained by position, where ends within 1e-12 of their
  // coordinates are one place: a level crossing the sides round a node
  // closer than that (micrometres at map coordinates) brings more than two
  // ends to one place, and they join in the segments' order.
  // Elements are skipped by all levels, whatever levels a walk takes.
  _WalkByLevelGroups(levels, count, false, [&](int firstLevel, int endLevel) {
    auto walk = [&](int first, int last) {
      CIntersections rec;
      // Room for every element of the part at once: the system gives pages
      // only as they are written, and the list is never moved as it grows.
      std::vector<uint64_t> walked;
      if (hashing) walked.reserve(size_t(last - first));
      for (int i = first; i < last; ++i) {
        CTqVertexElement* e = elements->data[i];
        if (ahead) prefetch.Ahead(i, last);
        if (skip(e) || !e->IsVisible(rect) || !_Crossed(e, levels, adjusted.data(), count) ||
            (placesToTest && !CTqElementSearch::FinitePlaces(*e)) || (repeated && again(i)))
          continue;
        if (hashing) walked.push_back(tqmesh_contour::CornersHash(*e));
        // Named sides: a triangle written with four corners is contoured as
        // that triangle on its own nodes also where every corner holds a
        // value, so that its sides take its neighbours' names where the
        // repeated corner is a copy a rounding off.
        const tqmesh_contour::CAsTriangle as(e, m_namedSides);
        e = as.Element();
        CTqTriNode** raw = e->GetRawData();
        const int m = e->GetNoVertices();
        // A quadrangle's parts, found once for both ways of contouring it.
        auto* quadrangle = m_namedSides && m == 4 ? dynamic_cast<CTqQuadrangle*>(e) : nullptr;
        int a = 1, b = 1;
        if (quadrangle) subdivide(quadrangle, a, b);
        const bool whole =
            m_namedSides && e->GetNoDeleteValues() == 0 && (m == 3 || (quadrangle && a <= 1 && b <= 1));
        if (whole) {
          double x[4], y[4], z[4];
          int sides[5] = {int(kNoEdge)};
          for (int k = 0; k < m; ++k) {
            x[k] = raw[k]->x;
            y[k] = raw[k]->y;
            z[k] = raw[k]->z;
            sides[k + 1] = names.Pair(raw[k], raw[k + 1 == m ? 0 : k + 1]);
          }
          _ContourNamedElement(m, x, y, z, adjusted.data(), firstLevel, endLevel, sides, rect);
          continue;
        }
        if (quadrangle) {
          // A side to a corner without a value is named by none: the cut of a
          // triangle beside it may take its name.
          const double d = CTqVertexElement::GetDeleteValue();
          int sides[4];
          for (int k = 0; k < 4; ++k)
            sides[k] = TqIsDeleteValue(raw[k]->z, d) || TqIsDeleteValue(raw[(k + 1) & 3]->z, d)
                           ? int(kNoEdge)
                           : names.Pair(raw[k], raw[(k + 1) & 3]);
          const int64_t cell = i < parted ? int64_t(i) * (kPartSides / 4) : -1;
          const int inner = names.Inner(cell + kPartSides / 4 - 1, 3) >= 0 ? names.Inner(cell, 0) : -1;
          _ContourQuadrangleParts(quadrangle, std::max(a, 1), std::max(b, 1), sides, inner, adjusted.data(),
                                  firstLevel, endLevel, rect);
          continue;
        }
        if (m_namedSides && m == 3 && e->GetNoDeleteValues() == 1) {
          int sides[3];
          for (int k = 0; k < 3; ++k) sides[k] = names.Pair(raw[k], raw[k == 2 ? 0 : k + 1]);
          if (_ContourTrianglePart(e, sides, adjusted.data(), firstLevel, endLevel, rect)) continue;
        }
        tqmesh_contour::ContourElement(e, subdivide, [&](const auto& buffer) {
          _AddUnnamedCrossings(buffer, levels, firstLevel, endLevel, rec, rect);
        });
      }
      if (hashing) {
        const std::lock_guard<std::mutex> lock(hashesMutex);
        hashes.push_back(std::move(walked));
      }
    };
    _WalkInParts(elements->size, walk);
    if (!hashing) return;
    hashing = false;
    const bool twice = tqmesh_contour::AnyTwice(hashes);
    std::vector<std::vector<uint64_t>>().swap(hashes);
    if (!twice) return;
    repeated = &m_pGridData->GetRepeatedElements();
    if (repeated->empty()) return;
    for (int l = firstLevel; l < endLevel; ++l)
      if (size_t(l) >= m_traced.size() || !m_traced[size_t(l)]) _DropSegments(l);
    _WalkInParts(elements->size, walk);
  });
}

void CTqIsoFemGridOverlay::ComputeIsolines(const CTqRectangle& rect, const float* levels, int count) {
  m_traced.clear();
  if (m_namedSides && m_traceLines && _TraceMesh(rect, levels, count)) return;
  _ContourNodeElements(
      rect, levels, count, [](CTqVertexElement*) { return false; },
      [this](CTqQuadrangle* q, int& a, int& b) {
        _FindElementSubDimensionStatic(q, a, b);
        tqmesh_contour::WholeIfTriangle(q, a, b);
      });
}

CTqIsoFvolGridOverlay::CTqIsoFvolGridOverlay(CTqFvolGridOverlay* source)
    : CTqIsoFemGridOverlay(source),
      m_drawAsFiniteElement(source ? source->IsDrawAsFiniteElementEnabled() : 1) {}

CTqIsoFvolGridOverlay::~CTqIsoFvolGridOverlay() = default;

CString CTqIsoFvolGridOverlay::GetOverlayType() { return "Finite Volume Grid Isoline Overlay"; }

int CTqIsoFvolGridOverlay::IsDry(CTqVertexElement* element) {
  return element && element->GetMassCenter()->z == CTqVertexElement::GetDeleteValue() ? 1 : 0;
}

CTqTriangle* CTqIsoFvolGridOverlay::CreateTriangle(CTqTriNode* const nodes) {
  return new (std::nothrow) CTqTriangle(&nodes[0], &nodes[1], &nodes[2]);
}

void CTqIsoFvolGridOverlay::ComputeIsolines(const CTqRectangle& rect, const float* levels, int count) {
  m_traced.clear();
  if (m_drawAsFiniteElement) {
    if (IsSmoothEdge())
      CTqIsoFemGridOverlay::ComputeIsolines(rect, levels, count);
    else
      ComputeIsolinesAsFiniteElement(rect, levels, count);
    return;
  }
  // Cell mode: the side triangles of every wet cell that some level crosses
  // (between its least and greatest value, its centre's among them).
  // Their sides are named by node pair (nodes at one place taken as one),
  // and from a corner to the centre by cell and corner.
  if (m_namedSides && m_traceLines && _TraceSideTriangles(rect, levels, count)) return;
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData ? m_pGridData->GetElements() : nullptr;
  if (!elements || elements->size == 0 || !levels || count <= 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  const double d = CTqVertexElement::GetDeleteValue();
  const CTqArray1D<CTqTriNode>* nodes = m_pGridData->GetNodes(nullptr, nullptr);
  const tqmesh_contour::CSideNames names(nodes ? nodes->data : nullptr, nodes ? nodes->count : 0,
                                         elements->size,
                                         m_namedSides ? &m_pGridData->GetNodeGroups() : nullptr);
  const std::vector<double> adjusted = _LevelsToWalk(levels, count);
  auto whole = [](CTqQuadrangle*, int& a, int& b) { a = b = 1; };
  const CNodePrefetch prefetch(*elements, levels, count);
  const bool ahead = prefetch.On();
  const bool placesToTest = m_pGridData->HasPlaceNotFinite();
  _WalkByLevelGroups(levels, count, true, [&](int firstLevel, int endLevel) {
    _WalkInParts(elements->size, [&](int first, int last) {
      CIntersections rec;
      for (int i = first; i < last; ++i) {
        CTqVertexElement* e = elements->data[i];
        if (ahead) prefetch.Ahead(i, last);
        const double centre = e->GetMassCenter()->z;
        if (centre == d || !_CellCrossed(e, centre, levels, adjusted.data(), count) ||
            (placesToTest && !CTqElementSearch::FinitePlaces(*e)))
          continue;
        CTqTriNode** raw = e->GetRawData();
        const int m = e->GetNoVertices();
        tqmesh_contour::ForEachSideTriangle(e, [&](CTqTriangle& t, int k) {
          if (!t.IsVisible(rect)) return;
          const int next = k + 1 == m ? 0 : k + 1;
          if (m_namedSides && t.GetNoDeleteValues() == 1) {
            const int sides[3] = {names.Pair(raw[k], raw[next]), names.Inner(i, next), names.Inner(i, k)};
            if (_ContourTrianglePart(&t, sides, adjusted.data(), firstLevel, endLevel, rect)) return;
          }
          if (m_namedSides && t.GetNoDeleteValues() == 0) {
            double x[3], y[3], z[3];
            CTqTriNode** corners = t.GetRawData();
            for (int c = 0; c < 3; ++c) {
              x[c] = corners[c]->x;
              y[c] = corners[c]->y;
              z[c] = corners[c]->z;
            }
            const int sides[4] = {int(kNoEdge), names.Pair(raw[k], raw[next]), names.Inner(i, next),
                                  names.Inner(i, k)};
            _ContourNamedElement(3, x, y, z, adjusted.data(), firstLevel, endLevel, sides, rect);
            return;
          }
          tqmesh_contour::ContourElement(&t, whole, [&](const auto& buffer) {
            _AddUnnamedCrossings(buffer, levels, firstLevel, endLevel, rec, rect);
          });
        });
      }
    });
  });
}

void CTqIsoFvolGridOverlay::ComputeIsolinesAsFiniteElement(const CTqRectangle& rect, const float* levels,
                                                           int count) {
  if (m_namedSides && m_traceLines && _TraceAsFiniteElement(rect, levels, count)) return;
  _ContourNodeElements(
      rect, levels, count, [this](CTqVertexElement* e) { return IsDry(e) != 0; },
      [this](CTqQuadrangle* q, int& a, int& b) { _FiniteElementParts(q, a, b); });
}

bool CTqIsoFvolGridOverlay::_TraceAsFiniteElement(const CTqRectangle& rect, const float* levels, int count) {
  return _TraceMesh(
      rect, levels, count, [this](CTqVertexElement* e) { return IsDry(e) != 0; },
      [this](CTqQuadrangle* q, int& a, int& b) { _FiniteElementParts(q, a, b); });
}

void CTqIsoFvolGridOverlay::_FiniteElementParts(CTqQuadrangle* q, int& a, int& b) const {
  _FindElementSubDimension(q, a, b);
  tqmesh_contour::WholeIfTriangle(q, a, b);
  tqmesh_contour::PartsIfDry(q, a, b);
}
