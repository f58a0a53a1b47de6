/*
 * Lets a host-set value range take precedence over the mesh data's own, and forwards the current
 * item to the data when they are of the matching type.
 */
#include "TqChart/meshes/TqVpeMeshOverlay.h"

namespace {
// Must stay the same literal as the header's initial bounds, since the test below is for exact
// equality.
const double kUnset = -1e-155;
}

CTqVpeMeshOverlay::CTqVpeMeshOverlay()
    : m_borderThickness(GetLineThickness(Border)), m_borderColor(GetLineColor(Border)) {}

CTqVpeMeshOverlay::~CTqVpeMeshOverlay() = default;

// Each bound is decided alone: after SetMinMax(0, -1e-155) the minimum is 0, a valid bound, and
// the maximum comes from the base.
double CTqVpeMeshOverlay::GetZMin() {
  return m_valueMin != kUnset ? m_valueMin : CTqFemGridOverlay::GetZMin();
}

double CTqVpeMeshOverlay::GetZMax() {
  return m_valueMax != kUnset ? m_valueMax : CTqFemGridOverlay::GetZMax();
}

int CTqVpeMeshOverlay::UpdateData(const CString&, int, int) { return 1; }

CTqVpeMeshData* CTqVpeMeshOverlay::_vpeData() { return dynamic_cast<CTqVpeMeshData*>(GetGridData()); }

void CTqVpeMeshOverlay::SetCurrentItem(int item) {
  if (CTqVpeMeshData* data = _vpeData()) data->SetCurrentItem(item);
}

int CTqVpeMeshOverlay::GetCurrentItem() {
  CTqVpeMeshData* data = _vpeData();
  return data ? data->GetCurrentItem() : 1;
}

void CTqVpeMeshOverlay::SetPenStyle(float thickness, int style, COLORREF color) {
  m_borderThickness = thickness;
  m_borderStyle = style;
  m_borderColor = color;
}
