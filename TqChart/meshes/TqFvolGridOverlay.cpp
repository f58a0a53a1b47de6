/*
 * Draws a finite-volume mesh as isolines, shaded contours, filled cell boxes and dividers between
 * cells of different class, and hands out the cell centres by index. The mode flag and the
 * smooth-edge setting choose between the code here, the base class's drawing and the inherited
 * raster routine, which is told what to paint by a mode number. The cell isolines and the dividers
 * share one order of work: set the mesh's delete value, select line style and graphics mode,
 * collect segments in a line set, draw it, then restore mode and style. A cell's value is the z of
 * its mass centre.
 */
#include "TqChart/meshes/TqFvolGridOverlay.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqPlotContext.h"
#include "TqChart/meshes/TqElementSearch.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"

namespace {

// Cell sides by their two node objects, in either order.
struct SSide {
  // Sides are compared by node address, so two cells share a side only when they point to the same
  // node objects; equal coordinates in separate nodes do not match.
  const CTqTriNode* a;
  const CTqTriNode* b;
  bool operator==(const SSide& o) const { return (a == o.a && b == o.b) || (a == o.b && b == o.a); }
};

// Sides that compare equal must hash equally, so the two nodes are put in address order first and
// (a, b) gives the same result as (b, a).
struct SSideHash {
  size_t operator()(const SSide& s) const {
    const CTqTriNode* lo = std::min(s.a, s.b, std::less<const CTqTriNode*>());
    const CTqTriNode* hi = lo == s.a ? s.b : s.a;
    // With ids 5 and 7 at the lower and higher address the first term is 1597 * 5 + 7 = 7992. The
    // shift drops low address bits, which alignment tends to leave the same from node to node.
    return static_cast<size_t>(1597LL * lo->id + hi->id) ^ (reinterpret_cast<uintptr_t>(lo) >> 4);
  }
};

// Whether a level lies within the values of a cell's side triangles: its
// corners' and its centre's together (a pit or peak at the centre rings it
// whatever the other levels), the levels as given and as the finders move them.
bool CellCrossed(CTqVertexElement* e, const float* levels, const std::vector<double>& moved) {
  const double centre = e->GetMassCenter()->z;
  // With corners from 1 to 3 and a centre of 5 the range is 1 to 5, so a level of 4 keeps the
  // cell, though the corners alone would rule it out.
  const double lo = std::min(e->GetZMin(), centre), hi = std::max(e->GetZMax(), centre);
  // levels must hold at least as many entries as moved, because both are read with the same index.
  for (size_t l = 0; l < moved.size(); ++l)
    if ((lo <= levels[l] && levels[l] <= hi) || (lo <= moved[l] && moved[l] <= hi)) return true;
  return false;
}

}  // namespace

CTqFvolGridOverlay::CTqFvolGridOverlay() : m_drawAsFiniteElement(1) {}

CTqFvolGridOverlay::~CTqFvolGridOverlay() = default;

CString CTqFvolGridOverlay::GetOverlayType() { return "Finite Volume Grid Overlay"; }

CTqIsolineOverlay* CTqFvolGridOverlay::CreateIsolineOverlay() {
  if (!m_pGridData) return nullptr;
  return new (std::nothrow) CTqIsoFvolGridOverlay(this);
}

// The comparison is exact and uses the delete value held statically by CTqVertexElement, so that
// value must be the one of this mesh when the method is called. A null element counts as not dry.
int CTqFvolGridOverlay::IsDry(CTqVertexElement* element) {
  return element && element->GetMassCenter()->z == CTqVertexElement::GetDeleteValue() ? 1 : 0;
}

CTqTriangle* CTqFvolGridOverlay::CreateTriangle(CTqTriNode* const nodes) {
  return new (std::nothrow) CTqTriangle(&nodes[0], &nodes[1], &nodes[2]);
}

// A null mesh is acceptable here: the iterator then reports -1 for both its first and last index
// and returns no node.
CTqNodeIterator* CTqFvolGridOverlay::CreateNodeIterator() {
  return new (std::nothrow) CTqFvolNodeIterator(m_pGridData);
}

// The mode flag is tested first, so the smooth-edge setting has no influence on which branch is
// taken in cell mode.
void CTqFvolGridOverlay::DrawIsolines(CDC* dc) {
  if (!m_drawAsFiniteElement)
    _DrawCellIsolines(dc);
  else if (IsSmoothEdge())
    CTqFemGridOverlay::DrawIsolines(dc);
  else
    DrawIsolinesAsFiniteElement(dc);
}

void CTqFvolGridOverlay::DrawIsolinesAsFiniteElement(CDC* dc) { _DrawNodeIsolines(dc, true); }

// Follows the same choice as DrawIsolines. Cell mode goes to one raster mode whatever the coloring
// type, while the finite-element branch without smooth edges picks its raster mode by coloring
// type.
void CTqFvolGridOverlay::DrawShadedContour(CDC* dc) {
  if (!m_drawAsFiniteElement)
    _DrawRaster(dc, 4, GetShadingColorType(), GetTransparencyIntensity(), true);
  else if (IsSmoothEdge())
    CTqFemGridOverlay::DrawShadedContour(dc);
  else
    DrawShadedContourAsFiniteElement(dc);
}

void CTqFvolGridOverlay::DrawShadedContourAsFiniteElement(CDC* dc) {
  switch (GetColoringType()) {
    case DiscreteColoring:
      _DrawShadedContourAsFiniteElementDiscrete(dc);
      break;
    case ContinuousColoring:
      _DrawShadedContourAsFiniteElementContinuous(dc);
      break;
  }
}

void CTqFvolGridOverlay::_DrawShadedContourAsFiniteElementDiscrete(CDC* dc) {
  _DrawRaster(dc, 2, GetShadingColorType(), GetTransparencyIntensity(), true);
}

void CTqFvolGridOverlay::_DrawShadedContourAsFiniteElementContinuous(CDC* dc) {
  _DrawRaster(dc, 3, GetShadingColorType(), GetTransparencyIntensity(), true);
}

// Unlike the shaded contours, which use the overlay's own color type and transparency, the box
// contour takes both from the caller. A coloring type other than the two listed draws nothing.
void CTqFvolGridOverlay::DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                  float transparency) {
  switch (GetColoringType()) {
    case DiscreteColoring:
      _DrawRaster(dc, 0, colorType, transparency, true);
      break;
    case ContinuousColoring:
      _DrawRaster(dc, 1, colorType, transparency, true);
      break;
  }
}

void CTqFvolGridOverlay::_DrawCellIsolines(CDC* dc) {
  if (!m_pGridData) return;
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  if (!elements || elements->size == 0) return;
  // The delete value is static and thus common to all meshes, so the scope has to be in place
  // before d is read and has to last for the whole drawing.
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  const double d = CTqVertexElement::GetDeleteValue();
  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CalculatePrinterScaling(dc);
  CTqRectangle view;
  GetView(&view);
  // Without contour values there are no levels: n is 0, the element loop is never entered and only
  // the setup and restore steps run.
  const int n = m_pValues ? m_nColors : 0;
  const int feather = _GetFeatherWidth(dc);
  CTqPolyLineSet set(dc);
  CIntersections rec;
  auto subdivide = [this](const CTqQuadrangle* q, int& a, int& b) { _FindElementSubDimension(q, a, b); };
  std::vector<double> moved(size_t(std::max(n, 0)));
  // The adjusted levels are computed once here instead of once per cell, and are used only for the
  // early rejection; _FindIntersections is given the level as stored.
  for (int l = 0; l < n; ++l) moved[size_t(l)] = _ContourValueAdjust(m_pValues[l]);
  for (int i = 0; i < elements->size && n > 0; ++i) {
    CTqVertexElement* e = elements->data[i];
    if (e->GetMassCenter()->z == d || !CellCrossed(e, m_pValues, moved) || !CTqElementSearch::FinitePlaces(*e))
      continue;
    // Each side triangle is tested against the view by itself, so a large cell that is partly in
    // view costs only its visible triangles.
    tqmesh_contour::ForEachSideTriangle(e, [&](CTqTriangle& t) {
      if (!t.IsVisible(view)) return;
      tqmesh_contour::ContourElement(&t, subdivide, [&](const auto& buffer) {
        // The gap is the step between levels, so a gap of 3 traces levels 0, 3, 6 and so on. It
        // must be at least 1, or the loop below would not advance.
        const int gap = std::max(1, _FeatherWidth2IsolineGap(feather, &buffer));
        for (int l = 0; l < n; l += gap) {
          const int code = _FindIntersections(&buffer, static_cast<double>(m_pValues[l]), &rec);
          if (!code) continue;
          AddLineExtended(set, rec.x[0], rec.y[0], rec.x[1], rec.y[1], 1);
          // A saddle has two separate segments, points 0 to 1 and points 2 to 3; other crossings
          // have only the first.
          if (code == kSaddleCrossing) AddLineExtended(set, rec.x[2], rec.y[2], rec.x[3], rec.y[3], 1);
        }
      });
    });
  }
  set.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTqFvolGridOverlay::DrawBoxContourVectorized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                  float transparency) {
  // One polygon per element, in the class of its centre value.
  _FillBoxPolygons(dc, colorType, transparency, [&](CTqVertexElement* e, const BoxPolygonFill& fill) {
    const double v = e->GetMassCenter()->z;
    // Missing cells get index m_nColors + 1 directly, without a class lookup. Other indexes are
    // clamped into 0 to m_nColors + 1: with 10 colors, -1 becomes 0 and 12 becomes 11.
    const int index = v == CTqVertexElement::GetDeleteValue()
                          ? m_nColors + 1
                          : std::clamp(GetColorIndex(static_cast<float>(v)), 0, m_nColors + 1);
    fill(e->GetRawData(), e->GetNoVertices(), index);
  });
}

void CTqFvolGridOverlay::DrawBoxContourDivider(CDC* dc) {
  if (GetColoringType() != DiscreteColoring || !m_pGridData) return;
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  if (!elements || elements->size == 0) return;
  const CTqElementDeleteValueScope scope(m_pGridData->GetElementDeleteValue());
  const double d = CTqVertexElement::GetDeleteValue();
  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqRectangle view;
  GetView(&view);
  // Side -> class + 1 of the cell met first; a side met again from the same class goes.
  std::unordered_map<SSide, int, SSideHash> sides;
  // Two neighbours of class 3 both give mark 4, so the second visit erases their side. With
  // classes 3 and 5 the side stays under mark 4 and is drawn once. A side met only once, as on the
  // mesh's outer edge, also stays.
  for (int i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = elements->data[i];
    const double v = e->GetMassCenter()->z;
    if (v == d || !e->IsVisible(view) || !CTqElementSearch::FinitePlaces(*e)) continue;
    const int mark = GetColorIndex(static_cast<float>(v)) + 1;
    CTqTriNode** raw = e->GetRawData();
    const int m = e->GetNoVertices();
    for (int k = 0; k < m; ++k) {
      // The modulo closes the ring: in a cell of four vertices the last side joins vertex 3 to
      // vertex 0.
      const SSide side{raw[k], raw[(k + 1) % m]};
      long ax = 0, ay = 0, bx = 0, by = 0;
      GetPixels(side.a->x, side.a->y, &ax, &ay);
      GetPixels(side.b->x, side.b->y, &bx, &by);
      // A side whose ends fall on the same pixel would not show, so it is kept out of the map.
      if (ax == bx && ay == by) continue;
      auto it = sides.find(side);
      if (it == sides.end())
        sides.emplace(side, mark);
      else if (it->second == mark)
        sides.erase(it);
    }
  }
  CTqPolyLineSet set(dc);
  for (const auto& [side, mark] : sides)
    if (mark >= 1) AddLineExtended(set, side.a->x, side.a->y, side.b->x, side.b->y, 1);
  // The segments must be drawn before the graphics mode and line style selected above are put
  // back.
  set.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

CTqFvolNodeIterator::~CTqFvolNodeIterator() = default;

int CTqFvolNodeIterator::FirstNodeIndex() const {
  CTqArray1D<CTqVertexElement*>* elements = m_pData ? m_pData->GetElements() : nullptr;
  return elements ? elements->lowerBound : -1;
}

// An empty array gives lowerBound - 1, one below the first index, so a loop from first to last
// does not run.
int CTqFvolNodeIterator::LastNodeIndex() const {
  CTqArray1D<CTqVertexElement*>* elements = m_pData ? m_pData->GetElements() : nullptr;
  return elements ? elements->lowerBound + elements->size - 1 : -1;
}

// Indexes start at lowerBound, not at 0: with lowerBound 1 and 4 elements, 1 to 4 are valid, and 0
// and 5 return null.
CTqTriNode* CTqFvolNodeIterator::GetNode(int i) const {
  CTqArray1D<CTqVertexElement*>* elements = m_pData ? m_pData->GetElements() : nullptr;
  if (!elements || i < elements->lowerBound || i >= elements->lowerBound + elements->size) return nullptr;
  return (*elements)[i]->GetMassCenter();
}
