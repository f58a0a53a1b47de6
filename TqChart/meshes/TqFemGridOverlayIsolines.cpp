// Isolines of CTqFemGridOverlay and their labels, element by element on the
// node values. Triangles are contoured as planes, quadrangles bilinearly
// (subdivided when they are large on the device, and at least 6 x 6 where a
// corner holds the delete value); corners that hold the delete value take no
// part: a triangle with one such corner is contoured through the quadrangle
// that remains of it, and quadrangle cells with such a corner are left out. Labels are placed first, at most
// one per view slot, one on every piece of line before any gets a second, so that transparent labels keep the
// lines off their text.
#include <algorithm>
#include <memory>
#include <vector>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"

template <class Visit>
void CTqFemGridOverlay::_ContourElement(CTqVertexElement* e, Visit visit) {
  tqmesh_contour::ContourElement(
      e,
      [this](const CTqQuadrangle* q, int& a, int& b) {
        _FindElementSubDimension(q, a, b);
        tqmesh_contour::WholeIfTriangle(q, a, b);
        tqmesh_contour::PartsIfDry(q, a, b);
      },
      visit);
}

void CTqFemGridOverlay::DrawIsolines(CDC* dc) { _DrawNodeIsolines(dc, false); }

void CTqFemGridOverlay::_DrawNodeIsolines(CDC* dc, bool dryRule) {
  if (!m_pGridData) return;
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  if (!elements || elements->size == 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CalculatePrinterScaling(dc);
  CTqRectangle view;
  GetView(&view);
  std::list<CTqIsolineLabel*> labels;
  const bool withLabels = IsIsolineLabelDrawEnabled() != 0;
  if (withLabels) CreateIsolineLabels(dc, elements, labels);

  const int n = m_pValues ? m_nColors : 0;
  const int feather = _GetFeatherWidth(dc);
  const bool gaps = withLabels && GetIsolineLabelType() == TransparentLabel;
  CTqPolyLineSet set(dc);
  CIntersections rec;
  auto add = [&](int points) {
    for (int first = 0; first < points; first += 2) {
      if (gaps)
        AddLineLabelsExcluded(set, labels, &rec, first);
      else
        AddLineExtended(set, rec.x[first], rec.y[first], rec.x[first + 1], rec.y[first + 1], 1);
    }
  };
  for (int i = 0; i < elements->size && n > 0; ++i) {
    CTqVertexElement* e = elements->data[i];
    if ((dryRule && IsDry(e)) || !e->IsVisible(view) || !e->HasZIntersections(m_pValues, n) ||
        !CTqElementSearch::FinitePlaces(*e))
      continue;
    _ContourElement(e, [&](const auto& buffer) {
      const int gap = std::max(1, _FeatherWidth2IsolineGap(feather, &buffer));
      for (int l = 0; l < n; l += gap) {
        const int code = _FindIntersections(&buffer, static_cast<double>(m_pValues[l]), &rec);
        if (code) add(code == kSaddleCrossing ? 4 : 2);
      }
    });
  }
  set.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);

  if (withLabels) {
    DrawIsolineLabels(dc, labels);
    for (CTqIsolineLabel* label : labels) delete label;
    labels.clear();
  }
}

void CTqFemGridOverlay::CreateIsolineLabels(CDC* dc, const CTqArray1D<CTqVertexElement*>* elements,
                                            std::list<CTqIsolineLabel*>& labels) {
  if (!elements || !m_pGridData) return;
  const int n = m_pValues ? m_nColors : 0;
  if (n <= 0) return;
  int sx = 1, sy = 1;
  GetIsolineLabelSlots(sx, sy);
  const int columns = sx + 1, rows = sy + 1;
  std::vector<CTqIsolineLabel*> slots(static_cast<size_t>(columns) * rows, nullptr);
  CTqRectangle view;
  GetView(&view);
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  const int oldMode = dc->SetBkMode(OPAQUE);
  SFontSize* font = ScaleFont(0.9);
  CalculateFontHeight(dc);
  SelectCurrentFontIntoDC(dc);
  const CString key = GetAnnotationKey();
  EnableVerticalTextCentering(1);
  // A label stands on wet elements with values at every corner of its box:
  // never over land beside the mesh, a dry element or a part without values.
  const double deleteValue = CTqVertexElement::GetDeleteValue();
  auto onValues = [&](const CTqIsolineLabel* label) {
    for (const CTqTriNode& corner : label->m_nodes) {
      CTqVertexElement* e = _FindElement(corner.x, corner.y, m_pGridData);
      if (!e || IsDry(e)) return false;
      CTqTriNode** nodes = e->GetRawData();
      for (int k = 0; k < e->GetNoVertices(); ++k)
        if (nodes[k]->z == deleteValue) return false;
    }
    return true;
  };

  // Every segment in the view that a label may follow, with its level.
  std::vector<SLabelSegment> segments;
  CIntersections rec;
  for (int i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = elements->data[elements->lowerBound + i];
    if (IsDry(e) || !e->HasZIntersections(m_pValues, n) || !e->IsVisible(view) ||
        !CTqElementSearch::FinitePlaces(*e))
      continue;
    _ContourElement(e, [&](const auto& buffer) {
      for (int l = 0; l < n; ++l) {
        const int code = _FindIntersections(&buffer, static_cast<double>(m_pValues[l]), &rec);
        for (int first = 0; code && first < (code == kSaddleCrossing ? 4 : 2); first += 2)
          segments.push_back({l, rec.x[first], rec.y[first], rec.x[first + 1], rec.y[first + 1]});
      }
    });
  }
  std::vector<CString> texts(static_cast<size_t>(n));
  for (int l = 0; l < n; ++l) texts[static_cast<size_t>(l)].Format(key, static_cast<double>(m_pValues[l]));
  _PlaceLabelsOnPieces(dc, segments, texts, onValues, slots.data(), columns, rows);
  // The placement kept the thinning switches as it went: thinning the slots again would take a
  // piece's only label for the same text beside it on another line.
  for (CTqIsolineLabel* label : slots)
    if (label) labels.push_back(label);

  SelectCurrentFontOutOfDC(dc);
  EnableVerticalTextCentering(0);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  RescaleFont(font);
}
