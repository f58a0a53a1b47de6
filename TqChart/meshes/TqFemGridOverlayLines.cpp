// Mesh lines, border, node symbols and node and element numbers of
// CTqFemGridOverlay. On very large meshes the mesh lines are thinned: each
// edge counts with its element's area relative to the mean area, and about
// one edge in (visible edges / threshold) is drawn, so that dense refinement
// zones thin out most.
#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/meshes/TqFemGridOverlay.h"

// Each method here draws one layer of the grid and needs nothing from the other two. Mesh and
// border lines are gathered in a CTqPolyLineSet, and its Draw call must come before the line style
// is restored. Node symbols are drawn one at a time instead. Every early return stands before the
// first change to the device context, so whatever a method selects or sets is put back at its end.
void CTqFemGridOverlay::DrawMesh(CDC* dc) {
  if (!m_pGridData) return;
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  if (!elements || elements->size == 0) return;
  const int n = elements->size;
  CTqSegmentPresentation presentation(GetLineThickness(Mesh), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Mesh)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  SFontSize* font = ScaleFont(0.9);
  CTqRectangle view;
  GetView(&view);
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  const double o = GetTextVerticalCenterOffset(dc);

  double step = 0.0;
  if (m_visibleSegmentsThreshold != 0) {
    const uint32_t m = _CountSegments(view, elements);
    // With 50000 visible segments and a threshold of 20000, step is 2.5. At or below the
    // threshold, or with a threshold of 0, step stays 0 and thinning is off.
    if (m > m_visibleSegmentsThreshold) step = static_cast<double>(m) / m_visibleSegmentsThreshold;
  }
  const double total = m_pGridData->GetTotalArea();
  const double mean = total / n;
  double weights = 0.0, mark = 0.0;
  CTqPolyLineSet set(dc);
  for (int j = 0; j < n; ++j) {
    CTqVertexElement* e = elements->data[j];
    if (!e->IsVisible(view)) continue;
    // A mesh of zero area thins evenly.
    const double weight = mean > 0.0 ? m_pGridData->GetArea(j) / mean : 1.0;
    CTqTriNode** raw = e->GetRawData();
    const int vertices = e->GetNoVertices();
    for (int k = 1; k <= vertices; ++k) {
      weights += weight;
      // Both sums run on across elements. With step 2.5 and weights of 1, edges 1, 3, 5 and 8 are
      // drawn, as mark moves through 0, 2.5, 5 and 7.5.
      if (weights < mark) continue;
      mark += step;
      const CTqTriNode* a = raw[k - 1];
      // The modulo closes the outline: a triangle's third edge runs from raw[2] back to raw[0].
      const CTqTriNode* b = raw[k % vertices];
      AddLine(set, a->x, a->y, b->x, b->y, 1);
    }
    if (m_drawElementNumbers) {
      CString text;
      text.Format("%d", e->GetIDNo());
      const CTqTriNode* centre = e->GetMassCenter();
      const double x = centre->x, y = centre->y - o;
      const CTqRectangle box = GetTextBoundingRect(dc, x, y, text);
      const double left = std::min(box.x0, box.x1), right = std::max(box.x0, box.x1);
      const double bottom = std::min(box.y0, box.y1), top = std::max(box.y0, box.y1);
      // The number appears only where the lower left and upper right corners of its text box both
      // lie in the element; the other two corners are not tested.
      if (e->IsInside(left, bottom) && e->IsInside(right, top)) DrawTextA(dc, x, y, text, 1);
    }
  }
  set.Draw();
  RescaleFont(font);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldBk);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTqFemGridOverlay::DrawBorder(CDC* dc) {
  if (!m_pGridData) return;
  CTqSegmentPresentation presentation(GetLineThickness(Border), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Border)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqPolyLineSet set(dc);
  for (const CTqSegment& s : *m_pGridData->GetBorderList())
    AddLineExtended(set, s.node1->x, s.node1->y, s.node2->x, s.node2->y, 1);
  set.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTqFemGridOverlay::DrawNodes(CDC* dc) {
  if (!m_pGridData || !m_pBrushes) return;
  CTqArray1D<CTqTriNode>* nodes = m_pGridData->GetNodes(nullptr, nullptr);
  if (!nodes || nodes->size == 0) return;
  CPen nullPen(PS_NULL, 0, COLORREF(0));
  CPen* oldPen = dc->SelectObject(&nullPen);
  // Brush 0 is selected up front to match current, which starts at 0; otherwise the first node of
  // class 0 would keep the old brush.
  CBrush* oldBrush = dc->SelectObject(&m_pBrushes[0]);
  SFontSize* font = ScaleFont(0.9);
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_LEFT);
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  const double o = GetTextVerticalCenterOffset(dc);
  int current = 0;
  for (int i = 0; i < nodes->size; ++i) {
    const CTqTriNode& node = nodes->data[i];
    const int index = std::clamp(GetColorIndex(static_cast<float>(node.z)), 0, m_nColors + 1);
    // A node whose value is exactly 0 gets no symbol unless node numbers are on.
    if (node.z == 0.0 && !m_drawNodeNumbers) continue;
    if (index != current) {
      dc->SelectObject(&m_pBrushes[index]);
      current = index;
    }
    DrawPoint(dc, node.x, node.y, 1.0f, E_CIRCLE, 1);
    if (m_drawNodeNumbers) {
      CString text;
      // The leading spaces move the left-aligned number clear of the symbol.
      text.Format("  %d", node.id);
      DrawTextA(dc, node.x, node.y - o, text, 1);
    }
  }
  RescaleFont(font);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldBk);
  dc->SelectObject(oldBrush);
  // The old pen must go back before nullPen is destroyed at the end of the scope, since GDI cannot
  // delete a selected pen.
  dc->SelectObject(oldPen);
}
