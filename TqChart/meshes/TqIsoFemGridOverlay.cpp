#include "TqChart/meshes/TqIsoFemGridOverlay.h"

#include <new>

#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"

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

void CTqIsoFemGridOverlay::ComputeIsolines(const CTqRectangle& rect, const float* levels, int count) {
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData ? m_pGridData->GetElements() : nullptr;
  if (!elements || elements->size == 0 || !levels || count <= 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  auto subdivide = [this](CTqQuadrangle* q, int& a, int& b) { _FindElementSubDimensionStatic(q, a, b); };
  _WalkInParts(elements->size, [&](int first, int last) {
    CIntersections rec;
    for (int i = first; i < last; ++i) {
      CTqVertexElement* e = elements->data[i];
      if (!e->IsVisible(rect) || !e->HasZIntersections(levels, count)) continue;
      tqmesh_contour::ContourElement(e, subdivide, [&](const auto& buffer) {
        for (int l = 0; l < count; ++l) {
          const int code = _FindIntersections(&buffer, static_cast<double>(levels[l]), &rec);
          if (!code) continue;
          AddLine(l, rec.x[0], rec.y[0], rec.x[1], rec.y[1], rect);
          if (code == kSaddleCrossing) AddLine(l, rec.x[2], rec.y[2], rec.x[3], rec.y[3], rect);
        }
      });
    }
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
  if (m_drawAsFiniteElement) {
    if (IsSmoothEdge())
      CTqIsoFemGridOverlay::ComputeIsolines(rect, levels, count);
    else
      ComputeIsolinesAsFiniteElement(rect, levels, count);
    return;
  }
  // Cell mode: the side triangles of every wet cell that some level crosses.
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData ? m_pGridData->GetElements() : nullptr;
  if (!elements || elements->size == 0 || !levels || count <= 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  const double d = CTqVertexElement::GetDeleteValue();
  auto whole = [](CTqQuadrangle*, int& a, int& b) { a = b = 1; };
  _WalkInParts(elements->size, [&](int first, int last) {
    CIntersections rec;
    for (int i = first; i < last; ++i) {
      CTqVertexElement* e = elements->data[i];
      if (e->GetMassCenter()->z == d || !e->HasZIntersections(levels, count)) continue;
      tqmesh_contour::ForEachSideTriangle(e, [&](CTqTriangle& t) {
        if (!t.IsVisible(rect)) return;
        tqmesh_contour::ContourElement(&t, whole, [&](const auto& buffer) {
          for (int l = 0; l < count; ++l) {
            const int code = _FindIntersections(&buffer, static_cast<double>(levels[l]), &rec);
            if (!code) continue;
            AddLine(l, rec.x[0], rec.y[0], rec.x[1], rec.y[1], rect);
            if (code == kSaddleCrossing) AddLine(l, rec.x[2], rec.y[2], rec.x[3], rec.y[3], rect);
          }
        });
      });
    }
  });
}

void CTqIsoFvolGridOverlay::ComputeIsolinesAsFiniteElement(const CTqRectangle& rect, const float* levels,
                                                           int count) {
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData ? m_pGridData->GetElements() : nullptr;
  if (!elements || elements->size == 0 || !levels || count <= 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  auto subdivide = [this](CTqQuadrangle* q, int& a, int& b) { _FindElementSubDimension(q, a, b); };
  _WalkInParts(elements->size, [&](int first, int last) {
    CIntersections rec;
    for (int i = first; i < last; ++i) {
      CTqVertexElement* e = elements->data[i];
      if (IsDry(e) || !e->IsVisible(rect) || !e->HasZIntersections(levels, count)) continue;
      tqmesh_contour::ContourElement(e, subdivide, [&](const auto& buffer) {
        for (int l = 0; l < count; ++l) {
          const int code = _FindIntersections(&buffer, static_cast<double>(levels[l]), &rec);
          if (!code) continue;
          AddLine(l, rec.x[0], rec.y[0], rec.x[1], rec.y[1], rect);
          if (code == kSaddleCrossing) AddLine(l, rec.x[2], rec.y[2], rec.x[3], rec.y[3], rect);
        }
      });
    }
  });
}
