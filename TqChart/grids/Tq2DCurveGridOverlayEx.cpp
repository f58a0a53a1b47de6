/*
 * Draws a curvilinear grid either as its base does or from a set of cell quadrangles, chosen by
 * one mode flag that each drawing override tests first. Draw rebuilds the set from the held grid
 * data, and the contour, isoline and label code then reads it without building it. Isolines and
 * labels share one filtering walk over the cells, while the shaded contour indexes the set by row
 * so that it can paint in parallel.
 */
#include "TqChart/grids/Tq2DCurveGridOverlayEx.h"

#include <cmath>
#include <new>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/foundation/TqPresentation.h"
#include "TqChart/grids/TqIso2DCurveGridOverlay.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "TqChart/mapbase/TqQuadrangle.h"

CTq2DCurveGridOverlayEx::CTq2DCurveGridOverlayEx() : m_finiteVolume(true) {}

CTq2DCurveGridOverlayEx::~CTq2DCurveGridOverlayEx() { m_elements.Empty(); }

CString CTq2DCurveGridOverlayEx::GetOverlayType() { return "2-D Extended Curvilinear Grid Overlay"; }

CTqIsolineOverlay* CTq2DCurveGridOverlayEx::CreateIsolineOverlay() {
  return new (std::nothrow) CTqIso2DCurveGridOverlayEx(this);
}

// Switching the mode on builds nothing, so the set stays empty until the next Draw.
void CTq2DCurveGridOverlayEx::SetFiniteVolumeRendering(bool on) {
  m_finiteVolume = on;
  if (!on) m_elements.Empty();
}

void CTq2DCurveGridOverlayEx::Draw(CDC* dc) {
  if (m_finiteVolume && m_pGridData) m_elements.CreateFromCurvilinearGrid(m_pGridData, IsSmoothEdge() != 0);
  CTq2DCurveGridOverlay::Draw(dc);
}

// Visibility is tested against m_imageRect, which must be current before the walk; DrawIsolines
// updates it ahead of both its walks. The corner test comes first, so a NaN or infinite node never
// reaches IsVisible.
template <class Visit>
void CTq2DCurveGridOverlayEx::_ForEachCell(Visit visit) {
  const bool smooth = IsSmoothEdge() != 0;
  const double d = CTqVertexElement::GetDeleteValue();
  for (CTqQuadrangle& q : *m_elements.GetElements()) {
    CTqTriNode** raw = q.GetRawData();
    bool finite = true;
    for (int i = 0; i < 4; ++i) finite = finite && std::isfinite(raw[i]->x) && std::isfinite(raw[i]->y);
    if (!finite || !q.IsVisible(m_imageRect)) continue;
    if (!smooth && q.GetMassCenter()->z == d) continue;
    visit(q);
  }
}

void CTq2DCurveGridOverlayEx::DrawShadedContour(CDC* dc) {
  if (!m_finiteVolume) {
    CTq2DCurveGridOverlay::DrawShadedContour(dc);
    return;
  }
  float deleteValue = 0.0f;
  if (!m_pGridData) return;
  m_pGridData->GetDeleteValue(deleteValue);
  SRaster r;
  if (!_BeginRaster(dc, r)) return;
  // The delete value is shared by all vertex elements, so it is set after the last early return
  // and put back once every band is painted.
  const double previous = CTqVertexElement::SetDeleteValue(deleteValue);
  const double d = CTqVertexElement::GetDeleteValue();
  const bool smooth = IsSmoothEdge() != 0;
  std::vector<CTqQuadrangle>& quads = *m_elements.GetElements();
  // The size check guards the indexing below against a set that is empty or was built for another
  // grid size: no rows are then painted. With nj = 4 and nk = 3, 12 quadrangles give 3 rows, and
  // cell (1, 2) is quadrangle 9.
  LONG nj = 0, nk = 0;
  m_pGridData->GetXYAxisInfo(&nj, &nk, nullptr, nullptr);
  // Cell (j, k) is quadrangle k nj + j: rows of cells, neighbouring rows never at once.
  const int rows = (nj > 0 && LONG(quads.size()) == nj * nk) ? int(nk) : 0;
  _DrawRaster(dc, r, GetShadingColorType(), false, GetTransparencyIntensity(), [&](unsigned char* bits) {
    _AlternateParallel(rows, [&](int k) {
      for (int j = 0; j < int(nj); ++j) {
        CTqQuadrangle& q = quads[size_t(k) * size_t(nj) + size_t(j)];
        CTqTriNode** raw = q.GetRawData();
        bool finite = true;
        for (int i = 0; i < 4; ++i) finite = finite && std::isfinite(raw[i]->x) && std::isfinite(raw[i]->y);
        if (!finite) continue;
        // Unlike the isoline walk, a cell without a value is not skipped here but painted in the
        // delete colour; with smooth edge on it goes to the shaded painter like the others.
        if (smooth || q.GetMassCenter()->z != d)
          AddShadedContourElementToImage(bits, &q);
        else
          AddDeleteValueElementToImage(bits, &q);
      }
    });
  });
  CTqVertexElement::SetDeleteValue(previous);
}

void CTq2DCurveGridOverlayEx::DrawIsolines(CDC* dc) {
  if (!m_finiteVolume) {
    CTq2DCurveGridOverlay::DrawIsolines(dc);
    return;
  }
  if (!m_pGridData) return;
  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      GetLineColor(Isoline), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CalculatePrinterScaling(dc);
  _UpdateImageRect();
  std::list<CTqIsolineLabel*> labels;
  const bool withLabels = IsIsolineLabelDrawEnabled() != 0;
  // Labels are made before the lines because AddElementIsolines takes them as input, and drawn
  // after set.Draw() so that they lie on top.
  if (withLabels) CreateIsolineLabels(dc, labels);
  float deleteValue = 0.0f;
  m_pGridData->GetDeleteValue(deleteValue);
  const double previous = CTqVertexElement::SetDeleteValue(deleteValue);
  m_featherWidth = _GetFeatherWidth(dc);
  CTqPolyLineSet set(dc);
  _ForEachCell([&](CTqQuadrangle& q) {
    if (withLabels)
      AddElementIsolines(set, &q, labels);
    else
      AddElementIsolines(set, &q);
  });
  CTqVertexElement::SetDeleteValue(previous);
  set.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
  if (withLabels) {
    DrawIsolineLabels(dc, labels);
    // The list holds owning pointers, so the labels are deleted once drawn.
    for (CTqIsolineLabel* label : labels) delete label;
    labels.clear();
  }
}

// Appends to the list labels that the caller must delete; with the mode off or no grid data the
// list is left as it was.
void CTq2DCurveGridOverlayEx::CreateIsolineLabels(CDC* dc, std::list<CTqIsolineLabel*>& labels) {
  if (!m_finiteVolume || !m_pGridData) return;
  int sx = 1, sy = 1;
  GetIsolineLabelSlots(sx, sy);
  CTqArray2D<CTqIsolineLabel*> slots;
  // One slot more than reported each way, so 1 by 1 gives 2 by 2; null marks a slot as free.
  if (!slots.Create(sx + 1, sy + 1, 0, 0)) return;
  std::fill_n(slots.data, slots.count, nullptr);
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  const int oldMode = dc->SetBkMode(OPAQUE);
  SFontSize* font = ScaleFont(0.9);
  CalculateFontHeight(dc);
  SelectCurrentFontIntoDC(dc);
  const CString format = GetAnnotationKey();
  EnableVerticalTextCentering(1);
  _ForEachCell([&](CTqQuadrangle& q) { AddElementIsolineLabels(dc, &q, format, slots); });
  _ThinLabels(slots, labels);
  SelectCurrentFontOutOfDC(dc);
  EnableVerticalTextCentering(0);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  RescaleFont(font);
}

// The cell quadrangles span the corner nodes, so the standard lines follow their edges, which the
// averaged midpoint form would not.
void CTq2DCurveGridOverlayEx::DrawMesh(CDC* dc) {
  if (m_finiteVolume)
    DrawMeshStd(dc);
  else
    CTq2DCurveGridOverlay::DrawMesh(dc);
}

void CTq2DCurveGridOverlayEx::DrawBorder(CDC* dc) {
  if (m_finiteVolume)
    DrawBorderStd(dc);
  else
    CTq2DCurveGridOverlay::DrawBorder(dc);
}
