// Vector box contours of CTqFemGridOverlay and their dividers: one flat
// palette colour per element, or per remaining part of an element with
// delete-value corners, as filled polygons; dividers outline the edges where
// the colour class changes.
#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqPlotContext.h"
#include "TqChart/meshes/TqElementSearch.h"
#include "TqChart/meshes/TqFemGridOverlay.h"

namespace {

// The polygons of an element as the box contour shows them: the whole element
// with its centre value, or the parts that keep a value. visit(vertices, count, value).
template <class Visit>
void ElementPolygons(CTqVertexElement* e, std::set<CTqTriNode>& cutNodes, Visit visit) {
  const CTqTriNode* vertices[6];
  if (e->GetNoDeleteValues() == 0) {
    CTqTriNode** raw = e->GetRawData();
    const int n = e->GetNoVertices();
    for (int k = 0; k < n; ++k) vertices[k] = raw[k];
    visit(vertices, n, static_cast<float>(e->GetMassCenter()->z));
    return;
  }
  for (int p = 0; p < e->XDeleteGetNoPolygons(); ++p) {
    const int n = e->XDeleteGetNoVertices(p);
    // Fewer than three vertices enclose no area, and more than six would not fit the vertices
    // array.
    if (n <= 2 || n > 6) continue;
    const double value = e->XDeleteGetVertices(p, vertices, cutNodes);
    visit(vertices, n, static_cast<float>(value));
  }
}

struct SegmentHash {
  // The result depends on which end is node1: ids 3 and 5 give 5 * 1597 + 3 = 7988 before the
  // address is mixed in, swapped ends 4796. An edge met from both sides is therefore matched only
  // if CTqSegment puts its ends in the same order each time. The address helps to separate nodes
  // with equal ids.
  size_t operator()(const CTqSegment& s) const {
    return static_cast<size_t>(static_cast<long long>(s.node2->id) * 1597 + s.node1->id) ^
           (reinterpret_cast<uintptr_t>(s.node1) >> 4);
  }
};

}  // namespace

void CTqFemGridOverlay::DrawBoxContourVectorized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                 float transparency) {
  std::set<CTqTriNode> cutNodes;
  _FillBoxPolygons(dc, colorType, transparency, [&](CTqVertexElement* e, const BoxPolygonFill& fill) {
    ElementPolygons(e, cutNodes, [&](const CTqTriNode* const* vertices, int n, float value) {
      // The clamp keeps the index within the brush array, which must hold m_nColors + 2 brushes:
      // with 10 colours, -1 becomes 0 and 12 becomes 11.
      fill(vertices, n, std::clamp(GetColorIndex(value), 0, m_nColors + 1));
    });
  });
}

void CTqFemGridOverlay::_FillBoxPolygons(
    CDC* dc, CTqImage::EDrawColorType colorType, float transparency,
    const std::function<void(CTqVertexElement*, const BoxPolygonFill&)>& polygons) {
  if (!m_pGridData || !m_pBrushes) return;
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  if (!elements || elements->size == 0) return;
  // Set here as well as in Draw, because the public DrawBoxContourVectorized can be called on its
  // own.
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  CTqRectangle view, area;
  GetView(&view);
  m_pGridData->GetDataArea(&area);
  std::unique_ptr<CTqPlotContext> context(_CreatePlotContext(dc, colorType, transparency, area));
  if (!context) return;
  const bool raster = context->IsRasterType();
  // At least 1, as the pixel coordinates are divided by it below.
  const int scaling = std::max(1, GetPrinterScaling());
  TqDrawThroughContext(*context, dc, [&](CDC* target, POINT origin) {
    // A null pen keeps GDI from outlining the polygons, so only their fill shows.
    CPen nullPen(PS_NULL, 0, COLORREF(0));
    CPen* oldPen = target->SelectObject(&nullPen);
    CBrush* oldBrush = target->SelectObject(&m_pBrushes[0]);
    // Matches no clamped index, so the first polygon selects its own brush; after that the brush
    // changes only when the class does.
    int current = -1;
    const BoxPolygonFill fill = [&](const CTqTriNode* const* vertices, int n, int index) {
      if (n > 6) return;
      if (index != current) {
        target->SelectObject(&m_pBrushes[index]);
        current = index;
      }
      if (raster) {
        POINT pixels[6];
        for (int k = 0; k < n; ++k) {
          long px = 0, py = 0;
          GetPixels(vertices[k]->x, vertices[k]->y, &px, &py);
          // A raster target takes whole pixels counted from its origin and reduced by the printer
          // scaling: px 530 with origin 130 and scaling 4 gives 100. Other targets get the world
          // coordinates.
          pixels[k].x = static_cast<LONG>((px - origin.x) / scaling);
          pixels[k].y = static_cast<LONG>((py - origin.y) / scaling);
        }
        DrawPolygon(target, pixels, n, 0);
      } else {
        CTqPoint points[6];
        for (int k = 0; k < n; ++k) points[k] = CTqPoint(vertices[k]->x, vertices[k]->y);
        DrawPolygon(target, points, n, 1);
      }
    };
    for (int i = 0; i < elements->size; ++i) {
      CTqVertexElement* e = elements->data[i];
      if (e->IsVisible(view) && CTqElementSearch::FinitePlaces(*e)) polygons(e, fill);
    }
    // The old pen must be back before nullPen is destroyed at the end of this lambda, since GDI
    // does not delete a pen that is still selected.
    target->SelectObject(oldPen);
    target->SelectObject(oldBrush);
  });
}

void CTqFemGridOverlay::DrawBoxContourDivider(CDC* dc) {
  // Continuous coloring has no classes, so there is no change of class to outline.
  if (GetColoringType() != DiscreteColoring || !m_pGridData) return;
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  if (!elements || elements->size == 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqRectangle view;
  GetView(&view);
  // Shared by all elements and declared before edges, whose segments keep node pointers until the
  // lines are added after the loop. A std::set does not move its elements when more are inserted.
  std::set<CTqTriNode> cutNodes;
  // Edge -> palette index + 1 of the side met first; an edge met again with
  // the same index lies inside one colour class and goes.
  std::unordered_map<CTqSegment, int, SegmentHash> edges;
  int visible = 0;
  for (int i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = elements->data[i];
    if (!e->IsVisible(view) || !CTqElementSearch::FinitePlaces(*e)) continue;
    ++visible;
    ElementPolygons(e, cutNodes, [&](const CTqTriNode* const* vertices, int n, float value) {
      const int index = GetColorIndex(value);
      for (int k = 0; k < n; ++k) {
        const CTqTriNode* a = vertices[k];
        // The modulo closes the polygon: with n = 4, the edge from vertex 3 leads back to vertex
        // 0.
        const CTqTriNode* b = vertices[(k + 1) % n];
        long ax = 0, ay = 0, bx = 0, by = 0;
        GetPixels(a->x, a->y, &ax, &ay);
        GetPixels(b->x, b->y, &bx, &by);
        // An edge whose ends fall on the same pixel has no length on the device and is not stored.
        if (ax == bx && ay == by) continue;
        const CTqSegment edge(a, b);
        auto it = edges.find(edge);
        // With class 3 on both sides, the first visit stores 4 and the second erases the edge.
        // With classes 3 and 5, the stored 4 differs from 6 and the edge stays. An edge met once,
        // as on the mesh border, stays too.
        if (it == edges.end())
          edges.emplace(edge, index + 1);
        else if (it->second == index + 1)
          edges.erase(it);
      }
    });
  }
  if (CTqChart* chart = GetParent()) chart->CheckFlushCount(visible);
  CTqPolyLineSet set(dc);
  for (const auto& [edge, stored] : edges)
    if (stored > 0) AddLineExtended(set, edge.node1->x, edge.node1->y, edge.node2->x, edge.node2->y, 1);
  // The lines must be drawn before the graphics mode and line style are put back, which happens in
  // reverse order of setting them.
  set.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}
