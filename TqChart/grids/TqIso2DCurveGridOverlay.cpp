#include "TqChart/grids/TqIso2DCurveGridOverlay.h"

#include <cmath>
#include <memory>

#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DCurveGridOverlayEx.h"
#include "TqChart/grids/TqCurveGridQuads.h"
#include "TqChart/mapbase/TqQuadrangle.h"

namespace {

class DeleteValueScope {
 public:
  explicit DeleteValueScope(float value) : m_previous(CTqVertexElement::SetDeleteValue(value)) {}
  ~DeleteValueScope() { CTqVertexElement::SetDeleteValue(m_previous); }
  DeleteValueScope(const DeleteValueScope&) = delete;
  DeleteValueScope& operator=(const DeleteValueScope&) = delete;

 private:
  double m_previous;
};

bool FiniteNodes(CTqQuadrangle& q) {
  CTqTriNode** raw = q.GetRawData();
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(raw[i]->x) || !std::isfinite(raw[i]->y)) return false;
  return true;
}

}  // namespace

CTqIso2DCurveGridOverlay::CTqIso2DCurveGridOverlay(CTq2DCurveGridOverlay* source)
    : m_pGridData(source ? source->GetGridData() : nullptr),
      m_wrapAround(source ? int(source->GetWrapAround()) : 0) {
  if (!source) return;
  Init(source);
  if (!m_pGridData) return;
  CTqRectangle area;
  m_pGridData->GetDataArea(&area);
  _ShowDataArea(area);
}

CTqIso2DCurveGridOverlay::~CTqIso2DCurveGridOverlay() = default;

CString CTqIso2DCurveGridOverlay::GetOverlayType() { return "2-D Curvilinear Grid Isoline Overlay"; }

double CTqIso2DCurveGridOverlay::GetZMin() { return _DataZMin(m_pGridData); }

double CTqIso2DCurveGridOverlay::GetZMax() { return _DataZMax(m_pGridData); }

CString CTqIso2DCurveGridOverlay::GetMapProjection() {
  CString projection;
  if (m_pGridData) m_pGridData->GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
  return projection;
}

void CTqIso2DCurveGridOverlay::AddElementIsolines(const CTqRectangle& view, const float* levels, int count,
                                                  CTqQuadrangle* quadrangle) {
  if (!quadrangle->IsVisible(view) || !quadrangle->HasZIntersections(levels, count)) return;
  int nx = 1, ny = 1;
  _FindElementSubDimensionStatic(quadrangle, nx, ny);
  CIntersections rec;
  auto contour = [&](const CQuadElement& element) {
    for (int l = 0; l < count; ++l) {
      const int code = _FindIntersections(&element, double(levels[l]), &rec);
      if (!code) continue;
      AddLine(l, rec.x[0], rec.y[0], rec.x[1], rec.y[1], view);
      if (code == 15) AddLine(l, rec.x[2], rec.y[2], rec.x[3], rec.y[3], view);
    }
  };
  tqcurve::ForEachSubElement(quadrangle, nx, ny, contour);
}

void CTqIso2DCurveGridOverlay::ComputeIsolines(const CTqRectangle& view, const float* levels, int count) {
  tqcurve::SGrid g;
  if (!levels || count < 1 || !g.Bind(m_pGridData)) return;
  const DeleteValueScope scope(g.deleteValue);
  CTqQuadrangle quadrangle(IsSmoothEdge() != 0);
  g.ForEachCentre(m_wrapAround, [&](CTqTriNode* nodes) {
    quadrangle.SetNodes(nodes);
    AddElementIsolines(view, levels, count, &quadrangle);
  });
}

CTqIso2DCurveGridOverlayEx::CTqIso2DCurveGridOverlayEx(CTq2DCurveGridOverlayEx* source)
    : CTqIso2DCurveGridOverlay(source), m_finiteVolume(source && source->IsFiniteVolumeRendering()) {}

CTqIso2DCurveGridOverlayEx::~CTqIso2DCurveGridOverlayEx() { m_elements.Empty(); }

CString CTqIso2DCurveGridOverlayEx::GetOverlayType() {
  return "2-D Extended Curvilinear Grid Isoline Overlay";
}

void CTqIso2DCurveGridOverlayEx::ComputeIsolines(const CTqRectangle& view, const float* levels, int count) {
  if (!m_finiteVolume) {
    CTqIso2DCurveGridOverlay::ComputeIsolines(view, levels, count);
    return;
  }
  tqcurve::SGrid g;
  if (!levels || count < 1 || !g.Bind(m_pGridData)) return;
  const DeleteValueScope scope(g.deleteValue);
  const bool smooth = IsSmoothEdge() != 0;
  m_elements.CreateFromCurvilinearGrid(m_pGridData, smooth);
  CTqVertexElement::SetDeleteValue(g.deleteValue);
  const double d = CTqVertexElement::GetDeleteValue();
  for (CTqQuadrangle& q : *m_elements.GetElements()) {
    if (!FiniteNodes(q) || !q.IsVisible(view)) continue;
    if (!smooth && q.GetMassCenter()->z == d) continue;
    AddElementIsolines(view, levels, count, &q);
  }
}
