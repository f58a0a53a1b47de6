/*
 * Draws the speeds of a finite volume mesh as arrows, one per element or one per cell of a
 * resampling grid. SetVectorData attaches the data and sets the valid flag, UpdateAutoscaleFactor
 * derives a scale from them on request, and Draw picks the drawing method by style. Both methods
 * read the same u and v arrays by element index, skip missing vectors and hand start point, scaled
 * tip and unscaled speed to an arrow pass, which is finished after the last arrow.
 */
#include "TqChart/meshes/TqFvolVectorOverlay.h"

#include <cmath>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqVectorArrows.h"

CTqFvolVectorOverlay::CTqFvolVectorOverlay() : m_vectorStyle(RawVectors), m_pVectorData(nullptr) {
  SetDataValid(0);
}

CTqFvolVectorOverlay::~CTqFvolVectorOverlay() = default;

CString CTqFvolVectorOverlay::GetOverlayType() { return "Finite Volume Vector Overlay"; }

CTqFvolVectorOverlay::EVectorStyle CTqFvolVectorOverlay::SetVectorStyle(EVectorStyle style) {
  const EVectorStyle previous = m_vectorStyle;
  m_vectorStyle = style;
  return previous;
}

CTqFvolVectorOverlay::EVectorStyle CTqFvolVectorOverlay::GetVectorStyle() { return m_vectorStyle; }

CTqFvolVectorData* CTqFvolVectorOverlay::SetVectorData(CTqFvolVectorData* data) {
  CTqFvolVectorData* previous = m_pVectorData;
  m_pVectorData = data;
  // Detaching with null puts the overlay back in the invalid state the constructor sets.
  SetDataValid(data ? 1 : 0);
  return previous;
}

CTqFvolVectorData* CTqFvolVectorOverlay::GetVectorData() { return m_pVectorData; }

void CTqFvolVectorOverlay::UpdateAutoscaleFactor() {
  if (!m_pVectorData) return;
  const double distance = m_pVectorData->GetAverageNodeDistance();
  const double length = m_pVectorData->LengthMax();
  // With an average distance of 50 and a longest vector of 2 the scale is 25, so that vector is
  // drawn 50 long. When no vector has a length the distance itself serves, which avoids a division
  // by 0.
  SetScale(AutomaticScale, length > 0.0 ? distance / length : distance);
}

void CTqFvolVectorOverlay::Draw(CDC* dc) {
  // Named so that it lives until Draw returns and spans the drawing call below.
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  if (!IsDrawEnabled()) return;
  if (m_vectorStyle == RawVectors)
    DrawVectorsRaw(dc);
  else if (m_vectorStyle == StructuredVectors)
    DrawVectorsStructured(dc);
}

void CTqFvolVectorOverlay::DrawVectorsRaw(CDC* dc) {
  CTqArray1D<CTqVertexElement*>* elements = m_pVectorData ? m_pVectorData->GetElements() : nullptr;
  if (!elements) return;
  const CTqArray1D<float>* u = m_pVectorData->GetUSpeed();
  const CTqArray1D<float>* v = m_pVectorData->GetVSpeed();
  // Narrowed to float like the components: a double such as 1e-35 would not compare equal to its
  // float copy.
  const float d = static_cast<float>(m_pVectorData->GetElementDeleteValue());
  const double scale = GetScale();
  CTqVectorArrowPass pass(this, dc);
  for (int i = 0; i < elements->count; ++i) {
    // Arrays shorter than the mesh read as missing vectors past their end.
    const float ui = u ? (i < u->count ? u->data[i] : d) : 0.0f;
    // A component without an array counts as 0, so u alone gives arrows along x.
    const float vi = v ? (i < v->count ? v->data[i] : d) : 0.0f;
    if (ui == d || vi == d) continue;
    const CTqTriNode* c = elements->data[i]->GetMassCenter();
    pass.Add(c->x, c->y, c->x + ui * scale, c->y + vi * scale, std::hypot(ui, vi));
  }
  pass.Finish();
}

void CTqFvolVectorOverlay::DrawVectorsStructured(CDC* dc) {
  CTqArray1D<CTqVertexElement*>* elements = m_pVectorData ? m_pVectorData->GetElements() : nullptr;
  if (!elements) return;
  CTqStructuredElements* grid = m_pVectorData->GetStructuredElements();
  CTqArray2D<std::vector<int>*>* cells = grid->GetElements();
  CTqArray1D<double>* xs = grid->GetX();
  CTqArray1D<double>* ys = grid->GetY();
  if (!cells || !xs || !ys) return;
  const CTqArray1D<float>* u = m_pVectorData->GetUSpeed();
  const CTqArray1D<float>* v = m_pVectorData->GetVSpeed();
  const float d = static_cast<float>(m_pVectorData->GetElementDeleteValue());
  const double scale = GetScale();
  CTqVectorArrowPass pass(this, dc);
  for (int i = 0; i < grid->GetNx(); ++i) {
    for (int j = 0; j < grid->GetNy(); ++j) {
      const std::vector<int>* list = (*cells)(i, j);
      if (!list || list->empty()) continue;
      // The mean over the elements that have a vector: a missing one would drag it towards 0.
      float su = 0.0f, sv = 0.0f;
      int n = 0;
      for (int p : *list) {
        const float up = u ? (p < u->count ? u->data[p] : d) : 0.0f;
        const float vp = v ? (p < v->count ? v->data[p] : d) : 0.0f;
        // Leaving the element out of both sums keeps the one count n right for u and v.
        if (up == d || vp == d) continue;
        su += up;
        sv += vp;
        ++n;
      }
      if (n == 0) continue;
      // Components are averaged, not speeds: (2, 0) and (-2, 0) cancel to an arrow of length 0.
      const float mu = su / static_cast<float>(n), mv = sv / static_cast<float>(n);
      const double x = (*xs)[i], y = (*ys)[j];
      pass.Add(x, y, x + mu * scale, y + mv * scale, std::hypot(mu, mv));
    }
  }
  pass.Finish();
}
